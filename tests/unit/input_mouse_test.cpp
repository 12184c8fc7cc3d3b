// The mouse: records kept per window by the input update (wheel and motion
// events, a scaled screen, a locked window), lock, warp, visibility, the
// player's window, and system and custom cursors.
#include "display/window_modes.h"
#include "graphics/sprites.h"
#include "input/mouse.h"
#include "input_fixture.h"

namespace {

// Puts made-up events on SDL's queue. They reach the mouse records only when pump() runs, so each
// test pushes, pumps and then reads the record. SDL's dummy video driver gives no window the
// focus, which several tests rely on.
class MouseTest : public InputTest {
protected:
    static uint32_t id_of(const Window* window) { return SDL_GetWindowID(window->sdl_window); }

    static void push_motion(const Window* window, int xrel, int yrel) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        // SDL events name their window by number, and 0 stands for no window.
        event.motion.windowID = window ? id_of(window) : 0;
        event.motion.xrel = xrel;
        event.motion.yrel = yrel;
        SDL_PushEvent(&event);
    }

    // Takes an id instead of a window, so that a test can also send events for no window or for
    // one that does not exist.
    static void push_wheel(uint32_t window_id, float x, float y) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = window_id;
        event.wheel.preciseX = x;
        event.wheel.preciseY = y;
        // The whole-number fields lose fractions: -0.5 becomes 0 here. A fractional wheel step can
        // therefore be seen only through the precise fields.
        event.wheel.x = int(x);
        event.wheel.y = int(y);
        SDL_PushEvent(&event);
    }
};

TEST_F(MouseTest, MotionOfTheFrameGoesToTheLastWindowInScreenPixels) {
    Window* a = make_window("a", 20, 20, 1, "resize", "intscale");
    Window* b = make_window("b", 20, 20, 3, "resize", "intscale");
    ASSERT_TRUE(a && b);
    // These references are read again after every pump(), so a record has to keep its address from
    // one update to the next.
    MouseState& ra = mouse_state_for_window(a);
    MouseState& rb = mouse_state_for_window(b);
    // Two windows move in one frame. The sum of both motions goes to b, the window of the last
    // event, in b's scale, and a gets nothing.
    push_motion(a, 5, 1);
    push_motion(b, 4, 2);
    pump();
    EXPECT_EQ(ra.dx, 0);
    EXPECT_FLOAT_EQ(rb.dx, 3);  // (5 + 4) window pixels at scale 3
    EXPECT_FLOAT_EQ(rb.dy, 1);
    // The motion in window pixels, not as SDL2's renderer rescales it.
    push_motion(b, 1, 1);
    pump();
    EXPECT_FLOAT_EQ(rb.dx, 1.0f / 3);
    pump();
    EXPECT_EQ(rb.dx, 0) << "the next frame has no motion";
}

TEST_F(MouseTest, ALockedWindowIntegratesMotionInsideItsScreen) {
    Window* w = make_window("w", 20, 10, 3, "resize", "intscale");
    ASSERT_TRUE(w);
    // Locks the current window, which is the one just made.
    logged([] { set_mouse_lock(2); });
    MouseState& record = mouse_state_for_window(w);
    EXPECT_EQ(record.locked, 1);
    // A locked record moves on from its own position, so the test sets a starting point near the
    // right edge.
    record.x = 18;
    record.y = 5;
    push_motion(w, 3, 0);
    pump();
    EXPECT_FLOAT_EQ(record.x, 19) << "3 window pixels are 1 screen pixel";
    // At scale 3 this is 10 right and 20 up. From (19, 5) that would be (29, -15), which is held
    // to (20, 0); the upper limit is the screen's width itself, not the last pixel.
    push_motion(w, 30, -60);
    pump();
    EXPECT_FLOAT_EQ(record.x, 20);
    EXPECT_FLOAT_EQ(record.y, 0);
    EXPECT_EQ(record.buttons, 0u);
}

TEST_F(MouseTest, WheelEventsAddUpPerWindowWithARecord) {
    Window* w = make_window("w", 20, 10, 1, "resize", "intscale");
    ASSERT_TRUE(w);
    MouseState& record = mouse_state_for_window(w);
    push_wheel(id_of(w), 0, 1);
    push_wheel(id_of(w), -0.5f, 2);
    // Neither id 0 nor an id without a window may add to the record. A 7 that slipped in would
    // show in the sum 1 + 2 = 3.
    push_wheel(0, 0, 7);
    push_wheel(id_of(w) + 1000, 0, 7);
    pump();
    EXPECT_FLOAT_EQ(record.wheel_x, -0.5f);
    EXPECT_FLOAT_EQ(record.wheel_y, 3);
    // The wheel holds one frame's steps only, so an update without events sets it back to 0.
    pump();
    EXPECT_EQ(record.wheel_y, 0);
}

TEST_F(MouseTest, AWindowWithoutMouseFocusKeepsItsPosition) {
    Window* w = make_window("w", 20, 10, 1, "resize", "intscale");
    ASSERT_TRUE(w);
    MouseState& record = mouse_state_for_window(w);
    record.x = 7;
    record.y = 3;
    // Starts with a button held so that its release can be seen. Without focus the position stays,
    // the previous position catches up with it, and the buttons are cleared.
    record.buttons = 1;
    pump();
    EXPECT_EQ(record.x, 7);
    EXPECT_EQ(record.previous_x, 7);
    EXPECT_EQ(record.buttons, 0u);
}

TEST_F(MouseTest, LockModes) {
    // With no current window the call only warns, and the mode stays 0.
    current_state()->window = nullptr;
    const auto lines = logged([] { set_mouse_lock(2); });
    EXPECT_EQ(lines, std::vector<std::string>{" !! You need an existing window for mouse('lock') to do anything."});
    EXPECT_EQ(get_mouse_lock(), 0);

    Window* w = make_window("w", 20, 10, 2, "resize", "intscale");
    ASSERT_TRUE(w);
    // Mode 2 uses relative motion. Mode 1 leaves the pointer free inside a rectangle over the
    // whole window, measured in window pixels, and does not set the record's locked flag. Other
    // values, like the 7 below, unlock.
    set_mouse_lock(2);
    EXPECT_EQ(get_mouse_lock(), 2);
    EXPECT_TRUE(window_relative_mouse_mode(w->sdl_window));
    set_mouse_lock(1);
    EXPECT_EQ(get_mouse_lock(), 1);
    EXPECT_FALSE(window_relative_mouse_mode(w->sdl_window));
    EXPECT_EQ(mouse_state_for_window(w).locked, 0);
    const SDL_Rect* rect = SDL_GetWindowMouseRect(w->sdl_window);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->w, w->pixel_width);
    EXPECT_EQ(rect->h, w->pixel_height);
    // A rebuilt SDL window (here for always-on-top) is confined again.
    recreate_window(SDL_WINDOW_ALWAYS_ON_TOP, false);
    EXPECT_EQ(get_mouse_lock(), 1);
    set_mouse_lock(2);
    // Mode 2 has to come through a rebuild as well; this one takes the always-on-top flag off
    // again.
    recreate_window(SDL_WINDOW_ALWAYS_ON_TOP, true);
    EXPECT_EQ(get_mouse_lock(), 2);
    set_mouse_lock(7);
    EXPECT_EQ(get_mouse_lock(), 0);

    // Both settings are moved off their defaults first, so that the reset has something to undo.
    set_mouse_lock(2);
    set_cursor_visible(false);
    logged([] { input_reset(); });
    EXPECT_EQ(get_mouse_lock(), 0);
    EXPECT_TRUE(cursor_visible());
}

TEST_F(MouseTest, WarpingGoesThroughTheScreensOffsetAndScale) {
    Window* w = make_window("w", 20, 20, 3, "resize", "intscale");
    ASSERT_TRUE(w);
    // The scale stays 3, as the height allows no more, and the spare width is split: (140 - 60) /
    // 2 = 40. Screen position (10, 10) then lies at 40 + 10 * 3 = 70 and 10 * 3 = 30 in the
    // window.
    resize_window(w, 140, 60);  // the 60 × 60 screen sits 40 pixels in
    int x = 0, y = 0;
    // Neither focused (the dummy driver gives no focus) nor tracking: nothing.
    warp_mouse(10, 10);
    SDL_PumpEvents();
    SDL_GetMouseState(&x, &y);
    EXPECT_NE(x, 70);
    // Tracking without focus is what lets the second, otherwise equal, warp go through.
    set_mouse_track_unfocused(true);
    EXPECT_TRUE(mouse_track_unfocused());
    warp_mouse(10, 10);
    SDL_PumpEvents();
    SDL_GetMouseState(&x, &y);
    EXPECT_EQ(x, 70);
    EXPECT_EQ(y, 30);
}

TEST_F(MouseTest, APlayerTakesTheCurrentWindow) {
    Window* a = make_window("a", 8, 8, 1, "resize", "intscale");
    Window* b = make_window("b", 8, 8, 1, "resize", "intscale");
    ASSERT_TRUE(a && b);
    // Making b left it as the current window, so a has to be selected first.
    select_window("a");
    set_player_window(2);
    EXPECT_EQ(get_player(2).window, a);
    current_state()->window = nullptr;
    set_player_window(2);
    EXPECT_EQ(get_player(2).window, a) << "without a current window nothing changes";
    select_window("b");
    // Player 2 still points at this window, so deleting it must clear that pointer, or the player
    // would keep a dangling one.
    logged([] { delete_window("a"); });
    EXPECT_EQ(get_player(2).window, nullptr);
}

TEST_F(MouseTest, SystemCursorsByName) {
    // Each starts at the opposite of the expected answer, so a call that did not run would fail
    // the checks.
    bool known = false, unknown = true;
    const auto lines = logged([&] {
        unknown = set_system_cursor("arrow");
        known = set_system_cursor("resize_nw");
    });
    EXPECT_FALSE(unknown);
    EXPECT_TRUE(known);
    // The dummy driver has no cursors: the known name still answers true.
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines.empty() || lines[0].starts_with(" !! Failed to set cursor: ")) << lines[0];
    // SDL2's own cursors end at 11, the hand, which passes unchanged. The numbers after it name
    // resizing in a single direction and are mapped to SDL2's two-way cursors.
    EXPECT_EQ(sdl_system_cursor(12), SDL_SYSTEM_CURSOR_SIZENWSE);
    EXPECT_EQ(sdl_system_cursor(15), SDL_SYSTEM_CURSOR_SIZEWE);
    EXPECT_EQ(sdl_system_cursor(11), SDL_SYSTEM_CURSOR_HAND);
}

TEST_F(MouseTest, CustomCursorPixelsScaleMapAndHideTransparentColours) {
    install_test_palette();
    Surface* s = make("cur", 16, 8, 0);
    surface_pixels(s)[0] = 5;
    surface_pixels(s)[1 * 16 + 15] = 6;
    // Colour 5 is now drawn as 9, so the checks below show that the cursor goes through the
    // palette mapping and does not copy raw colours.
    set_pal_entry(5, 9, false);
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 32, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(image, nullptr);
    draw_cursor_pixels(s, 0, 0, 2, image);
    // The pitch is in bytes, so it is divided by 4 to step through rows of 32-bit pixels.
    auto pixel = [&](int x, int y) { return static_cast<uint32_t*>(image->pixels)[y * image->pitch / 4 + x]; };
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) EXPECT_EQ(pixel(x, y), palette_colour(9)) << x << "," << y;
    EXPECT_EQ(pixel(2, 0), 0u) << "colour 0 is transparent";
    // At scale 2, image pixel (31, 3) comes from source pixel (15, 1), the one set to 6. (30, 2)
    // is the opposite corner of the same block, and (31, 4) already belongs to the next source
    // row.
    EXPECT_EQ(pixel(31, 3), palette_colour(6));
    EXPECT_EQ(pixel(30, 2), palette_colour(6));
    EXPECT_EQ(pixel(31, 4), 0u);
    SDL_FreeSurface(image);
    int32_t hx = 0, hy = 0;
    // The hot spot is scaled first and then held inside the image: 20 * 2 = 40 becomes 31, the
    // last column, and 3 * 2 = 6 fits.
    cursor_hot_spot(20, 3, 2, 32, 16, &hx, &hy);
    EXPECT_EQ(hx, 31);
    EXPECT_EQ(hy, 6);
    // The fraction is dropped after scaling: 2.9 * 2 = 5.8 gives 5, where dropping it first would
    // give 4.
    cursor_hot_spot(-4, 2.9, 2, 32, 16, &hx, &hy);
    EXPECT_EQ(hx, 0);
    EXPECT_EQ(hy, 5);
    // Undoes the mapping of colour 5 so that it does not outlive this test.
    reset_pal();
}

TEST_F(MouseTest, CursorsFromSpritesAndSurfacesCheckTheirSource) {
    current_state()->spritesheet = nullptr;
    auto lines = logged([] { cursor_from_sprite("c", 0, 1, 1, 0, 0, 1); });
    EXPECT_EQ(lines, std::vector<std::string>{"ERR Cannot create cursor from inexistant spritesheet."});
    lines = logged([] { cursor_from_surface("c", "nope", 0, 0, 1); });
    EXPECT_EQ(lines, std::vector<std::string>{"ERR Surface 'nope' doesn't exist."});

    make("sheet", 16, 16, 1);
    logged([] {
        set_spritesheet("sheet");
        set_sheet_grid(8, 8, 2);
    });
    // The 16 × 16 sheet holds sprites 0 to 3 in two rows of two, so 4 is past the end. Sprite 1
    // starts at pixel 8, and a width of 1.5 cells would reach 20, beyond the right edge.
    struct {
        int32_t sprite;
        double width, height;
        const char* warning;
    } const cases[] = {
        {4, 1, 1, "Cannot create custom cursor: invalid spritesheet coordinate 4, 1.000000, 1.000000."},
        {1, 1.5, 1, "Cannot create custom cursor: invalid spritesheet coordinate 1, 1.500000, 1.000000."},
        {0, -1, 1, "Cannot create custom cursor: invalid spritesheet coordinate 0, -1.000000, 1.000000."},
        // Its row, 2^29 + 1 cells of 8 pixels down, wraps to row 1 in 32 bits.
        {1073741826, 1, 1, "Cannot create custom cursor: invalid spritesheet coordinate 1073741826, 1.000000, 1.000000."},
        {-2, 1, 1, "Cannot create custom cursor: invalid spritesheet coordinate -2, 1.000000, 1.000000."},
    };
    for (const auto& c : cases) {
        lines = logged([&] { cursor_from_sprite("c", c.sprite, c.width, c.height, 0, 0, 1); });
        EXPECT_EQ(lines, std::vector<std::string>{std::string(" !! ") + c.warning}) << c.sprite;
    }
    // A valid block reaches SDL, which the dummy driver refuses.
    lines = logged([] { cursor_from_sprite("c", 3, 1, 1, 0, 0, 2); });
    // Stops the test if nothing was logged, since the next line reads the first entry.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(" !! Failed to create custom cursor from SDL surface: ")) << lines[0];
    // The surface exists, so the source check passes, but a scale of 0 leaves an image without
    // pixels to draw into.
    lines = logged([] { cursor_from_surface("c", "sheet", 0, 0, 0); });
    EXPECT_EQ(lines, std::vector<std::string>{" !! Failed to create SDL surface for custom cursor: pixels are inaccessible."});
}

}  // namespace
