// Window events as the event pump delivers them: close requests with the
// default and a game's handler, the last window's close, size changes of a
// "resize" screen, focus changes, and the window system's quit event.
#include "display/window_events.h"

#include "display_fixture.h"
#include "files/watch.h"
#include "lua/host.h"

namespace {

class EventsTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        logged([] {
            create_lua_state();
            input_reset();
            // A window gaining focus runs the watch list's pass: resources
            // earlier tests loaded (and so watched) would reload into this
            // test's game, and a failing one would stop it.
            watch_reset();
        });
        closed.clear();
    }

    void TearDown() override {
        logged([] {
            end_test_game();
            watch_reset();
        });
        DisplayTest::TearDown();
    }

    // Queues a window event the way the window system would and runs the pump.
    void send(Window* window, uint8_t kind) { send_to(SDL_GetWindowID(window->sdl_window), kind); }

    void send_to(uint32_t window_id, uint8_t kind) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = window_id;
        event.window.event = kind;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        pump_events();
    }

    bool game_running() { return lua_run_status(nullptr); }

    // What the test's close handler saw: the name, and whether that window
    // was still registered when it ran.
    static inline std::vector<std::pair<std::string, bool>> closed;
    static void recording_close(const std::string& name) { closed.push_back({name, find_window(name) != nullptr}); }
};

TEST_F(EventsTest, ClosingWithTheDefaultHandlerDeletesTheWindowAndStopsTheGame) {
    Window* a = make_window("a", 8, 8, 1, "resize", "intscale");
    ASSERT_NE(make_window("b", 8, 8, 1, "resize", "intscale"), nullptr);
    ASSERT_NE(a, nullptr);
    resume_program();
    send(a, SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(find_window("a"), nullptr);
    EXPECT_NE(find_window("b"), nullptr);
    bool crashed = true;
    EXPECT_FALSE(lua_run_status(&crashed));
    EXPECT_FALSE(crashed);
    EXPECT_TRUE(quit_requested());
}

TEST_F(EventsTest, AGameHandlerRunsFirstAndOnlyTheLastWindowEndsTheProgram) {
    Window* a = make_window("a", 8, 8, 1, "resize", "intscale");
    Window* b = make_window("b", 8, 8, 1, "resize", "intscale");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->on_close = recording_close;
    b->on_close = recording_close;
    resume_program();

    send(a, SDL_WINDOWEVENT_CLOSE);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].first, "a");
    EXPECT_TRUE(closed[0].second) << "the handler runs before the window goes";
    EXPECT_EQ(find_window("a"), nullptr);
    EXPECT_TRUE(game_running());
    EXPECT_FALSE(quit_requested());

    send(b, SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(closed.size(), 2u);
    EXPECT_TRUE(registered_windows().empty());
    EXPECT_TRUE(game_running());
    EXPECT_TRUE(quit_requested()) << "no window left";
}

TEST_F(EventsTest, WithoutAHandlerClosingOnlyDeletes) {
    Window* a = make_window("a", 8, 8, 1, "resize", "intscale");
    ASSERT_NE(make_window("b", 8, 8, 1, "resize", "intscale"), nullptr);
    a->on_close = nullptr;
    resume_program();
    send(a, SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(find_window("a"), nullptr);
    EXPECT_TRUE(game_running());
    EXPECT_FALSE(quit_requested());
}

TEST_F(EventsTest, SizeChangeResizesAResizeScreenAndTellsTheGame) {
    run("function _window_resize(n, w, h) got = n .. ' ' .. w .. ' ' .. h end");
    resume_program();
    Window* window = make_window("w", 16, 8, 2, "resize", "resize");
    ASSERT_NE(window, nullptr);
    resize_window(window, 641, 361);
    EXPECT_EQ(window->screen->width, 320);
    EXPECT_EQ(window->screen->height, 180);
    EXPECT_EQ(window->pixel_width, 641);
    EXPECT_EQ(window->pixel_height, 361);
    EXPECT_EQ(global_text("got"), "w 641 361");
    // The current window is what it was: the event's window only borrowed it.
    Window* other = make_window("other", 8, 8, 1, "resize", "intscale");
    resize_window(window, 200, 100);
    EXPECT_EQ(current_window(), other);
    EXPECT_EQ(current_state()->target, other->screen);
    EXPECT_EQ(window->screen->width, 100);
}

TEST_F(EventsTest, FocusChangesReachTheGameAsStrings) {
    run("function _window_focus(n, f) focus = n .. ' ' .. tostr(f) end");
    resume_program();
    Window* window = make_window("w", 8, 8, 1, "resize", "intscale");
    send(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(global_text("focus"), "w true");
    send(window, SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(global_text("focus"), "w nil");
}

TEST_F(EventsTest, EventsOfWindowsNotRegisteredAreIgnored) {
    run("function _window_focus(n) focus = n end");
    resume_program();
    Window* window = make_window("w", 8, 8, 1, "resize", "intscale");
    const uint32_t gone_id = SDL_GetWindowID(window->sdl_window);
    logged([] { delete_window("w"); });
    SDL_Window* foreign = SDL_CreateWindow("foreign", 0, 0, 10, 10, 0);
    ASSERT_NE(foreign, nullptr);
    Window* kept = make_window("kept", 8, 8, 1, "resize", "intscale");

    send_to(gone_id, SDL_WINDOWEVENT_FOCUS_GAINED);
    send_to(SDL_GetWindowID(foreign), SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(global_text("focus"), "nil");
    EXPECT_EQ(find_window("kept"), kept);
    EXPECT_TRUE(game_running());
    EXPECT_FALSE(quit_requested());
    SDL_DestroyWindow(foreign);
}

TEST_F(EventsTest, QuitEventRequestsQuit) {
    SDL_Event event{};
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    pump_events();
    EXPECT_TRUE(quit_requested());
}

}  // namespace
