// to_hex, the escaping of outside texts, and the argument conversions every
// binding shares.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/hooks.h"
#include "core/hooks.h"
#include "core/log.h"
#include "core/quit.h"
#include "log_capture.h"
#include "lua/args.h"

// Checks the texts that reach the log and the conversion of Lua arguments to numbers and strings.
// Most tests run a table of inputs through one function without side effects. The error test is
// the exception: it swaps the log hooks of the whole process and has to put the engine's back. The
// conversions are first held to fixed values, then to std::floor and std::trunc near the limits of
// each width, and last tried on the stack of a bare Lua state.
TEST(ToHex, FormatsValuesAsTheLogAndHexShowThem) {
    struct Case {
        uint32_t value;
        // whole_bytes pads to an even number of digits, so 10 becomes 0A and 0x12345 becomes
        // 012345; prefix adds the 0x.
        bool whole_bytes, prefix;
        const char* expected;
    };
    const Case cases[] = {
        {0, true, true, "0x00"},        {0, false, true, "0x0"},       {10, true, true, "0x0A"},
        {10, false, true, "0xA"},       {10, false, false, "A"},       {10, true, false, "0A"},
        {256, true, false, "0100"},     {4096, true, true, "0x1000"},  {0xFFFFFFFF, true, true, "0xFFFFFFFF"},
        {0xFFFFFFFE, true, true, "0xFFFFFFFE"}, {0x12345, true, true, "0x012345"}, {0x12345, false, true, "0x12345"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(to_hex(c.value, c.whole_bytes, c.prefix), c.expected) << "value " << c.value;
}

TEST(EscapeLogText, ControlCharactersCannotStartALine) {
    struct Case {
        // A std::string, because one case holds a zero byte that would end a C string; its length
        // of 9 is given for the same reason.
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {"plain name.png", "plain name.png"},
        {"a\nERR forged", "a\\nERR forged"},
        {"cr\rtab\t", "cr\\rtab\\t"},
        {std::string("nul\0bell\x07", 9), "nul\\x00bell\\x07"},
        {"del\x7f esc\x1b[2J", "del\\x7F esc\\x1B[2J"},
        {"back\\slash stays", "back\\slash stays"},
        {"caf\xc3\xa9 \xff", "caf\xc3\xa9 \xff"},  // bytes from 0x80 up are text (UTF-8), kept
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(escape_log_text(c.text), c.expected) << c.expected;
}

// The error path runs when memory may be gone: a step of it that finds
// none (a crash log's free name, the dialog's title, the console) is left
// out, and the error line is still written.
TEST(LogError, StepsThatFindNoMemoryAreLeftOut) {
    LogHooks starved;
    // Asks for a copy of the log from within the error path, so that the throwing free_log_path
    // comes into play.
    starved.stop_game_on_error = [](const std::string&) { duplicate_log("crash_log"); };
    starved.free_log_path = [](const std::string&) -> std::string { throw std::bad_alloc(); };
    starved.project_title = []() -> std::string { throw std::bad_alloc(); };
    starved.console_line = [](std::string_view, bool) { throw std::bad_alloc(); };
    set_log_hooks(starved);
    std::vector<std::string> lines;
    EXPECT_NO_THROW(lines = logged([] { log_error("the report"); }));
    // Comes before the comparison, so the throwing hooks are gone whatever its outcome. The error
    // also requested quit, which the next line takes back.
    install_engine_hooks();
    cancel_quit();
    EXPECT_EQ(lines, std::vector<std::string>{"ERR the report"});
}

TEST(ArgumentConversions, FloorTruncateAndOutOfRange) {
    EXPECT_EQ(to_floor32(2.7), 2);
    EXPECT_EQ(to_floor32(-2.3), -3);
    EXPECT_EQ(to_trunc32(2.7), 2);
    EXPECT_EQ(to_trunc32(-2.3), -2);
    // The fraction is cut before the range test, so 2147483647.9 still fits, while 2147483648.0 is
    // one too many and gives the minimum.
    EXPECT_EQ(to_trunc32(2147483647.9), 2147483647);
    EXPECT_EQ(to_trunc32(2147483648.0), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(to_trunc32(std::nan("")), std::numeric_limits<int32_t>::min());
    // Out of range gives the minimum, not the wrapped value -25536.
    EXPECT_EQ(to_trunc16(40000), std::numeric_limits<int16_t>::min());
    EXPECT_EQ(to_trunc16(-1.5), -1);
    EXPECT_EQ(to_trunc64(1e30), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(to_trunc64(-4294967296.5), -4294967296LL);
    // Too low and too high give the same result; there is no clamping to the nearer end.
    EXPECT_EQ(to_floor32(-1e10), std::numeric_limits<int32_t>::min());
}

// The conversions skip std::floor and std::trunc; they must still agree
// with them (floor or truncate, then the width's range test) on every
// awkward value: halves, values next to each end of every width, signed
// zeros, infinities and NaN.
TEST(ArgumentConversions, AgreeWithFloorAndTruncAtTheEdges) {
    auto fit = [](double whole, double low, double high, int64_t min) {
        // Both comparisons are false for NaN, which so ends at the minimum. The cast comes after
        // the test because casting a double that int64_t cannot hold is undefined.
        return whole >= low && whole < high ? int64_t(whole) : min;
    };
    std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 2.5, -2.5, 1e300, -1e300,
                                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                  std::nan(""), std::numeric_limits<double>::denorm_min(),
                                  -std::numeric_limits<double>::denorm_min()};
    // These are 2 to the powers 15, 31 and 63, each the first value above its signed width;
    // negated, they are the lowest that fit.
    for (const double edge : {32768.0, 2147483648.0, 9223372036854775808.0})
        for (const double e : {edge, -edge})
            for (const double step : {-1.5, -1.0, -0.5, -1e-6, 0.0, 1e-6, 0.5, 1.0, 1.5}) {
                values.push_back(e + step);
                // Near the largest edge doubles lie 1024 or more apart, so the small steps above
                // round back to the edge itself. nextafter gives the real neighbours on both
                // sides.
                values.push_back(std::nextafter(e, 0.0));
                values.push_back(std::nextafter(e, e * 2));
            }
    for (const double v : values) {
        EXPECT_EQ(to_floor32(v), fit(std::floor(v), -2147483648.0, 2147483648.0, INT32_MIN)) << v;
        EXPECT_EQ(to_trunc16(v), fit(std::trunc(v), -32768.0, 32768.0, INT16_MIN)) << v;
        EXPECT_EQ(to_trunc32(v), fit(std::trunc(v), -2147483648.0, 2147483648.0, INT32_MIN)) << v;
        // The upper limit is exclusive because 2 to the power 63 is exact as a double, while
        // INT64_MAX is not.
        EXPECT_EQ(to_trunc64(v), fit(std::trunc(v), -9223372036854775808.0, 9223372036854775808.0, INT64_MIN)) << v;
    }
}

TEST(ArgumentConversions, TextsOfLuaValues) {
    // The values pushed below take stack slots 1 to 6 in order; slot 9 stays empty and stands for
    // an argument that was not passed.
    lua_State* L = luaL_newstate();
    lua_pushnumber(L, 3);
    lua_pushnumber(L, 0.5);
    lua_pushboolean(L, 1);
    lua_newtable(L);
    lua_pushnil(L);
    lua_pushlstring(L, "ab\0cd", 5);
    EXPECT_EQ(arg_string(L, 1), "3");
    // lua_tolstring turns a number on the stack into a string in place, so the conversion has to
    // work on a copy.
    EXPECT_EQ(lua_type(L, 1), LUA_TNUMBER) << "the argument itself stays a number";
    EXPECT_EQ(arg_string(L, 2), "0.5");
    EXPECT_EQ(arg_string(L, 3), "");
    EXPECT_EQ(arg_string(L, 4), "");
    EXPECT_EQ(arg_string(L, 6), "ab") << "a text is taken up to its first zero byte";
    EXPECT_EQ(arg_string(L, 9), "");
    EXPECT_EQ(lua_value_text(L, 1), "3");
    // Unlike arg_string, which gives an empty text for a boolean or a table, this names every
    // value so that it can be shown.
    EXPECT_EQ(lua_value_text(L, 3), "true");
    EXPECT_EQ(lua_value_text(L, 4), "[table]");
    EXPECT_EQ(lua_value_text(L, 5), "[nil]");
    EXPECT_EQ(lua_value_text(L, 9), "[nil]");
    // Lands in slot 7: a numeric text is accepted where a number is wanted.
    lua_pushstring(L, "12");
    EXPECT_EQ(arg_floor(L, 7), 12);
    EXPECT_EQ(arg_floor(L, 3), 0) << "a boolean passed as a number is 0";
    lua_close(L);
}
