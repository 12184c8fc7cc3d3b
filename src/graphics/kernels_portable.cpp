// The portable kernels: every family's first form, word at a time, for
// every processor.
#include <array>
#include <cstring>

#include "graphics/kernel_table.h"
#include "graphics/kernel_words.h"

const std::array<uint64_t, 256> bit_byte_masks = [] {
    std::array<uint64_t, 256> masks{};
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k)
            if ((b >> k) & 1) masks[size_t(b)] |= uint64_t(0xFF) << (8 * k);
    return masks;
}();

namespace {

void lookup_bytes_portable(uint8_t* p, int32_t n, const uint8_t* table) { lookup_row_bytes(p, n, table); }

void lookup_rows_portable(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint8_t* table) {
    for (int32_t r = 0; r < rows; ++r, p += stride) lookup_row_bytes(p, n, table);
}

void fill_word_portable(uint8_t* p, int32_t n, uint64_t word, uint64_t keep) { fill_row_words(p, n, word, keep); }

// A row whose keep is all 0xFF writes nothing and is skipped.
void fill_word_rows_portable(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint64_t words[4],
                             const uint64_t keeps[4]) {
    for (int32_t r = 0; r < rows; ++r, p += stride)
        if (~keeps[r & 3]) fill_row_words(p, n, words[r & 3], keeps[r & 3]);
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

void ink_under_bits_portable(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint8_t* bits, uint32_t first,
                             uint32_t bits_per_row, uint8_t ink, int32_t room) {
    const uint64_t inks = 0x0101010101010101ull * ink;
    for (int32_t r = 0; r < rows; ++r, p += stride, first += bits_per_row)
        for (int32_t i = 0; i < n; i += 56) {
            const int32_t take = std::min(n - i, 56);
            ink_words(p + i, take, bits_from(bits, first + uint32_t(i)) & low_bits(take), inks, room - i);
        }
}

// bit_byte_masks of a row's low byte for each width w up to 8: only the
// low w bits count, so a row takes its mask from the bitmap's low byte as
// it is, with no mask of its own.
const std::array<std::array<uint64_t, 256>, 9> width_byte_masks = [] {
    std::array<std::array<uint64_t, 256>, 9> masks{};
    for (uint32_t w = 0; w <= 8; ++w)
        for (uint32_t b = 0; b < 256; ++b) masks[w][b] = bit_byte_masks[b & ((1u << w) - 1)];
    return masks;
}();

// One glyph of ink_under_glyphs: a masked word a row, each row's mask
// looked up by the bitmap's low byte in its width's table. The first 8 rows
// unrolled, each with the branch that ends the glyph there: a font's
// glyphs are mostly of one height, which one branch for every row foresaw
// poorly. Rows past 8 are those of narrow glyphs.
inline void ink_under_word_portable(uint8_t* p, size_t stride, int32_t rows, uint64_t bitmap,
                                    uint32_t bits_per_row, const uint64_t* masks, uint64_t inks) {
    int32_t r = 0;
#pragma GCC unroll 8
    for (; r < 8; ++r, p += stride, bitmap >>= bits_per_row) {
        if (r >= rows) return;
        ink_masked_word(p, masks[uint8_t(bitmap)], inks);
    }
    for (; r < rows; ++r, p += stride, bitmap >>= bits_per_row) ink_masked_word(p, masks[uint8_t(bitmap)], inks);
}

void ink_under_glyphs_portable(const InkGlyph* glyphs, size_t count, size_t stride, uint8_t ink) {
    const uint64_t inks = 0x0101010101010101ull * ink;
    for (size_t k = 0; k < count; ++k) {
        const InkGlyph& g = glyphs[k];
        ink_under_word_portable(g.p, stride, int32_t(g.h), g.bitmap, g.w, width_byte_masks[g.w].data(), inks);
    }
}

template <Keyed keyed, Mirrored mirrored>
struct KeyRowsPortable {
    static void rows(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, int32_t n,
                     int32_t rows, uint8_t key) {
        key_block_words<mirrored == Mirrored::yes, keyed == Keyed::yes>(dst, dst_stride, src, src_stride, n, rows,
                                                                         key);
    }
};

// Keyed rows exactly 8 bytes wide, read forwards: one word a row, a whole
// cell's 8 rows unrolled.
void key_rows8_portable(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, int32_t rows,
                        uint8_t key) {
    if (rows == 8) {
#pragma GCC unroll 8
        for (int32_t r = 0; r < 8; ++r, dst += dst_stride, src += src_stride)
            key_word<uint64_t, false, true>(dst, src, 0, key, load_word<uint64_t>(dst));
        return;
    }
    for (int32_t r = 0; r < rows; ++r, dst += dst_stride, src += src_stride)
        key_word<uint64_t, false, true>(dst, src, 0, key, load_word<uint64_t>(dst));
}

}  // namespace

bool portable_supported() { return true; }

// The first table: narrower is empty.
KernelTable portable_kernels(const KernelTable&) {
    KernelTable t{};
    t.lookup_bytes = lookup_bytes_portable;
    t.lookup_rows = lookup_rows_portable;
    t.fill_word = fill_word_portable;
    t.fill_word_rows = fill_word_rows_portable;
    t.convert_indices = convert_indices_portable;
    t.ink_under_bits = ink_under_bits_portable;
    t.ink_under_glyphs = ink_under_glyphs_portable;
    t.key_rows = key_rows_forms<KeyRowsPortable>();
    t.key_rows_narrow = t.key_rows;
    t.key_rows8 = key_rows8_portable;
    t.ink_glyph_cells = nullptr;
    return t;
}
