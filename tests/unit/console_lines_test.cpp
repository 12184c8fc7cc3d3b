// The console's pure parts, without a window: how the input line breaks
// into rows, where the window goes, what the remembered texts mean, the
// key repeat, the lenient UTF-8 reading of written text, and how an entered
// line runs (as Lua code or as a command with word arguments).
#include <gtest/gtest.h>

#include "core/utf16.h"
#include "log_capture.h"
#include "lua/host.h"
#include "tools/console.h"
#include "tools/console_keys.h"
#include "tools/console_window.h"
#include "process_state.h"

namespace {

std::string rows_text(const std::vector<ConsoleRow>& rows) {
    std::string text;
    for (const ConsoleRow& row : rows) text += "[" + std::to_string(row.start) + "," + std::to_string(row.end) + ")";
    return text;
}

// A surface 50 pixels wide with the input at x = 13: six characters fit
// (the sixth ends at x = 49), the seventh overflows.
TEST(ConsoleRows, InputLineBreaksAtSpacesLineEndsOrTheOverflowingCharacter) {
    const struct {
        std::u16string line;
        const char* rows;
    } cases[] = {
        {u"", "[0,0)"},
        {u"abc", "[0,3)"},
        {u"abcdefghij", "[0,6)[6,10)"},  // a word without spaces is cut
        {u"ab cd efgh", "[0,5)[6,10)"},  // at the last space, which is dropped
        {u"ab\tcd efgh", "[0,5)[6,10)"},
        {u"abcdef g", "[0,6)[7,8)"},     // the overflowing space itself is the break
        {u"ab\r\ncd", "[0,2)[4,6)"},     // CR LF is one break
        {u"ab\rcd", "[0,2)[3,5)"},
        {u"a\n\nb", "[0,1)[2,2)[3,4)"},
        {u"abcdefghijklmnopq", "[0,6)[6,12)[12,17)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rows_text(break_console_rows(c.line, console_input_x, 50)), c.rows)
            << std::string(c.line.begin(), c.line.end());
    // Too narrow for any character: the first row is empty, then one a row.
    EXPECT_EQ(rows_text(break_console_rows(u"abc", console_input_x, 10)), "[0,0)[0,1)[1,2)[2,3)");
}

TEST(ConsoleGeometry, WindowPlacementOnTheUsableArea) {
    const ConsoleRect hd{0, 0, 1920, 1040};
    const struct {
        std::optional<ConsoleRect> remembered;
        int32_t scale;
        ConsoleRect usable, expected;
    } cases[] = {
        // Nothing remembered: the right-hand strip, 256 console pixels wide.
        {std::nullopt, 2, hd, {1408, 0, 512, 1040}},
        {std::nullopt, 2, {0, 0, 300, 700}, {0, 0, 300, 700}},
        {std::nullopt, 1, hd, {1664, 0, 256, 1040}},
        // Too small grows to 128 x 64 console pixels.
        {ConsoleRect{100, 50, 100, 60}, 2, hd, {100, 50, 256, 128}},
        // Too wide for the room right of x shrinks to that room.
        {ConsoleRect{1000, 100, 1200, 500}, 2, hd, {1000, 100, 920, 500}},
        // Less room than the minimum: the minimum, moved inside the area.
        {ConsoleRect{1800, 900, 600, 400}, 2, hd, {1664, 900, 256, 140}},
        {ConsoleRect{-500, -20, 400, 300}, 2, hd, {0, 0, 400, 300}},
        // A second display to the right.
        {ConsoleRect{2000, 10, 300, 300}, 2, {1920, 0, 1280, 1024}, {2000, 10, 300, 300}},
    };
    for (const auto& c : cases) {
        const ConsoleRect r = place_console_window(c.remembered, c.scale, c.usable);
        EXPECT_EQ(r, c.expected) << "got " << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
}

TEST(ConsoleGeometry, RememberedTextsMustBeDecimalIntegers) {
    const RememberedConsole all = parse_remembered_console("-10", "20", "300", "400", "3");
    ASSERT_TRUE(all.rect);
    EXPECT_EQ(*all.rect, (ConsoleRect{-10, 20, 300, 400}));
    EXPECT_EQ(all.scale, 3);

    const struct {
        const char *x, *scale;
        bool has_rect;
        int32_t expected_scale;
    } cases[] = {
        {"", "", false, 2},        {"12px", "0", false, 2},   {" 5", "-1", false, 2},
        {"99999999999", "1.5", false, 2}, {"7", "1", true, 1}, {"7", "x", true, 2},
    };
    for (const auto& c : cases) {
        const RememberedConsole r = parse_remembered_console(c.x, "0", "10", "10", c.scale);
        EXPECT_EQ(r.rect.has_value(), c.has_rect) << c.x;
        EXPECT_EQ(r.scale, c.expected_scale) << c.scale;
    }
}

TEST(ConsoleKeyRepeat, OnceAtOnceThenEveryFiftiethAfterHalfASecond) {
    const struct {
        double held, dt;
        bool due;
    } cases[] = {
        {0.0, 0.016, false}, {0.49, 0.016, false}, {0.5, 0.016, true},   {0.512, 0.016, true},
        {0.528, 0.016, false}, {0.556, 0.016, true}, {0.62, 0.01, false}, {0.73, 0.1, true},
    };
    for (const auto& c : cases) EXPECT_EQ(console_key_repeat_due(c.held, c.dt), c.due) << c.held << " " << c.dt;

    // Held for frames of 1/64 s up to 63/64 s: one repeat for each of 0.5,
    // 0.55, ..., 0.95, and none before.
    int repeats = 0;
    for (int k = 1; k < 64; ++k) {
        const bool due = console_key_repeat_due(k / 64.0, 1 / 64.0);
        if (k < 32) {
            EXPECT_FALSE(due) << k;
        }
        repeats += due;
    }
    EXPECT_EQ(repeats, 10);
}

TEST(ConsoleText, InvalidUtf8BecomesReplacementCharactersAndTheRestStays) {
    const struct {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"ok", u"ok"},
        {"a\xff" "b", u"a\uFFFDb"},
        {"\xc3", u"\uFFFD"},                       // cut short
        {"x\xc3\xa9\xe2\x82" "y", u"x\u00e9\uFFFD\uFFFDy"},
        {"\xed\xa0\x80!", u"\uFFFD\uFFFD\uFFFD!"},  // an encoded surrogate
        {"\xf0\x9f\x98\x80", u"\U0001F600"},
    };
    for (const auto& c : cases) EXPECT_EQ(to_utf16_replacing(c.in), c.out) << c.in;
}

class ConsoleLineTest : public ProcessStateTest {
protected:
    void SetUp() override {
        logged([] { create_lua_state(); });
        ASSERT_EQ(run_lua_string("function rec(...) local a = {...}; got = concat(a, '|'); n = #a end\n"
                                 "function lib_call(name) lib = name end"),
                  0);
    }

    std::vector<std::string> run_line(const std::u16string& line) {
        return logged([&] { run_console_line(line); });
    }

    static std::string global_text(const char* name) {
        lua_State* L = lua_host_state();
        lua_getglobal(L, name);
        std::string text = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
};

TEST_F(ConsoleLineTest, CommandsCallTheGlobalWithWordArguments) {
    const struct {
        std::u16string line;
        const char *got, *n;
        std::vector<std::string> log;
    } cases[] = {
        {u"rec a b", "a|b", "2", {"  . a", "  . b"}},
        {u"rec  word", "word", "1", {"  . word"}},           // two spaces: no empty argument
        {u"rec word ", "word|", "2", {"  . word", "  . "}},  // a trailing space: a last, empty one
        {u"rec \xD800", "\xEF\xBF\xBD", "1", {"  . \xEF\xBF\xBD"}},  // an unpaired surrogate runs as U+FFFD
        // A pasted line break reaches the game as it is and the log escaped.
        {u"rec a\nERR x", "a\nERR|x", "2", {"  . a\\nERR", "  . x"}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run_lua_string("got, n, lib = nil, nil, nil"), 0);
        EXPECT_EQ(run_line(c.line), c.log);
        EXPECT_EQ(global_text("got"), c.got);
        EXPECT_EQ(global_text("n"), c.n);
        EXPECT_EQ(global_text("lib"), "nil") << "lib_call follows only a call without arguments";
    }

    // A bare name: no arguments, then lib_call with the name.
    EXPECT_EQ(run_line(u"rec"), std::vector<std::string>{});
    EXPECT_EQ(global_text("n"), "0");
    EXPECT_EQ(global_text("lib"), "rec");

    // Names that are no function do nothing and say nothing.
    EXPECT_EQ(run_line(u"nothing"), std::vector<std::string>{});
    EXPECT_EQ(run_line(u"nothing at all"), (std::vector<std::string>{"  . at", "  . all"}));
}

TEST_F(ConsoleLineTest, LinesWithLuaCharactersRunAsCode) {
    EXPECT_EQ(run_line(u"x = 5"), std::vector<std::string>{});
    EXPECT_EQ(global_text("x"), "5");
    run_line(u"rec(1, 'q')");
    EXPECT_EQ(global_text("got"), "1|q");

    // A command whose argument holds a hyphen is Lua code, and a syntax
    // error there: the global is not called.
    ASSERT_EQ(run_lua_string("got = nil"), 0);
    const auto lines = run_line(u"rec my-folder");
    EXPECT_EQ(global_text("got"), "nil");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with("ERR ")) << lines[0];
}

}  // namespace
