// A glyph as the cell kernels draw it: the font's print tables hold one
// GlyphCell a byte glyph (text's glyph_cells.cpp makes them), and a run of
// printed glyphs hands the kernel a GlyphCellRun.
#pragma once

#include <cstddef>
#include <cstdint>

// Which of a cell's words hold its rows: none where the glyph is not drawn
// by cells, else the low one (rows 0 to 7) or both.
enum class CellWords : uint8_t { none, low, low_and_high };

// A byte glyph at most 8 pixels wide placed in a cell 8 pixels wide and up
// to 16 rows high whose top-left corner is the font's smallest x and y
// offsets of its small glyphs from the pen and the line: one byte a row,
// bit 0 the leftmost pixel. pdep of the 8 bytes from offset, shifted right
// by low_shift, over deposit_low gives rows 0 to 7; of the 8 bytes from
// offset + high_byte, shifted right by high_shift, over deposit_high, rows
// 8 to 15. (A glyph whose bits end less than 8 bytes before the font's
// bits end is read from further back.) Metrics only: the bits themselves
// are read when printing, since games may poke them.
struct GlyphCell {
    uint64_t deposit_low = 0;
    uint64_t deposit_high = 0;
    uint32_t offset = 0;     // where the glyph's bits are read, into the font's region
    uint8_t low_shift = 0;   // bits of that word before the glyph's
    uint8_t high_byte = 0;   // where the bits of rows 8 on are read, from offset
    uint8_t high_shift = 0;  // and how many bits of that word go before them
    int8_t x_shift = 0;      // x offset − the smallest x offset, where drawn
    int8_t advance = 0;
    // Not none for a glyph that runs draw (see Font in text/fonts.h),
    // within the small glyphs' bounds, placed at most 56 right of the
    // cell's corner, in a font whose bits reach 8 bytes.
    CellWords words = CellWords::none;
    bool operator==(const GlyphCell&) const = default;
};

// What a run of cells shares: the font's cells, its bits, the target, and
// the last pen from which every cell's pixels are inside the clip (the
// line's rows must hold all of the font's cells).
struct GlyphCellRun {
    const GlyphCell* cells;
    const uint8_t* bits;
    uint8_t* pixels;
    // One past the target's last pixel: a kernel may read bytes of the
    // cells' rows outside the cells and write them back unchanged up to
    // there, never further.
    const uint8_t* end;
    size_t stride;
    int64_t top;     // pixels' offset of the cells' top row
    int32_t min_x;   // the font's smallest x offset
    uint32_t rows;   // cell_rows
    int32_t last_pen;
    uint8_t ink;
};
