// Glyph-table text: the engine's own text form of a bitmap font, in which
// the built-in fonts are kept and which newfnt reads and expfnt writes.
//
//   <space width>|<entry>|<entry>|...|<bit block>
//   entry: <code>=<w><h><x offset+128><y offset+128><advance+128><offset>
//
// Every number is hexadecimal (upper- or lower-case digits); w, h and the
// three biased fields have two digits each, the code and the offset as many
// as they need. The bit block is two digits per byte, high nibble first, in
// the glyph-bit layout of fonts.h; the offsets count bytes from its start.
#pragma once

#include <cstdint>
#include <string>

// Creates (or replaces) a font from a glyph table, its region placed at the
// address in the current chunk (first fit when negative). Returns the name,
// or "" after the error: "data format is wrong." for a text that is not a
// glyph table (also one whose glyph bits would lie outside its bit block),
// or "Could not create font '<name>': memory req failed.". An older font of
// the name is gone in either case.
std::string create_font_from_glyph_table(const std::string& name, const std::string& text, int32_t address);
// The current font as a glyph table; "" after the error "No font is set.".
std::string export_font();
