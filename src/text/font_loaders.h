// The loaders behind newfnt's file forms. They do not make the font
// themselves: each hands a reload key to the watch list, which loads the
// font at once (and again whenever its file changes) through
// create_font_from_png (type 'P') or create_font_from_ttf (type 'a').
//
// Keys: path ["|" name] Q size for TrueType, path ["|" name] Q spacing Q
// characters for PNG strips, Q being the double quote character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The watch list's result: the number of files loaded.
int32_t load_ttf_font_by_path(const std::string& path, int32_t size);
int32_t load_png_font_by_path(const std::string& path, std::string_view characters, int32_t spacing);
// The name when a font of that name is registered afterwards, else "".
std::string load_named_ttf_font(const std::string& name, const std::string& path, int32_t size);
std::string load_named_png_font(const std::string& name, const std::string& path, std::string_view characters,
                                int32_t spacing);
