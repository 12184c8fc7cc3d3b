// The font's print tables, and printing by cells: a run of small glyphs
// goes into strips of cells (see GlyphCell), each strip's rows gathered in
// registers as one 64-pixel mask a row and written with one masked store a
// row, where the kernels have a cell kernel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "graphics/row_kernels.h"
#include "text/fonts.h"

// Whether the unit is drawn within a run: a glyph of the font's byte table
// that is no blank and no print symbol.
bool run_unit(const Font& font, char16_t unit);
// Brings the font's print tables up to date with the print symbols (see
// Font; this is the one place that writes them) and returns run_glyph.
const uint8_t* run_print_tables(const Font& font);

// Writes the ink of the text's units from i on while each has a cell (its
// CellWords not none) and the pen is at most last_pen, moving the pen past
// them; returns the index of the first unit not drawn. Only where
// glyph_cells_kernel(). Glyph pixels only: all share the ink, so strips
// that overlap need no order.
inline size_t ink_glyph_cells(const GlyphCellRun& run, std::u16string_view text, size_t i, int32_t& pen) {
    return ink_glyph_cells(run, text.data(), i, text.size(), pen);
}
