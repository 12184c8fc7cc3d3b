// Row-wide byte lookup and word fill, with AVX2 paths where the processor
// has them and portable loops elsewhere.
//
// No row ends in a loop per byte: a row of at least one vector (or word)
// ends in one more vector that finishes exactly at its last byte, over bytes
// already written. For a fill that is harmless, since writing or merging the
// same word twice gives the same bytes; a lookup is not, so its last vector
// is looked up from the bytes as they were, before the row changes, and
// stored last.
//
// The AVX2 lookup looks 32 bytes up at once: vpshufb looks every byte's low
// nibble up in each of the 16 slices of 16 table entries, and a tree of byte
// blends on bits 4, 5, 6 and 7 then keeps for each byte the slice its high
// nibble names.
#include "graphics/row_kernels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/log.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZELTO_HAVE_AVX2_PATH 1
#endif

const std::array<uint64_t, 256> bit_byte_masks = [] {
    std::array<uint64_t, 256> masks{};
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k)
            if ((b >> k) & 1) masks[size_t(b)] |= uint64_t(0xFF) << (8 * k);
    return masks;
}();

namespace {

// The word as stored from byte i of a span on: its byte k is byte
// ((i + k) & 7) of the span's word.
inline uint64_t word_from(uint64_t word, int32_t i) { return std::rotr(word, int(unsigned(i & 7) * 8)); }

void lookup_bytes_portable(uint8_t* p, int32_t n, const uint8_t* table) {
    for (int32_t i = 0; i < n; ++i) p[i] = table[p[i]];
}

void lookup_rows_portable(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint8_t* table) {
    for (int32_t r = 0; r < rows; ++r, p += stride) lookup_bytes_portable(p, n, table);
}

inline void merge_word(uint8_t* p, uint64_t word, uint64_t keep) {
    uint64_t old;
    std::memcpy(&old, p, 8);
    const uint64_t merged = (old & keep) | (word & ~keep);
    std::memcpy(p, &merged, 8);
}

void fill_word_portable(uint8_t* p, int32_t n, uint64_t word, uint64_t keep) {
    if (n < 8) {
        for (int32_t i = 0; i < n; ++i) {
            const unsigned shift = unsigned(i) * 8;
            if (!((keep >> shift) & 0xFF)) p[i] = uint8_t(word >> shift);
        }
        return;
    }
    const int32_t last = n - 8;
    if (keep == 0) {
        for (int32_t i = 0; i < last; i += 8) std::memcpy(p + i, &word, 8);
        const uint64_t end = word_from(word, last);
        std::memcpy(p + last, &end, 8);
    } else {
        for (int32_t i = 0; i < last; i += 8) merge_word(p + i, word, keep);
        merge_word(p + last, word_from(word, last), word_from(keep, last));
    }
}

// A row whose keep is all 0xFF writes nothing and is skipped.
void fill_word_rows_portable(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint64_t words[4],
                             const uint64_t keeps[4]) {
    for (int32_t r = 0; r < rows; ++r, p += stride)
        if (~keeps[r & 3]) fill_word_portable(p, n, words[r & 3], keeps[r & 3]);
}

// Eight indices per 64-bit load, each looked up and stored on its own. Kept
// out of the vectoriser: it would gather the lookups into vector lanes one
// by one, which ends slower than these plain loads and stores.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-vectorize")))
#endif
void convert_indices_portable(const uint8_t* in, size_t n, const uint32_t* colours, uint32_t* out) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, in + i, 8);
        out[i + 0] = colours[eight & 0xFF];
        out[i + 1] = colours[(eight >> 8) & 0xFF];
        out[i + 2] = colours[(eight >> 16) & 0xFF];
        out[i + 3] = colours[(eight >> 24) & 0xFF];
        out[i + 4] = colours[(eight >> 32) & 0xFF];
        out[i + 5] = colours[(eight >> 40) & 0xFF];
        out[i + 6] = colours[(eight >> 48) & 0xFF];
        out[i + 7] = colours[eight >> 56];
    }
    for (; i < n; ++i) out[i] = colours[in[i]];
}


// --- ink under a bitmap, keyed rows: the portable forms -------------------------


// 57 bits of a bitmap from bit index on (the caller keeps 8 bytes readable).
inline uint64_t bits_from(const uint8_t* bits, uint32_t index) {
    uint64_t w;
    std::memcpy(&w, bits + (index >> 3), 8);
    return w >> (index & 7);
}

inline uint64_t low_bits(int32_t count) { return count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1; }

// The ink in the bytes of the word at p that the mask selects.
inline void ink_masked_word(uint8_t* p, uint64_t mask, uint64_t inks) {
    uint64_t d;
    std::memcpy(&d, p, 8);
    d = (d & ~mask) | (inks & mask);
    std::memcpy(p, &d, 8);
}

// Up to 56 bits of one row, eight pixels a word: (dst & ~mask) | (ink & mask).
// A word that would pass room is written byte by byte; bits past the row's
// end are clear, so nothing past it changes.
inline void ink_words(uint8_t* p, int32_t n, uint64_t bits, uint64_t inks, int32_t room) {
    for (int32_t k = 0; k < n; k += 8, bits >>= 8) {
        const uint8_t b = uint8_t(bits);
        if (!b) continue;
        if (k + 8 <= room) {
            ink_masked_word(p + k, bit_byte_masks[b], inks);
        } else {
            for (int j = 0; j < 8; ++j)
                if ((b >> j) & 1) p[k + j] = uint8_t(inks);
        }
    }
}

void ink_under_bits_portable(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint8_t* bits, uint32_t first,
                             uint32_t bits_per_row, uint8_t ink, int32_t room) {
    const uint64_t inks = 0x0101010101010101ull * ink;
    for (int32_t r = 0; r < rows; ++r, p += stride, first += bits_per_row)
        for (int32_t i = 0; i < n; i += 56) {
            const int32_t take = std::min(n - i, 56);
            ink_words(p + i, take, bits_from(bits, first + uint32_t(i)) & low_bits(take), inks, room - i);
        }
}

void ink_under_word_portable(uint8_t* p, size_t stride, int32_t rows, uint64_t bitmap, uint32_t bits_per_row,
                             uint32_t row_bits, uint8_t ink) {
    const uint64_t inks = 0x0101010101010101ull * ink;
    for (int32_t r = 0; r < rows; ++r, p += stride, bitmap >>= bits_per_row)
        ink_masked_word(p, bit_byte_masks[bitmap & row_bits], inks);
}

void ink_under_glyphs_portable(const InkGlyph* glyphs, size_t count, size_t stride, uint8_t ink) {
    for (size_t k = 0; k < count; ++k) {
        const InkGlyph& g = glyphs[k];
        ink_under_word_portable(g.p, stride, int32_t(g.h), g.bitmap, g.w, (1u << g.w) - 1, ink);
    }
}

// Source bytes i to i + sizeof(Word) − 1 of a row, in target order.
template <typename Word, bool mirrored>
inline Word source_word(const uint8_t* src, int32_t i) {
    static_assert(std::endian::native == std::endian::little);
    Word w;
    if (!mirrored) {
        std::memcpy(&w, src + i, sizeof w);
        return w;
    }
    std::memcpy(&w, src - i - int32_t(sizeof w) + 1, sizeof w);
    if constexpr (sizeof w == 8) return __builtin_bswap64(w);
    return __builtin_bswap32(w);
}

// One word from byte i on: the source word, with the key's bytes taking
// those of d, the destination word as it was.
template <typename Word, bool mirrored, bool keyed>
inline void key_word(uint8_t* dst, const uint8_t* src, int32_t i, uint8_t key, Word d) {
    constexpr Word ones = Word(~Word(0)) / 0xFF, low7 = ones * 0x7F, high = ones * 0x80;
    const Word s = source_word<Word, mirrored>(src, i);
    Word out = s;
    if (keyed) {
        const Word x = s ^ Word(ones * key);
        // The high bit of each byte of x that is zero (exact: no carry
        // crosses a byte), spread to 0xFF.
        const Word keep = Word(((~(((x & low7) + low7) | x) & high) >> 7) * 0xFF);
        out = Word((d & keep) | (s & ~keep));
    }
    std::memcpy(dst + i, &out, sizeof out);
}

template <typename Word>
inline Word load_word(const uint8_t* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// A row of n bytes a word at a time. Its last word ends exactly at the
// row's end, over bytes the words before it wrote: its destination is read
// before they are written, so it keys against the bytes as they were and
// writes the overlap again with the same values (and no load waits on a
// store it only partly overlaps). Source and destination must be apart.
template <bool mirrored, bool keyed>
inline void key_row_words(uint8_t* dst, const uint8_t* src, int32_t n, uint8_t key) {
    if (n >= 8) {
        const uint64_t last = keyed ? load_word<uint64_t>(dst + n - 8) : 0;
        for (int32_t i = 0; i < n - 8; i += 8)
            key_word<uint64_t, mirrored, keyed>(dst, src, i, key, keyed ? load_word<uint64_t>(dst + i) : 0);
        key_word<uint64_t, mirrored, keyed>(dst, src, n - 8, key, last);
    } else if (n >= 4) {
        const uint32_t first = load_word<uint32_t>(dst), last = load_word<uint32_t>(dst + n - 4);
        key_word<uint32_t, mirrored, keyed>(dst, src, 0, key, first);
        key_word<uint32_t, mirrored, keyed>(dst, src, n - 4, key, last);
    } else {
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t s = mirrored ? src[-i] : src[i];
            if (!keyed || s != key) dst[i] = s;
        }
    }
}

template <bool mirrored, bool keyed>
void key_rows_portable(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, int32_t n,
                    int32_t rows, uint8_t key) {
    for (int32_t r = 0; r < rows; ++r, dst += dst_stride, src += src_stride)
        key_row_words<mirrored, keyed>(dst, src, n, key);
}

// Keyed rows exactly 8 bytes wide, read forwards: one word a row.
void key_rows8_portable(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, int32_t rows,
                     uint8_t key) {
    for (int32_t r = 0; r < rows; ++r, dst += dst_stride, src += src_stride)
        key_word<uint64_t, false, true>(dst, src, 0, key, load_word<uint64_t>(dst));
}

#ifdef ZELTO_HAVE_AVX2_PATH

#define ZELTO_AVX2 __attribute__((target("avx2")))
#define ZELTO_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

ZELTO_AVX2_INLINE __m256i load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
ZELTO_AVX2_INLINE void store32(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
ZELTO_AVX2_INLINE __m256i slice(const uint8_t* table, int h) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * h)));
}

// Two vectors at once: each slice is loaded once for both.
ZELTO_AVX2_INLINE void lookup_pair(__m256i& x0, __m256i& x1, const uint8_t* table) {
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

ZELTO_AVX2_INLINE void lookup_row_avx2(uint8_t* p, int32_t n, const uint8_t* table) {
    if (n < 32) {
        lookup_bytes_portable(p, n, table);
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

ZELTO_AVX2 void lookup_bytes_avx2(uint8_t* p, int32_t n, const uint8_t* table) {
    lookup_row_avx2(p, n, table);
    // Clean upper halves before plain SSE code runs again.
    _mm256_zeroupper();
}

ZELTO_AVX2 void lookup_rows_avx2(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint8_t* table) {
    for (int32_t r = 0; r < rows; ++r, p += stride) lookup_row_avx2(p, n, table);
    _mm256_zeroupper();
}

// The first vector unaligned, then aligned ones from the first 32-byte
// boundary past p, then the last vector unaligned again.
ZELTO_AVX2_INLINE void fill_row_avx2(uint8_t* p, int32_t n, uint64_t word, uint64_t keep) {
    if (n < 32) {
        fill_word_portable(p, n, word, keep);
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
    store32(p + last, _mm256_or_si256(_mm256_and_si256(load32(p + last), keep_end), _mm256_andnot_si256(keep_end, end)));
}

ZELTO_AVX2 void fill_word_avx2(uint8_t* p, int32_t n, uint64_t word, uint64_t keep) {
    fill_row_avx2(p, n, word, keep);
    _mm256_zeroupper();
}

ZELTO_AVX2 void fill_word_rows_avx2(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint64_t words[4],
                                    const uint64_t keeps[4]) {
    for (int32_t r = 0; r < rows; ++r, p += stride)
        if (~keeps[r & 3]) fill_row_avx2(p, n, words[r & 3], keeps[r & 3]);
    _mm256_zeroupper();
}

// With AVX-512 VBMI the whole table sits in four registers and vpermi2b
// looks 64 bytes up in one half of it at a time (by bits 0 to 6); bit 7
// then picks the half. A row's last bytes go through masked loads and
// stores, which touch nothing past the row.
#define ZELTO_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

ZELTO_VBMI void lookup_rows_vbmi(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint8_t* table) {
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

ZELTO_VBMI void lookup_bytes_vbmi(uint8_t* p, int32_t n, const uint8_t* table) {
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

__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline __m512i plane_lookup(__m512i x, __mmask64 upper, const __m512i* low, const __m512i* high) {
    return _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(low[0], x, low[1]),
                                  _mm512_permutex2var_epi8(high[0], x, high[1]));
}

ZELTO_VBMI void convert_indices_vbmi(const uint8_t* in, size_t n, const uint32_t* colours, uint32_t* out) {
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

// Byte j of the result is 0xFF where bit j of bits is set: each byte takes
// the byte of bits holding its bit, then tests that one bit.
ZELTO_AVX2_INLINE __m256i bit_bytes(uint32_t bits) {
    const __m256i spread = _mm256_shuffle_epi8(_mm256_set1_epi32(int(bits)),
                                               _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                                                2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m256i select = _mm256_set1_epi64x(int64_t(0x8040201008040201ull));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, select), select);
}

// Wide rows 32 pixels a vector while a whole vector fits in room; the rest
// (and narrow glyphs, where a word already holds the row) in words.
ZELTO_AVX2 void ink_under_bits_avx2(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint8_t* bits,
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
ZELTO_AVX2_INLINE auto source_vector(const uint8_t* src, int32_t i) {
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
ZELTO_AVX2_INLINE auto load_dest(const uint8_t* p) {
    if constexpr (W == 32) return load32(p);
    if constexpr (W == 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (W == 8) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

template <int W, typename V>
ZELTO_AVX2_INLINE void store_dest(uint8_t* p, V v) {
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
ZELTO_AVX2_INLINE void key_vector(uint8_t* dst, const uint8_t* src, int32_t i, V key, V d) {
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
ZELTO_AVX2_INLINE void key_rows_vectors(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride,
                                        int32_t n, int32_t rows, V key) {
    for (int32_t r = 0; r < rows; ++r, dst += dst_stride, src += src_stride) {
        const V last = keyed ? load_dest<W>(dst + n - W) : key;
        for (int32_t i = 0; i < n - W; i += W)
            key_vector<W, mirrored, keyed, V>(dst, src, i, key, keyed ? load_dest<W>(dst + i) : key);
        key_vector<W, mirrored, keyed, V>(dst, src, n - W, key, last);
    }
}

template <bool mirrored, bool keyed>
ZELTO_AVX2 void key_rows_avx2_as(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, int32_t n,
                                 int32_t rows, uint8_t key) {
    if (n >= 32) {
        key_rows_vectors<32, mirrored, keyed>(dst, dst_stride, src, src_stride, n, rows, _mm256_set1_epi8(char(key)));
        _mm256_zeroupper();
    } else if (n >= 16) {
        key_rows_vectors<16, mirrored, keyed>(dst, dst_stride, src, src_stride, n, rows, _mm_set1_epi8(char(key)));
    } else if (n >= 8) {
        key_rows_vectors<8, mirrored, keyed>(dst, dst_stride, src, src_stride, n, rows, _mm_set1_epi8(char(key)));
    } else {
        key_rows_portable<mirrored, keyed>(dst, dst_stride, src, src_stride, n, rows, key);
    }
}

// The same with one compare and one byte blend a row.
ZELTO_AVX2 void key_rows8_avx2(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, int32_t rows,
                               uint8_t key) {
    const __m128i keys = _mm_set1_epi8(char(key));
    for (int32_t r = 0; r < rows; ++r, dst += dst_stride, src += src_stride) {
        const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
        const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_blendv_epi8(s, d, _mm_cmpeq_epi8(s, keys)));
    }
}

// With AVX-512 a row is one masked store per 64 pixels: the bits are the
// store's mask, and the mask keeps it inside the row whatever room is.
ZELTO_VBMI void ink_under_bits_avx512(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint8_t* bits,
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

// One masked store a row: no read of the target at all.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void ink_under_word_avx512(uint8_t* p, size_t stride, int32_t rows,
                                                                        uint64_t bitmap, uint32_t bits_per_row,
                                                                        uint32_t row_bits, uint8_t ink) {
    const __m128i inks = _mm_set1_epi8(char(ink));
    for (int32_t r = 0; r < rows; ++r, p += stride, bitmap >>= bits_per_row)
        _mm_mask_storeu_epi8(p, __mmask16(bitmap & row_bits), inks);
}

// Glyphs side by side, each 8 pixels right of the one before (a line of a
// font whose glyphs are 8 apart), are written together: each glyph's rows
// spread one to a byte, the bytes of up to 8 glyphs transposed so that a
// word holds one row of all of them, and that row written as one masked
// store of up to 64 pixels. All use one ink, so the order in which
// overlapping glyphs are written does not matter.
#define ZELTO_GLYPH_STRIP __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,bmi2")))

ZELTO_GLYPH_STRIP inline void ink_glyph_rows_avx512(const InkGlyph& g, size_t stride, __m128i inks) {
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

ZELTO_GLYPH_STRIP void ink_under_glyphs_avx512(const InkGlyph* glyphs, size_t count, size_t stride, uint8_t ink) {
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
            rows = std::max(rows, g.h);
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
__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline void key_chunk_avx512(
    uint8_t* dst, const uint8_t* src, int32_t i, __mmask64 present, __mmask64 backwards, __m512i keys,
    __m512i reverse) {
    __m512i s;
    if (mirrored) {
        s = _mm512_maskz_permutexvar_epi8(present, reverse, _mm512_maskz_loadu_epi8(backwards, src - i - 63));
    } else {
        s = _mm512_maskz_loadu_epi8(present, src + i);
    }
    _mm512_mask_storeu_epi8(dst + i, keyed ? _mm512_mask_cmpneq_epi8_mask(present, s, keys) : present, s);
}

// An 8-byte row is one compare into a mask and one masked store: the
// destination is never read.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void key_rows8_avx512(uint8_t* dst, size_t dst_stride,
                                                                         const uint8_t* src, ptrdiff_t src_stride,
                                                                         int32_t rows, uint8_t key) {
    const __m128i keys = _mm_set1_epi8(char(key));
#pragma GCC unroll 8
    for (int32_t r = 0; r < rows; ++r, dst += dst_stride, src += src_stride) {
        const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
        _mm_mask_storeu_epi8(dst, _mm_mask_cmpneq_epi8_mask(0xFF, s, keys), s);
    }
}

// Masked stores cost more than plain ones: rows narrower than a whole
// 64-byte vector go the AVX2 way.
template <bool mirrored, bool keyed>
ZELTO_VBMI void key_rows_avx512_as(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride,
                                   int32_t n, int32_t rows, uint8_t key) {
    if (n < 64) {
        key_rows_avx2_as<mirrored, keyed>(dst, dst_stride, src, src_stride, n, rows, key);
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


#endif

// The four forms of a keyed-rows kernel, by keyed × 2 + mirrored; form<m, k>
// gives the one for mirrored m and keyed k.
template <typename Form>
std::array<KeyRowsFn, 4> key_rows_forms(Form form) {
    return {form.template operator()<false, false>(), form.template operator()<true, false>(),
            form.template operator()<false, true>(), form.template operator()<true, true>()};
}

struct RowKernels {
    void (*lookup)(uint8_t*, int32_t, const uint8_t*) = lookup_bytes_portable;
    void (*lookup_rows)(uint8_t*, size_t, int32_t, int32_t, const uint8_t*) = lookup_rows_portable;
    void (*fill)(uint8_t*, int32_t, uint64_t, uint64_t) = fill_word_portable;
    void (*fill_rows)(uint8_t*, size_t, int32_t, int32_t, const uint64_t*, const uint64_t*) = fill_word_rows_portable;
    void (*convert)(const uint8_t*, size_t, const uint32_t*, uint32_t*) = convert_indices_portable;
    void (*ink_under_bits)(uint8_t*, size_t, int32_t, int32_t, const uint8_t*, uint32_t, uint32_t, uint8_t,
                           int32_t) = ink_under_bits_portable;
    void (*ink_under_word)(uint8_t*, size_t, int32_t, uint64_t, uint32_t, uint32_t,
                           uint8_t) = ink_under_word_portable;
    void (*ink_under_glyphs)(const InkGlyph*, size_t, size_t, uint8_t) = ink_under_glyphs_portable;
    // By keyed × 2 + mirrored.
    std::array<KeyRowsFn, 4> key_rows = key_rows_forms([]<bool m, bool k>() -> KeyRowsFn { return key_rows_portable<m, k>; });
    KeyRows8Fn key_rows8 = key_rows8_portable;
    RowKernelLimit limit = RowKernelLimit::portable;  // the tier these are
};

// What the processor has, widest last.
RowKernelLimit processor_limit() {
#ifdef ZELTO_HAVE_AVX2_PATH
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2")) return RowKernelLimit::portable;
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2"))
        return RowKernelLimit::widest;
    return RowKernelLimit::avx2;
#else
    return RowKernelLimit::portable;
#endif
}

// The narrower of two limits (widest is the widest).
RowKernelLimit narrower(RowKernelLimit a, RowKernelLimit b) { return int(a) > int(b) ? a : b; }

RowKernels choose_kernels(RowKernelLimit limit) {
    RowKernels kernels;
    limit = narrower(limit, processor_limit());
#ifdef ZELTO_HAVE_AVX2_PATH
    if (limit == RowKernelLimit::portable) return kernels;
    kernels.lookup = lookup_bytes_avx2;
    kernels.lookup_rows = lookup_rows_avx2;
    kernels.fill = fill_word_avx2;
    kernels.fill_rows = fill_word_rows_avx2;
    kernels.ink_under_bits = ink_under_bits_avx2;
    kernels.key_rows = key_rows_forms([]<bool m, bool k>() -> KeyRowsFn { return key_rows_avx2_as<m, k>; });
    kernels.key_rows8 = key_rows8_avx2;
    if (limit == RowKernelLimit::widest) {
        kernels.lookup = lookup_bytes_vbmi;
        kernels.lookup_rows = lookup_rows_vbmi;
        kernels.convert = convert_indices_vbmi;
        kernels.ink_under_bits = ink_under_bits_avx512;
        kernels.ink_under_word = ink_under_word_avx512;
        kernels.ink_under_glyphs = ink_under_glyphs_avx512;
        kernels.key_rows = key_rows_forms([]<bool m, bool k>() -> KeyRowsFn { return key_rows_avx512_as<m, k>; });
        kernels.key_rows8 = key_rows8_avx512;
    }
#endif
    kernels.limit = limit;
    return kernels;
}

RowKernelLimit cap = RowKernelLimit::widest;
RowKernels kernels = choose_kernels(RowKernelLimit::widest);

}  // namespace

uint64_t row_kernels_detail::version = 1;

void lookup_bytes(uint8_t* p, int32_t n, const uint8_t* table) { kernels.lookup(p, n, table); }

void lookup_rows(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint8_t* table) {
    kernels.lookup_rows(p, stride, n, rows, table);
}

void fill_word(uint8_t* p, int32_t n, uint64_t word, uint64_t keep) { kernels.fill(p, n, word, keep); }

void fill_word_rows(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint64_t words[4],
                    const uint64_t keeps[4]) {
    kernels.fill_rows(p, stride, n, rows, words, keeps);
}

void convert_indices(const uint8_t* in, size_t n, const uint32_t* colours, uint32_t* out) {
    kernels.convert(in, n, colours, out);
}

void ink_under_bits(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint8_t* bits, uint32_t first,
                    uint32_t bits_per_row, uint8_t ink, int32_t room) {
    kernels.ink_under_bits(p, stride, n, rows, bits, first, bits_per_row, ink, room);
}

void ink_under_word(uint8_t* p, size_t stride, int32_t rows, uint64_t bitmap, uint32_t bits_per_row, uint32_t row_bits,
                    uint8_t ink) {
    kernels.ink_under_word(p, stride, rows, bitmap, bits_per_row, row_bits, ink);
}

void ink_under_glyphs(const InkGlyph* glyphs, size_t count, size_t stride, uint8_t ink) {
    kernels.ink_under_glyphs(glyphs, count, stride, ink);
}

void key_rows(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, int32_t n, int32_t rows,
              uint8_t key, bool keyed, bool mirrored) {
    key_rows_kernel(keyed, mirrored)(dst, dst_stride, src, src_stride, n, rows, key);
}

KeyRowsFn key_rows_kernel(bool keyed, bool mirrored) { return kernels.key_rows[int(keyed) * 2 + int(mirrored)]; }

KeyRows8Fn key_rows8_kernel() { return kernels.key_rows8; }

void limit_row_kernels(RowKernelLimit limit) {
    kernels = choose_kernels(narrower(limit, cap));
    ++row_kernels_detail::version;
}

bool avx512_row_kernels() { return kernels.limit == RowKernelLimit::widest; }

const char* row_kernel_tier() {
    switch (kernels.limit) {
    case RowKernelLimit::widest: return "avx512";
    case RowKernelLimit::avx2: return "avx2";
    case RowKernelLimit::portable: break;
    }
    return "portable";
}

void cap_row_kernels(const char* value) {
    const std::string_view name = value ? value : "";
    RowKernelLimit wanted = RowKernelLimit::widest;  // also with no cap: the processor's own limit holds
    if (name == "portable") {
        wanted = RowKernelLimit::portable;
    } else if (name == "avx2") {
        wanted = RowKernelLimit::avx2;
    } else if (!name.empty() && name != "avx512") {
        log_warning("ZELTO_KERNELS: unknown tier '" + std::string(name) +
                    "' (portable, avx2 or avx512); the widest kernels the processor has are used.");
        return;
    }
    if (!name.empty() && narrower(wanted, processor_limit()) != wanted) {
        log_warning("ZELTO_KERNELS: this processor has no " + std::string(name) +
                    " kernels; the widest kernels it has are used.");
        return;
    }
    cap = wanted;
    limit_row_kernels(RowKernelLimit::widest);
}

void cap_row_kernels_from_environment() {
    static bool read = false;
    if (read) return;
    read = true;
    cap_row_kernels(std::getenv("ZELTO_KERNELS"));
}
