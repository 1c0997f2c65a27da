#include "startoptions.h"

#include "librarycall.h"

#include <f3d/options.h>

namespace startoptions {

const Option table[14] = {
    {"scene.animation.indices", "-1", false},
    {"ui.drop_zone.enable", "0", false},
    {"ui.drop_zone.show_logo", "0", false},
    {"ui.notifications.enable", "0", false},
    {"ui.notifications.show_bindings", "0", false},
    {"ui.cheatsheet", "0", false},
    {"ui.console", "0", false},
    {"ui.minimal_console", "0", false},
    {"ui.filename", "0", false},
    {"ui.animation_progress", "none", false},
    {"ui.loader_progress", "0", false},
    {"render.grid.enable", "0", true},
    {"ui.axis", "0", true},
    {"ui.fps", "0", true},
};

void apply(f3d::options &options, bool thumbnail)
{
    for (const Option &option : table)
        if (thumbnail || !option.thumbnailOnly)
            librarycall::attempt([&] { options.setAsString(option.name, option.value); });
}

} // namespace startoptions
