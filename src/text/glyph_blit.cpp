// The glyph blitter and the background fills of the bg effect.
//
// A glyph is clipped once: the visible rows and columns of its bitmap are
// worked out before any bit is read, so no pixel is tested against the clip.
// A glyph in plain ink (no fill pattern bits, no blend table, no
// background) reaches the target one of three ways: in a run, by cells
// where the kernels have a cell kernel and the glyph is wholly inside the
// clip (glyph_cells.cpp), else gathered with its neighbours for
// ink_under_glyphs; on its own, its visible rows through ink_under_bits.
// Any other ink takes the general way, which applies pattern, two colours,
// blend and background per pixel as the pixel writers do.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "graphics/draw_state.h"
#include "graphics/pixels.h"
#include "graphics/row_kernels.h"
#include "graphics/surfaces.h"
#include "text/fonts.h"
#include "text/glyph_cells.h"
#include "text/print_effects.h"
#include "text/print_text.h"

namespace {

struct GlyphBlit {
    const uint8_t* bits;  // the glyph's first byte
    uint32_t w;           // bits per bitmap row
    int32_t c0, c1;       // visible columns [c0, c1)
    int32_t r0, r1;       // visible rows [r0, r1)
    int32_t gx, gy;       // target position of the bitmap's top-left pixel
    uint8_t* pixels;      // the target's pixels
    int32_t stride;
};

// Whether glyph pixels take the ink colour alone: no fill pattern bits, no
// blend table, no background around them.
inline bool plain_ink(const DrawState& s, const PrintEffectState& effects) {
    return s.fill_pattern == 0 && !s.blend_changes && !effects.bg_on;
}

inline bool bit_at(const uint8_t* bits, uint32_t index) { return (bits[index >> 3] >> (index & 7)) & 1; }

// The glyph's first bytes (at most 8) as one word, byte 0 lowest; bytes
// past them are not read. Without a loop or a call, so that the loops
// gathering glyphs keep their values in registers.
inline uint64_t bitmap_word(const uint8_t* bits, uint32_t bytes) {
    if (bytes >= 4) {
        // Two 4-byte reads, the second ending at the last byte.
        uint32_t low, high;
        std::memcpy(&low, bits, 4);
        std::memcpy(&high, bits + bytes - 4, 4);
        return uint64_t(low) | uint64_t(high) << (8 * (bytes - 4));
    }
    if (bytes == 0) return 0;
    // One to three bytes: the first, the middle and the last, which for
    // fewer than three are the same byte read twice.
    const uint32_t middle = bytes >> 1, last = bytes - 1;
    return uint64_t(bits[0]) | uint64_t(bits[middle]) << (8 * middle) | uint64_t(bits[last]) << (8 * last);
}

// The visible bits under the ink, a row at a time. The row kernel may read
// whole words past the last bit used: where 8 bytes past the visible bits
// still lie among the font's bits (readable: the bytes from the glyph's
// first to their end), they are read in place; otherwise they are copied
// out with 8 zero bytes after them, so nothing past the font's region is
// read.
void blit_plain(const GlyphBlit& b, uint32_t readable, uint8_t ink) {
    const uint32_t first = uint32_t(b.r0) * b.w + uint32_t(b.c0);
    const uint32_t end = uint32_t(b.r1 - 1) * b.w + uint32_t(b.c1);
    const int32_t x = b.gx + b.c0;
    uint8_t* const p = b.pixels + size_t(b.gy + b.r0) * size_t(b.stride) + x;
    if ((end + 7) / 8 + 8 <= readable) {
        ink_under_bits(p, size_t(b.stride), b.c1 - b.c0, b.r1 - b.r0, b.bits, first, b.w, ink, b.stride - x);
        return;
    }
    const uint32_t from = first >> 3, bytes = ((end + 7) >> 3) - from;
    uint8_t padded[(255 * 255 + 7) / 8 + 8];
    std::memcpy(padded, b.bits + from, bytes);
    std::memset(padded + bytes, 0, 8);
    ink_under_bits(p, size_t(b.stride), b.c1 - b.c0, b.r1 - b.r0, padded, first - from * 8, b.w, ink, b.stride - x);
}

// Pattern bits pick the second colour (two-colour flag) or skip the pixel;
// zero bits take the background colours while the background is on.
void blit_general(const GlyphBlit& b, const SpanInk& ink, bool background, uint8_t bg1, uint8_t bg2) {
    for (int32_t r = b.r0; r < b.r1; ++r) {
        const int32_t py = b.gy + r;
        const unsigned nibble = (ink.pattern >> ((py & 3) << 2)) & 0xF;
        uint8_t* row = b.pixels + size_t(py) * size_t(b.stride);
        uint32_t index = uint32_t(r) * b.w + uint32_t(b.c0);
        for (int32_t c = b.c0; c < b.c1; ++c, ++index) {
            const int32_t px = b.gx + c;
            const bool ink_bit = bit_at(b.bits, index);
            if (!ink_bit && !background) continue;
            const bool pattern_bit = (nibble >> (px & 3)) & 1;
            if (pattern_bit && !ink.two_colors) continue;
            const uint8_t source = ink_bit ? (pattern_bit ? ink.c2 : ink.c1) : (pattern_bit ? bg2 : bg1);
            uint8_t& dest = row[px];
            dest = ink.blend ? ink.blend[size_t(dest) * 256 + source] : source;
        }
    }
}

// The background around the bitmap inside the glyph's cell, from one row
// above the font's top down to its bottom row.
void fill_glyph_background(const Glyph& g, const Font& font, int32_t x, int32_t y) {
    const int32_t right = x + g.advance - 1;
    const int32_t gx = x + g.x_offset;
    const int32_t gy = y + g.y_offset;
    fill_bg_rect(x, y + font.top - 1, right, gy - 1);
    fill_bg_rect(x, gy + g.h, right, y + font.bottom);
    if (g.x_offset > 0) fill_bg_rect(x, gy, gx - 1, gy + g.h - 1);
    if (g.x_offset + g.w < g.advance) fill_bg_rect(gx + g.w, gy, right, gy + g.h - 1);
}

}  // namespace

void draw_glyph(const Glyph& glyph, const Font& font, int32_t x, int32_t y) {
    PrintEffectState& effects = print_effect_state;
    if (effects.drip == 0) return;
    if (effects.drip > 0) --effects.drip;
    if (effects.bg_on) fill_glyph_background(glyph, font, x, y);
    if (effects.wave_on) y = pen_add(y, wave_offset(x));
    const DrawState& s = *current_state();
    const int32_t gx = x + glyph.x_offset;
    const int32_t gy = y + glyph.y_offset;
    if (gx > s.clip_x1 || gy > s.clip_y1 || gx + glyph.w < s.clip_x0 || gy + glyph.h < s.clip_y0) return;
    GlyphBlit b;
    b.bits = font_bits(&font) + glyph.offset;
    b.w = glyph.w;
    b.c0 = std::max(0, s.clip_x0 - gx);
    b.c1 = std::min(int32_t(glyph.w), s.clip_x1 - gx + 1);
    b.r0 = std::max(0, s.clip_y0 - gy);
    b.r1 = std::min(int32_t(glyph.h), s.clip_y1 - gy + 1);
    if (b.c0 >= b.c1 || b.r0 >= b.r1) return;
    b.gx = gx;
    b.gy = gy;
    b.pixels = surface_pixels(s.target);
    b.stride = s.target->width;
    // The plain ink read straight from the state: the general path resolves
    // the whole ink.
    if (plain_ink(s, effects)) {
        blit_plain(b, font.bits_end - glyph.offset, s.palette_map[s.color1]);
    } else {
        blit_general(b, resolve_span_ink(), effects.bg_on, effects.bg_color1, effects.bg_color2);
    }
}

namespace {

// What every glyph of a run shares, read once from the state and the font.
struct RunGeometry {
    const Glyph* glyphs;  // the font's byte table
    const uint8_t* bits;  // the font's glyph bits
    const uint8_t* run;   // the font's run_glyph, up to date
    uint32_t bits_end;    // the font's bits_end
    uint8_t* pixels;      // the target's pixels
    size_t stride;
    int32_t clip_x0, clip_x1;
    // A glyph at most 8 wide starting from clip_x0 to last_x has its whole
    // word inside the clip and the target's row.
    int32_t last_x;
    // The clip's rows as a glyph's y offset on this line: from `above` to
    // before `below`.
    int32_t above, below;
    int32_t line;
    ptrdiff_t line_start;  // the pixels' offset of the line's row (maybe outside them)
};

// Whether a unit is a small byte glyph of the font that no print symbol
// claims.
inline bool small_unit(const uint8_t* run, char16_t unit) { return unit < 256 && run[unit]; }

// Where gather_trusted_glyphs stopped.
struct TrustedGlyphs {
    const char16_t* next;  // the unit after the glyphs gathered
    ptrdiff_t place;       // the pen past them, as line_start + pen
};

// Gathers the small glyphs from units on into the batch (out), up to end,
// from a pen that needs no test of its own (see plain_glyph_run): a forward
// font's pen only grows, so it stays trusted until it passes last_pen
// (which the clip's right edge bounds, so the pen stays far from the
// clamp). The loop of most lines' glyphs: it tests nothing else, and as a
// function of its own it keeps all it reads in registers. A glyph whose
// word would end past the font's bits is read from the font's last word.
__attribute__((noinline)) TrustedGlyphs gather_trusted_glyphs(const RunGeometry& g, const char16_t* units,
                                                             const char16_t* end, int32_t pen, int32_t last_pen,
                                                             InkGlyph* out) {
    const Glyph* const glyphs = g.glyphs;
    const uint8_t* const bits = g.bits;
    const int64_t last_word = int64_t(g.bits_end) - 8;
    const uint8_t* const run = g.run;
    const ptrdiff_t stride = ptrdiff_t(g.stride);
    uint8_t* const pixels = g.pixels;
    // The pen as its place among the pixels, on the line's row.
    ptrdiff_t place = g.line_start + pen;
    const ptrdiff_t last_place = g.line_start + last_pen;
    const char16_t* unit = units;
    for (; unit != end && place <= last_place; ++unit, ++out) {
        if (!small_unit(run, *unit)) break;
        const Glyph& glyph = glyphs[*unit];
        uint64_t bitmap;
        if (int64_t(glyph.offset) <= last_word) [[likely]] {
            std::memcpy(&bitmap, bits + glyph.offset, 8);
        } else {
            // The font's last word, its bits from the glyph's on (a font
            // of fewer than 8 bytes of bits has none: gather_glyphs reads
            // its glyphs byte by byte).
            if (last_word < 0) break;
            std::memcpy(&bitmap, bits + last_word, 8);
            bitmap >>= 8 * (glyph.offset - last_word);
        }
        out->p = pixels + (place + glyph.x_offset + glyph.y_offset * stride);
        out->bitmap = bitmap;
        out->w = glyph.w;
        out->h = glyph.h;
        place += glyph.advance;
    }
    return {unit, place};
}

// Gathers the small glyphs of the text from i on into the batch, up to its
// size, while each is wholly inside the clip with a word of room on its
// right and the pen has not passed the clip, each tested on its own: the
// glyphs near the clip's edges and those the other loops leave (see
// gather_trusted_glyphs). A bitmap is read as one whole word where that word
// ends within the font's bits (the row kernels use no bit past a glyph's
// own), else byte by byte. Returns how many; i and the pen move past them.
// What the loop reads is held in locals, so that all of it stays in
// registers.
template <bool clamped>
__attribute__((noinline)) size_t gather_glyphs(const RunGeometry& g, std::u16string_view text, size_t& i_io,
                                               int32_t& pen_io, InkGlyph* batch, size_t capacity) {
    const Glyph* const glyphs = g.glyphs;
    const uint8_t* const bits = g.bits;
    const int64_t last_word = int64_t(g.bits_end) - 8;
    const uint8_t* const run = g.run;
    uint8_t* const pixels = g.pixels;
    const ptrdiff_t stride = ptrdiff_t(g.stride);
    const int32_t line = g.line, clip_x0 = g.clip_x0, clip_x1 = g.clip_x1, last_x = g.last_x;
    const int32_t above = g.above, below = g.below;
    const char16_t* const units = text.data();
    const size_t end = std::min(text.size(), i_io + capacity);
    size_t i = i_io;
    int32_t pen = pen_io;
    InkGlyph* out = batch;
    for (; i < end && pen <= clip_x1; ++i) {
        const char16_t unit = units[i];
        if (!small_unit(run, unit)) break;
        const Glyph& glyph = glyphs[unit];
        const int32_t gx = pen + glyph.x_offset;
        if (!(gx >= clip_x0 && gx <= last_x && glyph.y_offset >= above &&
              glyph.y_offset + int32_t(glyph.h) <= below))
            break;
        // Field by field, each straight from the record: nothing held over.
        InkGlyph& ink_glyph = *out++;
        ink_glyph.p = pixels + (line + glyph.y_offset) * stride + gx;
        if (int64_t(glyph.offset) <= last_word) {
            std::memcpy(&ink_glyph.bitmap, bits + glyph.offset, 8);
        } else {
            ink_glyph.bitmap = bitmap_word(bits + glyph.offset, glyph_byte_count(glyph));
        }
        ink_glyph.w = glyph.w;
        ink_glyph.h = glyph.h;
        pen = clamped ? pen_add(pen, glyph.advance) : pen + glyph.advance;
    }
    i_io = i;
    pen_io = pen;
    return size_t(out - batch);
}

// The loop of draw_plain_glyph_run; clamped: the pen is kept within ±2^30
// at each step, which a run that cannot reach the bounds does without.
template <bool clamped>
size_t plain_glyph_run(std::u16string_view text, size_t i, int32_t& pen_out, int32_t line, const Font& font,
                       const DrawState& s) {
    RunGeometry geometry;
    geometry.glyphs = font.byte_glyphs;
    geometry.bits = font_bits(&font);
    geometry.run = run_print_tables(font);
    geometry.bits_end = font.bits_end;
    geometry.pixels = surface_pixels(s.target);
    geometry.stride = size_t(s.target->width);
    geometry.clip_x0 = s.clip_x0;
    geometry.clip_x1 = s.clip_x1;
    // Narrower glyphs nearer the right edge than last_x take the general
    // path, which draws the same pixels.
    geometry.last_x = std::min(s.clip_x1 + 1, s.target->width) - 8;
    geometry.above = s.clip_y0 - line;
    geometry.below = s.clip_y1 + 1 - line;
    geometry.line = line;
    geometry.line_start = ptrdiff_t(line) * ptrdiff_t(geometry.stride);
    const uint8_t ink = s.palette_map[s.color1];
    // Where no glyph needs its own test: the pens from first_pen to
    // last_pen, on a line whose rows hold them all (worked out in 64 bits:
    // a font without small glyphs has its bounds at the ends of the range).
    const SmallGlyphBounds& bounds = font.small_bounds;
    const bool rows_inside =
        bounds.forward && bounds.min_y >= geometry.above && bounds.max_bottom <= geometry.below;
    const int64_t first_pen = int64_t(geometry.clip_x0) - bounds.min_x;
    const int32_t last_pen = int32_t(std::min<int64_t>(int64_t(geometry.last_x) - bounds.max_x, geometry.clip_x1));
    // Where the kernels have a cell kernel, the glyphs between those pens go
    // by cells.
    const bool cells = font.cell_rows > 0 && glyph_cells_kernel();
    GlyphCellRun cell_run;
    if (cells) {
        cell_run.cells = font.run_cells;
        cell_run.bits = geometry.bits;
        cell_run.pixels = geometry.pixels;
        cell_run.end = geometry.pixels + size_t(s.target->height) * geometry.stride;
        cell_run.stride = geometry.stride;
        cell_run.top = int64_t(line + bounds.min_y) * int64_t(geometry.stride);
        cell_run.min_x = bounds.min_x;
        cell_run.rows = font.cell_rows;
        cell_run.last_pen = last_pen;
        cell_run.ink = ink;
    }
    // Small glyphs go to the row kernel together; any other glyph of the
    // run is drawn the usual way once those before it are written.
    int32_t pen = pen_out;
    InkGlyph batch[64];
    while (i < text.size() && pen <= geometry.clip_x1) {
        const bool inside = rows_inside && pen >= first_pen && pen <= last_pen;
        if (inside && cells) {
            const size_t next = ink_glyph_cells(cell_run, text, i, pen);
            if (next > i) {
                i = next;
                continue;
            }
        }
        // From a trusted pen, the loop without tests; a glyph the cells
        // stopped at is one they do not take, left to gather_glyphs.
        size_t batched = 0;
        if (inside && !cells && small_unit(geometry.run, text[i])) {
            const char16_t* const units = text.data() + i;
            const size_t most = std::min(text.size() - i, std::size(batch));
            const TrustedGlyphs trusted = gather_trusted_glyphs(geometry, units, units + most, pen, last_pen, batch);
            batched = size_t(trusted.next - units);
            i += batched;
            pen = int32_t(trusted.place - geometry.line_start);
        }
        if (batched == 0)
            batched = gather_glyphs<clamped>(geometry, text, i, pen, batch, std::size(batch));
        ink_under_glyphs(batch, batched, geometry.stride, ink);
        // Whatever stopped the gathering, the next one looks again.
        if (batched > 0) continue;
        if (!run_unit(font, text[i])) break;
        const Glyph& glyph = font.byte_glyphs[text[i++]];
        draw_glyph(glyph, font, pen, line);
        pen = clamped ? pen_add(pen, glyph.advance) : pen + glyph.advance;
    }
    pen_out = pen;
    return i;
}

}  // namespace

size_t draw_plain_glyph_run(std::u16string_view text, size_t i, int32_t& pen, int32_t line, const Font& font) {
    const PrintEffectState& effects = print_effect_state;
    const DrawState& s = *current_state();
    if (effects.drip >= 0 || effects.wave_on || !plain_ink(s, effects)) return i;
    // An advance is at most 128 either way: a pen within ±2^29 moves less
    // than 2^29 over fewer than 2^22 glyphs, and never reaches ±2^30.
    constexpr int32_t safe = int32_t(1) << 29;
    if (pen >= -safe && pen <= safe && text.size() - i < (size_t(1) << 22))
        return plain_glyph_run<false>(text, i, pen, line, font, s);
    return plain_glyph_run<true>(text, i, pen, line, font, s);
}

void fill_bg_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const DrawState& s = *current_state();
    x0 = std::max(x0, s.clip_x0);
    y0 = std::max(y0, s.clip_y0);
    x1 = std::min(x1, s.clip_x1);
    y1 = std::min(y1, s.clip_y1);
    if (x0 > x1 || y0 > y1) return;
    fill_bg_span(x0, y0, x1, y1);
}

void fill_bg_span(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const DrawState& s = *current_state();
    SpanInk ink = resolve_span_ink();
    ink.c1 = print_effect_state.bg_color1;
    ink.c2 = print_effect_state.bg_color2;
    uint8_t* pixels = surface_pixels(s.target);
    for (int32_t y = y0; y <= y1; ++y) write_hspan(ink, pixels + size_t(y) * size_t(s.target->width), y, x0, x1);
}
