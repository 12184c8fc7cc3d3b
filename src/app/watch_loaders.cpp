// The dispatch of reloads: each resource type's loader, reached through one
// small adapter that turns the key's texts into the loader's arguments. This
// is the only place that knows the loaders' entry points; the watch list
// reaches them through its find_loader hook.
#include "app/watch_loaders.h"

#include "audio/sounds.h"
#include "display/shader_window.h"
#include "graphics/palettes.h"
#include "graphics/surfaces.h"
#include "lua/host.h"
#include "text/png_fonts.h"
#include "text/ttf_fonts.h"

namespace {

void reload_surface(const ReloadRequest& r) { load_png_into_surface(r.path, r.name, r.asked); }
void reload_palette(const ReloadRequest& r) { generate_palette_from_png(r.path); }
void reload_script(const ReloadRequest& r) { load_required_file(nullptr, r.path); }
void reload_shader(const ReloadRequest& r) { load_shader_file(r.path); }
void reload_watched_file(const ReloadRequest& r) { call_watch_callback(r.key, r.path, r.name); }

double sound_volume(std::string_view parameters) {
    return parameters.empty() ? 1.0 : parse_param_number(parameters);
}
void reload_sfx(const ReloadRequest& r) { load_sfx(r.path, r.name, sound_volume(r.parameters), r.asked); }
void reload_music(const ReloadRequest& r) { load_music(r.path, r.name, sound_volume(r.parameters), r.asked); }

// A PNG font's parameter is the spacing, a quote character and the characters.
void reload_png_font(const ReloadRequest& r) {
    const size_t quote = r.parameters.find('"');
    const std::string_view characters = quote == std::string_view::npos ? r.parameters : r.parameters.substr(quote + 1);
    create_font_from_png(r.name, r.path, characters, parse_param_int(r.parameters));
}
void reload_ttf_font(const ReloadRequest& r) { create_font_from_ttf(r.name, r.path, parse_param_int(r.parameters)); }

struct LoaderEntry {
    ResourceType type;
    ResourceLoader load;
};

constexpr LoaderEntry loaders[] = {
    {'p', reload_surface},
    {'q', reload_palette},
    {'P', reload_png_font},
    {'a', reload_ttf_font},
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
