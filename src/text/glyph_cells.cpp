// The font's print tables (run_glyph, run_cells, cell_rows), written here
// only: the glyphs a run draws, and their cells for the cell kernel
// (graphics/glyph_cell.h), which writes them a strip at a time.
#include "text/glyph_cells.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/row_kernels.h"
#include "text/print_effects.h"

namespace {

// The w low bits of each byte, over the first `rows` bytes.
uint64_t row_bits(uint32_t w, uint32_t rows) {
    const uint64_t all = 0x0101010101010101ull * ((1u << w) - 1);
    return rows >= 8 ? all : all & ((uint64_t(1) << (8 * rows)) - 1);
}

// Whether the glyph lies where the font's small glyphs do, so that a pen
// that keeps those inside the clip keeps it inside too.
bool within_small_bounds(const SmallGlyphBounds& bounds, const Glyph& glyph) {
    return glyph.w <= 8 && glyph.advance >= 0 && glyph.x_offset >= bounds.min_x && glyph.x_offset <= bounds.max_x &&
           glyph.y_offset >= bounds.min_y && int64_t(glyph.y_offset) + glyph.h <= bounds.max_bottom;
}

GlyphCell make_cell(const Font& font, const Glyph& glyph) {
    const SmallGlyphBounds& bounds = font.small_bounds;
    GlyphCell cell;
    cell.advance = glyph.advance;
    const int32_t x_shift = glyph.x_offset - bounds.min_x, top = glyph.y_offset - bounds.min_y;
    // Rows top to top + h − 1 of the cell: those above row 8 in the low
    // word, the rest in the high one.
    const uint32_t low_rows = uint32_t(std::clamp(8 - top, 0, int32_t(glyph.h)));
    const uint32_t high_rows = glyph.h - low_rows;
    if (font.bits_end < 8 || x_shift > 56) return cell;
    // Each word is read from the byte where its bits start, or from 8
    // bytes before the end of the font's bits where that is nearer, so the
    // last glyphs read nothing past them. Either way the word holds all its
    // bits: from the start byte, the low word starts on them and the high
    // one at most 7 bits early, which only rows narrower than 8 (at most 56
    // bits) leave; from the end, the bits end with the word.
    const uint64_t last_word = font.bits_end - 8;
    const uint64_t low_start = uint64_t(glyph.offset) * 8;
    const uint64_t low_read = std::min<uint64_t>(glyph.offset, last_word);
    cell.offset = uint32_t(low_read);
    cell.low_shift = uint8_t(low_start - 8 * low_read);
    if (low_rows > 0) cell.deposit_low = row_bits(glyph.w, low_rows) << (8 * top);
    if (high_rows > 0) {
        cell.deposit_high = row_bits(glyph.w, high_rows) << (8 * (top + int32_t(low_rows) - 8));
        const uint64_t high_start = low_start + glyph.w * low_rows;
        const uint64_t high_read = std::min(high_start / 8, last_word);
        cell.high_byte = uint8_t(high_read - low_read);
        cell.high_shift = uint8_t(high_start - 8 * high_read);
    }
    cell.words = high_rows > 0 ? CellWords::low_and_high : CellWords::low;
    cell.x_shift = int8_t(x_shift);
    return cell;
}

// The font's print tables as the print symbols stand now: run_glyph, and
// the cells and their rows for the units a run draws as their glyphs
// (drawn: no blank, tab or print symbol).
void work_out_print_tables(const Font& font, uint8_t run_glyph[256], GlyphCell cells[256], uint32_t& cell_rows) {
    uint8_t drawn[256];
    for (char16_t unit = 0; unit < 256; ++unit) {
        drawn[unit] = run_unit(font, unit);
        run_glyph[unit] = font.small_byte_glyph[unit] && drawn[unit];
    }
    const SmallGlyphBounds& bounds = font.small_bounds;
    const int64_t rows = int64_t(bounds.max_bottom) - bounds.min_y;
    cell_rows = rows > 0 && rows <= 16 ? uint32_t(rows) : 0;
    for (int unit = 0; unit < 256; ++unit) {
        cells[unit] = GlyphCell{};
        const Glyph& glyph = font.byte_glyphs[unit];
        if (cell_rows > 0 && drawn[unit] && within_small_bounds(bounds, glyph)) cells[unit] = make_cell(font, glyph);
    }
}

#ifdef ZELTO_CHECKED_CACHES
// Aborts when the tables kept for the current print symbols differ from
// ones worked out afresh: a change to the symbols or to the font's glyphs
// that did not move what the tables are kept under.
void check_print_tables(const Font& font) {
    static uint8_t run_glyph[256];
    static GlyphCell cells[256];
    uint32_t cell_rows = 0;
    work_out_print_tables(font, run_glyph, cells, cell_rows);
    if (std::memcmp(run_glyph, font.run_glyph, sizeof run_glyph) != 0 || cell_rows != font.cell_rows ||
        !std::equal(cells, cells + 256, font.run_cells)) {
        std::fputs("font print tables out of date: the print symbols or the font's glyphs changed unnoticed\n",
                   stderr);
        std::abort();
    }
}
#endif

}  // namespace

bool run_unit(const Font& font, char16_t unit) {
    return unit < 256 && font.has_byte_glyph[unit] && unit != '\t' && unit != ' ' &&
           print_symbol(unit) == PrintEffect::none;
}

const uint8_t* run_print_tables(const Font& font) {
    if (font.run_glyph_changes != print_symbol_detail::changes) {
        work_out_print_tables(font, font.run_glyph, font.run_cells, font.cell_rows);
        font.run_glyph_changes = print_symbol_detail::changes;
    } else {
#ifdef ZELTO_CHECKED_CACHES
        check_print_tables(font);
#endif
    }
    return font.run_glyph;
}
