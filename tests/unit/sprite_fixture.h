// The sprite tests' world: a 32 × 24 sheet of 8 × 8 cells whose pixels
// are never 0 and rarely repeat, a 64 × 64 canvas as the target, index 0
// transparent, and the pipeline for one pixel written out as a reference.
#pragma once

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/sprite_grid.h"
#include "graphics/sprites.h"
#include "graphics_fixture.h"
#include "log_capture.h"

inline constexpr int sheet_w = 32, sheet_h = 24, target_w = 64, target_h = 64;

// The source index of sheet pixel (x, y): never 0, rarely repeated.
inline uint8_t sheet_colour(int x, int y) { return uint8_t(1 + (x * 7 + y * 31) % 250); }

class SpriteTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        sheet = make("sheet", sheet_w, sheet_h);
        canvas = make("canvas", target_w, target_h);
        ASSERT_TRUE(sheet && canvas);
        for (int y = 0; y < sheet_h; ++y)
            for (int x = 0; x < sheet_w; ++x) surface_pixels(sheet)[y * sheet_w + x] = sheet_colour(x, y);
        target(canvas);
        logged([] { set_spritesheet("sheet"); });
        set_square_grid(8);
        reset_sfillp();
        set_palt(0, 1);
    }

    void TearDown() override {
        current_state()->spritesheet = nullptr;
        reset_sfillp();
        GraphicsTest::TearDown();
    }

    void clear(uint8_t c = 0) { std::memset(surface_pixels(canvas), c, size_t(target_w) * target_h); }
    std::vector<uint8_t> picture() const {
        return {surface_pixels(canvas), surface_pixels(canvas) + size_t(target_w) * target_h};
    }

    // The pipeline for one pixel, as written: fill entry, pattern bit at the
    // target position, transparency of the chosen colour, map, blend.
    static void reference_pixel(uint8_t& d, uint8_t s, int tx, int ty) {
        const DrawState& st = *current_state();
        const uint32_t e = st.sprite_fill[s];
        const bool bit = ((e >> 16) >> ((tx & 3) | ((ty & 3) << 2))) & 1;
        const uint8_t c = bit ? uint8_t(e >> 8) : uint8_t(e);
        if (st.transparent[c]) return;
        d = st.blend_table[size_t(d) * 256 + st.palette_map[c]];
    }

    // Every ink setting reset, nothing transparent, then that many random
    // transparent indices, a random palette map (with map), random blend
    // entries and random sprite fill entries.
    static void random_ink(std::mt19937& rng, int transparent, bool map, int blend_entries, int fill_entries) {
        reset_pal();
        reset_blend();
        reset_sfillp();
        for (int i = 0; i < 256; ++i) set_palt(uint8_t(i), 0);
        for (int i = 0; i < transparent; ++i) set_palt(uint8_t(rng() % 256), 1);
        if (map)
            for (int i = 0; i < 256; ++i) set_pal_entry(uint8_t(i), uint8_t(rng()), false);
        for (int i = 0; i < blend_entries; ++i) set_blend_entry(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()));
        for (int i = 0; i < fill_entries; ++i) set_sfillp_entry(uint8_t(rng()), uint16_t(rng()), uint16_t(rng()));
    }

    // "" when equal, else the first differences as (x,y) got/want.
    static std::string diff(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
        std::ostringstream out;
        int total = 0;
        for (int y = 0; y < target_h; ++y)
            for (int x = 0; x < target_w; ++x) {
                const size_t i = size_t(y) * target_w + x;
                if (got[i] == want[i]) continue;
                if (total++ < 6) out << " (" << x << "," << y << ") got " << int(got[i]) << " want " << int(want[i]);
            }
        return total ? std::to_string(total) + " pixels differ:" + out.str() : "";
    }

    // A picture where each target pixel in the clip that maps to a source
    // pixel (via source_of) is run through the reference pipeline.
    std::vector<uint8_t> expected(const std::vector<uint8_t>& before,
                                  const std::function<bool(int, int, int&, int&)>& source_of) const {
        std::vector<uint8_t> want = before;
        const DrawState& st = *current_state();
        for (int y = std::max(0, st.clip_y0); y <= std::min(target_h - 1, st.clip_y1); ++y)
            for (int x = std::max(0, st.clip_x0); x <= std::min(target_w - 1, st.clip_x1); ++x) {
                int sx, sy;
                if (!source_of(x, y, sx, sy)) continue;
                EXPECT_TRUE(sx >= 0 && sx < sheet_w && sy >= 0 && sy < sheet_h) << "reference reads outside";
                reference_pixel(want[size_t(y) * target_w + x], surface_pixels(sheet)[sy * sheet_w + sx], x, y);
            }
        return want;
    }

    Surface* sheet = nullptr;
    Surface* canvas = nullptr;
};
