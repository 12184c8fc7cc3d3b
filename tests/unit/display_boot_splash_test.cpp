// Frames of the boot splash drawn at chosen instants into a plain 160 × 120
// surface, the logo sheet as the spritesheet.
#include "display/boot_splash.h"
#include "graphics/sprites.h"
#include "text_fixture.h"

namespace {

class BootSplashTest : public FontWorldTest {
protected:
    void SetUp() override {
        FontWorldTest::SetUp();
        quietly([] { new_surface_from_source(boot_sheet_source(), "__boot_sheet__", -1); });
        made.push_back("__boot_sheet__");
        screen = make("screen", 160, 120, 5);
        target(screen);
        quietly([] { set_spritesheet("__boot_sheet__"); });
    }

    int count(uint8_t colour) const {
        int n = 0;
        for (int i = 0; i < 160 * 120; ++i) n += surface_pixels(screen)[i] == colour;
        return n;
    }
    uint8_t at(int x, int y) const { return surface_pixels(screen)[size_t(y) * 160 + x]; }

    Surface* screen = nullptr;
};

TEST_F(BootSplashTest, TheLogoSheetIsSixPiecesOverSeventeenRows) {
    const Surface* sheet = find_surface("__boot_sheet__");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->width, 96);
    EXPECT_EQ(sheet->height, 24);
    for (int y = 17; y < 24; ++y)
        for (int x = 0; x < 96; ++x) ASSERT_EQ(get_sheet_pixel(x, y), 0) << "(" << x << "," << y << ")";
    for (int piece = 0; piece < 6; ++piece) {
        int edge = 0, fill = 0;
        for (int y = 0; y < 17; ++y)
            for (int x = 16 * piece; x < 16 * piece + 16; ++x) {
                const uint8_t p = get_sheet_pixel(x, y);
                EXPECT_LE(p, 3);
                edge += p == 1;
                fill += p == 2 || p == 3;
            }
        EXPECT_GT(edge, 20) << "piece " << piece;
        EXPECT_GT(fill, 20) << "piece " << piece;
    }
}

TEST_F(BootSplashTest, StartsBlack) {
    draw_boot_splash_frame(0.0);
    EXPECT_EQ(count(0), 160 * 120) << "the band hides the outline and no piece has started";
}

TEST_F(BootSplashTest, PiecesArriveInTheirPlaces) {
    // At t = 1.2 piece 0 has landed at scale 1: its sheet pixel (c, r) is at
    // (80 - 33 - 8 + c, 60 - 8 + r). Piece 5 is still flying.
    draw_boot_splash_frame(1.2);
    for (int r = 0; r < 17; ++r)
        for (int c = 0; c < 16; ++c) {
            const uint8_t p = get_sheet_pixel(c, r);
            const uint8_t got = at(39 + c, 52 + r);
            if (p == 1) {
                EXPECT_EQ(got, 0) << "the edge is black at (" << c << "," << r << ")";
            }
            // The two tones: hues of rows 1 to 4 of the palette, the second from row 3.
            if (p == 2) {
                EXPECT_TRUE(got >= 1 && got <= 32) << int(got) << " at (" << c << "," << r << ")";
            } else if (p == 3) {
                EXPECT_TRUE(got >= 17 && got <= 33) << int(got) << " at (" << c << "," << r << ")";
            }
        }
    EXPECT_EQ(at(39, 56), 0) << "the band still covers the outline";
}

TEST_F(BootSplashTest, TheOutlineAndTheSettledTextShowLater) {
    draw_boot_splash_frame(2.5);
    // The white ring: one pixel left of piece 0's edge column (sheet column 1).
    EXPECT_EQ(at(39, 56), 33);
    EXPECT_EQ(at(40, 56), 0);
    EXPECT_EQ(at(38, 56), 0);
    // "MADE WITH" in white from y = 36, centred on x = 80.
    int text_pixels = 0, left = 160, right = -1;
    for (int y = 36; y < 45; ++y)
        for (int x = 0; x < 160; ++x)
            if (at(x, y) == 33) {
                ++text_pixels;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(text_pixels, 100);
    EXPECT_EQ(left, 80 - 72 / 2) << "72 pixels of text";
    EXPECT_LT(right, 80 + 36);
}

TEST_F(BootSplashTest, ScrambledLettersAreIconsInTheTextColour) {
    draw_boot_splash_frame(1.7);  // T = 2.12: colour 9, every letter still scrambled
    int text_pixels = 0, other = 0;
    for (int y = 36; y < 45; ++y)
        for (int x = 0; x < 160; ++x) {
            text_pixels += at(x, y) == 9;
            other += at(x, y) != 9 && at(x, y) != 0;
        }
    EXPECT_GT(text_pixels, 40);
    EXPECT_EQ(other, 0);
    draw_boot_splash_frame(1.5);  // T = 1.92: colour 0
    for (int y = 36; y < 45; ++y)
        for (int x = 0; x < 160; ++x) ASSERT_EQ(at(x, y), 0);
}

TEST_F(BootSplashTest, TheWipeCoversEverythingAtTheEnd) {
    draw_boot_splash_frame(3.45);
    EXPECT_EQ(count(0), 160 * 120);
    draw_boot_splash_frame(2.7);  // T = 3.12: the wipe has only started, sparse
    bool logo_right = false;
    for (int y = 44; y < 76; ++y)
        for (int x = 100; x < 130; ++x) logo_right |= at(x, y) != 0;
    EXPECT_TRUE(logo_right);
}

TEST_F(BootSplashTest, NarrowScreensStillRun) {
    Surface* narrow = make("narrow", 40, 30, 5);
    target(narrow);
    // Signed coordinates partly outside the screen are clipped.
    draw_boot_splash_frame(2.5);
    int lit = 0;
    for (int i = 0; i < 40 * 30; ++i) lit += surface_pixels(narrow)[i] != 0;
    EXPECT_GT(lit, 100);
    draw_boot_splash_frame(3.45);
    for (int i = 0; i < 40 * 30; ++i) ASSERT_EQ(surface_pixels(narrow)[i], 0);
}

}  // namespace
