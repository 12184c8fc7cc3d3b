// The AVX2 kernels, compiled for AVX2 and BMI2 (this file alone). Only those that
// beat the portable form on their benchmark case stand in the table.
//
// No row ends in a loop per byte: a row of at least one vector (or word)
// ends in one more vector that finishes exactly at its last byte, over bytes
// already written. For a fill that is harmless, since writing or merging the
// same word twice gives the same bytes; a lookup is not, so its last vector
// is looked up from the bytes as they were, before the row changes, and
// stored last.
//
// The lookup looks 32 bytes up at once: vpshufb looks every byte's low
// nibble up in each of the 16 slices of 16 table entries, and a tree of byte
// blends on bits 4, 5, 6 and 7 then keeps for each byte the slice its high
// nibble names.
#include "graphics/kernel_table.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "graphics/kernel_words.h"

namespace {

ZELTO_KERNEL_INLINE __m256i load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
ZELTO_KERNEL_INLINE void store32(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
ZELTO_KERNEL_INLINE __m256i slice(const uint8_t* table, int h) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * h)));
}

// Two vectors at once: each slice is loaded once for both.
ZELTO_KERNEL_INLINE void lookup_pair(__m256i& x0, __m256i& x1, const uint8_t* table) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i low0 = _mm256_and_si256(x0, nibble), low1 = _mm256_and_si256(x1, nibble);
    // vpblendvb chooses by bit 7 of each mask byte: shifting 16-bit lanes
    // left by 3, 2 or 1 brings bit 4, 5 or 6 of every byte there.
    const __m256i bit4_0 = _mm256_slli_epi16(x0, 3), bit4_1 = _mm256_slli_epi16(x1, 3);
    __m256i level0[8], level1[8];
    for (int h = 0; h < 16; h += 2) {
        const __m256i even = slice(table, h), odd = slice(table, h + 1);
        level0[h / 2] = _mm256_blendv_epi8(_mm256_shuffle_epi8(even, low0), _mm256_shuffle_epi8(odd, low0), bit4_0);
        level1[h / 2] = _mm256_blendv_epi8(_mm256_shuffle_epi8(even, low1), _mm256_shuffle_epi8(odd, low1), bit4_1);
    }
    const __m256i bit5_0 = _mm256_slli_epi16(x0, 2), bit5_1 = _mm256_slli_epi16(x1, 2);
    for (int k = 0; k < 4; ++k) {
        level0[k] = _mm256_blendv_epi8(level0[2 * k], level0[2 * k + 1], bit5_0);
        level1[k] = _mm256_blendv_epi8(level1[2 * k], level1[2 * k + 1], bit5_1);
    }
    const __m256i bit6_0 = _mm256_slli_epi16(x0, 1), bit6_1 = _mm256_slli_epi16(x1, 1);
    for (int k = 0; k < 2; ++k) {
        level0[k] = _mm256_blendv_epi8(level0[2 * k], level0[2 * k + 1], bit6_0);
        level1[k] = _mm256_blendv_epi8(level1[2 * k], level1[2 * k + 1], bit6_1);
    }
    x0 = _mm256_blendv_epi8(level0[0], level0[1], x0);
    x1 = _mm256_blendv_epi8(level1[0], level1[1], x1);
}

ZELTO_KERNEL_INLINE void lookup_row_avx2(uint8_t* p, int32_t n, const uint8_t* table) {
    if (n < 32) {
        lookup_row_bytes(p, n, table);
        return;
    }
    // The last vector from the bytes as they were (the second of the pair is
    // a copy, looked up for nothing when the loop below has no partner).
    __m256i tail = load32(p + n - 32), spare = tail;
    int32_t i = 0;
    if (n & 32) {
        // An odd number of whole vectors: the first goes with the last.
        spare = load32(p);
        lookup_pair(spare, tail, table);
        store32(p, spare);
        i = 32;
    } else {
        lookup_pair(tail, spare, table);
    }
    for (; i + 64 <= n; i += 64) {
        __m256i x0 = load32(p + i), x1 = load32(p + i + 32);
        lookup_pair(x0, x1, table);
        store32(p + i, x0);
        store32(p + i + 32, x1);
    }
    store32(p + n - 32, tail);
}

void lookup_bytes_avx2(uint8_t* p, int32_t n, const uint8_t* table) {
    lookup_row_avx2(p, n, table);
    // Clean upper halves before plain SSE code runs again.
    _mm256_zeroupper();
}

void lookup_rows_avx2(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint8_t* table) {
    for (int32_t r = 0; r < rows; ++r, p += stride) lookup_row_avx2(p, n, table);
    _mm256_zeroupper();
}

// The first vector unaligned, then aligned ones from the first 32-byte
// boundary past p, then the last vector unaligned again.
ZELTO_KERNEL_INLINE void fill_row_avx2(uint8_t* p, int32_t n, uint64_t word, uint64_t keep) {
    if (n < 32) {
        fill_row_words(p, n, word, keep);
        return;
    }
    const int32_t first = int32_t(32 - (reinterpret_cast<uintptr_t>(p) & 31));
    const int32_t last = n - 32;
    const __m256i head = _mm256_set1_epi64x(int64_t(word));
    const __m256i body = _mm256_set1_epi64x(int64_t(word_from(word, first)));
    const __m256i end = _mm256_set1_epi64x(int64_t(word_from(word, last)));
    if (keep == 0) {
        store32(p, head);
        // Two stores a step keep the loop's own cost under the stores'.
        int32_t i = first;
        for (; i + 64 <= n; i += 64) {
            _mm256_store_si256(reinterpret_cast<__m256i*>(p + i), body);
            _mm256_store_si256(reinterpret_cast<__m256i*>(p + i + 32), body);
        }
        if (i <= last) _mm256_store_si256(reinterpret_cast<__m256i*>(p + i), body);
        store32(p + last, end);
        return;
    }
    const __m256i keep_head = _mm256_set1_epi64x(int64_t(keep));
    const __m256i keep_body = _mm256_set1_epi64x(int64_t(word_from(keep, first)));
    const __m256i keep_end = _mm256_set1_epi64x(int64_t(word_from(keep, last)));
    const __m256i fresh_body = _mm256_andnot_si256(keep_body, body);
    store32(p, _mm256_or_si256(_mm256_and_si256(load32(p), keep_head), _mm256_andnot_si256(keep_head, head)));
    for (int32_t i = first; i <= last; i += 32) {
        __m256i* at = reinterpret_cast<__m256i*>(p + i);
        _mm256_store_si256(at, _mm256_or_si256(_mm256_and_si256(_mm256_load_si256(at), keep_body), fresh_body));
    }
    store32(p + last,
            _mm256_or_si256(_mm256_and_si256(load32(p + last), keep_end), _mm256_andnot_si256(keep_end, end)));
}

void fill_word_avx2(uint8_t* p, int32_t n, uint64_t word, uint64_t keep) {
    fill_row_avx2(p, n, word, keep);
    _mm256_zeroupper();
}

void fill_word_rows_avx2(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint64_t words[4],
                         const uint64_t keeps[4]) {
    for (int32_t r = 0; r < rows; ++r, p += stride)
        if (~keeps[r & 3]) fill_row_avx2(p, n, words[r & 3], keeps[r & 3]);
    _mm256_zeroupper();
}

// Byte j of the result is 0xFF where bit j of bits is set: each byte takes
// the byte of bits holding its bit, then tests that one bit.
ZELTO_KERNEL_INLINE __m256i bit_bytes(uint32_t bits) {
    const __m256i spread = _mm256_shuffle_epi8(_mm256_set1_epi32(int(bits)),
                                               _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                                                2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m256i select = _mm256_set1_epi64x(int64_t(0x8040201008040201ull));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, select), select);
}

// Wide rows 32 pixels a vector while a whole vector fits in room; the rest
// (and narrow glyphs, where a word already holds the row) in words.
void ink_under_bits_avx2(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint8_t* bits,
                         uint32_t first, uint32_t bits_per_row, uint8_t ink, int32_t room) {
    const uint64_t inks = 0x0101010101010101ull * ink;
    const __m256i inkv = _mm256_set1_epi8(char(ink));
    for (int32_t r = 0; r < rows; ++r, p += stride, first += bits_per_row) {
        int32_t i = 0;
        while (i < n) {
            const int32_t left = n - i;
            if (left > 16 && i + 32 <= room) {
                const uint32_t chunk = uint32_t(bits_from(bits, first + uint32_t(i)) & low_bits(std::min(left, 32)));
                if (chunk) store32(p + i, _mm256_blendv_epi8(load32(p + i), inkv, bit_bytes(chunk)));
                i += 32;
            } else {
                const int32_t take = std::min(left, 56);
                ink_words(p + i, take, bits_from(bits, first + uint32_t(i)) & low_bits(take), inks, room - i);
                i += take;
            }
        }
    }
    _mm256_zeroupper();
}

// W bytes of a row's source from target byte i on, in target order; V is
// the register type that holds them (__m128i up to 16, else __m256i).
template <int W, bool mirrored>
ZELTO_KERNEL_INLINE auto source_vector(const uint8_t* src, int32_t i) {
    if constexpr (W == 32) {
        if (!mirrored) return load32(src + i);
        const __m256i reverse = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12,
                                                 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
        return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(load32(src - i - 31), reverse), 0x4E);
    } else if constexpr (W == 16) {
        if (!mirrored) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
        return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src - i - 15)), reverse);
    } else {
        return _mm_cvtsi64_si128(int64_t(source_word<uint64_t, mirrored>(src, i)));
    }
}

template <int W>
ZELTO_KERNEL_INLINE auto load_dest(const uint8_t* p) {
    if constexpr (W == 32) return load32(p);
    if constexpr (W == 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (W == 8) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

template <int W, typename V>
ZELTO_KERNEL_INLINE void store_dest(uint8_t* p, V v) {
    if constexpr (W == 32) {
        store32(p, v);
    } else if constexpr (W == 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    } else {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
    }
}

// Compare and blend W pixels from i on against d, the destination as it
// was: the key's bytes keep d's.
template <int W, bool mirrored, bool keyed, typename V>
ZELTO_KERNEL_INLINE void key_vector(uint8_t* dst, const uint8_t* src, int32_t i, V key, V d) {
    const V s = source_vector<W, mirrored>(src, i);
    if constexpr (!keyed) {
        store_dest<W>(dst + i, s);
    } else if constexpr (W == 32) {
        store_dest<W>(dst + i, _mm256_blendv_epi8(s, d, _mm256_cmpeq_epi8(s, key)));
    } else {
        store_dest<W>(dst + i, _mm_blendv_epi8(s, d, _mm_cmpeq_epi8(s, key)));
    }
}

// The widest vector that fits the row, the last one ending at its end and
// reading its destination first, as key_row_words does.
template <int W, bool mirrored, bool keyed, typename V>
ZELTO_KERNEL_INLINE void key_rows_vectors(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride,
              int32_t n, int32_t rows, V key) {
    for (int32_t r = 0; r < rows; ++r, dst += dst_stride, src += src_stride) {
        const V last = keyed ? load_dest<W>(dst + n - W) : key;
        for (int32_t i = 0; i < n - W; i += W)
            key_vector<W, mirrored, keyed, V>(dst, src, i, key, keyed ? load_dest<W>(dst + i) : key);
        key_vector<W, mirrored, keyed, V>(dst, src, n - W, key, last);
    }
}

template <bool mirrored, bool keyed>
ZELTO_KERNEL_INLINE void key_rows_avx2(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, int32_t n,
                   int32_t rows, uint8_t key) {
    if (n >= 32) {
        key_rows_vectors<32, mirrored, keyed>(dst, dst_stride, src, src_stride, n, rows, _mm256_set1_epi8(char(key)));
        _mm256_zeroupper();
    } else if (n >= 16) {
        key_rows_vectors<16, mirrored, keyed>(dst, dst_stride, src, src_stride, n, rows, _mm_set1_epi8(char(key)));
    } else if (n >= 8) {
        key_rows_vectors<8, mirrored, keyed>(dst, dst_stride, src, src_stride, n, rows, _mm_set1_epi8(char(key)));
    } else {
        key_block_words<mirrored, keyed>(dst, dst_stride, src, src_stride, n, rows, key);
    }
}

template <Keyed keyed, Mirrored mirrored>
struct KeyRowsAvx2 {
    static void rows(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, int32_t n,
                     int32_t rows, uint8_t key) {
        key_rows_avx2<mirrored == Mirrored::yes, keyed == Keyed::yes>(dst, dst_stride, src, src_stride, n, rows, key);
    }
};

// The same with one compare and one byte blend a row. A whole cell's 8
// rows, the commonest call, go unrolled: rolled, each row waited on the
// loop's own step.
ZELTO_KERNEL_INLINE void key_row8(uint8_t* dst, const uint8_t* src, __m128i keys) {
    const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
    const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_blendv_epi8(s, d, _mm_cmpeq_epi8(s, keys)));
}

void key_rows8_avx2(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, int32_t rows,
                    uint8_t key) {
    const __m128i keys = _mm_set1_epi8(char(key));
    if (rows == 8) {
#pragma GCC unroll 8
        for (int32_t r = 0; r < 8; ++r) key_row8(dst + size_t(r) * dst_stride, src + r * src_stride, keys);
        return;
    }
    for (int32_t r = 0; r < rows; ++r, dst += dst_stride, src += src_stride) key_row8(dst, src, keys);
}

// Cells of glyphs up to 8 pixels wide (see GlyphCell) a strip at a time,
// for the AVX-512 tier too (its own, writing strips with masked stores,
// were not 1.3 times as fast as these). A strip takes the glyphs whose
// cells begin at most 56 pixels right of its start, so that every cell
// row, shifted to its place, stays inside one 64-bit word; each cell is
// made from the glyph's bits with one pdep (two for cells over 8 rows),
// its row bytes spread one to a 64-bit lane (four rows to a register),
// shifted to the glyph's place and or-ed into the strip's rows. AVX2 has
// no masked byte store: a finished strip's row turns each 32 bits of its
// mask into 32 bytes of mask and blends the ink into the target's bytes
// under them, 32 at a time, writing the others back as they were (never
// past the end of the target: a row that would goes byte by byte).

// What turns a row's mask into bytes of mask: which byte of it each byte
// of the first and the second 32 takes, and which bit of that byte.
struct ByteMaskSteps {
    __m256i first_bytes = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3,
                                           3, 3, 3, 3, 3, 3, 3);
    __m256i second_bytes = _mm256_setr_epi8(4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6,
                                            7, 7, 7, 7, 7, 7, 7, 7);
    __m256i select = _mm256_set1_epi64x(int64_t(0x8040201008040201ull));
};

// Bytes of mask from bits 0 to 31 and 32 to 63 of a row's mask, from one
// broadcast of it straight from memory (from a register it would take two
// more steps on the port the shuffles need).
ZELTO_KERNEL_INLINE void row_byte_masks(const uint64_t* mask, const ByteMaskSteps& steps, __m256i& first,
                                        __m256i& second) {
    const __m256i all = _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask)));
    first = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(all, steps.first_bytes), steps.select),
                              steps.select);
    second = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(all, steps.second_bytes), steps.select),
                               steps.select);
}

// The ink of one byte per set bit, for a row that ends too near the end of
// the target for whole vectors.
inline void ink_row_bytes(uint8_t* p, uint64_t mask, uint8_t ink) {
    for (; mask; mask &= mask - 1) p[std::countr_zero(mask)] = ink;
}

// One row of a strip, unless it has no ink.
ZELTO_KERNEL_INLINE void ink_strip_row(uint8_t* p, const uint8_t* end, const uint64_t* mask, uint8_t ink,
                                       __m256i inks, const ByteMaskSteps& steps) {
    if (*mask == 0) return;
    if (p + 64 > end) {
        ink_row_bytes(p, *mask, ink);
        return;
    }
    __m256i first, second;
    row_byte_masks(mask, steps, first, second);
    store32(p, _mm256_blendv_epi8(load32(p), inks, first));
    store32(p + 32, _mm256_blendv_epi8(load32(p + 32), inks, second));
}

void ink_strip_avx2(const GlyphCellRun& run, int32_t strip_pen, __m256i rows0, __m256i rows4, __m256i rows8,
                    __m256i rows12, __m256i inks) {
    alignas(32) uint64_t masks[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(masks), rows0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(masks + 4), rows4);
    _mm256_store_si256(reinterpret_cast<__m256i*>(masks + 8), rows8);
    _mm256_store_si256(reinterpret_cast<__m256i*>(masks + 12), rows12);
    // Locals: the stores may alias anything, the run's fields included.
    const size_t stride = run.stride;
    const uint32_t count = run.rows;
    const uint8_t* const end = run.end;
    const uint8_t ink = run.ink;
    uint8_t* p = run.pixels + (run.top + strip_pen + run.min_x);
    ByteMaskSteps steps;
    // Made once here, in registers: as constants the compiler would make
    // them again in each row that uses them.
    asm("" : "+x"(steps.first_bytes), "+x"(steps.second_bytes), "+x"(steps.select));
    // Unrolled, each row has branches of its own: rows of capitals or of
    // descenders alone are often empty, the same rows strip after strip,
    // which one branch for every row foresaw poorly.
#pragma GCC unroll 16
    for (uint32_t r = 0; r < 16; ++r, p += stride) {
        if (r >= count) break;
        ink_strip_row(p, end, masks + r, ink, inks, steps);
    }
}

// One cell's eight rows (a byte each) spread to two registers of four
// 64-bit lanes, shifted to their place in the strip and or-ed in.
ZELTO_KERNEL_INLINE void place_rows(uint64_t rows, __m128i shift, __m256i& first, __m256i& second) {
    const __m128i bytes = _mm_cvtsi64_si128(int64_t(rows));
    first = _mm256_or_si256(first, _mm256_sll_epi64(_mm256_cvtepu8_epi64(bytes), shift));
    second = _mm256_or_si256(second, _mm256_sll_epi64(_mm256_cvtepu8_epi64(_mm_srli_si128(bytes, 4)), shift));
}

size_t ink_glyph_cells_avx2(const GlyphCellRun& run, const char16_t* units, size_t i, size_t end,
                            int32_t& pen_io) {
    const GlyphCell* const cells = run.cells;
    const uint8_t* const bits = run.bits;
    const int32_t last_pen = run.last_pen;
    const __m256i inks = _mm256_set1_epi8(char(run.ink));
    // Rows 0 to 3, 4 to 7, 8 to 11 and 12 to 15 of the strip, in registers
    // (an array of them would go through memory at every cell).
    __m256i rows0 = _mm256_setzero_si256(), rows4 = rows0, rows8 = rows0, rows12 = rows0;
    const size_t start = i;
    int32_t pen = pen_io, strip_pen = pen;
    // Unrolled: where strips take the same number of glyphs (eight of
    // "big"'s capitals), the end of a strip falls on the same copy's branch
    // every time.
#pragma GCC unroll 8
    for (; i < end; ++i) {
        const char16_t unit = units[i];
        if (unit > 0xFF) break;
        const GlyphCell& cell = cells[unit];
        int32_t shift = pen - strip_pen + cell.x_shift;
        if (shift > 56) {
            ink_strip_avx2(run, strip_pen, rows0, rows4, rows8, rows12, inks);
            rows0 = rows4 = rows8 = rows12 = _mm256_setzero_si256();
            strip_pen = pen;
            shift = cell.x_shift;
        }
        const __m128i count = _mm_cvtsi32_si128(shift);
        // One test for the common glyph: the run's end (a strip just begun
        // at its glyph stays empty) and the rows past 7 of descenders and
        // tall glyphs both take the branch.
        if (cell.words != CellWords::low || pen > last_pen) {
            if (cell.words != CellWords::low_and_high || pen > last_pen) break;
            uint64_t high_bits;
            std::memcpy(&high_bits, bits + cell.offset + cell.high_byte, 8);
            place_rows(_pdep_u64(high_bits >> cell.high_shift, cell.deposit_high), count, rows8, rows12);
        }
        uint64_t bitmap;
        std::memcpy(&bitmap, bits + cell.offset, 8);
        place_rows(_pdep_u64(bitmap >> cell.low_shift, cell.deposit_low), count, rows0, rows4);
        pen += cell.advance;
    }
    if (i > start) ink_strip_avx2(run, strip_pen, rows0, rows4, rows8, rows12, inks);
    _mm256_zeroupper();
    pen_io = pen;
    return i;
}

}  // namespace

KernelTable avx2_kernels(const KernelTable& narrower) {
    KernelTable t = narrower;
    t.lookup_bytes = lookup_bytes_avx2;
    t.lookup_rows = lookup_rows_avx2;
    t.fill_word = fill_word_avx2;
    t.fill_word_rows = fill_word_rows_avx2;
    t.ink_under_bits = ink_under_bits_avx2;
    t.key_rows = key_rows_forms<KeyRowsAvx2>();
    t.key_rows_narrow = t.key_rows;
    t.key_rows8 = key_rows8_avx2;
    t.ink_glyph_cells = ink_glyph_cells_avx2;
    return t;
}

// With BMI2, which every processor with AVX2 but a few has.
bool avx2_supported() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
}

#else

KernelTable avx2_kernels(const KernelTable& narrower) { return narrower; }
bool avx2_supported() { return false; }

#endif
