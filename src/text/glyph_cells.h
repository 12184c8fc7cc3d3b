// Printing with wide vectors: a run of small glyphs goes into strips of
// cells (see GlyphCell), each strip's rows gathered in registers as one
// 64-pixel mask a row and written with one masked store a row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/fonts.h"

// Fills the font's run_cells and cell_rows for the units a run draws as
// their glyphs (drawn: no blank, tab or print symbol).
void fill_glyph_cells(const Font& font, const uint8_t* drawn);

// What a run of cells shares: the font's tables, the target, and the last
// pen from which every cell's pixels are inside the clip (the line's rows
// must hold all of the font's cells).
struct GlyphCellRun {
    const GlyphCell* cells;
    const uint8_t* bits;
    uint8_t* pixels;
    size_t stride;
    int64_t top;     // pixels' offset of the cells' top row
    int32_t min_x;   // the font's smallest x offset
    uint32_t rows;   // cell_rows
    int32_t last_pen;
    uint8_t ink;
};

// Whether ink_glyph_cells can run here: the processor's AVX-512 kernels
// are in use.
bool glyph_cells_available();
// Writes the ink of the text's units from i on while each is a usable cell
// and the pen is at most last_pen, moving the pen past them; returns the
// index of the first unit not drawn. Glyph pixels only: all share the ink,
// so strips that overlap need no order.
size_t ink_glyph_cells(const GlyphCellRun& run, std::u16string_view text, size_t i, int32_t& pen);
