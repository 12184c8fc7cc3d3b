// Presenting screens: the colour table that folds the screen palette map
// into the palette, the row conversion, and the pixels a window shows in
// every screen mode, bars included, read back from the software renderer.
#include <cstring>

#include "display/present.h"
#include "display/window_modes.h"
#include "display/window_sdl.h"
#include "display_fixture.h"

namespace {

// The tests fill the screen with a known pattern, present it and compare the window's pixels with
// the same pattern worked out again. Nothing may change the screen, its size or its palette map
// between the present and the check, as the expected colours are derived from their state at the
// time of the check.
class PresentTest : public DisplayTest {
protected:
    // Screen pixel (x, y) gets a colour index of its own between 1 and 30.
    static uint8_t screen_index(int x, int y, int width) { return uint8_t(1 + (x + y * width) % 30); }

    // Writes only indices 1 to 30, which leaves 0 and 31 free for the tests to use as background:
    // a bar pixel then never has the index of a screen pixel.
    void fill_screen(Window* window) {
        Surface* screen = window->screen;
        for (int y = 0; y < screen->height; ++y)
            for (int x = 0; x < screen->width; ++x)
                surface_pixels(screen)[y * screen->width + x] = screen_index(x, y, screen->width);
    }

    // Checks the presented window: every pixel outside the rectangle shows
    // the background, the centre of each screen pixel's block and the
    // rectangle's corner pixels show that screen pixel.
    void expect_screen_at(Window* window, int rx, int ry, int rw, int rh, uint32_t background,
                          const std::string& label) {
        int width = 0, height = 0;
        const std::vector<uint32_t> pixels = window_pixels(window, &width, &height);
        const Surface* screen = window->screen;
        const int sw = screen->width, sh = screen->height;
        // Follows the way presenting takes: the pattern's index, then the screen palette map, then
        // the palette.
        auto shown = [&](int sx, int sy) {
            return palette_colour(window->screen_palette_map[screen_index(sx, sy, sw)]);
        };
        auto at = [&](int x, int y) { return pixels[size_t(y) * width + x]; };
        // Shared by both loops, so a picture that is wrong everywhere stops after five reports
        // instead of one for each pixel. Five wrong bar pixels also skip the second loop.
        int wrong = 0;
        for (int y = 0; y < height && wrong < 5; ++y)
            for (int x = 0; x < width && wrong < 5; ++x) {
                // The rectangle's right and bottom edges are exclusive: with rx 26 and rw 48 the
                // last column inside is 73.
                const bool inside = x >= rx && x < rx + rw && y >= ry && y < ry + rh;
                if (!inside && at(x, y) != background) {
                    ++wrong;
                    ADD_FAILURE() << label << ": bar pixel (" << x << "," << y << ") got " << std::hex << at(x, y)
                                  << " want background " << background;
                }
            }
        for (int sy = 0; sy < sh && wrong < 5; ++sy)
            for (int sx = 0; sx < sw && wrong < 5; ++sx) {
                // The centre of a block keeps clear of the edges, where rounding decides between
                // neighbours. With 16 pixels shown over 40, pixel 0 is read at 0.5 × 40 / 16 =
                // 1.25, so column 1, and pixel 1 at 3.75, so column 3.
                const int x = rx + int((sx + 0.5) * rw / sw), y = ry + int((sy + 0.5) * rh / sh);
                // A screen larger than its window hangs over the edges, and blocks whose centre is
                // cut off can't be read back.
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                if (at(x, y) != shown(sx, sy)) {
                    ++wrong;
                    ADD_FAILURE() << label << ": screen pixel (" << sx << "," << sy << ") shown at (" << x << ","
                                  << y << ") got " << std::hex << at(x, y) << " want " << shown(sx, sy);
                }
            }
        struct Corner {
            int x, y, sx, sy;
        };
        // The centres alone would miss a shift by one pixel: at scale 3 the centre is still inside
        // its block after moving by one. The two outer corners pin the area down exactly.
        for (const Corner& c : {Corner{rx, ry, 0, 0}, Corner{rx + rw - 1, ry + rh - 1, sw - 1, sh - 1}}) {
            if (c.x < 0 || c.y < 0 || c.x >= width || c.y >= height) continue;
            EXPECT_EQ(at(c.x, c.y), shown(c.sx, c.sy))
                << label << ": corner (" << c.x << "," << c.y << ") of the screen's area";
        }
    }
};

// Entry i of the table must be palette[map[i]], with the alpha cleared when map[i] is the key.
TEST_F(PresentTest, ColourTableFoldsTheMapIntoThePalette) {
    uint32_t palette[256], colours[256];
    uint8_t map[256];
    // Every palette entry is a grey of its own and opaque. The map runs backwards, so index 251
    // gives 255 - 251 = 4, and index 9 is then pointed at 4 as well: two stored indices reach the
    // key.
    for (int i = 0; i < 256; ++i) {
        palette[i] = 0xFF000000u | uint32_t(i * 0x010101);
        map[i] = uint8_t(255 - i);
    }
    map[9] = 4;
    build_present_colours(map, palette, 4, colours);
    for (int i = 0; i < 256; ++i) {
        // Only the alpha byte is cleared; the colour bits of a keyed entry are expected unchanged.
        const uint32_t want = map[i] == 4 ? palette[map[i]] & 0x00FFFFFFu : palette[map[i]];
        ASSERT_EQ(colours[i], want) << "index " << i;
    }
    // Index 251 maps to 4 too: the key is the mapped index, not the stored one.
    EXPECT_EQ(colours[251] >> 24, 0u);
    EXPECT_EQ(colours[9] >> 24, 0u);
    // A mapped index lies between 0 and 255, so -1 can't match one and every entry stays opaque.
    build_present_colours(map, palette, -1, colours);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(colours[i] >> 24, 0xFFu) << "index " << i << " without a key";
}

TEST_F(PresentTest, RowsLandAtThePitchAndNoFurther) {
    // Rows shorter than one 8-index load, rows of whole loads and rows with a
    // tail; pitches wider than the row and rows back to back (one run).
    struct Case {
        int width, height, pitch;
    };
    // A width of 61 is seven loads of 8 and a tail of 5. It comes once with a gap after each row
    // and once without, as does 13, because rows back to back can be converted as a single run.
    const Case cases[] = {{5, 3, 8}, {8, 3, 11}, {13, 4, 16}, {13, 4, 13}, {24, 2, 24}, {61, 3, 64}, {61, 3, 61}};
    uint32_t colours[256];
    // The lowest byte of each colour is its index, so all 256 differ and a lookup of the wrong
    // index can't go unnoticed.
    for (int i = 0; i < 256; ++i) colours[i] = 0xAB000000u | uint32_t(i * 0x010301);
    for (const Case& c : cases) {
        std::vector<uint8_t> indices(size_t(c.width) * c.height);
        for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t(i * 7 + i / 3);
        // One more row's worth after the last, to catch a write past it.
        std::vector<uint32_t> out(size_t(c.pitch) * (c.height + 1), 0xDEADBEEFu);
        convert_indexed_rows(indices.data(), c.width, c.height, colours, out.data(), c.pitch);
        for (int y = 0; y <= c.height; ++y)
            for (int x = 0; x < c.pitch; ++x) {
                // Everything else must still hold the fill value: the gap between width and pitch,
                // and the whole extra row. With width 5 and pitch 8, storing a full load of 8
                // would overwrite columns 5 to 7.
                const bool inside = x < c.width && y < c.height;
                const uint32_t want = inside ? colours[indices[size_t(y) * c.width + x]] : 0xDEADBEEFu;
                ASSERT_EQ(out[size_t(y) * c.pitch + x], want)
                    << c.width << " wide, pitch " << c.pitch << ": (" << x << "," << y << ")";
            }
    }
}

// Presents each mode in windows that leave bars, none, or too little room, and looks for the
// screen in an exact rectangle. "intscale" in 100 × 60, for example, has 6.25 and 7.5 to choose
// from and takes 6, which makes 96 × 48 at (2, 6).
TEST_F(PresentTest, EachScreenModeShowsTheScreenWhereTheMouseMappingExpectsIt) {
    struct Case {
        const char* smode;
        double scale;
        int window_w, window_h;
        // For "fixed" and "resize" the corner is half the window less half the screen times the
        // scale: 100 / 2 - 8 × 3 = 26. In 101 × 61 this gives 26.5 and 18.5, and the fractions are
        // dropped. Half of a 33 wide screen counts as 16, so "resize" starts at 33 - 16 × 2 = 1
        // and its last pixel is partly cut off.
        int rx, ry, rw, rh;  // where the screen must show, in window pixels
    };
    // A 16 × 8 screen; "resize" makes it 33 × 20 in a 66 × 40 window at scale 2.
    const Case cases[] = {
        {"stretch", 1, 64, 48, 0, 0, 64, 48},
        {"intscale", 1, 64, 48, 0, 8, 64, 32},
        {"intscale", 1, 100, 60, 2, 6, 96, 48},
        {"scale", 1, 100, 60, 0, 5, 100, 50},
        {"fixed", 3, 100, 60, 26, 18, 48, 24},
        {"fixed", 3, 101, 61, 26, 18, 48, 24},
        {"fixed", 2.5, 100, 60, 30, 20, 40, 20},
        // 31 ÷ 7 × 7 comes out just below 31 in single precision.
        {"fixed", 7, 174, 118, 31, 31, 112, 56},
        {"fixed", 2, 20, 10, -6, -3, 32, 16},
        {"resize", 2, 66, 40, 1, 0, 66, 40},
    };
    install_test_palette();
    for (const Case& c : cases) {
        const std::string label = std::string(c.smode) + " at " + std::to_string(c.scale) + " in " +
                                  std::to_string(c.window_w) + "x" + std::to_string(c.window_h);
        Window* window = make_window("w", 16, 8, 1, "resize", "fixed");
        ASSERT_NE(window, nullptr) << label;
        window->background_colour = 31;
        resize_window(window, c.window_w, c.window_h);
        logged([&] { set_screen_mode(c.smode, c.scale, c.scale); });
        // Must come after the mode is set: "resize" changes the screen's size, and the pattern
        // depends on its width.
        fill_screen(window);
        logged([&] { present_window(window); });
        expect_screen_at(window, c.rx, c.ry, c.rw, c.rh, palette_colour(31), label);

        // The reported offset has to name the corner just found in the pixels, also where it is
        // negative, as with (-6, -3) for a screen larger than its window.
        if (std::string(c.smode) == "fixed" || std::string(c.smode) == "resize") {
            int32_t x = 0, y = 0;
            double sx = 0, sy = 0;
            get_screen_offset(&x, &y, &sx, &sy);
            EXPECT_EQ(x, c.rx) << label;
            EXPECT_EQ(y, c.ry) << label;
            EXPECT_DOUBLE_EQ(sx, c.scale) << label;
        }
    }
}

TEST_F(PresentTest, AnUnknownScreenModeIsShownAtTheStoredScale) {
    install_test_palette();
    Window* window = make_window("w", 16, 8, 2, "fixed", "nonsense");
    ASSERT_NE(window, nullptr);
    // The unknown name is not turned into a default mode, so presenting has to cope with none.
    EXPECT_EQ(window->screen_mode, ScreenMode::none);
    window->background_colour = 31;
    fill_screen(window);
    logged([&] { present_window(window); });
    // The window was made 16 × 2 by 8 × 2 pixels, so the screen fills it and there are no bars.
    expect_screen_at(window, 0, 0, 32, 16, palette_colour(31), "mode none in its own 32x16 window");
}

TEST_F(PresentTest, BarsAreBlackWithoutABackgroundColourElseItsMappedColour) {
    install_test_palette();
    Window* window = make_window("w", 16, 8, 1, "resize", "intscale");
    ASSERT_NE(window, nullptr);
    // The scale is the smaller of 64 / 16 = 4 and 48 / 8 = 6, so the screen takes 64 × 32 and
    // leaves bars of 8 pixels above and below.
    resize_window(window, 64, 48);
    fill_screen(window);

    // -1 stands for no background colour and must give opaque black, not a palette entry.
    window->background_colour = -1;
    logged([&] { present_window(window); });
    expect_screen_at(window, 0, 8, 64, 32, 0xFF000000u, "no background colour");

    // 0 is a real colour and must not be taken for none. The screen holds no 0, so changing map
    // entry 0 affects the bars alone.
    window->background_colour = 0;
    window->screen_palette_map[0] = 7;
    logged([&] { present_window(window); });
    expect_screen_at(window, 0, 8, 64, 32, palette_colour(7), "background 0 mapped to 7");
}

TEST_F(PresentTest, ScreenPaletteMapAndPaletteChangesShowAtTheNextPresent) {
    install_test_palette();
    Window* window = make_window("w", 4, 2, 1, "fixed", "fixed");
    ASSERT_NE(window, nullptr);
    std::memset(surface_pixels(window->screen), 3, 8);
    logged([&] { present_window(window); });
    int width = 0, height = 0;
    EXPECT_EQ(window_pixels(window, &width, &height)[0], palette_colour(3));

    // The map is written directly, with no call that announces it, so a colour table kept from the
    // last present would still show colour 3.
    window->screen_palette_map[3] = 12;
    logged([&] { present_window(window); });
    EXPECT_EQ(window_pixels(window, &width, &height)[0], palette_colour(12));

    // Screen index 3 still maps to 12, which lies past the single colour given. The check needs
    // entry 12 to show that colour too, with full alpha added to 0x123456.
    const uint32_t only_one[] = {0x123456};
    set_palette(only_one, 1);
    logged([&] { present_window(window); });
    EXPECT_EQ(window_pixels(window, &width, &height)[0], 0xFF123456u);
}

TEST_F(PresentTest, OverlayKeyIsTheMappedIndexAndLeavesTheScreenAlone) {
    install_test_palette();
    Window* window = make_window("w", 4, 1, 1, "fixed", "fixed");
    ASSERT_NE(window, nullptr);
    Surface* overlay = make("over", 4, 1);
    const uint8_t screen_row[4] = {0, 5, 5, 9};
    const uint8_t overlay_row[4] = {0, 5, 6, 0};
    std::memcpy(surface_pixels(window->screen), screen_row, 4);
    std::memcpy(surface_pixels(overlay), overlay_row, 4);
    window->overlay = overlay;
    // The last argument asks for blending. The key works by clearing the alpha in the overlay's
    // colours, which has an effect only on a texture that blends.
    window->overlay_texture = make_window_texture(window->renderer, overlay->width, overlay->height, true);
    window->overlay_key = 0;

    // Presents again on each call, so a change to the map made in between has to show in the
    // pixels returned.
    auto presented = [&] {
        logged([&] { present_window(window); });
        int width = 0, height = 0;
        return window_pixels(window, &width, &height);
    };
    std::vector<uint32_t> shown = presented();
    // Overlay 0 is see-through; 5 and 6 cover the screen.
    EXPECT_EQ(shown[0], palette_colour(0));
    EXPECT_EQ(shown[1], palette_colour(5));
    EXPECT_EQ(shown[2], palette_colour(6));
    EXPECT_EQ(shown[3], palette_colour(9));

    // Mapping 5 to 0 turns overlay pixels of 5 see-through as well; the
    // screen's own 5 shows as 0 through the same map.
    window->screen_palette_map[5] = 0;
    shown = presented();
    EXPECT_EQ(shown[1], palette_colour(0)) << "screen 5 under a see-through overlay 5, both mapped to 0";
    EXPECT_EQ(shown[2], palette_colour(6));
    EXPECT_EQ(shown[3], palette_colour(9));
    window->overlay = nullptr;
}

// Half of 161 counts as 80, so the offset is 400 / 2 - 80 × 2 = 40, where exact centring of 322
// pixels would give 39. Down the screen 300 / 2 - 45 × 2 = 60 loses nothing.
TEST_F(PresentTest, OffsetOfAnOddScreenLosesItsHalfPixel) {
    Window* window = make_window("w", 161, 90, 2, "resize", "fixed");
    ASSERT_NE(window, nullptr);
    resize_window(window, 400, 300);
    int32_t x = -1, y = -1;
    double sx = 0, sy = 0;
    get_screen_offset(&x, &y, &sx, &sy);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 60);
    int32_t w = 0, h = 0;
    // The size is in screen pixels, before scaling: 161, not the 322 it covers in the window.
    get_screen_size(&w, &h);
    EXPECT_EQ(w, 161);
    EXPECT_EQ(h, 90);
}

TEST_F(PresentTest, WithoutAWindowNothingIsPresentedOrMeasured) {
    current_state()->window = nullptr;
    // A value no measurement here would give, so finding it again shows that the outputs were left
    // untouched.
    int32_t x = -7, y = -7, w = -7, h = -7;
    double sx = -7, sy = -7;
    get_screen_offset(&x, &y, &sx, &sy);
    get_screen_size(&w, &h);
    EXPECT_EQ(x, -7);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(sx, -7);
    // Having no current window is a normal state and logs nothing, whereas asking for a window by
    // an unknown name is an error.
    EXPECT_TRUE(logged([] { present_current_window(); }).empty());
    EXPECT_EQ(logged([] { present_named_window("nowhere"); }),
              std::vector<std::string>{"ERR Window 'nowhere' doesn't exist."});
}

}  // namespace
