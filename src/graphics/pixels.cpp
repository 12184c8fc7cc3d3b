// The span and pixel writers, the fill pattern, clear, pset and pget.
#include "graphics/pixels.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "graphics/row_kernels.h"
#include "graphics/draw_state.h"
#include "graphics/surfaces.h"

namespace {

inline uint8_t* target_row(const DrawState& s, int32_t y) {
    return surface_pixels(s.target) + size_t(y) * size_t(s.target->width);
}

// Byte k is 0xFF where bit k of a pattern nibble is set.
constexpr uint32_t nibble_bytes[16] = {
    0x00000000, 0x000000FF, 0x0000FF00, 0x0000FFFF, 0x00FF0000, 0x00FF00FF, 0x00FFFF00, 0x00FFFFFF,
    0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFF00FFFF, 0xFFFF0000, 0xFFFF00FF, 0xFFFFFF00, 0xFFFFFFFF,
};

// A row without blending as fill_word takes it. The row repeats every 4
// pixels, so it is one 4-byte word (byte k the colour of phase k) turned to
// start at x0's phase; where the pattern skips pixels, keep marks the bytes
// to leave (all of them when the nibble skips every pixel).
struct RowWord {
    uint64_t word, keep;
};

RowWord row_word(int32_t x0, unsigned nibble, uint8_t c1, uint8_t c2, bool two_colors) {
    const uint32_t bits = nibble_bytes[nibble];
    const unsigned turn = unsigned(x0 & 3) * 8;
    const uint32_t word4 = std::rotr((0x01010101u * c1 & ~bits) | (0x01010101u * c2 & bits), int(turn));
    const uint32_t keep4 = two_colors ? 0 : std::rotr(bits, int(turn));
    return {uint64_t(word4) * 0x100000001ull, uint64_t(keep4) * 0x100000001ull};
}

void pattern_fill(uint8_t* p, int32_t x0, int32_t n, unsigned nibble, uint8_t c1, uint8_t c2, bool two_colors) {
    const RowWord row = row_word(x0, nibble, c1, c2, two_colors);
    fill_word(p, n, row.word, row.keep);
}

void pattern_blend(uint8_t* p, int32_t x0, int32_t n, const uint8_t src[4], const bool skip[4],
                   const uint8_t* blend) {
    for (int32_t i = 0; i < n; ++i) {
        const int phase = (x0 + i) & 3;
        if (!skip[phase]) p[i] = blend[size_t(p[i]) * 256 + src[phase]];
    }
}

inline SpanInk ink_of(const DrawState& s) {
    SpanInk ink;
    ink.c1 = s.palette_map[s.color1];
    ink.c2 = s.palette_map[s.color2];
    ink.pattern = s.fill_pattern;
    ink.two_colors = s.two_colors != 0;
    if (s.blend_changes) {
        ink.blend = s.blend_table;
        ink.blend_by_source = s.blend_by_source;
    }
    return ink;
}

}  // namespace

SpanInk resolve_span_ink() { return ink_of(*current_state()); }

void write_hspan(const SpanInk& ink, uint8_t* row, int32_t y, int32_t x0, int32_t x1) {
    if (x0 > x1) return;
    const int32_t n = x1 - x0 + 1;
    uint8_t* p = row + x0;
    unsigned nibble = (ink.pattern >> ((y & 3) << 2)) & 0xF;
    uint8_t c1 = ink.c1;
    if (nibble == 0xF) {
        if (!ink.two_colors) return;
        // Every pixel of the row takes colour 2.
        c1 = ink.c2;
        nibble = 0;
    }
    if (nibble == 0) {
        if (!ink.blend) {
            std::memset(p, c1, size_t(n));
        } else {
            lookup_bytes(p, n, ink.blend_by_source + size_t(c1) * 256);
        }
        return;
    }
    if (!ink.blend) {
        pattern_fill(p, x0, n, nibble, ink.c1, ink.c2, ink.two_colors);
        return;
    }
    uint8_t src[4];
    bool skip[4];
    for (int k = 0; k < 4; ++k) {
        const bool bit = (nibble >> k) & 1;
        src[k] = bit ? ink.c2 : ink.c1;
        skip[k] = bit && !ink.two_colors;
    }
    pattern_blend(p, x0, n, src, skip, ink.blend);
}

void draw_hspan(int32_t y, int32_t x0, int32_t x1) {
    if (x0 > x1) return;
    const DrawState& s = *current_state();
    uint8_t* row = target_row(s, y);
    // Without blending, straight from the state: no ink to build.
    if (s.blend_changes == 0) {
        const int32_t n = x1 - x0 + 1;
        const unsigned nibble = (s.fill_pattern >> ((y & 3) << 2)) & 0xF;
        if (nibble == 0) {
            std::memset(row + x0, s.palette_map[s.color1], size_t(n));
        } else if (nibble != 0xF) {
            pattern_fill(row + x0, x0, n, nibble, s.palette_map[s.color1], s.palette_map[s.color2], s.two_colors);
        } else if (s.two_colors) {
            std::memset(row + x0, s.palette_map[s.color2], size_t(n));
        }
        return;
    }
    write_hspan(ink_of(s), row, y, x0, x1);
}

void fill_hspans(int32_t y0, int32_t y1, int32_t x0, int32_t x1) {
    if (x0 > x1 || y0 > y1) return;
    const DrawState& s = *current_state();
    const SpanInk ink = ink_of(s);
    const size_t stride = size_t(s.target->width);
    const int32_t n = x1 - x0 + 1, rows = y1 - y0 + 1;
    uint8_t* row = target_row(s, y0);
    if (!ink.blend) {
        // Whole rows in one colour lie back to back: one memset covers them.
        if (ink.pattern == 0 && x0 == 0 && size_t(n) == stride) {
            std::memset(row, ink.c1, stride * size_t(rows));
            return;
        }
        if (ink.pattern == 0) {
            for (int32_t y = y0; y <= y1; ++y, row += stride) std::memset(row + x0, ink.c1, size_t(n));
            return;
        }
        // The pattern repeats every four rows: four words serve the block.
        uint64_t words[4], keeps[4];
        for (int32_t k = 0; k < 4; ++k) {
            const unsigned nibble = (ink.pattern >> (((y0 + k) & 3) << 2)) & 0xF;
            const RowWord word = row_word(x0, nibble, ink.c1, ink.c2, ink.two_colors);
            words[k] = word.word;
            keeps[k] = word.keep;
        }
        fill_word_rows(row + x0, stride, n, rows, words, keeps);
        return;
    }
    if (ink.pattern == 0) {
        lookup_rows(row + x0, stride, n, rows, ink.blend_by_source + size_t(ink.c1) * 256);
        return;
    }
    for (int32_t y = y0; y <= y1; ++y, row += stride) write_hspan(ink, row, y, x0, x1);
}

void draw_vspan(int32_t x, int32_t y0, int32_t y1) {
    if (y0 > y1) return;
    const DrawState& s = *current_state();
    const SpanInk ink = ink_of(s);
    const size_t stride = size_t(s.target->width);
    uint8_t* p = target_row(s, y0) + x;
    for (int32_t y = y0; y <= y1; ++y, p += stride) write_ink_pixel(ink, *p, x, y);
}

void plot_pixel(int32_t x, int32_t y) {
    const DrawState& s = *current_state();
    write_ink_pixel(ink_of(s), target_row(s, y)[x], x, y);
}

void clipped_hspan(int32_t y, int32_t x0, int32_t x1) {
    const DrawState& s = *current_state();
    if (y < s.clip_y0 || y > s.clip_y1) return;
    draw_hspan(y, std::max(x0, s.clip_x0), std::min(x1, s.clip_x1));
}

void clipped_vspan(int32_t x, int32_t y0, int32_t y1) {
    const DrawState& s = *current_state();
    if (x < s.clip_x0 || x > s.clip_x1) return;
    draw_vspan(x, std::max(y0, s.clip_y0), std::min(y1, s.clip_y1));
}

void clipped_pixel(int32_t x, int32_t y) {
    const DrawState& s = *current_state();
    if (x < s.clip_x0 || x > s.clip_x1 || y < s.clip_y0 || y > s.clip_y1) return;
    plot_pixel(x, y);
}

void set_fill_pattern(uint16_t pattern, bool transparent) {
    DrawState& s = *current_state();
    s.fill_pattern = pattern;
    s.two_colors = transparent ? 0 : 1;
}

void clear_target(uint8_t color) {
    const DrawState& s = *current_state();
    if (!s.target) return;
    std::memset(surface_pixels(s.target), color, size_t(s.target->width) * size_t(s.target->height));
}

namespace {

// The position after the camera when it lies inside the clip rectangle. In
// 64 bits: a far camera must not wrap a position back into the target.
bool to_target(const DrawState& s, int32_t x, int32_t y, int32_t& tx, int32_t& ty) {
    const int64_t ux = int64_t(x) - s.camera_x, uy = int64_t(y) - s.camera_y;
    if (ux < s.clip_x0 || ux > s.clip_x1 || uy < s.clip_y0 || uy > s.clip_y1) return false;
    tx = int32_t(ux);
    ty = int32_t(uy);
    return true;
}

}  // namespace

void set_pixel(int32_t x, int32_t y) {
    int32_t tx, ty;
    if (to_target(*current_state(), x, y, tx, ty)) plot_pixel(tx, ty);
}

void set_pixel_with_color(int32_t x, int32_t y, uint16_t colors) {
    set_colors_packed(colors);
    set_pixel(x, y);
}

uint8_t get_pixel(int32_t x, int32_t y) {
    const DrawState& s = *current_state();
    int32_t tx, ty;
    return to_target(s, x, y, tx, ty) ? target_row(s, ty)[tx] : 0;
}
