// The word-at-a-time loops every tier shares: the portable kernels are
// made of them, and the wider tiers end their narrow rows in them. Internal
// to each file that includes them, so that a tier's file compiles them for
// its own instructions without lending that copy to another file.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/row_kernels.h"

// The helpers of a kernel's inner loop, inlined whatever the optimiser thinks.
#define ZELTO_KERNEL_INLINE __attribute__((always_inline)) inline

namespace {

// The word as stored from byte i of a span on: its byte k is byte
// ((i + k) & 7) of the span's word.
inline uint64_t word_from(uint64_t word, int32_t i) { return std::rotr(word, int(unsigned(i & 7) * 8)); }

inline void lookup_row_bytes(uint8_t* p, int32_t n, const uint8_t* table) {
    for (int32_t i = 0; i < n; ++i) p[i] = table[p[i]];
}

inline void merge_word(uint8_t* p, uint64_t word, uint64_t keep) {
    uint64_t old;
    std::memcpy(&old, p, 8);
    const uint64_t merged = (old & keep) | (word & ~keep);
    std::memcpy(p, &merged, 8);
}

inline void fill_row_words(uint8_t* p, int32_t n, uint64_t word, uint64_t keep) {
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

// rows rows of n bytes, one after another.
template <bool mirrored, bool keyed>
inline void key_block_words(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, int32_t n,
                            int32_t rows, uint8_t key) {
    for (int32_t r = 0; r < rows; ++r, dst += dst_stride, src += src_stride)
        key_row_words<mirrored, keyed>(dst, src, n, key);
}

}  // namespace
