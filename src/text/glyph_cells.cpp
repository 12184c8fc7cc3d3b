// Cells of glyphs up to 8 pixels wide, and the AVX-512 loop that writes
// them a strip at a time.
//
// A strip starts at a pen and takes the following glyphs while each one's
// cell begins at most 56 pixels right of the strip's start, so that every
// cell row, shifted to its place, stays inside one 64-bit word. A cell is
// made from the glyph's bits with one pdep (two for cells over 8 rows), its
// bytes spread one to a 64-bit lane, shifted by the glyph's place and
// or-ed into the strip's rows; a finished strip is one masked store per
// row. Nothing is read from the target, and per glyph the loop does no
// more than that.
#include "text/glyph_cells.h"

#include <algorithm>
#include <cstring>

#include "graphics/row_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define ZELTO_GLYPH_CELLS 1
#endif

namespace {

// The w low bits of each byte, over the first `rows` bytes.
uint64_t row_bits(uint32_t w, uint32_t rows) {
    const uint64_t all = 0x0101010101010101ull * ((1u << w) - 1);
    return rows >= 8 ? all : all & ((uint64_t(1) << (8 * rows)) - 1);
}

// Whether the glyph lies where the font's small glyphs do, so that a pen
// that keeps those inside the clip keeps it inside too.
bool within_small_bounds(const SmallGlyphBounds& bounds, const Glyph& glyph) {
    return glyph.w <= 8 && glyph.advance >= 0 && glyph.x_offset >= bounds.min_x && glyph.x_offset <= bounds.max_x &&
           glyph.y_offset >= bounds.min_y && int64_t(glyph.y_offset) + glyph.h <= bounds.max_bottom;
}

GlyphCell make_cell(const Font& font, const Glyph& glyph) {
    const SmallGlyphBounds& bounds = font.small_bounds;
    GlyphCell cell;
    cell.advance = glyph.advance;
    const int32_t x_shift = glyph.x_offset - bounds.min_x, top = glyph.y_offset - bounds.min_y;
    // Rows top to top + h − 1 of the cell: those above row 8 in the low
    // word, the rest in the high one.
    const uint32_t low_rows = uint32_t(std::clamp(8 - top, 0, int32_t(glyph.h)));
    const uint32_t high_rows = glyph.h - low_rows;
    if (font.bits_end < 8 || x_shift > 56) return cell;
    // Each word is read from the byte where its bits start, or from 8
    // bytes before the end of the font's bits where that is nearer, so the
    // last glyphs read nothing past them. Either way the word holds all its
    // bits: from the start byte, the low word starts on them and the high
    // one at most 7 bits early, which only rows narrower than 8 (at most 56
    // bits) leave; from the end, the bits end with the word.
    const uint64_t last_word = font.bits_end - 8;
    const uint64_t low_start = uint64_t(glyph.offset) * 8;
    const uint64_t low_read = std::min<uint64_t>(glyph.offset, last_word);
    cell.offset = uint32_t(low_read);
    cell.low_shift = uint8_t(low_start - 8 * low_read);
    if (low_rows > 0) cell.deposit_low = row_bits(glyph.w, low_rows) << (8 * top);
    if (high_rows > 0) {
        cell.deposit_high = row_bits(glyph.w, high_rows) << (8 * (top + int32_t(low_rows) - 8));
        const uint64_t high_start = low_start + glyph.w * low_rows;
        const uint64_t high_read = std::min(high_start / 8, last_word);
        cell.high_byte = uint8_t(high_read - low_read);
        cell.high_shift = uint8_t(high_start - 8 * high_read);
    }
    cell.usable = true;
    cell.x_shift = int8_t(x_shift);
    return cell;
}

}  // namespace

void fill_glyph_cells(const Font& font, const uint8_t* drawn) {
    const SmallGlyphBounds& bounds = font.small_bounds;
    const int64_t rows = int64_t(bounds.max_bottom) - bounds.min_y;
    font.cell_rows = rows > 0 && rows <= 16 ? uint32_t(rows) : 0;
    for (int unit = 0; unit < 256; ++unit) {
        font.run_cells[unit] = GlyphCell{};
        const Glyph& glyph = font.byte_glyphs[unit];
        if (font.cell_rows > 0 && drawn[unit] && within_small_bounds(bounds, glyph))
            font.run_cells[unit] = make_cell(font, glyph);
    }
}

#ifdef ZELTO_GLYPH_CELLS

namespace {

#define ZELTO_CELLS __attribute__((target("avx512f,avx512bw,bmi2")))

ZELTO_CELLS inline void ink_strip(const GlyphCellRun& run, int32_t strip_pen, __m512i low, __m512i high,
                                  __m512i inks) {
    alignas(64) uint64_t masks[16];
    _mm512_store_si512(masks, low);
    _mm512_store_si512(masks + 8, high);
    // Locals: the stores may alias anything, the run's fields included.
    const size_t stride = run.stride;
    const uint32_t rows = run.rows;
    uint8_t* p = run.pixels + (run.top + strip_pen + run.min_x);
    // A masked store costs even with an empty mask, and rows of capitals
    // or of descenders alone are often empty.
    for (uint32_t r = 0; r < rows; ++r, p += stride)
        if (masks[r]) _mm512_mask_storeu_epi8(p, masks[r], inks);
}

// One cell's rows (a byte each) spread to the lanes and shifted to their
// place in the strip. (The zero-masking forms: GCC 12 warns of the plain
// ones' undefined source.)
ZELTO_CELLS inline __m512i placed_rows(uint64_t rows, __m128i shift) {
    return _mm512_maskz_sll_epi64(0xFF, _mm512_maskz_cvtepu8_epi64(0xFF, _mm_cvtsi64_si128(int64_t(rows))), shift);
}

ZELTO_CELLS size_t ink_cells(const GlyphCellRun& run, const char16_t* units, size_t i, size_t end, int32_t& pen_io) {
    const GlyphCell* const cells = run.cells;
    const uint8_t* const bits = run.bits;
    const int32_t last_pen = run.last_pen;
    const __m512i inks = _mm512_set1_epi8(char(run.ink));
    __m512i low = _mm512_setzero_si512(), high = _mm512_setzero_si512();
    const size_t start = i;
    int32_t pen = pen_io, strip_pen = pen;
    for (; i < end; ++i) {
        const char16_t unit = units[i];
        if (unit > 0xFF) break;
        const GlyphCell& cell = cells[unit];
        if (!cell.usable || pen > last_pen) break;
        int32_t shift = pen - strip_pen + cell.x_shift;
        if (shift > 56) {
            ink_strip(run, strip_pen, low, high, inks);
            low = high = _mm512_setzero_si512();
            strip_pen = pen;
            shift = cell.x_shift;
        }
        uint64_t bitmap;
        std::memcpy(&bitmap, bits + cell.offset, 8);
        const __m128i count = _mm_cvtsi32_si128(shift);
        low = _mm512_or_si512(low, placed_rows(_pdep_u64(bitmap >> cell.low_shift, cell.deposit_low), count));
        // Only descenders and tall glyphs reach row 8: a branch costs less
        // than the work for the rest.
        if (cell.deposit_high) {
            uint64_t high_bits;
            std::memcpy(&high_bits, bits + cell.offset + cell.high_byte, 8);
            high = _mm512_or_si512(high, placed_rows(_pdep_u64(high_bits >> cell.high_shift, cell.deposit_high), count));
        }
        pen += cell.advance;
    }
    if (i > start) ink_strip(run, strip_pen, low, high, inks);
    pen_io = pen;
    return i;
}

}  // namespace

bool glyph_cells_available() { return avx512_row_kernels(); }

size_t ink_glyph_cells(const GlyphCellRun& run, std::u16string_view text, size_t i, int32_t& pen) {
    return ink_cells(run, text.data(), i, text.size(), pen);
}

#else

bool glyph_cells_available() { return false; }

size_t ink_glyph_cells(const GlyphCellRun&, std::u16string_view, size_t i, int32_t&) { return i; }

#endif
