// The sprite ink tables and the row routines.
#include "graphics/sprite_ink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/draw_state.h"
#include "graphics/surfaces.h"

namespace {

// The tables, and the ink version of the state they were built from.
struct InkCache {
    bool built = false;
    uint64_t version = 0;
    SpriteInk ink;
};

InkCache cache;

const SpriteInk& current_ink(const DrawState& s) {
    if (cache.built && cache.version == s.ink_version) return cache.ink;
    work_out_sprite_ink(s, cache.ink);
    cache.version = s.ink_version;
    cache.built = true;
    return cache.ink;
}

// Byte i of a row: source index src[i] (or src[-i] mirrored) at (tx + i, ty).
template <bool mirrored>
inline uint8_t source(const uint8_t* src, int64_t i) {
    return mirrored ? src[-i] : src[i];
}

template <bool mirrored>
void keyed_row(const SpriteBlit& b, uint8_t* dst, const uint8_t* src, int64_t n, int64_t, int64_t) {
    const uint16_t* ink = b.ink->ink1;
    // A select, not a branch: transparent pixels come in no predictable order.
    for (int64_t i = 0; i < n; ++i) {
        const uint16_t v = ink[source<mirrored>(src, i)];
        dst[i] = (v & ink_skip) ? dst[i] : uint8_t(v);
    }
}

template <bool mirrored>
void blended_row(const SpriteBlit& b, uint8_t* dst, const uint8_t* src, int64_t n, int64_t, int64_t) {
    const uint16_t* ink = b.ink->ink1;
    const uint8_t* blend = b.blend;
    for (int64_t i = 0; i < n; ++i) {
        const uint16_t v = ink[source<mirrored>(src, i)];
        if (!(v & ink_skip)) dst[i] = blend[size_t(dst[i]) * 256 + v];
    }
}

template <bool mirrored>
void patterned_row(const SpriteBlit& b, uint8_t* dst, const uint8_t* src, int64_t n, int64_t tx, int64_t ty) {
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
void rows_of(const SpriteBlit& b, uint8_t* dst, const uint8_t* src, int64_t n, int64_t rows, int64_t src_stride,
             int64_t tx, int64_t ty) {
    for (int64_t r = 0; r < rows; ++r, dst += b.target_width, src += src_stride) row(b, dst, src, n, tx, ty + r);
}

}  // namespace

void work_out_sprite_ink(const DrawState& s, SpriteInk& ink) {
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
}

namespace sprite_blit_detail {
Built built;
}

SpriteBlit make_sprite_blit(const DrawState& s, const SpriteInk& ink) {
    SpriteBlit b;
    b.ink = &ink;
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
    } else if (apart && (b.ink->identity || b.ink->single_key >= 0)) {
        const bool keyed = !b.ink->identity;
        b.key_kernel = true;
        b.key = keyed ? uint8_t(b.ink->single_key) : 0;
        b.keyed = keyed;
    } else {
        b.rows = rows_of<keyed_row<false>>;
        b.rows_mirrored = rows_of<keyed_row<true>>;
    }
    return b;
}

const SpriteBlit& build_sprite_blit() {
    const DrawState& s = *current_state();
    sprite_blit_detail::Built& built = sprite_blit_detail::built;
    built.blit = make_sprite_blit(s, current_ink(s));
    built.valid = true;
    built.ink_version = s.ink_version;
    built.blend = built.blit.blend;
    built.apart = s.spritesheet != s.target;
    return built.blit;
}

void check_sprite_blit(const SpriteBlit& b) {
    const DrawState& s = *current_state();
    static SpriteInk ink;
    work_out_sprite_ink(s, ink);
    const SpriteBlit fresh = make_sprite_blit(s, ink);
    const bool same_ink = std::memcmp(b.ink->ink1, ink.ink1, sizeof ink.ink1) == 0 &&
                          std::memcmp(b.ink->ink2, ink.ink2, sizeof ink.ink2) == 0 &&
                          std::memcmp(b.ink->pattern, ink.pattern, sizeof ink.pattern) == 0 &&
                          b.ink->patterned == ink.patterned && b.ink->identity == ink.identity &&
                          b.ink->single_key == ink.single_key;
    const bool same_routines = b.blend == fresh.blend && b.rows == fresh.rows &&
                               b.rows_mirrored == fresh.rows_mirrored && b.key_kernel == fresh.key_kernel &&
                               b.key == fresh.key && b.keyed == fresh.keyed;
    if (!same_ink || !same_routines) {
        std::fputs("sprite blit out of date: an ink setter skipped note_ink_change\n", stderr);
        std::abort();
    }
}
