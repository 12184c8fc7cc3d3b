// The least of the watch list: loading a required script, a surface PNG, a
// palette image or a sound at once.
#include "tools/watch.h"

#include "audio/sounds.h"
#include "core/log.h"
#include "files/packed_project.h"
#include "files/paths.h"
#include "graphics/palettes.h"
#include "graphics/surfaces.h"
#include "lua/host.h"

namespace {

// A reload key: a path, optionally '|' and a name, optionally a quote
// character and a parameter text. A quote or bar at offset 0 belongs to
// the path.
struct ReloadKey {
    std::string path, name, parameters;
};

ReloadKey split_reload_key(const std::string& key) {
    ReloadKey split;
    const size_t quote = key.find('"', 1);
    const std::string head = key.substr(0, quote);
    if (quote != std::string::npos) split.parameters = key.substr(quote + 1);
    const size_t bar = head.rfind('|');
    if (bar == std::string::npos || bar == 0) {
        split.path = head;
    } else {
        split.path = head.substr(0, bar);
        split.name = head.substr(bar + 1);
    }
    return split;
}

// Digits with an optional sign and decimal point; no exponent; anything
// else ends the number.
double parse_param_number(const std::string& text) {
    double digits = 0, scale = 0;
    bool negative = false;
    for (const char c : text) {
        if (c == '-') {
            negative = true;
        } else if (c == '.') {
            scale = 1;
        } else if (c >= '0' && c <= '9') {
            digits = digits * 10 + (c - '0');
            if (scale != 0) scale *= 0.1;
        } else {
            break;
        }
    }
    const double value = scale != 0 ? digits * scale : digits;
    return negative ? -value : value;
}

// A sound key: a named key always loads (the loader reports a missing
// file); a path key loads the file under its path when it exists.
// Registering keeps a sound that is loaded already.
int watch_sound(const std::string& key, char type) {
    const ReloadKey split = split_reload_key(key);
    const double volume = split.parameters.empty() ? 1.0 : parse_param_number(split.parameters);
    const auto load = type == 'w' ? load_sfx : load_music;
    if (!split.name.empty()) {
        load(split.path, split.name, volume, true);
        return 1;
    }
    if (!is_packed(split.path) && !is_file(split.path)) {
        log_warning("'" + split.path + "' didn't match any files.");
        return 0;
    }
    load(split.path, split.path, volume, true);
    return 1;
}

}  // namespace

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
    if ((type == 'w' || type == 'm') && mode > 0) return watch_sound(path, type);
    return 0;
}

void watch_update(bool) {}
void unwatch_resource(const std::string&, char) {}
void unwatch_type(char) {}
