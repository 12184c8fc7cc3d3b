// TrueType and OpenType fonts, rendered once in monochrome at a pixel height
// into an ordinary bitmap font whose glyphs hang from the baseline.
#pragma once

#include <cstdint>
#include <string>

// Creates (or replaces) a font from the face at the path (packed project
// first, else the disk with ".ttf" added when missing) at `size` pixels:
// every character of the face's character map, keyed by its low 16 bits.
// Sizes from 1 to 255 pixels. Returns the name, or "" after the error.
std::string create_font_from_ttf(const std::string& name, const std::string& path, int32_t size);

// Packs the top-left w × h pixels of a rendered FreeType bitmap as glyph
// bits: monochrome bitmaps bit for bit, grey ones (embedded strikes) from
// half intensity, colour ones from half alpha; a negative pitch means the
// rows are stored bottom first. Returns the bytes taken, at least one.
struct FT_Bitmap_;
uint32_t pack_freetype_bitmap(const FT_Bitmap_& bitmap, uint32_t w, uint32_t h, uint8_t* destination);
