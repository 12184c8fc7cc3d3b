// The glyph blitter as it was before glyph rows became masks: a bit test
// per pixel. Kept as the reference the mask blitter must match pixel for
// pixel, with every print effect it handles (drip, background, wave).
#pragma once

#include <algorithm>
#include <cstdint>

#include "graphics/draw_state.h"
#include "graphics/pixels.h"
#include "graphics/surfaces.h"
#include "text/fonts.h"
#include "text/print_effects.h"
#include "text/print_text.h"

namespace reference_glyph {

// A glyph box already clipped: columns c0 to c1 and rows r0 to r1 are half-open ranges within the
// glyph, while gx and gy give the target position of its column 0, row 0 and may be negative.
struct GlyphBlit {
    const uint8_t* bits;
    uint32_t w;
    int32_t c0, c1;
    int32_t r0, r1;
    int32_t gx, gy;
    uint8_t* pixels;
    int32_t stride;
};

// Bits run from the lowest up, and rows follow each other without padding to a byte, so index is
// row * w + column; index 10 reads bit 2 of byte 1.
inline bool bit_at(const uint8_t* bits, uint32_t index) { return (bits[index >> 3] >> (index & 7)) & 1; }

inline void blit_plain(const GlyphBlit& b, uint8_t ink) {
    for (int32_t r = b.r0; r < b.r1; ++r) {
        uint8_t* row = b.pixels + size_t(b.gy + r) * size_t(b.stride) + (b.gx + b.c0);
        uint32_t index = uint32_t(r) * b.w + uint32_t(b.c0);
        for (int32_t c = b.c0; c < b.c1; ++c, ++index, ++row)
            if (bit_at(b.bits, index)) *row = ink;
    }
}

inline void blit_general(const GlyphBlit& b, const SpanInk& ink, bool background, uint8_t bg1, uint8_t bg2) {
    for (int32_t r = b.r0; r < b.r1; ++r) {
        const int32_t py = b.gy + r;
        // The pattern is anchored to the target, not to the glyph: at py 5, px 6 the row picks
        // bits 4 to 7 and the column picks bit 2 of those, which is bit 6 of the pattern.
        const unsigned nibble = (ink.pattern >> ((py & 3) << 2)) & 0xF;
        uint8_t* row = b.pixels + size_t(py) * size_t(b.stride);
        uint32_t index = uint32_t(r) * b.w + uint32_t(b.c0);
        for (int32_t c = b.c0; c < b.c1; ++c, ++index) {
            const int32_t px = b.gx + c;
            const bool ink_bit = bit_at(b.bits, index);
            if (!ink_bit && !background) continue;
            const bool pattern_bit = (nibble >> (px & 3)) & 1;
            // With one colour, a set pattern bit leaves the pixel as it was, under ink and
            // background alike.
            if (pattern_bit && !ink.two_colors) continue;
            const uint8_t source = ink_bit ? (pattern_bit ? ink.c2 : ink.c1) : (pattern_bit ? bg2 : bg1);
            uint8_t& dest = row[px];
            dest = ink.blend ? ink.blend[size_t(dest) * 256 + source] : source;
        }
    }
}

// Fills only the frame around the glyph box, up to the advance and the font's height; blit_general
// paints the background inside the box, so a blended pixel isn't covered twice.
inline void fill_glyph_background(const Glyph& g, const Font& font, int32_t x, int32_t y) {
    const int32_t right = x + g.advance - 1;
    const int32_t gx = x + g.x_offset;
    const int32_t gy = y + g.y_offset;
    fill_bg_rect(x, y + font.top - 1, right, gy - 1);
    fill_bg_rect(x, gy + g.h, right, y + font.bottom);
    if (g.x_offset > 0) fill_bg_rect(x, gy, gx - 1, gy + g.h - 1);
    if (g.x_offset + g.w < g.advance) fill_bg_rect(gx + g.w, gy, right, gy + g.h - 1);
}

inline void draw_glyph(const Glyph& glyph, const Font& font, int32_t x, int32_t y) {
    PrintEffectState& effects = print_effect_state;
    if (effects.drip == 0) return;
    // A positive drip is used up even by a glyph that is then clipped away; a negative one never
    // runs out.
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
    // The clip's upper edge is inclusive, hence the + 1: gx -2, width 8 and a clip of 0 to 3 give
    // columns 2 to 5.
    b.c1 = std::min(int32_t(glyph.w), s.clip_x1 - gx + 1);
    b.r0 = std::max(0, s.clip_y0 - gy);
    b.r1 = std::min(int32_t(glyph.h), s.clip_y1 - gy + 1);
    // Catches what the coarse test above lets through, such as gx + w equal to clip_x0, where c0
    // becomes w.
    if (b.c0 >= b.c1 || b.r0 >= b.r1) return;
    b.gx = gx;
    b.gy = gy;
    b.pixels = surface_pixels(s.target);
    b.stride = s.target->width;
    const SpanInk ink = resolve_span_ink();
    // Under these conditions blit_general would also write c1 for set bits and skip the others, so
    // the short loop gives the same pixels.
    if (ink.pattern == 0 && !ink.blend && !effects.bg_on) {
        blit_plain(b, ink.c1);
    } else {
        blit_general(b, ink, effects.bg_on, effects.bg_color1, effects.bg_color2);
    }
}

}  // namespace reference_glyph
