// The drawing kernels: whole-row loops of spans, byte lookup and presenting,
// keyed sprite rows, ink under glyph bits and glyph cells. Each call goes
// through one table (kernel_table.h) of the portable forms and those of
// the widest tier that pays, chosen at start-up for the processor (AVX-512
// with VBMI, AVX2, or portable), under the cap ZELTO_KERNELS sets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// p[i] = table[p[i]] for i from 0 to n − 1: a span of one source colour
// through that colour's 256-entry blend column.
void lookup_bytes(uint8_t* p, int32_t n, const uint8_t* table);
// The same over a block of rows: row r starts at p + r × stride.
void lookup_rows(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint8_t* table);

// Writes the repeating 8-byte word over n bytes, byte i taking byte (i & 7)
// of the word; bytes whose byte of keep is 0xFF are left as they were.
void fill_word(uint8_t* p, int32_t n, uint64_t word, uint64_t keep);
// The same over a block of rows (row r at p + r × stride), row r with
// words[r & 3] and keeps[r & 3]: a fill pattern repeats every four rows.
void fill_word_rows(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint64_t words[4],
                    const uint64_t keeps[4]);

// out[i] = colours[in[i]] for i from 0 to n − 1: indexed pixels into
// 32-bit colours, as presenting a screen converts them.
void convert_indices(const uint8_t* in, size_t n, const uint32_t* colours, uint32_t* out);

// Byte k of bit_byte_masks[b] is 0xFF where bit k of b is set: eight bits
// of a bitmap as a mask over eight pixels.
extern const std::array<uint64_t, 256> bit_byte_masks;

// Ink written under a bitmap: row r of `rows` covers n bytes from
// p + r × stride and takes its n bits from bit first + r × bits_per_row of
// bits on (bit 0 of each byte first); bytes whose bit is set become ink.
// bits must stay readable for 8 bytes past the last bit used. room: the
// bytes of each row from p on that may be read and written back unchanged
// (at least n), so a row can end in a whole word.
void ink_under_bits(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint8_t* bits, uint32_t first,
                    uint32_t bits_per_row, uint8_t ink, int32_t room);

// A glyph for ink_under_glyphs: w × h pixels from p (w at most 8), its
// bitmap in one word, row after row; bits past the first w × h are not
// used, whatever they hold.
struct InkGlyph {
    uint8_t* p;
    uint64_t bitmap;
    uint32_t w, h;
};
// The ink under each glyph in turn, rows stride bytes apart (row r of a
// glyph takes bits r × w to r × w + w − 1 of its bitmap): a run of printed
// glyphs in one call.
void ink_under_glyphs(const InkGlyph* glyphs, size_t count, size_t stride, uint8_t ink);

// Rows of n bytes copied from src to dst, skipping the source bytes equal
// to key (the destination keeps its byte there), or copying every byte when
// keyed is false. Row r reads from src + r × src_stride; mirrored, a row's
// byte i comes from src[−i]. dst and src must not overlap.
void key_rows(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, int32_t n, int32_t rows,
              uint8_t key, bool keyed, bool mirrored);
// The same kernel for one choice of keyed and mirrored, for callers that
// pick it once and call it for many blocks.
using KeyRowsFn = void (*)(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, int32_t n,
                           int32_t rows, uint8_t key);
KeyRowsFn key_rows_kernel(bool keyed, bool mirrored);
// The keyed, forward kernel for rows exactly 8 bytes wide (an 8 × 8 cell,
// the commonest sprite): no width to dispatch on.
using KeyRows8Fn = void (*)(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, int32_t rows,
                            uint8_t key);
KeyRows8Fn key_rows8_kernel();

// A byte glyph at most 8 pixels wide placed in a cell 8 pixels wide and up
// to 16 rows high whose top-left corner is the font's smallest x and y
// offsets of its small glyphs from the pen and the line: one byte a row,
// bit 0 the leftmost pixel. pdep of the 8 bytes from offset, shifted right
// by low_shift, over deposit_low gives rows 0 to 7; of the 8 bytes from
// offset + high_byte, shifted right by high_shift, over deposit_high, rows
// 8 to 15. (A glyph whose bits end less than 8 bytes before the font's
// bits end is read from further back.) Metrics only: the bits themselves
// are read when printing, since games may poke them. Made by text's
// glyph_cells.cpp, written by the cell kernel.
struct GlyphCell {
    uint64_t deposit_low = 0;
    uint64_t deposit_high = 0;
    uint32_t offset = 0;     // where the glyph's bits are read, into the font's region
    uint8_t low_shift = 0;   // bits of that word before the glyph's
    uint8_t high_byte = 0;   // where the bits of rows 8 on are read, from offset
    uint8_t high_shift = 0;  // and how many bits of that word go before them
    int8_t x_shift = 0;      // x offset − the smallest x offset, where usable
    int8_t advance = 0;
    // A glyph that runs draw (see Font in text/fonts.h), within the small
    // glyphs' bounds, placed at most 56 right of the cell's corner, in a
    // font whose bits reach 8 bytes.
    bool usable = false;
};

// What a run of cells shares: the font's cells, its bits, the target, and
// the last pen from which every cell's pixels are inside the clip (the
// line's rows must hold all of the font's cells).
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

// Whether the kernels in use have a cell kernel (only the AVX-512 ones do).
bool glyph_cells_kernel();
// Writes the ink of units[i] on, up to end, while each is a usable cell and
// the pen is at most last_pen, moving the pen past them; returns the index
// of the first unit not drawn. Only where glyph_cells_kernel().
size_t ink_glyph_cells(const GlyphCellRun& run, const char16_t* units, size_t i, size_t end, int32_t& pen);
using GlyphCellsFn = size_t (*)(const GlyphCellRun& run, const char16_t* units, size_t i, size_t end, int32_t& pen);

// Which kernels run: the widest the processor has (the default), none wider
// than AVX2, or the portable ones everywhere, never wider than the cap
// ZELTO_KERNELS sets. Tests force each in turn, so a fault in one cannot
// hide on machines that have a wider one.
enum class RowKernelLimit { widest, avx2, portable };
void limit_row_kernels(RowKernelLimit limit);
// "portable", "avx2" or "avx512": the tier of the kernels in use.
const char* row_kernel_tier();

// Caps the tier for the rest of the run from the value of ZELTO_KERNELS
// ("portable", "avx2" or "avx512"; null or empty: no cap, the widest the
// processor has). An unknown value or a tier the processor lacks is warned
// about and ignored.
void cap_row_kernels(const char* value);
// cap_row_kernels with the environment's ZELTO_KERNELS, read the first time
// only (graphics start-up calls it).
void cap_row_kernels_from_environment();

namespace row_kernels_detail {
extern uint64_t version;  // read through row_kernels_version() only
}
// Moves on every time the kernels in use change: whatever keeps a kernel
// keeps the version it took it under and takes it again when that moved.
inline uint64_t row_kernels_version() { return row_kernels_detail::version; }
