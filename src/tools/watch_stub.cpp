// The least of the watch list: loading a required script, a surface PNG or
// a palette image at once.
#include "tools/watch.h"

#include "graphics/palettes.h"
#include "graphics/surfaces.h"
#include "lua/host.h"

void watch_reset() {}

int watch_register(const std::string& path, char type, int mode, bool) {
    if (type == 'l' && mode == 2) load_required_file(nullptr, path);
    if (type == 'q' && mode == 2) generate_palette_from_png(path);
    if (type == 'p' && mode == 2) {
        // The key is the file, or the file, '|' and the surface name.
        const size_t bar = path.rfind('|');
        if (bar == std::string::npos || bar == 0) {
            load_png_into_surface(path, path);
        } else {
            load_png_into_surface(path.substr(0, bar), path.substr(bar + 1));
        }
        return 1;
    }
    return 0;
}

void watch_update(bool) {}
void unwatch_resource(const std::string&, char) {}
void unwatch_type(char) {}
