// The pixel writers against a slow reference of the per-pixel pipeline:
// every fast path (memset rows, pattern words with and without a mask, the
// vectorised blend column, pattern rows through the blend table) must store
// exactly what pattern → palette map → blend table gives pixel by pixel.
#include <random>

#include "graphics/row_kernels.h"
#include "graphics_fixture.h"
#include "kernel_tiers.h"

namespace {

// The pipeline as the writers' contract states it, one pixel at a time.
void reference_pixel(const DrawState& s, std::vector<uint8_t>& pixels, int width, int x, int y) {
    const bool bit = (s.fill_pattern >> ((x & 3) | ((y & 3) << 2))) & 1;
    if (bit && !s.two_colors) return;
    const uint8_t source = s.palette_map[bit ? s.color2 : s.color1];
    uint8_t& dest = pixels[size_t(y) * width + x];
    dest = s.blend_table[size_t(dest) * 256 + source];
}

std::string first_difference(const Surface* s, const std::vector<uint8_t>& want) {
    const uint8_t* got = surface_pixels(s);
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) {
            const size_t i = size_t(y) * s->width + x;
            if (got[i] != want[i])
                return "(" + std::to_string(x) + "," + std::to_string(y) + ") got " + std::to_string(got[i]) +
                       " want " + std::to_string(want[i]);
        }
    return "";
}

struct InkCase {
    const char* what;
    uint16_t pattern;
    bool two_colors;
    bool random_map;
    int blend_entries;  // random non-identity blend entries; -1 for a whole random table
};

const InkCase ink_cases[] = {
    {"solid", 0x0000, true, false, 0},
    {"solid through a map", 0x0000, true, true, 0},
    {"solid colour 2 rows", 0xFFFF, true, true, 0},
    {"nothing at all", 0xFFFF, false, false, 0},
    {"checker two colours", 0x5A5A, true, false, 0},
    {"checker transparent", 0x5A5A, false, true, 0},
    {"one dot per block", 0x0001, true, false, 0},
    {"one dot transparent", 0x0001, false, false, 0},
    {"mixed rows", 0xF0A1, false, true, 0},
    {"solid through a blend", 0x0000, true, true, -1},
    {"solid, a few blend entries", 0x0000, true, false, 40},
    {"pattern through a blend", 0x5A5A, true, true, -1},
    {"transparent pattern through a blend", 0x3C81, false, true, -1},
    {"full rows of colour 2 through a blend", 0xFF00, true, false, -1},
};

class SpanWriterTest : public GraphicsTest {
protected:
    void prepare(const InkCase& c, std::mt19937& rng) {
        reset_pal();
        reset_blend();
        set_fill_pattern(c.pattern, !c.two_colors);
        set_colors(uint8_t(rng()), uint8_t(rng()));
        if (c.random_map)
            for (int i = 0; i < 256; ++i) set_pal_entry(uint8_t(i), uint8_t(rng()), false);
        if (c.blend_entries < 0) {
            for (int d = 0; d < 256; ++d)
                for (int src = 0; src < 256; ++src) set_blend_entry(uint8_t(src), uint8_t(d), uint8_t(rng()));
        } else {
            for (int i = 0; i < c.blend_entries; ++i) set_blend_entry(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()));
        }
    }
};

TEST_F(SpanWriterTest, EveryPathMatchesThePixelPipeline) {
    // Wide enough for the vector blocks and their tails; rows start at odd
    // addresses since the region follows others in the chunk.
    Surface* s = make("spans", 203, 9);
    ASSERT_NE(s, nullptr);
    target(s);
    std::mt19937 rng(7);
    // With each tier of row kernels this processor has.
    for (const KernelTier tier : processor_kernel_tiers())
    for (const InkCase& c : ink_cases) {
        const KernelTierLimit kernels(tier);
        SCOPED_TRACE(std::string(c.what) + ", " + kernel_tier_name(tier));
        prepare(c, rng);
        uint8_t* pixels = surface_pixels(s);
        for (int i = 0; i < 203 * 9; ++i) pixels[i] = uint8_t(rng());
        std::vector<uint8_t> want(pixels, pixels + 203 * 9);
        const DrawState& st = *current_state();
        for (int round = 0; round < 60; ++round) {
            const int kind = int(rng() % 4);
            if (kind == 0) {
                const int y = int(rng() % 9);
                int x0 = int(rng() % 203), x1 = int(rng() % 203);
                if (round % 5 == 0) x0 = 0, x1 = 202;  // whole rows, as rectfill draws them
                draw_hspan(y, x0, x1);
                for (int x = x0; x <= x1; ++x) reference_pixel(st, want, 203, x, y);
            } else if (kind == 1) {
                const int x = int(rng() % 203);
                const int y0 = int(rng() % 9), y1 = int(rng() % 9);
                draw_vspan(x, y0, y1);
                for (int y = y0; y <= y1; ++y) reference_pixel(st, want, 203, x, y);
            } else if (kind == 2) {
                const int x = int(rng() % 203), y = int(rng() % 9);
                plot_pixel(x, y);
                reference_pixel(st, want, 203, x, y);
            } else {
                // A block of rows as rectfill draws it, now and then whole rows.
                int x0 = int(rng() % 203), x1 = int(rng() % 203), y0 = int(rng() % 9), y1 = int(rng() % 9);
                if (x0 > x1) std::swap(x0, x1);
                if (y0 > y1) std::swap(y0, y1);
                if (round % 3 == 0) x0 = 0, x1 = 202;
                fill_hspans(y0, y1, x0, x1);
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x) reference_pixel(st, want, 203, x, y);
            }
            const std::string diff = first_difference(s, want);
            ASSERT_EQ(diff, "") << "after round " << round;
        }
    }
}

TEST_F(SpanWriterTest, ClippedWritersStayInsideTheClip) {
    Surface* s = make("clipped", 12, 6, 0);
    target(s);
    set_colors(5, 0);
    set_clip(2, 1, 5, 3, false);  // x 2..6, y 1..3
    clipped_hspan(0, 0, 11);      // row outside
    clipped_hspan(2, -5, 100);
    clipped_vspan(1, 0, 5);  // column outside
    clipped_vspan(4, -3, 30);
    clipped_pixel(7, 1);  // just right of the clip
    clipped_pixel(6, 3);
    const char* want[] = {
        "............",
        "....5.......",
        "..55555.....",
        "....5.5.....",
        "............",
        "............",
    };
    for (int y = 0; y < 6; ++y) {
        std::string row;
        for (int x = 0; x < 12; ++x) row += surface_pixels(s)[y * 12 + x] ? char('0' + surface_pixels(s)[y * 12 + x]) : '.';
        EXPECT_EQ(row, want[y]) << "row " << y;
    }
}

TEST_F(SpanWriterTest, PatternFollowsTargetPositionsNotTheCamera) {
    Surface* s = make("camera", 8, 8, 0);
    target(s);
    set_colors(1, 2);
    set_fill_pattern(0x0001, false);
    set_camera(-1, 0);  // drawing coordinate 3 lands on target column 4
    for (int x = -1; x < 7; ++x) set_pixel(x, 4);
    const uint8_t* row = surface_pixels(s) + 4 * 8;
    for (int x = 0; x < 8; ++x) EXPECT_EQ(row[x], x % 4 == 0 ? 2 : 1) << "target column " << x;
}

TEST_F(SpanWriterTest, FarCameraDoesNotWrapBackIntoTheTarget) {
    Surface* s = make("far", 4, 4, 0);
    target(s);
    set_colors(9, 0);
    set_camera(INT32_MAX, 0);
    set_pixel(INT32_MIN, 1);  // INT32_MIN - INT32_MAX would wrap to 1
    for (int i = 0; i < 16; ++i) EXPECT_EQ(surface_pixels(s)[i], 0) << "pixel " << i;
    EXPECT_EQ(get_pixel(INT32_MIN, 1), 0);
}

TEST_F(SpanWriterTest, ClearIgnoresEveryDrawingSetting) {
    Surface* s = make("clear", 5, 3, 1);
    target(s);
    set_clip(1, 1, 1, 1, false);
    set_camera(2, 2);
    set_fill_pattern(0x5A5A, true);
    set_pal_entry(7, 3, false);
    set_blend_entry(7, 1, 4);
    clear_target(7);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(surface_pixels(s)[i], 7) << "pixel " << i;
}

}  // namespace
