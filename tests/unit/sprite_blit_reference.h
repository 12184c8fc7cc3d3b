// Keyed sprite drawing as it was before its rows became vector kernels:
// the clipping of spr and sspr, the ink tables and the word-at-a-time row
// routines. Kept as the reference the new drawing must match pixel for
// pixel; the tables are built afresh for every draw.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "graphics/draw_state.h"
#include "graphics/sprite_grid.h"
#include "graphics/surfaces.h"

namespace reference_sprites {

inline constexpr uint16_t ink_skip = 0x100;

struct SpriteInk {
    uint16_t ink1[256];     // per source index: the stored colour for pattern bit 0, or ink_skip
    uint16_t ink2[256];     // the same for pattern bit 1
    uint16_t pattern[256];  // per source index
    bool patterned;         // some index has a non-zero pattern
    bool identity;          // no pattern, nothing transparent, every index drawn as itself
    int16_t single_key;     // no pattern, one index skipped, the rest drawn as themselves; else -1
};

struct SpriteBlit;
// rows rows of n pixels; src_stride steps the source from row to row.
using SpriteRowsFn = void (*)(const SpriteBlit&, uint8_t* dst, const uint8_t* src, int64_t n, int64_t rows,
                              int64_t src_stride, int64_t tx, int64_t ty);

// What one draw reads and writes, resolved once before its rows.
struct SpriteBlit {
    const SpriteInk* ink;
    const uint8_t* blend;  // null while the blend table is the identity
    uint8_t* target;
    int64_t target_width;
    const uint8_t* sheet;
    int64_t sheet_width;
    SpriteRowsFn rows;           // reads the source forwards
    SpriteRowsFn rows_mirrored;  // reads the source backwards
};

inline void blit_sprite_block(const SpriteBlit& b, int64_t dx, int64_t dy, int64_t n, int64_t rows, int64_t sx,
                              int64_t sy, bool flip_x, bool flip_y) {
    (flip_x ? b.rows_mirrored : b.rows)(b, b.target + dy * b.target_width + dx, b.sheet + sy * b.sheet_width + sx, n,
                                        rows, flip_y ? -b.sheet_width : b.sheet_width, dx, dy);
}

// Built afresh for every draw: no cache to go stale.
inline const SpriteInk& current_ink(const DrawState& s) {
    static SpriteInk ink;
    ink.patterned = false;
    ink.identity = true;
    int skipped = 0, other = 0;
    for (int c = 0; c < 256; ++c) {
        const uint32_t e = s.sprite_fill[c];
        const uint8_t c1 = uint8_t(e), c2 = uint8_t(e >> 8);
        // Transparency is tested on the colour the table gives, before the map.
        ink.ink1[c] = s.transparent[c1] ? ink_skip : s.palette_map[c1];
        ink.ink2[c] = s.transparent[c2] ? ink_skip : s.palette_map[c2];
        ink.pattern[c] = uint16_t(e >> 16);
        if (ink.pattern[c]) ink.patterned = true;
        if (ink.ink1[c] == c) continue;
        ink.identity = false;
        if (ink.ink1[c] == ink_skip) {
            ink.single_key = int16_t(c);
            ++skipped;
        } else {
            ++other;
        }
    }
    if (ink.patterned) ink.identity = false;
    if (ink.patterned || skipped != 1 || other != 0) ink.single_key = -1;
    return ink;
}

// Byte i of a row: source index src[i] (or src[-i] mirrored) at (tx + i, ty).
template <bool mirrored>
inline uint8_t source(const uint8_t* src, int64_t i) {
    return mirrored ? src[-i] : src[i];
}

// Source bytes i to i + sizeof(Word) − 1 of a row, in target order.
template <typename Word, bool mirrored>
inline Word source_word(const uint8_t* src, int64_t i) {
    static_assert(std::endian::native == std::endian::little);
    Word w;
    if (!mirrored) {
        std::memcpy(&w, src + i, sizeof w);
        return w;
    }
    std::memcpy(&w, src - i - int64_t(sizeof w) + 1, sizeof w);
    if constexpr (sizeof w == 8) return __builtin_bswap64(w);
    return __builtin_bswap32(w);
}

inline void copy_row(const SpriteBlit&, uint8_t* dst, const uint8_t* src, int64_t n, int64_t, int64_t) {
    std::memcpy(dst, src, size_t(n));
}

// The pixels of one word from i: the source word, with the key's bytes
// taking the destination's.
template <typename Word, bool mirrored, bool keyed>
inline void key_word(uint8_t* dst, const uint8_t* src, int64_t i, uint8_t key) {
    constexpr Word ones = Word(~Word(0)) / 0xFF, low7 = ones * 0x7F, high = ones * 0x80;
    const Word s = source_word<Word, mirrored>(src, i);
    Word out = s;
    if (keyed) {
        const Word x = s ^ Word(ones * key);
        // The high bit of each byte of x that is zero (exact: no carry
        // crosses a byte), spread to 0xFF.
        const Word keep = Word(((~(((x & low7) + low7) | x) & high) >> 7) * 0xFF);
        Word d;
        std::memcpy(&d, dst + i, sizeof d);
        out = Word((d & keep) | (s & ~keep));
    }
    std::memcpy(dst + i, &out, sizeof out);
}

// Every index drawn as itself but at most one, the key, which is skipped:
// eight pixels at a time, then four, then one by one. With keyed false
// nothing is skipped (a mirrored plain copy).
template <bool mirrored, bool keyed>
inline void key_rows(const SpriteBlit& b, uint8_t* dst, const uint8_t* src, int64_t n, int64_t rows, int64_t src_stride,
              int64_t, int64_t) {
    const uint8_t key = keyed ? uint8_t(b.ink->single_key) : 0;
    const int64_t stride = b.target_width, eights = n & ~int64_t(7), fours = n & ~int64_t(3);
    for (int64_t r = 0; r < rows; ++r, dst += stride, src += src_stride) {
        for (int64_t i = 0; i < eights; i += 8) key_word<uint64_t, mirrored, keyed>(dst, src, i, key);
        if (fours > eights) key_word<uint32_t, mirrored, keyed>(dst, src, eights, key);
        for (int64_t i = fours; i < n; ++i) {
            const uint8_t s = source<mirrored>(src, i);
            dst[i] = !keyed || s != key ? s : dst[i];
        }
    }
}

template <bool mirrored>
inline void keyed_row(const SpriteBlit& b, uint8_t* dst, const uint8_t* src, int64_t n, int64_t, int64_t) {
    const uint16_t* ink = b.ink->ink1;
    // A select, not a branch: transparent pixels come in no predictable order.
    for (int64_t i = 0; i < n; ++i) {
        const uint16_t v = ink[source<mirrored>(src, i)];
        dst[i] = (v & ink_skip) ? dst[i] : uint8_t(v);
    }
}

template <bool mirrored>
inline void blended_row(const SpriteBlit& b, uint8_t* dst, const uint8_t* src, int64_t n, int64_t, int64_t) {
    const uint16_t* ink = b.ink->ink1;
    const uint8_t* blend = b.blend;
    for (int64_t i = 0; i < n; ++i) {
        const uint16_t v = ink[source<mirrored>(src, i)];
        if (!(v & ink_skip)) dst[i] = blend[size_t(dst[i]) * 256 + v];
    }
}

template <bool mirrored>
inline void patterned_row(const SpriteBlit& b, uint8_t* dst, const uint8_t* src, int64_t n, int64_t tx, int64_t ty) {
    const SpriteInk& ink = *b.ink;
    // The pattern follows target positions: one 4-bit row of it per row.
    const unsigned row_shift = unsigned(ty & 3) << 2;
    for (int64_t i = 0; i < n; ++i) {
        const uint8_t s = source<mirrored>(src, i);
        const bool bit = (ink.pattern[s] >> (row_shift | unsigned((tx + i) & 3))) & 1;
        const uint16_t v = bit ? ink.ink2[s] : ink.ink1[s];
        if (v & ink_skip) continue;
        dst[i] = b.blend ? b.blend[size_t(dst[i]) * 256 + v] : uint8_t(v);
    }
}

using RowFn = void (*)(const SpriteBlit&, uint8_t*, const uint8_t*, int64_t, int64_t, int64_t);

// A row routine over a block: one indirect call per draw, the row routine
// inlined into its loop.
template <RowFn row>
inline void rows_of(const SpriteBlit& b, uint8_t* dst, const uint8_t* src, int64_t n, int64_t rows, int64_t src_stride,
             int64_t tx, int64_t ty) {
    for (int64_t r = 0; r < rows; ++r, dst += b.target_width, src += src_stride) row(b, dst, src, n, tx, ty + r);
}

inline SpriteBlit begin_sprite_blit() {
    const DrawState& s = *current_state();
    SpriteBlit b;
    b.ink = &current_ink(s);
    b.blend = s.blend_changes ? s.blend_table : nullptr;
    b.target = surface_pixels(s.target);
    b.target_width = s.target->width;
    b.sheet = surface_pixels(s.spritesheet);
    b.sheet_width = s.spritesheet->width;
    // A sheet drawn onto itself is read and written pixel by pixel in
    // order: a routine moving several bytes at once would read pixels
    // before they are written.
    const bool apart = s.spritesheet != s.target;
    if (b.ink->patterned) {
        b.rows = rows_of<patterned_row<false>>;
        b.rows_mirrored = rows_of<patterned_row<true>>;
    } else if (b.blend) {
        b.rows = rows_of<blended_row<false>>;
        b.rows_mirrored = rows_of<blended_row<true>>;
    } else if (apart && b.ink->identity) {
        b.rows = rows_of<copy_row>;
        b.rows_mirrored = key_rows<true, false>;
    } else if (apart && b.ink->single_key >= 0) {
        b.rows = key_rows<false, true>;
        b.rows_mirrored = key_rows<true, true>;
    } else {
        b.rows = rows_of<keyed_row<false>>;
        b.rows_mirrored = rows_of<keyed_row<true>>;
    }
    return b;
}

// Truncated toward zero, saturating far outside any sheet; NaN gives 0.
inline int64_t trunc_saturated(double v) {
    constexpr double far = 4611686018427387904.0;  // 2^62
    if (!(v == v)) return 0;
    if (v >= far) return int64_t(far);
    if (v <= -far) return -int64_t(far);
    return int64_t(v);
}

// Without a sheet nothing is drawn (the engine also warns).
inline void draw_cells(uint32_t n, int32_t x, int32_t y, double w, double h, bool flip_x, bool flip_y) {
    const DrawState& s = *current_state();
    if (!s.spritesheet) return;
    const SpriteGrid& grid = s.sprite_grid;
    if (!(w > 0) || !(h > 0) || n >= uint32_t(grid.count)) return;
    int64_t dx = int64_t(x) - s.camera_x, dy = int64_t(y) - s.camera_y;
    if (dx > s.clip_x1 || dy > s.clip_y1) return;
    // A count above n means at least one column.
    const uint32_t columns = uint32_t(grid.columns);
    int64_t sx = int64_t(n % columns) * grid.cell_width + grid.x_offset;
    int64_t sy = int64_t(n / columns) * grid.cell_height + grid.y_offset;
    const int64_t pw = trunc_saturated(grid.cell_width * w), ph = trunc_saturated(grid.cell_height * h);
    // Cut at the sheet's edges; a grid with negative offsets draws nothing.
    int64_t vw = std::min(pw, s.spritesheet->width - sx), vh = std::min(ph, s.spritesheet->height - sy);
    if (vw <= 0 || vh <= 0 || sx < 0 || sy < 0) return;
    if (dx + vw <= s.clip_x0 || dy + vh <= s.clip_y0) return;
    // A flipped block keeps its visible source columns and mirrors them
    // within the drawn width.
    if (dx < s.clip_x0) {
        vw -= s.clip_x0 - dx;
        if (!flip_x) sx += s.clip_x0 - dx;
        dx = s.clip_x0;
    }
    if (dy < s.clip_y0) {
        vh -= s.clip_y0 - dy;
        if (!flip_y) sy += s.clip_y0 - dy;
        dy = s.clip_y0;
    }
    if (dx + vw > int64_t(s.clip_x1) + 1) {
        if (flip_x) sx += dx + vw - (int64_t(s.clip_x1) + 1);
        vw = int64_t(s.clip_x1) + 1 - dx;
    }
    if (dy + vh > int64_t(s.clip_y1) + 1) {
        if (flip_y) sy += dy + vh - (int64_t(s.clip_y1) + 1);
        vh = int64_t(s.clip_y1) + 1 - dy;
    }
    blit_sprite_block(begin_sprite_blit(), dx, dy, vw, vh, flip_x ? sx + vw - 1 : sx, flip_y ? sy + vh - 1 : sy, flip_x,
                      flip_y);
}

inline void draw_sheet_part(int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy) {
    const DrawState& s = *current_state();
    if (!s.spritesheet) return;
    int64_t x = int64_t(dx) - s.camera_x, y = int64_t(dy) - s.camera_y;
    int64_t sx64 = sx, sy64 = sy;
    if (x > s.clip_x1 || y > s.clip_y1 || x + sw <= s.clip_x0 || y + sh <= s.clip_y0) return;
    int64_t w = std::min({int64_t(sw), s.spritesheet->width - sx64, s.clip_x1 - x + 1});
    int64_t h = std::min({int64_t(sh), s.spritesheet->height - sy64, s.clip_y1 - y + 1});
    if (w <= 0 || h <= 0) return;
    if (x < s.clip_x0) {
        sx64 += s.clip_x0 - x;
        w -= s.clip_x0 - x;
        x = s.clip_x0;
    }
    if (y < s.clip_y0) {
        sy64 += s.clip_y0 - y;
        h -= s.clip_y0 - y;
        y = s.clip_y0;
    }
    if (sx64 < 0) {
        w += sx64;
        x -= sx64;
        sx64 = 0;
    }
    if (sy64 < 0) {
        h += sy64;
        y -= sy64;
        sy64 = 0;
    }
    if (w <= 0 || h <= 0) return;
    blit_sprite_block(begin_sprite_blit(), x, y, w, h, sx64, sy64, false, false);
}

inline void draw_sprite(uint32_t n, int32_t x, int32_t y) { draw_cells(n, x, y, 1, 1, false, false); }

inline void draw_sprite_ext(uint32_t n, int32_t x, int32_t y, double w, double h, bool flip_x, bool flip_y) {
    draw_cells(n, x, y, w, h, flip_x, flip_y);
}

}  // namespace reference_sprites
