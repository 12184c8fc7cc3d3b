// The AVX-512 kernels (with VBMI, VL and BMI2), compiled for those (this
// file alone). Only those that beat the AVX2 form on their benchmark case
// stand in the table.
#include "graphics/kernel_table.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>

#include "graphics/kernel_words.h"

namespace {

// With AVX-512 VBMI the whole table sits in four registers and vpermi2b
// looks 64 bytes up in one half of it at a time (by bits 0 to 6); bit 7
// then picks the half. A row's last bytes go through masked loads and
// stores, which touch nothing past the row.

void lookup_rows_vbmi(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint8_t* table) {
    const __m512i t0 = _mm512_loadu_si512(table), t1 = _mm512_loadu_si512(table + 64);
    const __m512i t2 = _mm512_loadu_si512(table + 128), t3 = _mm512_loadu_si512(table + 192);
    const __mmask64 rest = n % 64 ? ~0ull >> (64 - n % 64) : 0;
    const int32_t whole = n - n % 64;
    for (int32_t r = 0; r < rows; ++r, p += stride) {
        for (int32_t i = 0; i < whole; i += 64) {
            const __m512i x = _mm512_loadu_si512(p + i);
            const __m512i low = _mm512_permutex2var_epi8(t0, x, t1), high = _mm512_permutex2var_epi8(t2, x, t3);
            _mm512_storeu_si512(p + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
        }
        if (rest) {
            const __m512i x = _mm512_maskz_loadu_epi8(rest, p + whole);
            const __m512i low = _mm512_permutex2var_epi8(t0, x, t1), high = _mm512_permutex2var_epi8(t2, x, t3);
            _mm512_mask_storeu_epi8(p + whole, rest, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
        }
    }
    _mm256_zeroupper();
}

void lookup_bytes_vbmi(uint8_t* p, int32_t n, const uint8_t* table) {
    lookup_rows_vbmi(p, 0, n, 1, table);
}

// Colours 64 at a time: each of the four bytes of a colour is a 256-byte
// table of its own (a plane), looked up like lookup_rows_vbmi; byte and
// word interleaves then join the planes into colours. Those interleave
// inside 128-bit lanes, so the indices are first permuted such that the
// interleaved colours come out in order: byte 16L + 4m + t of the permuted
// indices is index 16m + 4L + t.
struct ColourPlanes {
    __m512i low[4], high[4];  // per plane: entries 0-127 and 128-255, two registers each
};

ZELTO_KERNEL_INLINE __m512i plane_lookup(__m512i x, __mmask64 upper, const __m512i* low, const __m512i* high) {
    return _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(low[0], x, low[1]),
                                  _mm512_permutex2var_epi8(high[0], x, high[1]));
}

void convert_indices_vbmi(const uint8_t* in, size_t n, const uint32_t* colours, uint32_t* out) {
    alignas(64) uint8_t planes[4][256];
    for (int i = 0; i < 256; ++i)
        for (int b = 0; b < 4; ++b) planes[b][i] = uint8_t(colours[i] >> (8 * b));
    __m512i table[4][4];
    for (int b = 0; b < 4; ++b)
        for (int q = 0; q < 4; ++q) table[b][q] = _mm512_load_si512(planes[b] + 64 * q);
    alignas(64) uint8_t order[64];
    for (int lane = 0; lane < 4; ++lane)
        for (int m = 0; m < 4; ++m)
            for (int t = 0; t < 4; ++t) order[16 * lane + 4 * m + t] = uint8_t(16 * m + 4 * lane + t);
    const __m512i permute = _mm512_load_si512(order);
    for (size_t i = 0; i < n; i += 64) {
        const size_t count = n - i < 64 ? n - i : 64;
        const __mmask64 present = count == 64 ? ~0ull : (1ull << count) - 1;
        // The zero-masked form with every lane kept: GCC 12 takes the plain form's
        // undefined pass-through vector for a read of an uninitialised value.
        const __m512i x = _mm512_maskz_permutexvar_epi8(~0ull, permute, _mm512_maskz_loadu_epi8(present, in + i));
        const __mmask64 upper = _mm512_movepi8_mask(x);
        const __m512i b0 = plane_lookup(x, upper, &table[0][0], &table[0][2]);
        const __m512i b1 = plane_lookup(x, upper, &table[1][0], &table[1][2]);
        const __m512i b2 = plane_lookup(x, upper, &table[2][0], &table[2][2]);
        const __m512i b3 = plane_lookup(x, upper, &table[3][0], &table[3][2]);
        const __m512i low01 = _mm512_unpacklo_epi8(b0, b1), high01 = _mm512_unpackhi_epi8(b0, b1);
        const __m512i low23 = _mm512_unpacklo_epi8(b2, b3), high23 = _mm512_unpackhi_epi8(b2, b3);
        const __m512i c[4] = {_mm512_unpacklo_epi16(low01, low23), _mm512_unpackhi_epi16(low01, low23),
                              _mm512_unpacklo_epi16(high01, high23), _mm512_unpackhi_epi16(high01, high23)};
        if (count == 64) {
            for (int k = 0; k < 4; ++k) _mm512_storeu_si512(out + i + 16 * k, c[k]);
        } else {
            for (int k = 0; k < 4; ++k) {
                const uint64_t bits = present >> (16 * k);
                _mm512_mask_storeu_epi32(out + i + 16 * k, __mmask16(bits & 0xFFFF), c[k]);
            }
        }
    }
    _mm256_zeroupper();
}

// --- ink under a bitmap, keyed rows: AVX2 and AVX-512 ---------------------------

// With AVX-512 a row is one masked store per 64 pixels: the bits are the
// store's mask, and the mask keeps it inside the row whatever room is.
void ink_under_bits_avx512(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint8_t* bits,
                           uint32_t first, uint32_t bits_per_row, uint8_t ink, int32_t) {
    const __m512i inks = _mm512_set1_epi8(char(ink));
    if (n <= 56) {
        const uint64_t row_bits = low_bits(n);
        for (int32_t r = 0; r < rows; ++r, p += stride, first += bits_per_row)
            _mm512_mask_storeu_epi8(p, bits_from(bits, first) & row_bits, inks);
    } else {
        for (int32_t r = 0; r < rows; ++r, p += stride, first += bits_per_row)
            for (int32_t i = 0; i < n; i += 56)
                _mm512_mask_storeu_epi8(p + i, bits_from(bits, first + uint32_t(i)) & low_bits(std::min(n - i, 56)),
                                        inks);
    }
    _mm256_zeroupper();
}

// Glyphs side by side, each 8 pixels right of the one before (a line of a
// font whose glyphs are 8 apart), are written together: each glyph's rows
// spread one to a byte, the bytes of up to 8 glyphs transposed so that a
// word holds one row of all of them, and that row written as one masked
// store of up to 64 pixels. All use one ink, so the order in which
// overlapping glyphs are written does not matter.

inline void ink_glyph_rows_avx512(const InkGlyph& g, size_t stride, __m128i inks) {
    uint8_t* p = g.p;
    uint64_t bitmap = g.bitmap;
    const uint32_t w = g.w, row_bits = (1u << w) - 1;
    for (uint32_t r = 0; r < g.h; ++r, p += stride, bitmap >>= w)
        _mm_mask_storeu_epi8(p, __mmask16(bitmap & row_bits), inks);
}

// How many glyphs from glyphs[0] on (at most 8, at most count) form a
// strip: each 8 bytes right of the one before, at most 8 rows.
inline size_t strip_length(const InkGlyph* glyphs, size_t count) {
    size_t n = 0;
    while (n < count && n < 8 && glyphs[n].h <= 8 && glyphs[n].p == glyphs[0].p + 8 * n) ++n;
    return n;
}

void ink_under_glyphs_avx512(const InkGlyph* glyphs, size_t count, size_t stride, uint8_t ink) {
    const __m128i inks = _mm_set1_epi8(char(ink));
    const __m512i wide_inks = _mm512_set1_epi8(char(ink));
    // Byte 8r + k of the result is byte 8k + r of the spread rows.
    alignas(64) static constexpr uint8_t transpose[64] = {
        0, 8,  16, 24, 32, 40, 48, 56, 1, 9,  17, 25, 33, 41, 49, 57, 2, 10, 18, 26, 34, 42,
        50, 58, 3, 11, 19, 27, 35, 43, 51, 59, 4, 12, 20, 28, 36, 44, 52, 60, 5, 13, 21, 29,
        37, 45, 53, 61, 6, 14, 22, 30, 38, 46, 54, 62, 7, 15, 23, 31, 39, 47, 55, 63};
    const __m512i order = _mm512_load_si512(transpose);
    size_t k = 0;
    while (k < count) {
        const size_t n = strip_length(glyphs + k, count - k);
        if (n < 2) {
            ink_glyph_rows_avx512(glyphs[k], stride, inks);
            ++k;
            continue;
        }
        // Glyph j's row r becomes byte r of word j; rows past its height
        // are clear. The words go to the vector in registers, not through
        // memory: a vector load of word stores just made waits for them.
        uint64_t words[8];
        uint32_t rows = 0;
#pragma GCC unroll 8
        for (size_t j = 0; j < 8; ++j) {
            words[j] = 0;
            if (j >= n) continue;
            const InkGlyph& g = glyphs[k + j];
            // The low w bits of each of the first h bytes take the bitmap's
            // first w × h bits, row after row.
            words[j] = _pdep_u64(g.bitmap, _bzhi_u64(0x0101010101010101ull * ((1u << g.w) - 1), 8 * g.h));
            rows = std::max(rows, uint32_t(g.h));
        }
        const __m512i spread = _mm512_set_epi64(int64_t(words[7]), int64_t(words[6]), int64_t(words[5]),
                                                int64_t(words[4]), int64_t(words[3]), int64_t(words[2]),
                                                int64_t(words[1]), int64_t(words[0]));
        // Word r of the transposed vector is row r's mask over all of them.
        const __m512i masks = _mm512_maskz_permutexvar_epi8(~__mmask64(0), order, spread);
        const __m128i pairs[4] = {_mm512_maskz_extracti32x4_epi32(0xF, masks, 0),
                                  _mm512_maskz_extracti32x4_epi32(0xF, masks, 1),
                                  _mm512_maskz_extracti32x4_epi32(0xF, masks, 2),
                                  _mm512_maskz_extracti32x4_epi32(0xF, masks, 3)};
        uint64_t row_masks[8];
        for (int q = 0; q < 4; ++q) {
            row_masks[2 * q] = uint64_t(_mm_cvtsi128_si64(pairs[q]));
            row_masks[2 * q + 1] = uint64_t(_mm_extract_epi64(pairs[q], 1));
        }
        uint8_t* p = glyphs[k].p;
        for (uint32_t r = 0; r < rows; ++r, p += stride) _mm512_mask_storeu_epi8(p, row_masks[r], wide_inks);
        k += n;
    }
}

// Up to 64 pixels of a row from i on (present: the row's bytes among them;
// backwards: the same bytes counted from the top): masked loads and stores
// touch nothing past the row. A mirrored row loads the 64 bytes ending at
// src[−i] and reverses them.
template <bool mirrored, bool keyed>
ZELTO_KERNEL_INLINE void key_chunk_avx512(uint8_t* dst, const uint8_t* src, int32_t i, __mmask64 present,
                                          __mmask64 backwards, __m512i keys, __m512i reverse) {
    __m512i s;
    if (mirrored) {
        s = _mm512_maskz_permutexvar_epi8(present, reverse, _mm512_maskz_loadu_epi8(backwards, src - i - 63));
    } else {
        s = _mm512_maskz_loadu_epi8(present, src + i);
    }
    _mm512_mask_storeu_epi8(dst + i, keyed ? _mm512_mask_cmpneq_epi8_mask(present, s, keys) : present, s);
}

// Masked stores cost more than plain ones: rows narrower than a whole
// 64-byte vector go the narrower way.
template <bool mirrored, bool keyed>
ZELTO_KERNEL_INLINE void key_rows_avx512(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride,
                                         int32_t n, int32_t rows, uint8_t key) {
    if (n < 64) {
        key_rows_form(row_kernels_detail::kernels.key_rows_narrow, keyed, mirrored)(dst, dst_stride, src, src_stride,
                                                                                   n, rows, key);
        return;
    }
    const __m512i keys = _mm512_set1_epi8(char(key));
    alignas(64) uint8_t order[64];
    for (int k = 0; k < 64; ++k) order[k] = uint8_t(63 - k);
    const __m512i reverse = _mm512_load_si512(order);
    const int32_t last = n % 64 ? n % 64 : 64, whole = n - last;
    const __mmask64 tail = low_bits(last), tail_backwards = ~0ull << (64 - last);
    for (int32_t r = 0; r < rows; ++r, dst += dst_stride, src += src_stride) {
        for (int32_t i = 0; i < whole; i += 64)
            key_chunk_avx512<mirrored, keyed>(dst, src, i, ~0ull, ~0ull, keys, reverse);
        key_chunk_avx512<mirrored, keyed>(dst, src, whole, tail, tail_backwards, keys, reverse);
    }
    _mm256_zeroupper();
}

template <Keyed keyed, Mirrored mirrored>
struct KeyRowsAvx512 {
    static void rows(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, int32_t n,
                     int32_t rows, uint8_t key) {
        key_rows_avx512<mirrored == Mirrored::yes, keyed == Keyed::yes>(dst, dst_stride, src, src_stride, n, rows,
                                                                        key);
    }
};

}  // namespace

// key_rows_narrow stays the narrower tier's.
KernelTable avx512_kernels(const KernelTable& narrower) {
    KernelTable t = narrower;
    t.lookup_bytes = lookup_bytes_vbmi;
    t.lookup_rows = lookup_rows_vbmi;
    t.convert_indices = convert_indices_vbmi;
    t.ink_under_bits = ink_under_bits_avx512;
    t.ink_under_glyphs = ink_under_glyphs_avx512;
    t.key_rows = key_rows_forms<KeyRowsAvx512>();
    return t;
}

bool avx512_supported() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("bmi2");
}

#else

KernelTable avx512_kernels(const KernelTable& narrower) { return narrower; }
bool avx512_supported() { return false; }

#endif
