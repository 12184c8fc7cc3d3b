// The dispatch of reloads: each resource type's loader, reached through one
// small adapter that turns the key's texts into the loader's arguments. The
// watch list knows the loaders' entry points and nothing else of their
// subsystems.
#include "tools/watch_loaders.h"

#include "audio/sounds.h"
#include "display/shader_window.h"
#include "graphics/palettes.h"
#include "graphics/surfaces.h"
#include "lua/host.h"

namespace {

void reload_surface(const ReloadRequest& r) { load_png_into_surface(r.path, r.name); }
void reload_palette(const ReloadRequest& r) { generate_palette_from_png(r.path); }
void reload_script(const ReloadRequest& r) { load_required_file(nullptr, r.path); }
void reload_shader(const ReloadRequest& r) { load_shader_file(r.path); }
void reload_watched_file(const ReloadRequest& r) { call_watch_callback(r.key, r.path, r.name); }

double sound_volume(const std::string& parameters) {
    return parameters.empty() ? 1.0 : parse_param_number(parameters);
}
void reload_sfx(const ReloadRequest& r) { load_sfx(r.path, r.name, sound_volume(r.parameters), r.keep); }
void reload_music(const ReloadRequest& r) { load_music(r.path, r.name, sound_volume(r.parameters), r.keep); }

struct LoaderEntry {
    ResourceType type;
    ResourceLoader load;
};

// Fonts join this table when their loaders exist ('P' PNG fonts:
// create_font_from_png with the name, the path, the characters after the
// parameter's first quote and parse_param_int of the whole parameter; 'a'
// TrueType fonts: create_font_from_ttf with the name, the path and
// parse_param_int of the parameter as the size); until then those letters
// load nothing.
constexpr LoaderEntry loaders[] = {
    {'p', reload_surface},
    {'q', reload_palette},
    {'w', reload_sfx},
    {'m', reload_music},
    {'l', reload_script},
    {'s', reload_shader},
    {'f', reload_watched_file},
};

}  // namespace

ResourceLoader find_resource_loader(ResourceType type) {
    for (const LoaderEntry& entry : loaders)
        if (entry.type == type) return entry.load;
    return nullptr;
}
