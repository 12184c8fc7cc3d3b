// The text console opened from C++: its window and opening screen, written
// text kept, wrapped and scrolled, the input line and its cursor, the keys
// (editing, history, entering, the ctrl shortcuts), and the window's
// geometry kept in the dat "memory".
#include <SDL.h>

#include "console_fixture.h"
#include "core/math.h"
#include "core/time.h"
#include "display/window_events.h"
#include "display/window_settings.h"
#include "display/windows.h"
#include "graphics/draw_state.h"
#include "input/text_input.h"
#include "text/print_box.h"

namespace {

// The logo's row 17 is one line of colour 0x1C, 91 pixels from x = 2.
constexpr int logo_line_y = 4 + 17;

class ConsoleWindowTest : public ConsoleTest {
protected:
    // The height a written text takes in the console's font at the
    // surface's wrapping width.
    int32_t written_height(const std::u16string& text) {
        enter_console_slot();
        const int32_t t = text_height(text, screen()->width - 2);
        use_state(0);
        return t;
    }

    // Draws the input line while the cursor is surely lit (or surely dark):
    // well inside that half of the blink, and still there afterwards.
    int32_t draw_input(int64_t cursor, bool lit) {
        // A busy machine may miss the window many times: try for 20 seconds.
        for (const Uint64 end = SDL_GetTicks64() + 20000; SDL_GetTicks64() < end;) {
            const double before = math_posmod(get_time(), 0.5);
            const bool inside = lit ? before > 0.02 && before < 0.18 : before > 0.27 && before < 0.43;
            if (inside) {
                const int32_t y = draw_console_input(console_input, console_input_x, cursor);
                const double after = math_posmod(get_time(), 0.5);
                if (lit ? after < 0.25 && after >= before : after >= 0.25 && after >= before) return y;
            }
            SDL_Delay(5);
        }
        ADD_FAILURE() << "the blink never reached the wanted half";
        return 0;
    }
};

TEST_F(ConsoleWindowTest, OpeningMakesTheWindowAndDrawsLogoBannerAndRule) {
    // Text typed before the console opens starts its input line.
    logged([] { catch_text(true); });
    SDL_StartTextInput();  // as a game window asking for text would
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    SDL_strlcpy(typed.text.text, "early", sizeof typed.text.text);
    SDL_PushEvent(&typed);
    pump();

    const auto lines = open();
    EXPECT_TRUE(lines_contain(lines, {"  . Created new window 'zelto_console'."}));
    ASSERT_NE(console_window, nullptr);
    EXPECT_EQ(find_window("zelto_console"), console_window);
    EXPECT_STREQ(SDL_GetWindowTitle(console_window->sdl_window), "ZELTO");
    EXPECT_EQ(console_window->persistent, 1);
    EXPECT_EQ(console_window->screen_mode, ScreenMode::resize);
    EXPECT_EQ(console_window->on_close, console_close_handler);
    EXPECT_EQ(current_state(), state_slot(0)) << "opening ends with slot 0 current";
    EXPECT_NE(console_state_slot, 0);
    EXPECT_EQ(state_slot(console_state_slot)->chunk, find_chunk("__zelto_console"));
    EXPECT_EQ(console_input, u"early");
    EXPECT_EQ(console_cursor, 5u);

    // Nothing remembered: the right-hand strip of the primary display's
    // usable area, 256 console pixels of 2 window pixels wide.
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    const int width = std::min(512, usable.w);
    int x = -1, y = -1, w = 0, h = 0;
    SDL_GetWindowPosition(console_window->sdl_window, &x, &y);
    SDL_GetWindowSize(console_window->sdl_window, &w, &h);
    EXPECT_EQ(x, usable.w - width);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, usable.h);
    EXPECT_EQ(screen()->width, width / 2);
    EXPECT_EQ(screen()->height, usable.h / 2);

    // The logo in its own indices from (2, 4).
    EXPECT_EQ(pixel(2, 4), 0x21);
    EXPECT_EQ(count(0x1C, 2, logo_line_y, 93, logo_line_y + 1), 91);

    // The banner, the notice and the help line from y = 28 in the lightest
    // colour on the darkest, then the rule of ':' one cell in six pixels.
    const int rule_y = console_text_y - 12;
    EXPECT_GT(rule_y, 28 + 2 * 8);
    EXPECT_GT(count(light, 0, 28, screen()->width, rule_y), 100);
    EXPECT_EQ(count(0x21, 0, 28, screen()->width, screen()->height), 0);
    int cells = 0;
    for (int cell = 1; cell + 6 <= screen()->width; cell += 6) {
        EXPECT_GT(count(light, cell, rule_y, cell + 6, rule_y + 12), 0) << "cell at x = " << cell;
        ++cells;
    }
    EXPECT_EQ(cells, (screen()->width - 1) / 6);
    EXPECT_EQ(count(light, 1 + 6 * cells, rule_y, screen()->width, rule_y + 12), 0);
    EXPECT_EQ(count(light, 0, rule_y + 12, screen()->width, screen()->height), 0);
}

TEST_F(ConsoleWindowTest, WrittenTextWrapsScrollsAndIsRawOnRequest) {
    open();
    const int w = screen()->width, h = screen()->height;

    // A long text wraps within the surface: below the last line, inside w - 2.
    const int32_t y0 = console_text_y;
    std::string words;
    for (int i = 0; i < 30; ++i) words += "word" + std::to_string(i) + " ";
    const int32_t t = written_height(std::u16string(words.begin(), words.end()));
    const int32_t one_line = written_height(u"x");
    EXPECT_GT(t, 2 * one_line);
    logged([&] { console_write(words, false); });
    EXPECT_EQ(console_text_y, y0 + t);
    EXPECT_GT(count(light, 0, y0, w, y0 + t), 0);
    EXPECT_EQ(count(light, w - 1, y0, w, y0 + t), 0);
    EXPECT_EQ(current_state(), state_slot(0));

    // Print symbols act, unless the text is raw: "$3" colours what follows.
    const int32_t y1 = console_text_y;
    logged([] { console_write("$3 colour", false); });
    EXPECT_GT(count(3, 0, y1, w, console_text_y), 0);
    const int32_t y2 = console_text_y;
    logged([] { console_write("$3 colour", true); });
    EXPECT_EQ(count(3, 0, y2, w, console_text_y), 0);
    EXPECT_GT(count(light, 0, y2, w, console_text_y), 0);

    // A text taller than what is left scrolls the surface: its bottom and
    // one more 12-pixel line fit, and the rows that came in below it are
    // colour 0 (the background is painted only where the text goes).
    std::string tall;
    for (int i = 0; i < 3 * h / one_line; ++i) tall += "line " + std::to_string(i) + "\n";
    tall += "end";
    const int32_t tall_height = written_height(std::u16string(tall.begin(), tall.end()));
    ASSERT_GT(tall_height, h);
    logged([&] { console_write(tall, false); });
    EXPECT_EQ(console_text_y, h - 12);
    EXPECT_EQ(count(0, 0, h - 12 + 1, w, h), w * 11);
    EXPECT_GT(count(light, 0, h - 12 - one_line, w, h - 12), 0) << "the last line shows";

    // Short lines after that scroll by what they need: the last one's
    // bottom stays 12 pixels above the surface's bottom.
    logged([] { console_write("one more", false); });
    EXPECT_EQ(console_text_y, h - 12);
}

TEST_F(ConsoleWindowTest, InputLineShowsPromptCharactersAndBlinkingCursor) {
    open();
    const int w = screen()->width;
    const int y = console_text_y;

    // Three characters with the cursor after them: ">" at x = 1, the
    // characters from x = 13, six pixels each, the 6 x 9 block at x = 31.
    console_input = u"abc";
    EXPECT_EQ(draw_input(3, true), y + 12);
    EXPECT_EQ(current_state(), state_slot(0));
    EXPECT_GT(count(light, 1, y, 7, y + 12), 0);
    EXPECT_EQ(count(light, 7, y, 13, y + 12), 0);
    for (int cell = 13; cell < 31; cell += 6) EXPECT_GT(count(light, cell, y, cell + 6, y + 12), 0) << cell;
    EXPECT_EQ(count(light, 31, y, 37, y + 9), 6 * 9);
    EXPECT_EQ(count(light, 37, y, w, y + 12), 0);
    EXPECT_EQ(count(dark, 37, y, w, y + 12), (w - 37) * 12);
    // Dark half of the blink: no block.
    draw_input(3, false);
    EXPECT_EQ(count(light, 31, y, 37, y + 12), 0);
    // The cursor on a character covers it.
    draw_input(1, true);
    EXPECT_EQ(count(light, 19, y, 25, y + 9), 6 * 9);

    // An empty line still takes one row: the prompt and the block at x = 13.
    console_input.clear();
    EXPECT_EQ(draw_input(0, true), y + 12);
    EXPECT_EQ(count(light, 13, y, 19, y + 9), 6 * 9);

    // A line feed, and a line wider than the surface, give more rows; the
    // space at the wrap is not drawn.
    console_input = u"ab\ncd";
    EXPECT_EQ(draw_input(-1, true), y + 24);
    EXPECT_GT(count(light, 13, y + 12, 25, y + 24), 0);
    EXPECT_EQ(count(light, 1, y + 12, 7, y + 24), 0) << "the prompt is on the first row only";
    const int fit = (w - 1 - console_input_x) / 6;  // characters that fit in a row
    console_input = std::u16string(size_t(fit - 1), u'x') + u" yy";
    EXPECT_EQ(draw_input(-1, true), y + 24);
    EXPECT_EQ(count(light, console_input_x + 6 * (fit - 1), y, w, y + 12), 0);
    EXPECT_GT(count(light, console_input_x, y + 12, console_input_x + 12, y + 24), 0);

    // A palette whose extremes moved: earlier text and background take the
    // new indices at the next redraw; the logo keeps its own.
    const int old_light = count(light, 0, 28, w, y), old_dark = count(dark, 0, 28, w, y);
    const int old_zero = count(0, 0, 28, w, y);
    ASSERT_GT(old_light, 0);
    ASSERT_GT(old_dark, 0);
    const uint32_t colours[] = {0xFFFFFFFF, 0xFF808080, 0xFF404040, 0xFF000000};
    set_palette(colours, 4);
    draw_input(-1, true);
    EXPECT_EQ(count(light, 0, 0, w, screen()->height), 0);
    EXPECT_EQ(count(dark, 0, 0, w, screen()->height), 0);
    EXPECT_EQ(count(0, 0, 28, w, y), old_zero + old_light);
    EXPECT_EQ(count(3, 0, 28, w, y), old_dark);
    EXPECT_EQ(pixel(2, 4), 0x21);
    EXPECT_EQ(console_last_light, 0);
    EXPECT_EQ(console_last_dark, 3);
}

TEST_F(ConsoleWindowTest, KeysEditTheLineKeepHistoryAndEnterIt) {
    open();
    type("hello");
    EXPECT_EQ(console_input, u"hello");
    EXPECT_EQ(console_cursor, 5u);

    const struct {
        SDL_Scancode key;
        std::vector<SDL_Scancode> modifiers;
        const char16_t* input;
        uint32_t cursor;
    } edits[] = {
        {SDL_SCANCODE_LEFT, {}, u"hello", 4},
        {SDL_SCANCODE_LEFT, {SDL_SCANCODE_LCTRL}, u"hello", 0},
        {SDL_SCANCODE_LEFT, {}, u"hello", 0},  // not below 0
        {SDL_SCANCODE_RIGHT, {}, u"hello", 1},
        {SDL_SCANCODE_RIGHT, {SDL_SCANCODE_RCTRL}, u"hello", 5},
        {SDL_SCANCODE_RIGHT, {}, u"hello", 5},  // not beyond the end
        {SDL_SCANCODE_BACKSPACE, {}, u"hell", 4},
        {SDL_SCANCODE_LEFT, {}, u"hell", 3},
        {SDL_SCANCODE_LEFT, {}, u"hell", 2},
        {SDL_SCANCODE_DELETE, {}, u"hel", 2},
        {SDL_SCANCODE_BACKSPACE, {}, u"hl", 1},
        {SDL_SCANCODE_RETURN, {SDL_SCANCODE_LSHIFT}, u"h\nl", 2},
        {SDL_SCANCODE_DELETE, {SDL_SCANCODE_LCTRL}, u"h\n", 2},  // from the cursor to the end
        {SDL_SCANCODE_LEFT, {}, u"h\n", 1},
        {SDL_SCANCODE_BACKSPACE, {SDL_SCANCODE_LCTRL}, u"\n", 0},  // from the start to the cursor
        {SDL_SCANCODE_BACKSPACE, {}, u"\n", 0},
    };
    for (const auto& e : edits) {
        tap(e.key, e.modifiers);
        EXPECT_EQ(console_input, e.input) << SDL_GetScancodeName(e.key);
        EXPECT_EQ(console_cursor, e.cursor) << SDL_GetScancodeName(e.key);
    }
    SDL_SetClipboardText("pasted");
    tap(SDL_SCANCODE_V, {SDL_SCANCODE_LCTRL});
    EXPECT_EQ(console_input, u"pasted\n");
    EXPECT_EQ(console_cursor, 6u);
    tap(SDL_SCANCODE_V);  // without ctrl, v is typed text, not a key of the console
    EXPECT_EQ(console_input, u"pasted\n");

    // Entering runs the line as Lua code, keeps it in the history once and
    // leaves it in the scrollback: the next line starts below it.
    tap(SDL_SCANCODE_BACKSPACE, {SDL_SCANCODE_LCTRL});
    tap(SDL_SCANCODE_DELETE, {SDL_SCANCODE_LCTRL});
    for (int round = 0; round < 2; ++round) {
        type("x = 41 + 1");
        const int32_t y = console_text_y;
        tap(SDL_SCANCODE_RETURN);
        EXPECT_EQ(console_text_y, y + 12);
        EXPECT_EQ(console_input, u"");
        EXPECT_EQ(console_cursor, 0u);
    }
    EXPECT_EQ(global_text("x"), "42");
    type("y = 1");
    tap(SDL_SCANCODE_RETURN);
    ASSERT_EQ(console_history, (std::deque<std::u16string>{u"x = 41 + 1", u"y = 1"}));
    EXPECT_EQ(console_history_index, 2u);

    const struct {
        SDL_Scancode key;
        const char16_t* input;
        uint32_t index;
    } recalls[] = {
        {SDL_SCANCODE_UP, u"y = 1", 1},      {SDL_SCANCODE_UP, u"x = 41 + 1", 0},
        {SDL_SCANCODE_UP, u"x = 41 + 1", 0},  // the oldest stays
        {SDL_SCANCODE_DOWN, u"y = 1", 1},    {SDL_SCANCODE_DOWN, u"", 2},
    };
    for (const auto& r : recalls) {
        tap(r.key);
        EXPECT_EQ(console_input, r.input);
        EXPECT_EQ(console_cursor, std::u16string_view(r.input).size());
        EXPECT_EQ(console_history_index, r.index);
    }
    type("zz");
    tap(SDL_SCANCODE_DOWN);  // past the newest already: nothing
    EXPECT_EQ(console_input, u"zz");

    // Without focus the keys do nothing and the line is not drawn.
    console_focus_for_tests = false;
    tap(SDL_SCANCODE_BACKSPACE);
    tap(SDL_SCANCODE_LEFT);
    EXPECT_EQ(console_input, u"zz");
    EXPECT_EQ(console_cursor, 2u);
}

TEST_F(ConsoleWindowTest, CtrlShortcutsAndEscapeStopAndResumeFromAnyWindow) {
    open();
    // The shortcuts act whichever window has focus.
    console_focus_for_tests = false;
    ASSERT_FALSE(lua_run_status(nullptr));
    tap(SDL_SCANCODE_G, {SDL_SCANCODE_LCTRL});
    EXPECT_TRUE(lua_run_status(nullptr)) << "ctrl+g resumes a stopped game";
    tap(SDL_SCANCODE_G);
    EXPECT_TRUE(lua_run_status(nullptr)) << "g alone is nothing";

    // Stopping requests quit, which ends the program after the frame.
    press(SDL_SCANCODE_GRAVE, {SDL_SCANCODE_RCTRL});
    EXPECT_FALSE(lua_run_status(nullptr)) << "ctrl+` stops it again";
    EXPECT_TRUE(quit_requested());
    cancel_quit();
    release(SDL_SCANCODE_GRAVE, {SDL_SCANCODE_RCTRL});
    EXPECT_FALSE(lua_run_status(nullptr));

    const auto lines = press(SDL_SCANCODE_R, {SDL_SCANCODE_LCTRL});
    EXPECT_TRUE(lines_contain(lines, {"ERR Can't run: nothing is loaded."}));
    cancel_quit();
    release(SDL_SCANCODE_R, {SDL_SCANCODE_LCTRL});

    // Escape stops the game, with the console focused only.
    logged([] { resume_program(); });
    tap(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(lua_run_status(nullptr));
    console_focus_for_tests = true;
    press(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(lua_run_status(nullptr));
}

TEST_F(ConsoleWindowTest, GeometryIsRememberedInTheMemoryDatAndUsedAtTheNextOpening) {
    open_memory({{"x", "100"}, {"y", "50"}, {"w", "300"}, {"h", "200"}, {"scale", "1"}});
    open();
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(console_window->sdl_window, &x, &y);
    SDL_GetWindowSize(console_window->sdl_window, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{100, 50, 300, 200}));
    EXPECT_EQ(screen()->width, 300);
    EXPECT_EQ(screen()->height, 200);

    // The game hears of its own windows' sizes, not of the console's.
    logged([] { resume_program(); });
    run("function _window_resize(name, w, h) resized = name .. ' ' .. w .. ' ' .. h end");
    Window* game = make_window("game", 64, 48, 1, "resize", "resize");
    ASSERT_TRUE(game);
    run("resized = nil");
    resize_window(console_window, 400, 320);
    EXPECT_EQ(global_text("resized"), "nil");
    EXPECT_EQ(screen()->width, 400);
    EXPECT_EQ(saved_memory("w"), "400");
    EXPECT_EQ(saved_memory("h"), "320");
    resize_window(game, 80, 60);
    EXPECT_EQ(global_text("resized"), "game 80 60");
    EXPECT_FALSE(remember_console_size(game, 1, 1));
    EXPECT_FALSE(remember_console_position(game, 1, 1));

    SDL_Event moved{};
    moved.type = SDL_WINDOWEVENT;
    moved.window.event = SDL_WINDOWEVENT_MOVED;
    moved.window.windowID = SDL_GetWindowID(console_window->sdl_window);
    moved.window.data1 = 123;
    moved.window.data2 = 45;
    SDL_PushEvent(&moved);
    pump();
    EXPECT_EQ(saved_memory("x"), "123");
    EXPECT_EQ(saved_memory("y"), "45");

    EXPECT_FALSE(set_console_scale(0));
    EXPECT_TRUE(set_console_scale(3));
    EXPECT_EQ(saved_memory("scale"), "3");
    EXPECT_EQ(screen()->width, 400 / 3);
    EXPECT_EQ(current_state(), state_slot(0));

    // Closing the window by hand runs the console's close: goodbye, quit,
    // and the display's own deletion then finds no window of that name.
    const auto lines = logged([] { close_window(console_window); });
    EXPECT_TRUE(lines_contain(lines, {"  . Console was shut down.",
                                      " !! Could not delete inexistant window 'zelto_console'."}));
    EXPECT_TRUE(quit_requested());
    EXPECT_FALSE(console_open);
    EXPECT_EQ(find_chunk("__zelto_console"), nullptr);
    EXPECT_EQ(find_window("zelto_console"), nullptr);
    // Closed: these do nothing.
    EXPECT_EQ(logged([] {
                  close_console();
                  focus_console();
                  console_write("dropped", false);
              }),
              std::vector<std::string>{});
    EXPECT_FALSE(remember_console_size(nullptr, 1, 1));
    EXPECT_FALSE(set_console_scale(2));
    cancel_quit();

    // The next opening takes up the remembered geometry, in whole console
    // pixels of the remembered scale.
    const uint8_t first_slot = console_state_slot;
    EXPECT_TRUE(lines_contain(open_fresh(), {"  . Created new memory chunk '__zelto_console'.",
                                             "  . Created new window 'zelto_console'."}));
    EXPECT_NE(console_state_slot, first_slot) << "a closed console keeps its slot";
    free_state(first_slot);
    SDL_GetWindowPosition(console_window->sdl_window, &x, &y);
    SDL_GetWindowSize(console_window->sdl_window, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{123, 45, 399, 318}));
    EXPECT_EQ(screen()->width, 400 / 3);
    EXPECT_EQ(screen()->height, 320 / 3);
}

}  // namespace
