// Window settings in-process: close handlers set through winspec and called
// by a close request (the game's function, one that deletes its own window,
// failures reported unchanged), the overlay's texture and protection, and a
// transparency key where the window system can't apply it.
#include <algorithm>

#include "current_test_folder.h"
#include "display/window_events.h"
#include "display/window_settings.h"
#include "display/window_settings_lua.h"
#include "display_fixture.h"
#include "lua/host.h"

namespace {

// Adds a Lua state to the display fixture. Handlers are set by Lua code through run, and close
// then sends the window system's request through the normal event path, so a handler runs where it
// would in a game.
class SettingsTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        logged([] {
            create_lua_state();
            input_reset();
        });
    }

    // Undoes the setup in reverse: the game ends while the display still exists, and the base
    // class comes last.
    void TearDown() override {
        logged([] {
            end_test_game();
        });
        DisplayTest::TearDown();
    }

    // Returns what the code logged. A failing status is reported without stopping the test, so the
    // caller still gets the lines.
    std::vector<std::string> run(const std::string& code) {
        int status = 0;
        std::vector<std::string> lines = logged([&] { status = run_lua_string(code); });
        EXPECT_EQ(status, 0) << code;
        return lines;
    }

    // A close request for the window, as the event pump hands it over.
    std::vector<std::string> close(Window* window) {
        // The window is identified only by its SDL id, so its SDL window must still exist when
        // this is called.
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(window->sdl_window);
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        // SDL returns 1 for a queued event, 0 for one that was filtered out and a negative number
        // for an error, so anything but 1 means that no handler would run.
        EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        return logged([] { input_update(); });
    }

    bool game_running(bool* crashed = nullptr) { return lua_run_status(crashed); }
};

// The second window matters: closing the last one asks to quit, so "b" has to stay for
// quit_requested to remain false.
TEST_F(SettingsTest, TheGamesHandlerRunsWithTheNameWhileTheWindowExistsThenItGoes) {
    Window* a = make_window("a", 8, 8, 1, "resize", "intscale");
    ASSERT_NE(make_window("b", 8, 8, 1, "resize", "intscale"), nullptr);
    ASSERT_NE(a, nullptr);
    // Selecting the window inside the handler shows it still exists.
    run("window('a') winspec('on_close', function(n) window(n) seen = n .. ' ' .. winspec('name') end)");
    EXPECT_EQ(a->on_close, window_close_callback);
    resume_program();
    // Deletes the window, so the pointer a is dead afterwards and the checks look it up by name.
    close(a);
    // The first "a" is the argument, the second the name read from the window selected inside the
    // handler.
    EXPECT_EQ(global_text("seen"), "a a");
    EXPECT_EQ(find_window("a"), nullptr);
    EXPECT_NE(find_window("b"), nullptr);
    EXPECT_TRUE(game_running()) << "a handler of the game's own does not stop it";
    EXPECT_FALSE(quit_requested());
}

TEST_F(SettingsTest, AHandlerThatDeletesItsOwnWindowLeavesTheCloseHarmless) {
    Window* a = make_window("a", 8, 8, 1, "resize", "intscale");
    ASSERT_NE(a, nullptr);
    // No window is selected first, so the setting goes to the current one, the "a" just made.
    run("winspec('on_close', function(n) delwin(n) deleted = n end)");
    resume_program();
    const std::vector<std::string> lines = close(a);
    EXPECT_EQ(global_text("deleted"), "a");
    // The first line comes from the handler's delwin. The close then tries to delete the same
    // name, finds nothing and only logs that.
    EXPECT_TRUE(lines_contain(lines, {"  . Deleting window 'a'.", " !! Could not delete inexistant window 'a'."}));
    EXPECT_TRUE(registered_windows().empty());
    EXPECT_TRUE(quit_requested()) << "the last window is gone";
}

TEST_F(SettingsTest, AFailingHandlerIsReportedUnchangedAndTheWindowStillGoes) {
    const CurrentTestFolder folder;  // for the crash logs
    // Level 0 keeps Lua from putting a position in front of the message, so the line is exactly
    // "boom a". The second handler raises a table, which has no text of its own, and a description
    // of its type is logged instead.
    const struct Case {
        const char* handler;
        const char* line;
    } cases[] = {
        {"function(n) error('boom ' .. n, 0) end", "ERR boom a"},
        {"function(n) error({}) end", "ERR (error object is a table value)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        Window* a = make_window("a", 8, 8, 1, "resize", "intscale");
        ASSERT_NE(make_window("b", 8, 8, 1, "resize", "intscale"), nullptr);
        ASSERT_NE(a, nullptr);
        run(std::string("window('a') winspec('on_close', ") + c.handler + ")");
        // Needed in each round, because the handler of the round before left the game stopped and
        // marked as crashed.
        resume_program();
        const std::vector<std::string> lines = close(a);
        // No traceback is added: the handler runs without the message handler.
        EXPECT_TRUE(lines_contain(lines, {c.line, "  . Deleting window 'a'."}));
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.find("traceback") != std::string::npos; }),
                  0);
        bool crashed = false;
        // The error stops the game but must not stop the close: the window is gone all the same.
        EXPECT_FALSE(game_running(&crashed));
        EXPECT_TRUE(crashed);
        EXPECT_EQ(find_window("a"), nullptr);
        // "b" is still open here and would otherwise be left over when the next round makes both
        // windows again.
        logged([] { delete_all_windows(true); });
    }
}

TEST_F(SettingsTest, WithoutAFunctionOrAfterTheStateIsRemadeClosingOnlyDeletes) {
    Window* a = make_window("a", 8, 8, 1, "resize", "intscale");
    Window* b = make_window("b", 8, 8, 1, "resize", "intscale");
    // Stays open throughout, so that closing "a" and "b" never removes the last window and no quit
    // is requested.
    ASSERT_NE(make_window("c", 8, 8, 1, "resize", "intscale"), nullptr);
    // A value that is not a function clears the handler, so on_close becomes null.
    run("window('a') winspec('on_close', false)");
    EXPECT_EQ(a->on_close, nullptr);
    run("window('b') winspec('on_close', function(n) ran = true end)");
    // The reserved global dies with the state; the window keeps the handler.
    logged([] { reset_lua_state(); });
    resume_program();
    close(a);
    close(b);
    // An unset global reads as "nil", so the function given to "b" was not called.
    EXPECT_EQ(global_text("ran"), "nil");
    EXPECT_EQ(find_window("a"), nullptr);
    EXPECT_EQ(find_window("b"), nullptr);
    EXPECT_TRUE(game_running());
    EXPECT_FALSE(quit_requested());
}

TEST_F(SettingsTest, AStrictGlobalTableDoesNotEndTheEngineWhenAWindowCloses) {
    // The handler's reserved global is read outside Lua code; a game whose
    // __index raises for unknown names must read as having no handler.
    Window* a = make_window("a", 8, 8, 1, "resize", "intscale");
    ASSERT_NE(make_window("b", 8, 8, 1, "resize", "intscale"), nullptr);
    ASSERT_NE(a, nullptr);
    // Removing the reserved globals makes the next read of one fall through to __index, which
    // raises. Lua ends the whole process when an error is raised with no protected call around it,
    // so a failure here would take the test program down. Setting existing fields to nil during
    // pairs is allowed.
    run("window('a') winspec('on_close', function(n) end)\n"
        "for k in pairs(_G) do if sub(k, 1, 3) == '___' then _G[k] = nil end end\n"
        "setmetatable(_G, {__index = function(_, k) error('undefined global ' .. k) end})");
    resume_program();
    close(a);
    EXPECT_EQ(find_window("a"), nullptr);
}

TEST_F(SettingsTest, OverlayGetsATextureOfItsOwnSizeAndReplacingItFreesTheOld) {
    Window* window = make_window("w", 8, 8, 1, "resize", "intscale");
    ASSERT_NE(window, nullptr);
    Surface* first = make("first", 5, 3);
    Surface* second = make("second", 2, 7);
    // The texture must take the overlay's 5 × 3, not the 8 × 8 of the screen.
    std::vector<std::string> lines = logged([] { set_overlay("first", 4); });
    EXPECT_EQ(lines, std::vector<std::string>{"  . Set first as overlay surface for w"});
    EXPECT_EQ(window->overlay, first);
    EXPECT_EQ(window->overlay_key, 4);
    // The window keeps a pointer to the surface, so the surface is protected for as long as it
    // serves as overlay.
    EXPECT_EQ(first->is_protected, 1);
    ASSERT_NE(window->overlay_texture, nullptr);
    int w = 0, h = 0;
    SDL_QueryTexture(window->overlay_texture, nullptr, nullptr, &w, &h);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);

    logged([] { set_overlay("second", 0); });
    EXPECT_EQ(first->is_protected, 0);
    EXPECT_EQ(second->is_protected, 1);
    // The size is compared and not the pointer, since a new texture may be given the address of
    // the one just freed.
    SDL_QueryTexture(window->overlay_texture, nullptr, nullptr, &w, &h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 7);

    lines = logged([] { set_overlay("", 0); });
    EXPECT_EQ(lines, std::vector<std::string>{"  . Removed overlay on w"});
    EXPECT_EQ(window->overlay, nullptr);
    EXPECT_EQ(window->overlay_texture, nullptr);
    EXPECT_EQ(second->is_protected, 0);
}

// 300 is past the palette's last index, 255, yet it is stored and returned as given, and nothing
// is logged.
TEST_F(SettingsTest, AKeyTheWindowSystemCantApplyIsKeptAndChangesNothingElse) {
    Window* window = make_window("w", 8, 8, 2, "borderless", "intscale");
    ASSERT_NE(window, nullptr);
    SDL_Window* sdl = window->sdl_window;
    SDL_Renderer* renderer = window->renderer;
    const uint32_t flags = SDL_GetWindowFlags(sdl);
    const std::vector<std::string> lines = logged([] { set_transparency_key(300, true); });
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(get_transparency_key(), 300);
    EXPECT_EQ(window->sdl_window, sdl) << "not rebuilt";
    EXPECT_EQ(window->renderer, renderer);
    // Borders and other flags must not change either, as a key that can't be applied has no
    // business altering the window.
    EXPECT_EQ(SDL_GetWindowFlags(sdl), flags);
    // -1 is the value that reads as no key, the same that is returned when there is no window at
    // all.
    logged([] { set_transparency_key(-1, false); });
    EXPECT_EQ(get_transparency_key(), -1);
    EXPECT_EQ(window->sdl_window, sdl);
}

TEST_F(SettingsTest, WithoutAWindowEverySettingIsQuiet) {
    current_state()->window = nullptr;
    // The settings share one log, so a single line from any of them fails the test.
    const std::vector<std::string> lines = logged([] {
        set_overlay("", 0);
        set_transparency_key(3, false);
        set_background_colour(4);
        set_always_on_top(true);
        set_window_rect(1, 2, 3, 4);
        raise_window(true);
        set_window_title("t");
    });
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(get_background_colour(), -1);
    EXPECT_EQ(get_transparency_key(), -1);
    EXPECT_EQ(get_window_mode(), "");
    // Both start at 7, a value that shows whether the getter wrote a scale although it had no
    // window to take one from.
    double sx = 7, sy = 7;
    EXPECT_EQ(get_screen_mode(&sx, &sy), "");
    EXPECT_EQ(sx, 7) << "nothing measured";
}

}  // namespace
