// The drawing kernels: whole-row loops of spans, byte lookup and presenting,
// keyed sprite rows, ink under glyph bits and glyph cells. Each call goes
// through one table (kernel_table.h) of the portable forms and those of
// the widest tier that pays, chosen at start-up for the processor (AVX-512
// with VBMI, AVX2, or portable), under the cap ZELTO_KERNELS sets. The
// calls read the table as they run: callers keep no kernel of their own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "graphics/kernel_table.h"

// p[i] = table[p[i]] for i from 0 to n − 1: a span of one source colour
// through that colour's 256-entry blend column.
inline void lookup_bytes(uint8_t* p, int32_t n, const uint8_t* table) {
    row_kernels_detail::kernels.lookup_bytes(p, n, table);
}
// The same over a block of rows: row r starts at p + r × stride.
inline void lookup_rows(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint8_t* table) {
    row_kernels_detail::kernels.lookup_rows(p, stride, n, rows, table);
}

// Writes the repeating 8-byte word over n bytes, byte i taking byte (i & 7)
// of the word; bytes whose byte of keep is 0xFF are left as they were.
inline void fill_word(uint8_t* p, int32_t n, uint64_t word, uint64_t keep) {
    row_kernels_detail::kernels.fill_word(p, n, word, keep);
}
// The same over a block of rows (row r at p + r × stride), row r with
// words[r & 3] and keeps[r & 3]: a fill pattern repeats every four rows.
inline void fill_word_rows(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint64_t words[4],
                           const uint64_t keeps[4]) {
    row_kernels_detail::kernels.fill_word_rows(p, stride, n, rows, words, keeps);
}

// out[i] = colours[in[i]] for i from 0 to n − 1: indexed pixels into
// 32-bit colours, as presenting a screen converts them.
inline void convert_indices(const uint8_t* in, size_t n, const uint32_t* colours, uint32_t* out) {
    row_kernels_detail::kernels.convert_indices(in, n, colours, out);
}

// Byte k of bit_byte_masks[b] is 0xFF where bit k of b is set: eight bits
// of a bitmap as a mask over eight pixels.
extern const std::array<uint64_t, 256> bit_byte_masks;

// Ink written under a bitmap: row r of `rows` covers n bytes from
// p + r × stride and takes its n bits from bit first + r × bits_per_row of
// bits on (bit 0 of each byte first); bytes whose bit is set become ink.
// bits must stay readable for 8 bytes past the last bit used. room: the
// bytes of each row from p on that may be read and written back unchanged
// (at least n), so a row can end in a whole word.
inline void ink_under_bits(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint8_t* bits,
                           uint32_t first, uint32_t bits_per_row, uint8_t ink, int32_t room) {
    row_kernels_detail::kernels.ink_under_bits(p, stride, n, rows, bits, first, bits_per_row, ink, room);
}

// The ink under each glyph in turn, rows stride bytes apart (row r of a
// glyph takes bits r × w to r × w + w − 1 of its bitmap): a run of printed
// glyphs in one call.
inline void ink_under_glyphs(const InkGlyph* glyphs, size_t count, size_t stride, uint8_t ink) {
    row_kernels_detail::kernels.ink_under_glyphs(glyphs, count, stride, ink);
}

// Rows of n bytes copied from src to dst, skipping the source bytes equal
// to key (the destination keeps its byte there), or copying every byte when
// keyed is false. Row r reads from src + r × src_stride; mirrored, a row's
// byte i comes from src[−i]. dst and src must not overlap.
inline void key_rows(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, int32_t n,
                     int32_t rows, uint8_t key, bool keyed, bool mirrored) {
    key_rows_form(row_kernels_detail::kernels.key_rows, keyed, mirrored)(dst, dst_stride, src, src_stride, n, rows,
                                                                          key);
}
// The same, keyed and read forwards, for rows exactly 8 bytes wide (an 8 × 8
// cell, the commonest sprite): no width to dispatch on.
inline void key_rows8(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, int32_t rows,
                      uint8_t key) {
    row_kernels_detail::kernels.key_rows8(dst, dst_stride, src, src_stride, rows, key);
}

// Whether the kernels in use have a cell kernel.
inline bool glyph_cells_kernel() { return row_kernels_detail::kernels.ink_glyph_cells != nullptr; }
// Writes the ink of units[i] on, up to end, while each has a cell (see
// graphics/glyph_cell.h) and the pen is at most last_pen, moving the pen
// past them; returns the index of the first unit not drawn. Only where
// glyph_cells_kernel().
inline size_t ink_glyph_cells(const GlyphCellRun& run, const char16_t* units, size_t i, size_t end, int32_t& pen) {
    return row_kernels_detail::kernels.ink_glyph_cells(run, units, i, end, pen);
}

// The name of a tier: its value for ZELTO_KERNELS.
const char* kernel_tier_name(KernelTier tier);
// Whether the processor has the tier's instructions.
bool processor_has_kernel_tier(KernelTier tier);

// Limits the kernels to the given tier at most, and never wider than what
// the processor has or the cap ZELTO_KERNELS sets: tests and benchmarks
// force each tier in turn, so a fault in one cannot hide on machines that
// have a wider one. widest_kernel_tier lifts the limit.
void limit_row_kernels(KernelTier at_most);
// The tier of the kernels in use.
KernelTier row_kernel_tier();

// Caps the tier for the rest of the run from the value of ZELTO_KERNELS
// (a name of kernel_tiers.def; null or empty: no cap, the widest the
// processor has). An unknown value or a tier the processor lacks is warned
// about and ignored.
void cap_row_kernels(const char* value);
// cap_row_kernels with the environment's ZELTO_KERNELS, read the first time
// only (graphics start-up and every other program that draws call it).
void cap_row_kernels_from_environment();
