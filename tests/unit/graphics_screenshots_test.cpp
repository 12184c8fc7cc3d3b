// The screenshot writer's pure parts: where each screen mode places the
// target in the image, the index image against a slow per-pixel reference,
// and the indexed PNG it encodes.
#include <lodepng.h>

#include "display/screenshots.h"
#include "graphics_fixture.h"

namespace {

TEST(SrfshotPlacement, EachScreenMode) {
    const struct Case {
        const char* what;
        ScreenMode mode;
        double sx, sy;
        int32_t tw, th, w, h;
        // Both false rows have a width of 0. The other outputs are compared all the same, so a
        // rejected placement must still be filled in.
        bool placed;
        // Width, height, x and y of the placed target, in that order. In the "scale" row 330 / 16
        // is less than 200 / 9, so the width fills the image, the height is 330 * 9 / 16 = 185
        // rounded down, and the top margin is (200 - 185) / 2 = 7.
        ShotPlacement want;
    } cases[] = {
        {"intscale k = 3", ScreenMode::intscale, 1, 1, 320, 180, 1000, 600, true, {960, 540, 20, 30}},
        {"intscale k = 0", ScreenMode::intscale, 1, 1, 320, 180, 100, 100, false, {0, 0, 50, 50}},
        {"scale", ScreenMode::scale, 1, 1, 16, 9, 330, 200, true, {330, 185, 0, 7}},
        {"fixed", ScreenMode::fixed, 3, 2, 10, 10, 100, 100, true, {30, 20, 35, 40}},
        // Larger than the image: negative margins halve toward minus infinity.
        {"fixed overflowing", ScreenMode::fixed, 3, 3, 10, 10, 15, 15, true, {30, 30, -8, -8}},
        {"resize", ScreenMode::resize, 2, 2, 320, 180, 641, 361, true, {640, 360, 0, 0}},
        {"fixed at a scale of 0", ScreenMode::fixed, 0, 1, 10, 10, 100, 100, false, {0, 10, 50, 45}},
        {"stretch", ScreenMode::stretch, 1, 1, 7, 3, 100, 50, true, {100, 50, 0, 0}},
        {"none", ScreenMode::none, 5, 5, 7, 3, 100, 50, true, {100, 50, 0, 0}},
    };
    for (const Case& c : cases) {
        ShotPlacement got;
        EXPECT_EQ(srfshot_placement(c.mode, c.sx, c.sy, c.tw, c.th, c.w, c.h, got), c.placed) << c.what;
        EXPECT_EQ(got.width, c.want.width) << c.what;
        EXPECT_EQ(got.height, c.want.height) << c.what;
        EXPECT_EQ(got.x, c.want.x) << c.what;
        EXPECT_EQ(got.y, c.want.y) << c.what;
    }
}

class SrfshotImage : public GraphicsTest {};

TEST_F(SrfshotImage, EveryPixelMatchesTheReference) {
    Surface* target = make("t", 7, 5);
    // The largest value, 34 * 7 = 238, fits a byte. The 35 pixels still differ after the lut,
    // because 7 and 40 share no factor, so a sample from the wrong pixel shows.
    for (int i = 0; i < 35; ++i) surface_pixels(target)[i] = uint8_t(i * 7);
    uint8_t lut[256];
    for (int i = 0; i < 256; ++i) lut[i] = uint8_t((255 - i) % 40);
    const struct Case {
        ShotPlacement p;
        int32_t w, h;
    } cases[] = {
        {{7, 5, 0, 0}, 7, 5},     {{21, 15, 0, 0}, 21, 15}, {{13, 9, 0, 0}, 13, 9},
        {{14, 10, 3, 2}, 20, 14}, {{21, 15, -4, -3}, 12, 9}, {{5, 3, 1, 1}, 7, 5},
    };
    for (const Case& c : cases) {
        // The filler 0xEE is 238 and the lut yields at most 39, so a pixel left unwritten can't
        // pass for a correct one.
        std::vector<uint8_t> image(size_t(c.w) * c.h, 0xEE);
        fill_srfshot_image(target, c.p, lut, c.w, c.h, image.data());
        int wrong = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                // Quotients truncated toward zero, as C++ divides.
                const int sx = (x - c.p.x) * 7 / c.p.width, sy = (y - c.p.y) * 5 / c.p.height;
                // Truncation lets a margin pixel beside the target take its edge colour. With {14,
                // 10, 3, 2}, x = 2 gives -1 * 7 / 14 = 0, which is source column 0, while x = 1
                // gives -1 and so index 0.
                const uint8_t want =
                    sx < 0 || sy < 0 || sx >= 7 || sy >= 5 ? 0 : lut[surface_pixels(target)[sy * 7 + sx]];
                // Every mismatch is counted, but only the first five of a placement are printed.
                if (image[size_t(y) * c.w + x] != want && ++wrong <= 5)
                    ADD_FAILURE() << "placement " << c.p.width << "x" << c.p.height << "@" << c.p.x << ","
                                  << c.p.y << " pixel (" << x << "," << y << ") got "
                                  << int(image[size_t(y) * c.w + x]) << " want " << int(want);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(SrfshotPng, IndexedWithThePaletteAsGiven) {
    const uint8_t image[6] = {0, 1, 2, 2, 1, 0};
    const uint32_t palette[3] = {0xFF102030u, 0xFF405060u, 0x00708090u};
    std::vector<uint8_t> png;
    ASSERT_EQ(encode_indexed_png(image, 3, 2, palette, 3, png), 0u);
    lodepng::State state;
    // Stops lodepng from expanding the indices to RGBA, so pixels receives the stored index bytes.
    state.decoder.color_convert = 0;
    std::vector<uint8_t> pixels;
    unsigned w = 0, h = 0;
    ASSERT_EQ(lodepng::decode(pixels, w, h, state, png), 0u);
    EXPECT_EQ(state.info_png.color.colortype, LCT_PALETTE);
    EXPECT_EQ(state.info_png.color.bitdepth, 8u);
    // Fatal on failure, since the loop below reads 3 * 4 palette bytes through a raw pointer.
    ASSERT_EQ(state.info_png.color.palettesize, 3u);
    // Every entry opaque, whatever the colour's own alpha byte.
    const uint8_t want_palette[12] = {0x10, 0x20, 0x30, 255, 0x40, 0x50, 0x60, 255, 0x70, 0x80, 0x90, 255};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(state.info_png.color.palette[i], want_palette[i]) << "byte " << i;
    EXPECT_EQ(pixels, std::vector<uint8_t>(image, image + 6));
}

}  // namespace
