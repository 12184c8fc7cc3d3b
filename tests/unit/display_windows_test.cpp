// Window creation, selection and deletion as the engine sees them: the SDL
// window each mode makes, what a failed creation leaves behind, and the
// references a deleted window must not leave in any draw state.
#include "display/windows.h"

#include "display/window_parent.h"
#include "display_fixture.h"

namespace {

using WindowsTest = DisplayTest;

// The SDL window takes the scaled size while the screen surface keeps the requested one: 160 by 90
// at scale 2 gives a 320 by 180 window around a 160 by 90 screen.
TEST_F(WindowsTest, NewWindowIsSelectedWithItsScreenAsTarget) {
    Window* window = make_window("main", 160, 90, 2, "resize", "intscale");
    ASSERT_NE(window, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(window->sdl_window, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 180);
    EXPECT_TRUE(SDL_GetWindowFlags(window->sdl_window) & SDL_WINDOW_RESIZABLE);
    EXPECT_STREQ(SDL_GetWindowTitle(window->sdl_window), "main");
    EXPECT_EQ(window->window_mode, WindowMode::resize);
    EXPECT_EQ(window->screen_mode, ScreenMode::intscale);
    EXPECT_EQ(window->screen->width, 160);
    EXPECT_EQ(window->screen->height, 90);
    EXPECT_EQ(window->screen->name, "main_screen");
    EXPECT_EQ(find_surface("main_screen"), nullptr) << "screens stay out of the surface registry";
    EXPECT_EQ(current_window(), window);
    EXPECT_EQ(current_state()->target, window->screen);
    // Clip edges are inclusive, so a target 160 pixels wide ends at column 159 and one 90 high at
    // row 89.
    EXPECT_EQ(current_state()->clip_x1, 159);
    EXPECT_EQ(current_state()->clip_y1, 89);
    EXPECT_EQ(current_parent_window(), window->sdl_window);
    EXPECT_EQ(window->on_close, default_window_close);
    EXPECT_EQ(window->background_colour, 0);
    EXPECT_EQ(window->transparency_key, -1);
    // The map starts as the identity, each index standing for itself. ASSERT stops at the first
    // wrong entry, so a broken map doesn't print up to 256 failures.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(window->screen_palette_map[i], i) << "screen palette map entry " << i;
}

TEST_F(WindowsTest, WindowModesGiveTheirSdlWindows) {
    struct Case {
        const char* wmode;
        WindowMode mode;
        uint32_t flag;  // the one mode flag the SDL window must have
        int width, height;
    };
    SDL_Rect display;
    // The fullscreen row takes its expected size from these bounds, so the test stops here if they
    // can't be read.
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
    // At scale 3 a 160 by 90 screen needs 480 by 270 pixels; fullscreen takes the display's size
    // instead. The fixed mode has no flag of its own and expects 0, and the upper-case row holds
    // the mode name to being read without regard to case.
    const Case cases[] = {
        {"resize", WindowMode::resize, SDL_WINDOW_RESIZABLE, 480, 270},
        {"fullscreen", WindowMode::fullscreen, SDL_WINDOW_FULLSCREEN, display.w, display.h},
        {"borderless", WindowMode::borderless, SDL_WINDOW_BORDERLESS, 480, 270},
        {"fixed", WindowMode::fixed, 0, 480, 270},
        {"FIXED", WindowMode::fixed, 0, 480, 270},
    };
    // SDL sets other flags on a window too, such as whether it is shown. Masking with these three
    // lets the comparison below be exact, so a mode that sets a second one of them fails as well.
    const uint32_t mode_flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS;
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        Window* window = nullptr;
        // The window is made inside the log capture and then looked up by name, because the lines
        // it logs are checked further down.
        lines = logged([&] { create_window("w", 160, 90, 3, c.wmode, "fixed", -1, 0); });
        window = find_window("w");
        ASSERT_NE(window, nullptr) << c.wmode;
        EXPECT_EQ(window->window_mode, c.mode) << c.wmode;
        EXPECT_EQ(SDL_GetWindowFlags(window->sdl_window) & mode_flags, c.flag) << c.wmode;
        int w = 0, h = 0;
        SDL_GetWindowSize(window->sdl_window, &w, &h);
        EXPECT_EQ(w, c.width) << c.wmode;
        EXPECT_EQ(h, c.height) << c.wmode;
        // What leaving fullscreen restores: the requested size times the scale.
        EXPECT_EQ(window->pixel_width, 480) << c.wmode;
        EXPECT_EQ(window->pixel_height, 270) << c.wmode;
        // Warnings begin with these four characters. A valid mode name, in either case, must not
        // cause one.
        for (const std::string& line : lines) EXPECT_NE(line.substr(0, 4), " !! ") << c.wmode << ": " << line;
        // Each round reuses the name, so a window left here would make the next creation log that
        // it already exists, which the check above rejects.
        logged([] { delete_window("w"); });
    }
}

TEST_F(WindowsTest, BadRequestsMakeNothing) {
    struct Case {
        const char* name;
        int width, height;
        double scale;
        const char* error;
    };
    // Each row has a single bad value among good ones, so the message shows which check refused
    // it.
    const Case cases[] = {
        {"", 10, 10, 2, "ERR Could not create window: name cannot be empty."},
        {"w", 0, 10, 2, "ERR Could not create window: width and height cannot be 0."},
        {"w", 10, 0, 2, "ERR Could not create window: width and height cannot be 0."},
        {"w", -10, 10, 2, "ERR Could not create window: width and height cannot be negative."},
        {"w", 10, 10, 0, "ERR Could not create window: scale must be greater than 0."},
        {"w", 10, 10, -3, "ERR Could not create window: scale must be greater than 0."},
    };
    for (const Case& c : cases) {
        // Starts as true, so the false expected below has to come from the call itself.
        bool made = true;
        const std::vector<std::string> lines =
            logged([&] { made = create_window(c.name, c.width, c.height, c.scale, "resize", "intscale", -1, 0); });
        EXPECT_FALSE(made) << c.error;
        // Comparing the whole log means that one error line and nothing else is written: no second
        // complaint and no creation message.
        EXPECT_EQ(lines, std::vector<std::string>{c.error});
        EXPECT_TRUE(registered_windows().empty()) << c.error;
        EXPECT_EQ(current_window(), nullptr) << c.error;
    }
}

TEST_F(WindowsTest, ScreenThatCannotBePlacedLeavesNoWindowBehind) {
    // Byte 0 of the system chunk belongs to the one-pixel surface.
    bool made = true;
    // The 0 after the screen mode asks for address 0, where the other tests pass -1. The failure
    // therefore comes while the screen is being placed, after the name and sizes have passed.
    const std::vector<std::string> lines =
        logged([&] { made = create_window("w", 8, 8, 1, "resize", "intscale", 0, 0); });
    EXPECT_FALSE(made);
    EXPECT_EQ(lines, std::vector<std::string>{"ERR Could not create surface 'w_screen': memory req failed."});
    EXPECT_EQ(find_window("w"), nullptr);
    EXPECT_EQ(current_window(), nullptr);
    // The SDL window made on the way is gone: the next one is the only one.
    Window* next = make_window("next", 8, 8, 1, "resize", "intscale");
    ASSERT_NE(next, nullptr);
    // SDL numbers its windows upwards, so the ID just below this one belonged to the failed
    // window. Finding nothing under it shows that window was destroyed.
    EXPECT_EQ(SDL_GetWindowFromID(SDL_GetWindowID(next->sdl_window) - 1), nullptr);
}

TEST_F(WindowsTest, SameNameReplacesTheOldWindowAndItsReferences) {
    // A chunk of its own: in the system chunk, regions other tests left
    // behind may leave a gap before the old screen that the new one fits.
    logged([] { create_chunk(0, "same_name_windows"); });
    Window* old = make_window("w", 8, 8, 1, "resize", "intscale");
    ASSERT_NE(old, nullptr);
    // Read now because the replacement deletes the old window, after which its pointer must not be
    // followed.
    const uint32_t old_address = old->screen->address;
    Surface* sheet = make("sheet", 4, 4);
    current_state()->spritesheet = old->screen;

    // The 4 by 4 screen is smaller than the 8 by 8 one it replaces, so it fits into the region
    // that one gives up.
    const std::vector<std::string> lines = logged([&] { create_window("w", 4, 4, 1, "resize", "intscale", -1, 0); });
    EXPECT_TRUE(lines_contain(lines, {" !! Window 'w' already exists, deleting it.", "  . Deleting window 'w'.",
                                      "  . Created new window 'w'."}));
    Window* fresh = find_window("w");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->screen->width, 4);
    // The old screen's region was freed, so the new one takes its place.
    EXPECT_EQ(fresh->screen->address, old_address);
    EXPECT_EQ(current_state()->spritesheet, pixel_surface()) << "the old screen as spritesheet falls back";
    EXPECT_EQ(registered_windows().size(), 1u);
    (void)sheet;

    // The old window goes even when the new one then fails (the system
    // chunk has no room at 0).
    select_chunk(system_chunk_name);
    // Deletion of the old window comes before the new screen is placed, so a failed replacement
    // ends with neither. The draw state is left with a null window but still has a surface to draw
    // on.
    logged([&] { create_window("w", 4, 4, 1, "resize", "intscale", 0, 0); });
    EXPECT_EQ(find_window("w"), nullptr);
    EXPECT_EQ(current_state()->window, nullptr);
    EXPECT_EQ(current_state()->target, pixel_surface());

    // The system chunk was selected above, so the chunk deleted here is no longer the selected
    // one.
    logged([] {
        delete_surface("sheet");
        delete_chunk("same_name_windows");
    });
}

TEST_F(WindowsTest, SelectingAndDeleting) {
    Window* a = make_window("a", 8, 8, 1, "resize", "intscale");
    Window* b = make_window("b", 6, 6, 1, "resize", "intscale");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(current_window(), b);

    // Moves the target away first, so that selecting the window has to set it again.
    current_state()->target = pixel_surface();
    logged([] { select_window("a"); });
    EXPECT_EQ(current_window(), a);
    EXPECT_EQ(current_state()->target, a->screen);

    EXPECT_EQ(logged([] { select_window("nope"); }), std::vector<std::string>{"ERR Window 'nope' doesn't exist."});
    EXPECT_EQ(current_window(), a);

    EXPECT_EQ(logged([] { delete_window("nope"); }),
              std::vector<std::string>{" !! Could not delete inexistant window 'nope'."});

    // A second draw state pointing at the window loses it too.
    const uint8_t other = new_state();
    // State 0 is the current one during the deletion, which makes the other slot a state not in
    // use. Both refer to the window and both must be repaired.
    use_state(0);
    state_slot(other)->window = a;
    state_slot(other)->target = a->screen;
    EXPECT_EQ(logged([] { delete_window("a"); }), std::vector<std::string>{"  . Deleting window 'a'."});
    EXPECT_EQ(find_window("a"), nullptr);
    EXPECT_EQ(current_state()->window, nullptr);
    EXPECT_EQ(current_state()->target, pixel_surface());
    EXPECT_EQ(state_slot(other)->window, nullptr);
    EXPECT_EQ(state_slot(other)->target, pixel_surface());
    free_state(other);
    // Window b still exists, but deleting the selected window doesn't select another in its place.
    EXPECT_EQ(current_parent_window(), nullptr);
}

TEST_F(WindowsTest, ResetKeepsOnlyPersistentWindows) {
    ASSERT_NE(make_window("game", 8, 8, 1, "resize", "intscale"), nullptr);
    // The last argument marks this window persistent. It is created between two ordinary ones, so
    // the reset has to pass over it and still remove both.
    ASSERT_NE(make_window("tool", 8, 8, 1, "resize", "intscale", 1), nullptr);
    ASSERT_NE(make_window("other", 8, 8, 1, "resize", "intscale"), nullptr);
    logged([] { delete_all_windows(false); });
    std::vector<Window*> left = registered_windows();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->name, "tool");
    logged([] { delete_all_windows(true); });
    EXPECT_TRUE(registered_windows().empty());
}

TEST_F(WindowsTest, DeletingAWindowUnprotectsItsOverlay) {
    Window* window = make_window("w", 8, 8, 1, "resize", "intscale");
    ASSERT_NE(window, nullptr);
    Surface* overlay = make("over", 8, 8);
    // Set by hand to stand for a surface in use as an overlay. Deleting the window clears the flag
    // but leaves the surface itself registered.
    overlay->is_protected = 1;
    window->overlay = overlay;
    logged([] { delete_window("w"); });
    EXPECT_EQ(overlay->is_protected, 0);
    EXPECT_TRUE(surface_exists("over"));
}

TEST_F(WindowsTest, ShaderWindowFallsBackToTheRenderer) {
    bool made = false;
    const std::vector<std::string> lines = logged(
        [&] { made = create_shader_window("s", 8, 8, 2, "resize", "intscale", "void main() {}", -1, 0); });
    // Falling back still counts as success: the caller gets true and a working window, with the
    // warning in the log as the sign that the shader isn't used.
    EXPECT_TRUE(made);
    EXPECT_TRUE(lines_contain(lines, {" !! Error while creating window with OpenGL shader, resorting to SDL "
                                      "rendering instead.",
                                      "  . Created new window 's'."}));
    Window* window = find_window("s");
    ASSERT_NE(window, nullptr);
    // The two drawing paths show in these fields: after the fallback there is no GL part, and an
    // SDL renderer is present instead.
    EXPECT_EQ(window->gl, nullptr);
    EXPECT_NE(window->renderer, nullptr);
    EXPECT_EQ(window->background_colour, 0);
}

}  // namespace
