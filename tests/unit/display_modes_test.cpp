// Window modes, screen modes and their effective scale, screen resizing
// that keeps the old pixels and never leaves a window with a freed screen,
// and the rebuilding of a window's SDL window.
#include "display/window_modes.h"

#include <cstring>
#include <utility>

#include "core/allocation.h"
#include "display/present.h"
#include "display/window_sdl.h"
#include "display_fixture.h"

namespace {

using ModesTest = DisplayTest;

// Reads the size back from SDL, so the tests compare what SDL applied with the window's own record
// in pixel_width.
void window_size(Window* window, int* w, int* h) { SDL_GetWindowSize(window->sdl_window, w, h); }

// Goes from fullscreen through each windowed mode and back, checking that the size returned to is
// the last windowed one. That starts as the screen times its scale, 160 × 2 by 90 × 2, although
// the window first opens in fullscreen.
TEST_F(ModesTest, WindowModeSwitchesRestoreTheLastWindowedSize) {
    Window* window = make_window("w", 160, 90, 2, "fullscreen", "intscale");
    ASSERT_NE(window, nullptr);
    // The dummy driver can't change borders or resizability in place, so
    // only the fullscreen flag is read back from SDL.
    logged([] { set_window_mode("resize"); });
    int w = 0, h = 0;
    window_size(window, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 180);
    EXPECT_EQ(window->window_mode, WindowMode::resize);
    EXPECT_FALSE(SDL_GetWindowFlags(window->sdl_window) & SDL_WINDOW_FULLSCREEN);

    // From here on 500 × 300 is the size to remember; falling back to 320 × 180 in a later mode
    // would be a failure.
    resize_window(window, 500, 300);
    EXPECT_EQ(window->pixel_width, 500);
    logged([] { set_window_mode("fixed"); });
    window_size(window, &w, &h);
    EXPECT_EQ(w, 500) << "fixed keeps the size the user gave";
    EXPECT_EQ(window->window_mode, WindowMode::fixed);

    logged([] { set_window_mode("fullscreen"); });
    EXPECT_EQ(window->window_mode, WindowMode::fullscreen);
    EXPECT_TRUE(SDL_GetWindowFlags(window->sdl_window) & SDL_WINDOW_FULLSCREEN);
    // A size event queued by going fullscreen has to be handled before the check. Otherwise
    // pixel_width could still be 500 only because nothing had tried to change it yet.
    pump_events();
    EXPECT_EQ(window->pixel_width, 500) << "fullscreen sizes are not remembered";

    logged([] { set_window_mode("borderless"); });
    window_size(window, &w, &h);
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 300);
    EXPECT_EQ(window->window_mode, WindowMode::borderless);
    EXPECT_FALSE(SDL_GetWindowFlags(window->sdl_window) & SDL_WINDOW_FULLSCREEN);

    // The whole log is compared, so an additional line would fail as well. The refused name must
    // leave the mode chosen before it in force.
    EXPECT_EQ(logged([] { set_window_mode("floating"); }),
              std::vector<std::string>{"ERR Window mode 'floating' doesn't exist."});
    EXPECT_EQ(window->window_mode, WindowMode::borderless);
}

// The window allows 500 / 160 = 3.125 across and 200 / 90 = 2.22 down. "scale" takes the smaller
// for both axes, "intscale" rounds that down to 2, "stretch" lets each axis have its own, and
// "fixed" ignores the window and uses the stored 3.
TEST_F(ModesTest, EffectiveScaleOfEachScreenMode) {
    struct Case {
        const char* smode;
        double sx, sy;
    };
    // A 160 × 90 screen in a window of 500 × 200 pixels at a stored scale of 3.
    const Case cases[] = {
        {"intscale", 2, 2},
        {"scale", 200.0 / 90, 200.0 / 90},
        {"stretch", 500.0 / 160, 200.0 / 90},
        {"fixed", 3, 3},
    };
    Window* window = make_window("w", 160, 90, 3, "resize", "fixed");
    ASSERT_NE(window, nullptr);
    resize_window(window, 500, 200);
    for (const Case& c : cases) {
        // Zero scales leave the stored 3 alone. The "fixed" case runs last, so it also shows that
        // no earlier mode overwrote the stored value with its effective one.
        logged([&] { set_screen_mode(c.smode, 0, 0); });
        double sx = 0, sy = 0;
        get_window_scale(&sx, &sy);
        EXPECT_DOUBLE_EQ(sx, c.sx) << c.smode;
        EXPECT_DOUBLE_EQ(sy, c.sy) << c.smode;
    }
    // Only the asked-for value is written, and a window can be named.
    double sy = -1;
    // The mode is still "fixed" from the last case, hence 3. The starting value of -1 shows that
    // the result really was written.
    get_window_scale(nullptr, &sy, window);
    EXPECT_DOUBLE_EQ(sy, 3);
}

TEST_F(ModesTest, ScreenModeScaleChangesOnlyWithTwoPositiveValues) {
    Window* window = make_window("w", 16, 8, 2, "resize", "fixed");
    ASSERT_NE(window, nullptr);
    // The pair is taken or refused as a whole: because of the 0 the valid 3 is dropped too, and
    // scale_x stays 2.
    logged([] { set_screen_mode("fixed", 3, 0); });
    EXPECT_EQ(window->scale_x, 2);
    logged([] { set_screen_mode("fixed", 2.5, 4); });
    EXPECT_EQ(window->scale_x, 2.5);
    EXPECT_EQ(window->scale_y, 4);
    float rx = 0, ry = 0;
    // The renderer holds its own copy of the scale as floats, which must change together with the
    // window's doubles or the picture would keep the old size.
    SDL_RenderGetScale(window->renderer, &rx, &ry);
    EXPECT_FLOAT_EQ(rx, 2.5f);
    EXPECT_FLOAT_EQ(ry, 4.0f);

    // An unknown name keeps the mode but still takes the scale.
    EXPECT_EQ(logged([] { set_screen_mode("zoom", 5, 5); }),
              std::vector<std::string>{"ERR Screen mode 'zoom' doesn't exist."});
    EXPECT_EQ(window->screen_mode, ScreenMode::fixed);
    EXPECT_EQ(window->scale_x, 5);
    SDL_RenderGetScale(window->renderer, &rx, &ry);
    EXPECT_FLOAT_EQ(rx, 5.0f);
}

// In "resize" mode the screen is the window size divided by the scale, rounded down: 641 / 2 gives
// 320 and 361 / 2 gives 180.
TEST_F(ModesTest, ResizeModeScreenFollowsTheWindow) {
    Window* window = make_window("w", 16, 8, 2, "resize", "fixed");
    ASSERT_NE(window, nullptr);
    resize_window(window, 641, 361);
    // The window already has its size, so switching the mode must refit the screen by itself,
    // without a further resize. The zeros keep the scale of 2.
    logged([] { set_screen_mode("resize", 0, 0); });
    EXPECT_EQ(window->screen->width, 320);
    EXPECT_EQ(window->screen->height, 180);
    EXPECT_EQ(current_state()->target, window->screen);

    // Once the mode is set, a window resize alone is enough: 101 / 2 gives 50 and 51 / 2 gives 25.
    resize_window(window, 101, 51);
    EXPECT_EQ(window->screen->width, 50);
    EXPECT_EQ(window->screen->height, 25);
}

// 3 / 4 and 2 / 4 both round down to 0, which would be a screen without pixels, so each side is
// held at 1 or more.
TEST_F(ModesTest, WindowShrunkBelowItsScaleKeepsAOnePixelScreen) {
    Window* window = make_window("w", 16, 8, 4, "resize", "resize");
    ASSERT_NE(window, nullptr);
    resize_window(window, 3, 2);
    ASSERT_NE(window->screen, nullptr);
    EXPECT_EQ(window->screen->width, 1);
    EXPECT_EQ(window->screen->height, 1);
    EXPECT_EQ(current_state()->target, window->screen);
    // Drawing into it and presenting it are sound.
    surface_pixels(window->screen)[0] = 3;
    logged([&] { present_all_windows(); });
    // 40 / 4 by 20 / 4 makes a 10 × 5 screen, and the single pixel written above must survive in
    // its top left corner.
    resize_window(window, 40, 20);
    EXPECT_EQ(window->screen->width, 10);
    EXPECT_EQ(surface_pixels(window->screen)[0], 3);
}

TEST_F(ModesTest, ResizeKeepsThePixelsInTheTopLeftCorner) {
    Window* window = make_window("w", 4, 3, 1, "resize", "fixed");
    ASSERT_NE(window, nullptr);
    // Pixel (x, y) holds 10 + y * 4 + x, a value found nowhere else on the screen, so a pixel
    // copied to the wrong place shows up.
    for (int i = 0; i < 12; ++i) surface_pixels(window->screen)[i] = uint8_t(10 + i);
    Surface* old = window->screen;
    const uint32_t old_address = old->address;
    // The old screen is now referred to by this state's spritesheet and, below, by another state's
    // target. Resizing must repoint each of these, or they would be left with a surface that is
    // gone.
    current_state()->spritesheet = old;
    const uint8_t other = new_state();
    use_state(0);
    // This state is not the one in use during the resize, so its target is corrected only if the
    // other state slots are visited too.
    state_slot(other)->target = old;

    logged([] { resize_screen(4, 3); });
    EXPECT_EQ(window->screen, old) << "the same size changes nothing";
    EXPECT_EQ(window->screen->address, old_address);

    logged([] { resize_screen(6, 5); });
    Surface* grown = window->screen;
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->width, 6);
    EXPECT_EQ(grown->height, 5);
    // The row length changes from 4 to 6, so pixels must be copied row by row: (1, 2) moves from
    // offset 9 to offset 13 and still holds 19. One straight copy of 12 bytes would go wrong from
    // the second row on.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(surface_pixels(grown)[y * 6 + x], 10 + y * 4 + x) << "kept pixel (" << x << "," << y << ")";
    EXPECT_EQ(current_state()->target, grown);
    EXPECT_EQ(current_state()->spritesheet, grown);
    EXPECT_EQ(state_slot(other)->target, grown);
    free_state(other);
    EXPECT_EQ(find_region("__tmp_screen_resize__"), nullptr);
    int tw = 0, th = 0;
    // The texture has to match the new surface, since presenting converts the screen's pixels into
    // it.
    SDL_QueryTexture(window->screen_texture, nullptr, nullptr, &tw, &th);
    EXPECT_EQ(tw, 6);
    EXPECT_EQ(th, 5);

    // A copy of all 6 × 5 bytes, because the next resize replaces the surface that grown points
    // to.
    const std::vector<uint8_t> before(surface_pixels(grown), surface_pixels(grown) + 30);
    // Narrower and taller at once, so only the overlap of 2 × 5 pixels can be kept; the two added
    // rows are not checked.
    logged([] { resize_screen(2, 7); });
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(surface_pixels(window->screen)[y * 2 + x], before[y * 6 + x])
                << "kept pixel (" << x << "," << y << ") after narrowing";
}

TEST_F(ModesTest, ScreenThatCannotBeMadeLeavesTheOldOneInPlace) {
    Window* window = make_window("w", 4, 3, 1, "resize", "fixed");
    ASSERT_NE(window, nullptr);
    for (int i = 0; i < 12; ++i) surface_pixels(window->screen)[i] = uint8_t(40 + i);
    const uint32_t address = window->screen->address;
    SDL_Texture* texture = window->screen_texture;
    // Run after each failure. ASSERT_NE returns only from the lambda, so the test itself goes on
    // after a null screen. Comparing address and texture with the recorded ones rules out a
    // replacement with equal content.
    auto expect_old_screen = [&](const char* after) {
        ASSERT_NE(window->screen, nullptr) << after;
        EXPECT_EQ(window->screen->width, 4) << after;
        EXPECT_EQ(window->screen->height, 3) << after;
        EXPECT_EQ(window->screen->address, address) << after;
        for (int i = 0; i < 12; ++i) EXPECT_EQ(surface_pixels(window->screen)[i], 40 + i) << after << ", byte " << i;
        EXPECT_EQ(current_state()->target, window->screen) << after;
        EXPECT_EQ(window->screen_texture, texture) << after;
        EXPECT_EQ(find_region("__tmp_screen_resize__"), nullptr) << after;
        // The pixel region must still be registered under the screen's name and be the very memory
        // the surface points to.
        EXPECT_EQ(find_region("w_screen_srf"), window->screen->pixels) << after;
    };

    // Past the largest texture: refused before anything is reserved, also
    // without a renderer (a shader window has none; its screen becomes a GL
    // texture all the same).
    SDL_Renderer* renderer = std::exchange(window->renderer, nullptr);
    // The product 65536 × 65536 is 2^32, which wraps to 0 in 32 bits, so the sides have to be
    // checked before a byte count is worked out from them.
    std::vector<std::string> lines = logged([] { resize_screen(65536, 65536); });
    // While the window's pointer is null only the local variable holds the renderer, so it goes
    // back before any check can run.
    window->renderer = renderer;
    EXPECT_TRUE(lines_contain(lines, {"ERR Attempt to resize screen failed - 65536 x 65536 pixels is larger than "
                                      "the largest texture, 16384 x 16384."}));
    expect_old_screen("a screen past the largest texture");

    // The new screen's region refused: the old screen's record was already
    // released by then, and comes back; the new texture goes.
    set_allocation_refusal([](size_t bytes) { return bytes >= 1000000; });
    // One byte per pixel makes exactly 1,000,000 bytes, the smallest request refused, while
    // smaller allocations still succeed. Both sides are below 16384, so the texture limit does not
    // stop this one first.
    lines = logged([] { resize_screen(1000, 1000); });
    // The refusal would otherwise stay in force for whatever allocates next, so it is lifted
    // before the checks.
    set_allocation_refusal(nullptr);
    EXPECT_TRUE(lines_contain(lines, {"ERR Could not create surface 'w_screen': memory req failed."}));
    expect_old_screen("a refused region");
}

TEST_F(ModesTest, RecreatedWindowKeepsWhatTheGameSetAndSwapsOneFlag) {
    install_test_palette();
    Window* window = make_window("w", 16, 8, 2, "resize", "fixed");
    ASSERT_NE(window, nullptr);
    SDL_SetWindowTitle(window->sdl_window, "Title");
    SDL_SetWindowPosition(window->sdl_window, 30, 40);
    resize_window(window, 100, 60);
    Surface* overlay = make("over", 5, 5);
    window->overlay = overlay;
    window->overlay_texture = make_window_texture(window->renderer, 5, 5, true);
    window->background_colour = 7;
    Surface* screen = window->screen;

    // With false the flag is added, with true, as further down, it is removed. The Window and its
    // screen surface stay the same objects; only what SDL made is replaced.
    logged([] { recreate_window(SDL_WINDOW_ALWAYS_ON_TOP, false); });
    ASSERT_NE(window->sdl_window, nullptr);
    ASSERT_NE(window->renderer, nullptr);
    EXPECT_EQ(find_window("w"), window);
    EXPECT_EQ(window->screen, screen);
    const uint32_t flags = SDL_GetWindowFlags(window->sdl_window);
    EXPECT_TRUE(flags & SDL_WINDOW_ALWAYS_ON_TOP);
    EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
    EXPECT_STREQ(SDL_GetWindowTitle(window->sdl_window), "Title");
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window->sdl_window, &x, &y);
    window_size(window, &w, &h);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 60);
    int tw = 0, th = 0;
    // SDL textures belong to the renderer that made them, so both have to be made anew with the
    // new renderer, at the sizes of their surfaces.
    SDL_QueryTexture(window->screen_texture, nullptr, nullptr, &tw, &th);
    EXPECT_EQ(tw, 16);
    ASSERT_NE(window->overlay_texture, nullptr);
    SDL_QueryTexture(window->overlay_texture, nullptr, nullptr, &tw, &th);
    EXPECT_EQ(tw, 5);
    // A new SDL texture does not blend by default. If the mode were not set again, the see-through
    // parts of the overlay would cover the screen.
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    SDL_GetTextureBlendMode(window->overlay_texture, &blend);
    EXPECT_EQ(blend, SDL_BLENDMODE_BLEND);
    float rx = 0, ry = 0;
    SDL_RenderGetScale(window->renderer, &rx, &ry);
    EXPECT_FLOAT_EQ(rx, 2.0f) << "the screen mode's presentation is applied again";

    // The rebuilt window presents, and its events are still its own.
    window->overlay = nullptr;
    logged([&] { present_window(window); });
    int pw = 0, ph = 0;
    // The 16 × 8 screen at scale 2 covers 32 × 16 in the middle of 100 × 60, so the first pixel
    // lies in the bars.
    EXPECT_EQ(window_pixels(window, &pw, &ph)[0], palette_colour(7)) << "bars in the background colour";
    resize_window(window, 90, 50);
    EXPECT_EQ(window->pixel_width, 90);

    // Removing a flag drops every flag that is not kept.
    logged([] { recreate_window(SDL_WINDOW_RESIZABLE, true); });
    // ALWAYS_ON_TOP came from the first rebuild and is not named in this call, yet it must be gone
    // too.
    EXPECT_EQ(SDL_GetWindowFlags(window->sdl_window) & (SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_RESIZABLE), 0u);
}

}  // namespace
