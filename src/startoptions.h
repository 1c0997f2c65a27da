// The library options set on a new engine before anything is added: what
// the library shows around a model that neither the 3D view nor a thumbnail
// wants, and what a thumbnail leaves out besides. One table for both.
#pragma once

namespace f3d {
class options;
}

namespace startoptions {

struct Option
{
    const char *name;
    const char *value;
    bool thumbnailOnly; // the 3D view sets these from the display settings instead
};

extern const Option table[14];

// Sets the options of the table that apply (all of them for a thumbnail);
// a refused option does not stop the others.
void apply(f3d::options &options, bool thumbnail);

} // namespace startoptions
