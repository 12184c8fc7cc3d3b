// The sprite pixel pipeline and the row blitters every sprite draw ends in.
//
// For a source index s drawn at target (tx, ty):
//   1. e = sprite fill table[s];
//   2. the pattern bit (tx & 3) | ((ty & 3) << 2) of e >> 16 picks colour 2
//      (set) or colour 1 (clear) of e;
//   3. a colour whose transparency flag is set leaves the pixel untouched;
//   4. otherwise the target byte d becomes blend[d × 256 + palette map[c]].
//
// SpriteInk folds steps 1 to 3 into per-index tables once per draw, so a
// pixel costs one or two lookups. The tables are kept between draws and
// rebuilt only when the draw state's ink version has moved (its setters move
// it), so checking them costs the same whatever the palette. Each draw picks
// one specialised routine (whole-row copy, one transparent index compared
// eight pixels at a time, keyed, blended, patterned) for all of its rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/draw_state.h"
#include "graphics/row_kernels.h"
#include "graphics/surfaces.h"

// An ink entry with this bit set leaves the pixel untouched.
constexpr uint16_t ink_skip = 0x100;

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
    SpriteRowsFn rows = nullptr;           // reads the source forwards
    SpriteRowsFn rows_mirrored = nullptr;  // reads the source backwards
    // Set instead of the two above while every index is drawn as itself
    // but at most one, the key (skipped where keyed): the rows go straight
    // to the key_rows kernels in use when they are drawn.
    bool key_kernel = false;
    uint8_t key = 0;
    bool keyed = false;  // false: nothing is skipped
};

// The ink tables for the state s, worked out afresh.
void work_out_sprite_ink(const DrawState& s, SpriteInk& ink);
// The blit for the state s and the ink tables given, worked out afresh;
// nothing is kept.
SpriteBlit make_sprite_blit(const DrawState& s, const SpriteInk& ink);

// The routines and tables of the last blit built, and what they were
// built from: a draw with the same ink version, blend table and sheet-is-
// target relation takes them without looking at the ink again.
namespace sprite_blit_detail {
struct Built {
    bool valid = false;
    uint64_t ink_version = 0;
    const uint8_t* blend = nullptr;
    bool apart = false;
    SpriteBlit blit{};
};
extern Built built;
}  // namespace sprite_blit_detail

// Builds the blit for the current state into built and returns it.
const SpriteBlit& build_sprite_blit();
// Aborts when the blit b kept for the current state differs from one worked
// out afresh: a setter that skipped note_ink_change.
void check_sprite_blit(const SpriteBlit& b);

// The blit of the last draw while its routines still fit the state s
// (same ink version, blend table and sheet-is-target relation),
// else null.
// Its addresses are those of the last draw: a caller takes them afresh.
__attribute__((always_inline)) inline SpriteBlit* fitting_sprite_blit(const DrawState& s) {
    sprite_blit_detail::Built& built = sprite_blit_detail::built;
    if (!built.valid || built.ink_version != s.ink_version ||
        built.blend != (s.blend_changes ? s.blend_table : nullptr) || built.apart != (s.spritesheet != s.target))
        return nullptr;
    return &built.blit;
}

// For the current draw state, its target and its spritesheet (both must
// exist). Where the sheet is also the target, rows are never copied whole:
// pixels are read and written one after another, in order. Inline: every
// sprite starts here, and most reuse the routines of the one before. The
// blit stays valid until the next one begins.
__attribute__((always_inline)) inline const SpriteBlit& begin_sprite_blit() {
    const DrawState& s = *current_state();
    SpriteBlit* b = fitting_sprite_blit(s);
    if (!b) return build_sprite_blit();
#ifdef ZELTO_CHECKED_CACHES
    check_sprite_blit(*b);
#endif
    // Chunks move when they grow: the addresses are taken afresh.
    b->target = surface_pixels(s.target);
    b->target_width = s.target->width;
    b->sheet = surface_pixels(s.spritesheet);
    b->sheet_width = s.spritesheet->width;
    return *b;
}

// The block of n × rows target pixels from (dx, dy), with target pixel
// (dx, dy) taken from source pixel (sx, sy). The source is read leftwards
// from there with flip_x, upwards with flip_y. Nothing is clipped: callers do.
__attribute__((always_inline)) inline void blit_sprite_block(const SpriteBlit& b, int64_t dx, int64_t dy, int64_t n, int64_t rows, int64_t sx,
                              int64_t sy, bool flip_x, bool flip_y) {
    if (b.key_kernel) {
        uint8_t* dst = b.target + dy * b.target_width + dx;
        const uint8_t* src = b.sheet + sy * b.sheet_width + sx;
        const ptrdiff_t src_stride = flip_y ? -b.sheet_width : b.sheet_width;
        if (b.keyed && !flip_x && n == 8) {
            key_rows8(dst, size_t(b.target_width), src, src_stride, int32_t(rows), b.key);
            return;
        }
        key_rows(dst, size_t(b.target_width), src, src_stride, int32_t(n), int32_t(rows), b.key, b.keyed, flip_x);
        return;
    }
    (flip_x ? b.rows_mirrored : b.rows)(b, b.target + dy * b.target_width + dx, b.sheet + sy * b.sheet_width + sx, n,
                                        rows, flip_y ? -b.sheet_width : b.sheet_width, dx, dy);
}

// One pixel of the pipeline, for the stretched and rotated paths.
inline void blit_sprite_pixel(const SpriteBlit& b, uint8_t& dst, uint8_t s, int64_t tx, int64_t ty) {
    const SpriteInk& ink = *b.ink;
    uint16_t v = ink.ink1[s];
    if (ink.patterned && ((ink.pattern[s] >> ((tx & 3) | ((ty & 3) << 2))) & 1)) v = ink.ink2[s];
    if (v & ink_skip) return;
    dst = b.blend ? b.blend[size_t(dst) * 256 + v] : uint8_t(v);
}
