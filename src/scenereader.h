// How the 3D view reads a file into the library: a windowless check of whether
// some reader takes it, and the add onto the view's engine. The view reads
// through this one object, so that a test can hand it a reader of its own.
#pragma once

#include <QString>

#include <optional>
#include <string>

namespace f3d {
class engine;
}

class SceneReader
{
public:
    // The options that decide which reader the check asks.
    struct CheckOptions
    {
        std::optional<std::string> forceReader;
        std::optional<std::string> skipContentCheck;
    };

    virtual ~SceneReader();

    // Whether some reader of the library takes the file at `loadPath`, asked
    // of an engine without window or OpenGL. Throws what the library throws.
    virtual bool supports(const QString &loadPath, const CheckOptions &options);
    // Adds the file at `loadPath` to `engine`'s scene, with the options the
    // engine has. Throws what the library throws.
    virtual void add(f3d::engine &engine, const QString &loadPath);
};
