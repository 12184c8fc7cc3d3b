// PNG fonts: a horizontal strip of glyphs separated by empty columns, cut
// into a font by a string naming the glyphs in order.
//
// The top-left pixel's colour is the background; any pixel of another
// colour (alpha included) is set. A column without set pixels separates
// glyphs. The last row is a connector row: its set pixels keep a column in a
// glyph's cell (so a double quote stays one glyph) but never belong to a
// bitmap. A glyph's bitmap is the bounding box of the set pixels above the
// last row; row 0 is the line's top.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Creates (or replaces) a font from the strip at the path (packed project
// first, else the disk with ".png" added when missing), each UTF-16 unit of
// the characters naming the next glyph; spacing is added to every advance.
// Returns the name, or "" after the error.
std::string create_font_from_png(const std::string& name, const std::string& path, std::string_view characters,
                                 int32_t spacing);
// The cutting itself, on a decoded width × height RGBA image (four bytes a
// pixel, rows one after the other), after the old font of the name is gone;
// path is what the creation line names.
std::string create_font_from_strip(const std::string& name, const std::string& path, const uint8_t* rgba,
                                   uint32_t width, uint32_t height, const std::u16string& codes, int32_t spacing);
// Packs the w × h pixels of the RGBA image (image_width pixels a row) from
// (left, top) into glyph bits at the destination, 1 for a pixel that differs
// from the image's top-left pixel.
void pack_glyph_bits(const uint8_t* rgba, uint32_t image_width, uint8_t* destination, uint32_t left, uint32_t top,
                     uint32_t w, uint32_t h);
