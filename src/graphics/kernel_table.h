// The kernels as one table of fast paths. Every family has its portable
// form (kernels_portable.cpp); a wider tier's file (kernels_avx2.cpp,
// kernels_avx512.cpp), compiled for that tier alone, puts its own form in
// place of the narrower one only where it pays. row_kernels.cpp chooses the
// table from the processor, the cap and the tests' limit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/row_kernels.h"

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
    KeyRowsFn key_rows[4];  // by keyed × 2 + mirrored
    KeyRows8Fn key_rows8;
    GlyphCellsFn ink_glyph_cells;  // null: no tier has one
};

KernelTable portable_kernels();
// The narrower table with this tier's kernels in place where they pay.
// Only for a processor that has the tier.
KernelTable avx2_kernels(const KernelTable& narrower);
KernelTable avx512_kernels(const KernelTable& narrower);
