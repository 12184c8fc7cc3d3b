// The kernels as one table of fast paths. Every family has its portable
// form (kernels_portable.cpp); a wider tier's file (kernels_avx2.cpp,
// kernels_avx512.cpp), compiled for that tier alone, puts its own form in
// place of the narrower one only where it pays. row_kernels.cpp chooses the
// table from the processor, the cap and the tests' limit, and every call
// (row_kernels.h) goes through the table in use at that moment: nothing
// outside it keeps a kernel, so nothing has to follow a change of tier.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/glyph_cell.h"

// The tiers of kernel_tiers.def, narrowest first.
enum class KernelTier : int {
#define ZELTO_KERNEL_TIER(name, options) name,
#include "graphics/kernel_tiers.def"
#undef ZELTO_KERNEL_TIER
};
constexpr int kernel_tier_count = 0
#define ZELTO_KERNEL_TIER(name, options) +1
#include "graphics/kernel_tiers.def"
#undef ZELTO_KERNEL_TIER
    ;
constexpr KernelTier widest_kernel_tier = KernelTier(kernel_tier_count - 1);

// A glyph for ink_under_glyphs: w × h pixels from p (w at most 8), its
// bitmap in one word, row after row; bits past the first w × h are not
// used, whatever they hold.
struct InkGlyph {
    uint8_t* p;
    uint64_t bitmap;
    uint8_t w, h;
};

using KeyRowsFn = void (*)(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, int32_t n,
                           int32_t rows, uint8_t key);
using KeyRows8Fn = void (*)(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, int32_t rows,
                            uint8_t key);
using GlyphCellsFn = size_t (*)(const GlyphCellRun& run, const char16_t* units, size_t i, size_t end, int32_t& pen);

// The two choices of a keyed-rows kernel, as types of their own, so that
// one cannot be given where the other is meant.
enum class Keyed : bool { no, yes };
enum class Mirrored : bool { no, yes };

// The four forms of key_rows, each in a place of its own name.
struct KeyRowsKernels {
    KeyRowsFn copy;  // every byte copied, the source read forwards
    KeyRowsFn copy_mirrored;
    KeyRowsFn keyed;  // the key's bytes skipped
    KeyRowsFn keyed_mirrored;
};

// The forms of a tier's kernel K<keyed, mirrored>::rows.
template <template <Keyed, Mirrored> class K>
constexpr KeyRowsKernels key_rows_forms() {
    return {.copy = K<Keyed::no, Mirrored::no>::rows,
            .copy_mirrored = K<Keyed::no, Mirrored::yes>::rows,
            .keyed = K<Keyed::yes, Mirrored::no>::rows,
            .keyed_mirrored = K<Keyed::yes, Mirrored::yes>::rows};
}

inline KeyRowsFn key_rows_form(const KeyRowsKernels& forms, bool keyed, bool mirrored) {
    if (keyed) return mirrored ? forms.keyed_mirrored : forms.keyed;
    return mirrored ? forms.copy_mirrored : forms.copy;
}

struct KernelTable {
    void (*lookup_bytes)(uint8_t* p, int32_t n, const uint8_t* table);
    void (*lookup_rows)(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint8_t* table);
    void (*fill_word)(uint8_t* p, int32_t n, uint64_t word, uint64_t keep);
    void (*fill_word_rows)(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint64_t words[4],
                           const uint64_t keeps[4]);
    void (*convert_indices)(const uint8_t* in, size_t n, const uint32_t* colours, uint32_t* out);
    void (*ink_under_bits)(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint8_t* bits, uint32_t first,
                           uint32_t bits_per_row, uint8_t ink, int32_t room);
    void (*ink_under_glyphs)(const InkGlyph* glyphs, size_t count, size_t stride, uint8_t ink);
    KeyRowsKernels key_rows;
    // The forms a tier whose own key_rows pays only on wide rows hands its
    // narrow rows to: the narrower tier's key_rows (elsewhere the same as
    // key_rows).
    KeyRowsKernels key_rows_narrow;
    KeyRows8Fn key_rows8;
    GlyphCellsFn ink_glyph_cells;  // null: this tier has none
};

// Each tier's table: the narrower table with this tier's kernels in place
// where they pay, and whether the processor has the tier's instructions
// (only then may its table be made and used).
#define ZELTO_KERNEL_TIER(name, options)                     \
    KernelTable name##_kernels(const KernelTable& narrower); \
    bool name##_supported();
#include "graphics/kernel_tiers.def"
#undef ZELTO_KERNEL_TIER

namespace row_kernels_detail {
// The table in use: read through the calls of row_kernels.h, written by
// row_kernels.cpp alone.
extern KernelTable kernels;
}  // namespace row_kernels_detail
