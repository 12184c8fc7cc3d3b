// The whole-row loops of span drawing and presenting that profit from wide
// vector registers, each picked once at start-up for the processor it runs
// on (AVX-512 VBMI, AVX2, or portable loops).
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

// The same for a bitmap of at most 64 bits held in one word: row r's bits
// are bits r × bits_per_row on of bitmap, masked by row_bits (at most 8
// pixels, bit 0 first). Each row must have 8 bytes of room from p on.
void ink_under_word(uint8_t* p, size_t stride, int32_t rows, uint64_t bitmap, uint32_t bits_per_row, uint32_t row_bits,
                    uint8_t ink);

// A glyph for ink_under_glyphs: w × h pixels from p (w at most 8), its
// bitmap in one word, row after row; bits past the first w × h are not
// used, whatever they hold.
struct InkGlyph {
    uint8_t* p;
    uint64_t bitmap;
    uint32_t w, h;
};
// ink_under_word for each glyph in turn, rows stride bytes apart: a run of
// printed glyphs in one call.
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

// Which kernels run: the widest the processor has (the default), none wider
// than AVX2, or the portable ones everywhere, never wider than the cap
// ZELTO_KERNELS sets. Tests force each in turn, so a fault in one cannot
// hide on machines that have a wider one.
enum class RowKernelLimit { widest, avx2, portable };
void limit_row_kernels(RowKernelLimit limit);
// Whether the AVX-512 kernels are the ones in use: callers with loops of
// their own for those processors pick them on it, under the same limit.
bool avx512_row_kernels();
// "portable", "avx2" or "avx512": the tier of the kernels in use.
const char* row_kernel_tier();

// Caps the tier for the rest of the run from the value of ZELTO_KERNELS
// ("portable", "avx2" or "avx512"; null or empty: none, the widest the
// processor has). An unknown value
// or a tier the processor lacks is warned about and ignored.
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
