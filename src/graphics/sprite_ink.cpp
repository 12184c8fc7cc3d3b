// The sprite ink tables and the row routines.
#include "graphics/sprite_ink.h"

#include <cstring>

#include "graphics/draw_state.h"
#include "graphics/surfaces.h"

namespace {

// The tables, and the state they were built from.
struct InkCache {
    bool built = false;
    uint32_t fill[256];
    uint8_t transparent[256];
    uint8_t palette[256];
    SpriteInk ink;
};

InkCache cache;

const SpriteInk& current_ink(const DrawState& s) {
    if (cache.built && std::memcmp(cache.fill, s.sprite_fill, sizeof cache.fill) == 0 &&
        std::memcmp(cache.transparent, s.transparent, sizeof cache.transparent) == 0 &&
        std::memcmp(cache.palette, s.palette_map, sizeof cache.palette) == 0)
        return cache.ink;
    std::memcpy(cache.fill, s.sprite_fill, sizeof cache.fill);
    std::memcpy(cache.transparent, s.transparent, sizeof cache.transparent);
    std::memcpy(cache.palette, s.palette_map, sizeof cache.palette);
    SpriteInk& ink = cache.ink;
    ink.patterned = false;
    ink.identity = true;
    for (int c = 0; c < 256; ++c) {
        const uint32_t e = s.sprite_fill[c];
        const uint8_t c1 = uint8_t(e), c2 = uint8_t(e >> 8);
        // Transparency is tested on the colour the table gives, before the map.
        ink.ink1[c] = s.transparent[c1] ? ink_skip : s.palette_map[c1];
        ink.ink2[c] = s.transparent[c2] ? ink_skip : s.palette_map[c2];
        ink.pattern[c] = uint16_t(e >> 16);
        if (ink.pattern[c]) ink.patterned = true;
        if (ink.ink1[c] != c) ink.identity = false;
    }
    if (ink.patterned) ink.identity = false;
    cache.built = true;
    return ink;
}

// Byte i of a row: source index src[i] (or src[-i] mirrored) at (tx + i, ty).
template <bool mirrored>
inline uint8_t source(const uint8_t* src, int64_t i) {
    return mirrored ? src[-i] : src[i];
}

void copy_row(const SpriteBlit&, uint8_t* dst, const uint8_t* src, int64_t n, int64_t, int64_t) {
    std::memcpy(dst, src, size_t(n));
}

template <bool mirrored>
void keyed_row(const SpriteBlit& b, uint8_t* dst, const uint8_t* src, int64_t n, int64_t, int64_t) {
    const uint16_t* ink = b.ink->ink1;
    for (int64_t i = 0; i < n; ++i) {
        const uint16_t v = ink[source<mirrored>(src, i)];
        if (!(v & ink_skip)) dst[i] = uint8_t(v);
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

}  // namespace

SpriteBlit begin_sprite_blit() {
    const DrawState& s = *current_state();
    SpriteBlit b;
    b.ink = &current_ink(s);
    b.blend = s.blend_changes ? s.blend_table : nullptr;
    b.target = surface_pixels(s.target);
    b.target_width = s.target->width;
    b.sheet = surface_pixels(s.spritesheet);
    b.sheet_width = s.spritesheet->width;
    if (b.ink->patterned) {
        b.row = patterned_row<false>;
        b.row_mirrored = patterned_row<true>;
    } else if (b.blend) {
        b.row = blended_row<false>;
        b.row_mirrored = blended_row<true>;
    } else {
        // A sheet drawn onto itself is read and written pixel by pixel in
        // order: a whole-row copy would read pixels before they are written.
        b.row = b.ink->identity && s.spritesheet != s.target ? copy_row : keyed_row<false>;
        b.row_mirrored = keyed_row<true>;
    }
    return b;
}
