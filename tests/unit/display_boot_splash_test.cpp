// Frames of the boot splash drawn at chosen instants into a plain 160 × 120
// surface, the logo sheet as the spritesheet.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/math.h"
#include "display/boot_splash.h"
#include "graphics/pixels.h"
#include "graphics/sprites.h"
#include "text/fonts.h"
#include "text/print_text.h"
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

// The frame of a w × h screen at time t, everything but the text, worked out
// from the splash's own rules: the outline copies, the band, each piece's
// flight, scale and colour bands, and the eight wipe patterns.
class SplashModel {
public:
    SplashModel(int w, int h) : w(w), h(h), cx(w / 2), cy(h / 2), pixels(size_t(w) * size_t(h), 0) {}

    std::vector<uint8_t> frame(double t) {
        std::fill(pixels.begin(), pixels.end(), 0);
        const double T = t + 0.42;
        outline();
        fill(int32_t((T - 2) * 192 + cx - 45), cy - 10, cx + 96, cy + 10, [](int, int) { return 0; });
        for (int i = 0; i < 6; ++i) piece(i, T, t);
        if (T - 3 > 0) wipe(T);
        return pixels;
    }

private:
    static constexpr uint16_t wipe_patterns[8] = {0xEFFF, 0xEFBF, 0xAFAF, 0xA5A5, 0x0505, 0x0104, 0x0004, 0x0000};

    static bool pattern_bit(uint16_t pattern, int x, int y) { return pattern >> ((x & 3) | ((y & 3) << 2)) & 1; }

    void put(int x, int y, int colour) {
        if (colour >= 0 && x >= 0 && x < w && y >= 0 && y < h) pixels[size_t(y) * size_t(w) + size_t(x)] = uint8_t(colour);
    }
    // Inclusive corners; the colour of a pixel, or -1 to leave it.
    template <typename ColourAt>
    void fill(int x0, int y0, int x1, int y1, ColourAt colour_at) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) put(x, y, colour_at(x, y));
    }

    // Each piece copied one pixel left, right, up and down: edge white, fills black.
    void outline() {
        for (int i = 0; i < 6; ++i) {
            const int x = cx - 33 + 14 * i + (i == 5 ? 4 : 0);
            for (const auto& [dx, dy] : {std::pair{-9, -8}, {-7, -8}, {-8, -9}, {-8, -7}})
                for (int r = 0; r < 24; ++r)
                    for (int c = 0; c < 16; ++c)
                        if (const uint8_t p = get_sheet_pixel(uint32_t(16 * i + c), uint32_t(r)))
                            put(x + dx + c, cy + dy + r, p == 1 ? 33 : 0);
        }
    }

    void piece(int i, double T, double t) {
        const double u = T - 0.5 - 0.1 * i - (i == 5 ? 0.1 : 0);
        if (u < 0) return;
        double b = 0;
        if (u < 1) {
            const double s = 1.831 * sin_turns(u / 4);
            b = 7 * s - 5.8 * s * s + 1.5 * s * s * s - 2.58;
        }
        const double a = (0.125 + 0.05 * i) * (i % 2 == 0 ? -1 : 1);
        const double px = cx - 33 + 14 * i + 64 * b * cos_turns(a) + (i == 5 ? 4 : 0);
        const double py = cy - 64 * b * sin_turns(a);
        const double scale = u < 0.6 && b < 0 ? 1 - 4 * b : 1;
        for (int r = -8; r <= 8; ++r)
            for (int c = -8; c <= 7; ++c) {
                const uint8_t p = get_sheet_pixel(uint32_t(16 * i + 8 + c), uint32_t(8 + r));
                if (p == 0) continue;
                const double x = c * scale + px;
                double y = r * scale + py;
                if (i == 5 && t < 2)
                    y = (py - 1) - (r + 1) * sin_turns(1 - std::pow(1 - (t - 1.5) * 0.75, 2)) * scale;
                int first = 0, second = 0;
                if (p != 1) {
                    const double v = 2 * x + y, wave = v / 64 + 4 * t;
                    int level = 0;
                    if (t >= 0.6) {
                        const double d = triangle_wave(v / 128 - t) + std::min(std::pow(t - 0.6, 2), 1.0);
                        level = d <= 0 ? 0 : d > 1 ? 3 : int(std::floor(3 * d));
                    }
                    const int base = 8 * level + (p == 3 ? 16 : 0);
                    first = std::clamp(base + 1 + int32_t(wave - 0.5) % 8, 0, 33);
                    second = std::clamp(base + 1 + int32_t(wave) % 8, 0, 33);
                }
                fill(int32_t(x), int32_t(y), int32_t(x + scale - 1), int32_t(y + scale - 1),
                     [&](int fx, int fy) { return pattern_bit(0x5050, fx, fy) ? second : first; });
            }
    }

    // Sparse to solid, each pattern 16 pixels behind the one before.
    void wipe(double T) {
        for (int j = 0; j < 8; ++j) {
            const double width = std::clamp((T - 3) * 256 - 16 * j, 0.0, 96.0);
            fill(cx - 48, cy - 26, int32_t(cx - 48 + width), cy + 26,
                 [&](int x, int y) { return pattern_bit(wipe_patterns[j], x, y) ? -1 : 0; });
        }
    }

    int w, h, cx, cy;
    std::vector<uint8_t> pixels;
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

// Whole frames against the model: pieces in flight (magnified, and the last
// one squashed), landed with their outline, and the wipe's patterns each at
// its own extent. Before T = 2 the text is black, so every row is compared;
// later the rows above the band, where the text is, are left to the next test.
TEST_F(BootSplashTest, FramesFollowTheFlightOutlineBandAndWipeExactly) {
    SplashModel model(160, 120);
    const struct {
        double t;
        int first_row;
    } frames[] = {{0.17, 0}, {0.55, 0}, {0.9, 0}, {1.3, 0}, {1.5, 0}, {1.9, 48}, {2.3, 48}, {2.75, 48}, {3.0, 48}, {3.3, 48}, {3.38, 0}};
    for (const auto& f : frames) {
        SCOPED_TRACE("t = " + std::to_string(f.t));
        draw_boot_splash_frame(f.t);
        const std::vector<uint8_t> expected = model.frame(f.t);
        int wrong = 0;
        for (int y = f.first_row; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                if (at(x, y) != expected[size_t(y) * 160 + size_t(x)] && ++wrong <= 5)
                    ADD_FAILURE() << "(" << x << "," << y << "): " << int(at(x, y)) << ", expected "
                                  << int(expected[size_t(y) * 160 + size_t(x)]);
        EXPECT_EQ(wrong, 0);
    }
}

// The text while it settles: letters before the first scrambled one in "big",
// the rest, scrambled by the settle times, in "icons" right after them.
TEST_F(BootSplashTest, TheTextSettlesLetterByLetterFromItsScramble) {
    Surface* reference = make("reference", 160, 120, 0);
    for (const double T : {2.2, 2.42, 2.45, 2.5, 2.55, 2.6, 2.7}) {
        SCOPED_TRACE("T = " + std::to_string(T));
        const std::u16string made_with = u"MADE WITH";
        std::u16string text = made_with;
        size_t first_scrambled = text.size();
        for (int k = 0; k < 8; ++k) {
            const size_t j = size_t(k <= 3 ? k : k + 1);
            const double settles = 2.4 + 0.033 * k;
            if (T >= settles) continue;
            text[j] = char16_t(u'a' + int(std::floor(made_with[j] + (settles - T) / 0.05)) % 26);
            first_scrambled = std::min(first_scrambled, j);
        }
        const uint16_t colour = uint16_t(std::clamp(8 * int(std::floor((T - 2) * 10)) + 1, 0, 33));
        target(reference);
        clear_target(0);
        set_fill_pattern(0, false);
        quietly([] { select_font("big"); });
        const int32_t x = 80 - text_width(made_with) / 2;
        const int32_t end = print_text_col(text.substr(0, first_scrambled), x, 36, colour);
        quietly([] { select_font("icons"); });
        print_text_col(text.substr(first_scrambled), end, 36, colour);
        target(screen);
        draw_boot_splash_frame(T - 0.42);
        // Above the band only the text is drawn once the pieces have landed.
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 160; ++x)
                ASSERT_EQ(at(x, y), surface_pixels(reference)[size_t(y) * 160 + size_t(x)]) << "(" << x << "," << y << ")";
    }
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
