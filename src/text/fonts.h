// Fonts: the Font and Glyph records, the registry of fonts by name with its
// aliases and fallbacks, the default font, glyph lookup through fallback
// chains, the current font's properties, FreeType's start and stop and the
// five built-in fonts.
//
// A font's glyph bits live in the region "<name>_font" of a memory chunk, so
// games can read and change them with peek and poke. Bits are one per pixel,
// 1 = ink, row after row with no padding between rows; a glyph starts on a
// byte boundary with its first pixel in bit 0 (the least significant) of the
// byte at its offset, and takes (w × h + 7) / 8 bytes. Every loader checks
// that each glyph's bytes lie inside the region, so printing never reads
// outside it.
//
// Every font creator calls replace_existing_font(name) before it starts and
// register_font(name, font, path) last.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/memory_chunks.h"

#include "graphics/glyph_cell.h"

struct Glyph {
    uint8_t w = 0;
    uint8_t h = 0;
    int8_t x_offset = 0;  // from the pen x to the bitmap's left column
    int8_t y_offset = 0;  // from the line's y to the bitmap's top row
    int8_t advance = 0;   // pen movement after the glyph
    uint32_t offset = 0;  // of the glyph's bits from the start of the font's region
};

inline uint32_t glyph_byte_count(const Glyph& glyph) { return (uint32_t(glyph.w) * glyph.h + 7) / 8; }

// Where the small byte glyphs (see Font) can fall around the pen and the
// line, over all of them; a font without any has empty ranges.
struct SmallGlyphBounds {
    int32_t min_x = INT32_MAX, max_x = INT32_MIN;       // x offsets
    int32_t min_y = INT32_MAX, max_bottom = INT32_MIN;  // y offset; y offset + height
    bool forward = true;                                // no advance below zero
};

// A font's metrics (every glyph's size, offsets, advance and place among
// the bits) never change once it is loaded: only the bits can be poked. The
// tables below that are worked out from them (small_byte_glyph,
// small_bounds, bits_end, and the print tables run_glyph, run_cells and
// cell_rows, which glyph_cells.cpp alone writes) hold for as long as the
// font does, the print tables until the print symbols change.
struct Font {
    std::string name;
    uint8_t space_width = 0;  // advance of space, tab and characters without glyph
    int32_t max_width = 0;    // upper bound of one advance, for culling whole texts
    int32_t top = 0;          // smallest glyph y offset
    int32_t bottom = 0;       // largest glyph y offset + height
    int32_t dy = 0;           // vertical shift of the whole font
    int32_t h = 0;            // line height
    Font* fallback = nullptr; // searched when a glyph is missing
    std::string chunk_name;   // the chunk that holds the region
    uint32_t region_offset = 0;
    RegionCell* region = nullptr;
    std::unordered_map<uint16_t, Glyph> glyphs;
    // The glyphs of codes below 256 (the byte map), as a table: printing
    // looks most characters up here without hashing.
    Glyph byte_glyphs[256] = {};
    uint8_t has_byte_glyph[256] = {};
    // Byte glyphs at most 8 wide and 64 bits, not space or tab: printing
    // writes these a word a row, and a line whose pen and rows keep every
    // one of them inside the clip needs no test of each.
    uint8_t small_byte_glyph[256] = {};
    SmallGlyphBounds small_bounds;
    // small_byte_glyph without the units that are print symbols, as the
    // symbols were at their count of changes run_glyph_changes: printing
    // works it out again once they have changed.
    mutable uint8_t run_glyph[256] = {};
    mutable uint64_t run_glyph_changes = 0;
    // The glyphs runs draw, as cells, kept with run_glyph: the small ones
    // and those up to 8 pixels wide and over 64 bits that lie within the
    // small ones' bounds. cell_rows is the cell's height (max_bottom − min_y
    // of small_bounds), 0 where a font's small glyphs span more than 16 rows
    // and cells are not used.
    mutable GlyphCell run_cells[256] = {};
    mutable uint32_t cell_rows = 0;
    // How far into the region the glyphs' bits reach: a word read that ends
    // there stays among them.
    uint32_t bits_end = 0;

    // Adds a glyph under a 16-bit code; a code already present keeps its
    // first glyph. Returns whether it was added.
    bool add_glyph(uint16_t code, const Glyph& glyph);
};

// The character printed for one without glyph: an outlined box.
inline constexpr char16_t replacement_char = 0x2B1C;

// The glyph of a character in the font or, failing that, along its fallback
// chain; null for the space (32) and for a character no font of the chain
// has. The correction (when given, which the caller sets to 0) receives the
// difference between the dy of the font holding the glyph and the first
// font's dy; the holding font goes to *holder. A chain that loops is walked
// no further than the number of fonts registered.
const Glyph* find_glyph(const Font* font, uint16_t code, int32_t* correction = nullptr,
                        const Font** holder = nullptr);
// The same over the byte maps.
const Glyph* find_glyph_byte(const Font* font, uint8_t code, int32_t* correction = nullptr,
                             const Font** holder = nullptr);

// The font registered under the name, else under that alias; null for neither.
Font* find_font(const std::string& name);
// The font registered under the name (aliases do not count); null when none.
Font* find_registered_font(const std::string& name);
Font* current_font();
Font* get_default_font();

// The region "<name>_font" of `size` bytes in the current chunk, first fit
// for a negative address (the chunk grows as needed); its offset goes to
// `offset`. Null after the error "Could not create font '<name>': memory req
// failed.".
RegionCell* request_font_region(const std::string& name, uint32_t size, int32_t address, uint32_t& offset);
// What fonts from glyph tables and PNG strips share: max width widest + 1,
// top 0, line height bottom + 2, dy 0, the default fallback for the widest
// glyph, and the region just requested in the current chunk.
void finish_bitmap_font(Font& font, const std::string& name, uint8_t space, uint8_t widest, uint8_t bottom,
                        RegionCell* region, uint32_t offset);
void register_font(const std::string& name, std::unique_ptr<Font> font, const std::string* path);
void replace_existing_font(const std::string& name);
void delete_font(const std::string& name);
// Deletes every font and alias; unless keep_deleted, creates the built-ins again.
void delete_all_fonts(bool keep_deleted);
void init_fonts();
void shutdown_fonts();
void create_builtin_fonts();
// The fallback a new font gets from its width: "thin" up to 3, "console" up
// to 5, else "icono"; null when that font is missing.
Font* default_fallback_font(uint8_t width);

void select_font(const std::string& name);
void select_default_font();
void set_font_alias(const std::string& name, const std::string& alias);
void set_current_font_fallback(const std::string& name);

// Logs "No font is set." and returns true when there is no current font.
bool require_current_font();
std::string current_font_name();
uint32_t current_font_charcount();
int32_t current_font_dy();
void set_current_font_dy(int32_t dy);
int32_t current_font_height();
void set_current_font_height(int32_t h);
int32_t current_font_space();
void set_current_font_space(int32_t space);
// "" when the current font has no fallback (or there is no current font).
std::string current_font_fallback_name();
std::string unique_font_name();

// The glyph bits' current address; the chunk may have moved since last time.
inline const uint8_t* font_bits(const Font* font) { return *font->region; }

// The FreeType library, for loaders of font files; null when it failed to start.
struct FT_LibraryRec_;
FT_LibraryRec_* font_library();
