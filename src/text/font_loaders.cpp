// Reload keys of font files, registered with the watch list.
#include "text/font_loaders.h"

#include "files/watch.h"
#include "text/fonts.h"

namespace {

std::string named_result(const std::string& name) { return find_registered_font(name) ? name : ""; }

// The key ends in the characters, which may be a long text of the game's:
// built in one block, their one copy.
std::string png_font_key(const std::string& head, int32_t spacing, std::string_view characters) {
    const std::string spacing_text = std::to_string(spacing);
    std::string key;
    key.reserve(head.size() + spacing_text.size() + 2 + characters.size());
    key.append(head).append("\"").append(spacing_text).append("\"").append(characters);
    return key;
}

}  // namespace

int32_t load_ttf_font_by_path(const std::string& path, int32_t size) {
    return watch_register(path + "\"" + std::to_string(size), 'a', 2, true);
}

int32_t load_png_font_by_path(const std::string& path, std::string_view characters, int32_t spacing) {
    return watch_register(png_font_key(path, spacing, characters), 'P', 2, true);
}

std::string load_named_ttf_font(const std::string& name, const std::string& path, int32_t size) {
    watch_register(path + "|" + name + "\"" + std::to_string(size), 'a', 2, true);
    return named_result(name);
}

std::string load_named_png_font(const std::string& name, const std::string& path, std::string_view characters,
                                int32_t spacing) {
    watch_register(png_font_key(path + "|" + name, spacing, characters), 'P', 2, true);
    return named_result(name);
}
