// Reload keys of font files, registered with the watch list.
#include "text/font_loaders.h"

#include "files/watch.h"
#include "text/fonts.h"

namespace {

std::string named_result(const std::string& name) { return find_registered_font(name) ? name : ""; }

}  // namespace

int32_t load_ttf_font_by_path(const std::string& path, int32_t size) {
    return watch_register(path + "\"" + std::to_string(size), 'a', 2, true);
}

int32_t load_png_font_by_path(const std::string& path, const std::string& characters, int32_t spacing) {
    return watch_register(path + "\"" + std::to_string(spacing) + "\"" + characters, 'P', 2, true);
}

std::string load_named_ttf_font(const std::string& name, const std::string& path, int32_t size) {
    watch_register(path + "|" + name + "\"" + std::to_string(size), 'a', 2, true);
    return named_result(name);
}

std::string load_named_png_font(const std::string& name, const std::string& path, const std::string& characters,
                                int32_t spacing) {
    watch_register(path + "|" + name + "\"" + std::to_string(spacing) + "\"" + characters, 'P', 2, true);
    return named_result(name);
}
