// The event pump's quit event and the argument forms of the input globals.
#include "input_fixture.h"

namespace {

// Each test sends Lua source through the globals, stores what they return in Lua globals and
// compares those as text, so booleans, numbers and nil are checked as "true", "1" and "nil".
class GlobalsTest : public InputTest {
protected:
    // Runs Lua code; its log lines (errors end the chunk, as in a game).
    std::vector<std::string> lua(const std::string& code) {
        return logged([&] { run_lua_string(code); });
    }
    // Compares the beginning only, so whatever a log line carries after the given text doesn't
    // matter. With no lines logged it returns false.
    static bool has_line_starting(const std::vector<std::string>& lines, const std::string& start) {
        for (const std::string& line : lines)
            if (line.starts_with(start)) return true;
        return false;
    }
};

TEST_F(GlobalsTest, AQuitEventEndsTheFrameWithoutEvaluatingButtons) {
    // The text event pushed below has to name an existing window, so one is made first.
    Window* w = make_window("w", 8, 8, 1, "resize", "intscale");
    ASSERT_TRUE(w);
    run("defbtn('jump', 0, 'k:z') allinputs(0, true) got = '' txtinp(function(t) got = got .. t end)");
    // The key is held for one whole update, then released before the update that sees the quit.
    // Had that second update evaluated buttons, jump would read up, so its still being down shows
    // the step was skipped.
    hold_key(SDL_SCANCODE_Z, true);
    pump();
    ASSERT_TRUE(button_down("jump", 0));
    hold_key(SDL_SCANCODE_Z, false);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Quit goes into the queue ahead of the text. The other order would pass even if handling
    // stopped at the quit event.
    SDL_PushEvent(&quit);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = SDL_GetWindowID(w->sdl_window);
    SDL_strlcpy(text.text.text, "after", sizeof text.text.text);
    SDL_PushEvent(&text);
    pump();
    EXPECT_TRUE(quit_requested());
    EXPECT_EQ(global_text("got"), "after") << "the rest of the queue is still handled";
    EXPECT_TRUE(button_down("jump", 0)) << "buttons keep the previous frame's state";
    logged([] { input_reset(); });
    EXPECT_FALSE(quit_requested());
}

TEST_F(GlobalsTest, QuitAndQuitting) {
    run("before = quitting()");
    ::testing::internal::CaptureStdout();
    // Run directly instead of through lua(), because the test captures stdout itself and compares
    // all of it: exactly one line may be printed. The second statement shows that quit() returns
    // and the chunk goes on.
    run_lua_string("quit() after = quitting()");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "  . Quitting required.\n");
    EXPECT_EQ(global_text("before"), "false");
    EXPECT_EQ(global_text("after"), "true");
}

TEST_F(GlobalsTest, ButtonGlobals) {
    hold_key(SDL_SCANCODE_Z, true);
    // Both players bind the same key, so the calls below can tell the default player 0 from an
    // explicit player 1. Without allinputs the buttons would read up, as no window here has
    // keyboard focus.
    run("defbtn('jump', 0, 'k:z') defbtn('jump', 1, 'k:z') allinputs(0, true) allinputs(1, true)");
    pump();
    run("a, b, c = btn('jump'), btnp('jump'), btnp('jump', 0, 0.3) v = btnv('jump', 1)");
    EXPECT_EQ(global_text("a"), "true");
    EXPECT_EQ(global_text("b"), "true");
    EXPECT_EQ(global_text("c"), "true");
    EXPECT_EQ(global_text("v"), "1");
    // A second update with the key still held: the button is down but no longer newly pressed, so
    // btnp turns false.
    pump();
    run("b, c = btnp('jump'), btnp('jump', 0, 0.3) d = btnp('jump', 0, 0, 0.0001)");
    EXPECT_EQ(global_text("b"), "false");
    EXPECT_EQ(global_text("c"), "false") << "a delay without a rate never repeats";
    hold_key(SDL_SCANCODE_Z, false);
    pump();
    // The releases are read before btnclr runs in the same chunk, so clearing can't influence r
    // and r1.
    run("r, r1 = btnr('jump'), btnr('jump', 1) btnclr('jump', 1) btnclr()");
    EXPECT_EQ(global_text("r"), "true");
    EXPECT_EQ(global_text("r1"), "true");
    // defbtn with fewer arguments reads the binding text, defining an id on the fly.
    run("t0, t1, t2, t3 = defbtn('jump'), defbtn('jump', 1), defbtn('k:space'), defbtn('k:space', 2)");
    EXPECT_EQ(global_text("t0"), "jump>k:z");
    EXPECT_EQ(global_text("t1"), "jump>k:z");
    EXPECT_EQ(global_text("t2"), "k:space>k:space");
    EXPECT_EQ(global_text("t3"), "k:space>k:space");
    // controls: a string defines player 0's (or the given player's), a number reads.
    EXPECT_TRUE(lines_contain(lua("controls('a>k:a') controls('b>k:b', 3)"),
                              {"  . Defined 1 buttons for player 0.", "  . Defined 1 buttons for player 3."}));
    run("c3, c7 = controls(3), controls(7)");
    EXPECT_EQ(global_text("c3"), "b>k:b");
    EXPECT_EQ(global_text("c7"), "");
    run("u0 = usingctrlr() ai = allinputs(0)");
    EXPECT_EQ(global_text("u0"), "nil");
    EXPECT_EQ(global_text("ai"), "true");
    const auto lines = lua("u9 = usingctrlr(9)");
    EXPECT_TRUE(has_line_starting(lines, "ERR Player 9 doesn't exist."));
    // Asking about an unknown player must not create one as a side effect.
    EXPECT_EQ(find_player(9), nullptr);
}

TEST_F(GlobalsTest, MouseGlobal) {
    Window* a = make_window("a", 8, 8, 2, "resize", "intscale");
    ASSERT_TRUE(a);
    run("mouse('lock', 1) l = mouse('lock') mouse('show', false) s = mouse('show') mouse('global', true) g = mouse('global')"
        " mouse('window', 2) mouse('cursor', 'nonesuch')");
    EXPECT_EQ(global_text("l"), "1");
    EXPECT_EQ(global_text("s"), "false");
    EXPECT_EQ(global_text("g"), "true");
    EXPECT_EQ(get_player(2).window, a);
    struct {
        const char* code;
        const char* error;
    } const errors[] = {
        {"mouse('setpos')", "ERR 'setpos' is not a valid specification to get."},
        {"mouse('cursor')", "ERR 'cursor' is not a valid specification to get."},
        {"mouse('wiggle', 1)", "ERR 'wiggle' is not a valid specification to set."},
        {"mouse()", "ERR Please use a valid specification for mouse() call."},
        {"mouse('', 1)", "ERR Please use a valid specification for mouse() call."},
    };
    // Each call gets a chunk of its own, since the first error would end a shared one. One
    // argument asks for a value and two set it, which decides between "to get" and "to set" in the
    // message.
    for (const auto& e : errors) EXPECT_TRUE(has_line_starting(lua(e.code), e.error)) << e.code;
    run("mouse('lock', 0)");
}

TEST_F(GlobalsTest, ControllerGlobals) {
    // The list must be an empty table even without pads: taking the length of nil would raise an
    // error.
    run("n, l = ctrlr('count'), #ctrlr('list')");
    EXPECT_EQ(global_text("n"), "0");
    EXPECT_EQ(global_text("l"), "0");
    VirtualPad& pad = plug(sony_vendor, ps5_product, false, "Pad Five");
    const std::string id = std::to_string(pad.id);
    // The pad is moved to player 3 before rumble addresses that player, so the call reaches it
    // only if the assignment worked.
    run("n, first = ctrlr('count'), ctrlr('list')[1] w = ctrlr('which', 0) name = ctrlr('name', " + id +
        ") kind = ctrlr('type', " + id + ") r = ctrlr('hasrumble', " + id + ") ctrlr('assign', " + id +
        ", 3) w3 = ctrlr('which', 3) rumble(3, 1, 0.5, 0.1)");
    EXPECT_EQ(global_text("n"), "1");
    EXPECT_EQ(global_text("first"), id);
    EXPECT_EQ(global_text("w"), id);
    EXPECT_EQ(global_text("name"), "Pad Five");
    EXPECT_EQ(global_text("kind"), "PS5");
    EXPECT_EQ(global_text("r"), "true");
    EXPECT_EQ(global_text("w3"), id);
    // No update runs between the rumble and these checks, so the pad still holds the values of
    // that single call. Strength 1 gives 65535, and 0.5 gives 32767.5, cut to 32767.
    EXPECT_EQ(pad.rumbles, 1);
    EXPECT_EQ(pad.low, 65535);
    EXPECT_EQ(pad.high, 32767);

    run("defbtn('go', 0, 'c:ltrigger') ctrlr('sensibility', 'go', 0, 0.2)");
    // An exact comparison: 0.2 kept as a float would come back slightly larger and fail.
    EXPECT_EQ(get_player(0).buttons.at("go").deadzone, 0.2);
    // With a number alone, the setting also reaches a button that already had its own value, here
    // 0.2.
    run("ctrlr('sensibility', 0.3)");
    EXPECT_EQ(get_player(0).buttons.at("go").deadzone, 0.3);
    run("ctrlr('sensibility', 0.5)");
    struct {
        const char* code;
        const char* error;
    } const errors[] = {
        {"ctrlr('count', 1)", "ERR 'count' is not a valid specification to set."},
        {"ctrlr('name')", "ERR 'name' is not a valid specification to get."},
        {"ctrlr('which')", "ERR 'which' specification needs a player id, its assigned controller will be returned."},
        {"ctrlr('')", "ERR Please use a valid specification for ctrlr() call."},
    };
    for (const auto& e : errors) EXPECT_TRUE(has_line_starting(lua(e.code), e.error)) << e.code;
}

}  // namespace
