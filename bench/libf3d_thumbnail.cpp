// libf3d alone, for the thumbnail figures: loads the library's readers, makes
// an EGL engine, adds FILE, renders it framed on a transparent background at
// SIDE x SIDE and writes the PNG. No Qt, no guard, no settings.
// Usage: libf3d_thumbnail FILE SIDE OUT.png

#include <f3d/camera.h>
#include <f3d/engine.h>
#include <f3d/image.h>
#include <f3d/log.h>
#include <f3d/scene.h>
#include <f3d/window.h>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::cerr << "usage: libf3d_thumbnail FILE SIDE OUT.png\n";
        return 2;
    }
    try {
        f3d::log::setVerboseLevel(f3d::log::VerboseLevel::QUIET, true);
        f3d::engine::autoloadPlugins();
        f3d::engine engine = f3d::engine::createEGL();
        f3d::window &window = engine.getWindow();
        const int side = std::atoi(argv[2]);
        window.setSize(side, side);
        engine.getScene().add(std::filesystem::path(argv[1]));
        window.getCamera().resetToBounds(0.7);
        const std::vector<unsigned char> png = window.renderToImage(true).saveBuffer();
        std::ofstream out(argv[3], std::ios::binary);
        out.write(reinterpret_cast<const char *>(png.data()), std::streamsize(png.size()));
        return out ? 0 : 1;
    } catch (const std::exception &e) {
        std::cerr << "libf3d_thumbnail: " << e.what() << "\n";
        return 1;
    }
}
