// Printing by cells: a run of small glyphs goes into strips of cells (see
// GlyphCell), each strip's rows gathered in registers as one 64-pixel mask
// a row and written with one masked store a row, where the kernels have a
// cell kernel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/fonts.h"

// Fills the font's run_cells and cell_rows for the units a run draws as
// their glyphs (drawn: no blank, tab or print symbol).
void fill_glyph_cells(const Font& font, const uint8_t* drawn);

// Whether ink_glyph_cells can run here: the kernels in use have a cell
// kernel.
bool glyph_cells_available();
// Writes the ink of the text's units from i on while each is a usable cell
// and the pen is at most last_pen, moving the pen past them; returns the
// index of the first unit not drawn. Glyph pixels only: all share the ink,
// so strips that overlap need no order.
size_t ink_glyph_cells(const GlyphCellRun& run, std::u16string_view text, size_t i, int32_t& pen);
