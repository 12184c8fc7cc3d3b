// The Lua host seen from engine code: events, the print pattern the engine
// writes into the prelude's wrapper, and the sandbox's keep-list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/register.h"
#include "core/quit.h"
#include "display/window_settings_lua.h"
#include "input/text_input_lua.h"
#include "log_capture.h"
#include "lua/host.h"
#include "online/workshop_lua.h"
#include "process_state.h"

namespace {

class LuaHostTest : public ProcessStateTest {
protected:
    void SetUp() override {
        create_lua_state();
        L = lua_host_state();
        ASSERT_NE(L, nullptr);
    }

    void run(const std::string& code) { ASSERT_EQ(run_lua_string(code), 0) << code; }

    std::string global_text(const char* name) {
        lua_getglobal(L, name);
        std::string text = lua_isnil(L, -1) ? "nil" : lua_isstring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1);
        lua_pop(L, 1);
        return text;
    }

    // The print wrapper's substitution pattern, read from its upvalue.
    std::string print_pattern() {
        lua_getglobal(L, "_S");
        lua_getfield(L, -1, "print");
        const char* name = lua_getupvalue(L, -1, 1);
        EXPECT_STREQ(name, "_repptrn");
        std::string text = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1);
        lua_pop(L, 3);
        return text;
    }

    double global_number(const char* name) {
        lua_getglobal(L, name);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }

    lua_State* L = nullptr;
};

// The prelude's polynomials in turns, written out from their description.
double described_cos(double a) {
    const double p = std::fabs(4 * std::fmod(std::fabs(a), 1.0) - 2) - 1, q = p * p;
    const double r = 1.5707963267948965580 * p - 0.64581411791873211126 * q * p +
                     0.079239255452774770561 * q * q * p - 0.0042214643289391062808 * q * q * q * p;
    return std::clamp(r, -1.0, 1.0);
}

double described_atan2(double x, double y) {
    const auto f = [](double a) { return 0.125 * a - a * (std::fabs(a) - 1) * (0.03894521457 + 0.01055197272 * std::fabs(a)); };
    if (x >= 0 && y >= 0) return y < x ? f(y / x) : 0.25 - f(x / y);
    if (x >= 0) return -y < x ? f(y / x) : -0.25 - f(x / y);
    if (y >= 0) return y < -x ? f(y / x) + 0.5 : 0.25 - f(x / y);
    return y > x ? f(y / x) - 0.5 : -0.25 - f(x / y);
}

}  // namespace

TEST_F(LuaHostTest, EventArgumentsArriveWithEmptyTextsAsNil) {
    run("function _window_resize(a, b) got_a, got_b = a, tostr(b) end\n"
        "_lib_window_resize.x = function(a, b) lib_a, lib_b = a, tostr(b) end\n");
    resume_program();
    call_lua_event("_window_resize", {"main", ""});
    EXPECT_EQ(global_text("got_a"), "main");
    EXPECT_EQ(global_text("got_b"), "nil");
    EXPECT_EQ(global_text("lib_a"), "main");
    EXPECT_EQ(global_text("lib_b"), "nil");
}

TEST_F(LuaHostTest, EventsReachOnlyARunningGame) {
    run("function _window_focus(a) focused = a end");
    call_lua_event("_window_focus", {"yes"});
    EXPECT_EQ(global_text("focused"), "nil");
}

// The run state outlives the Lua state; forgetting it is a fresh process's:
// nothing to run, no game running or crashed.
TEST_F(LuaHostTest, ForgettingTheRunStateLeavesNothingToRunAndNoCrash) {
    set_main_script("absent");
    logged([] { EXPECT_NE(run_lua_string("error('boom')"), 0); });
    bool crashed = false;
    lua_run_status(&crashed);
    ASSERT_TRUE(crashed);
    close_lua_state();
    create_lua_state();
    lua_run_status(&crashed);
    EXPECT_TRUE(crashed) << "a new Lua state keeps the run state";

    forget_run_state();
    EXPECT_FALSE(lua_run_status(&crashed));
    EXPECT_FALSE(crashed);
    const auto lines = logged([] { run_main_script(); });
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ERR Can't run: nothing is loaded."), lines.end());
    cancel_quit();
}

TEST_F(LuaHostTest, PrintPatternEscapesTheChosenSymbol) {
    struct Case {
        char16_t symbol;
        const char* pattern;
    };
    for (const Case& c : {Case{u'&', "&(%d)"}, Case{u'%', "%%(%d)"}, Case{u'.', "%.(%d)"}, Case{u'[', "%[(%d)"},
                          Case{u'\u00e9', "\xc3\xa9(%d)"}, Case{u'\u20ac', "\xe2\x82\xac(%d)"}, Case{0, "nil"}}) {
        update_print_pattern(c.symbol);
        EXPECT_EQ(print_pattern(), c.pattern) << "symbol " << int(c.symbol);
    }
}

TEST_F(LuaHostTest, SandboxKeepsOnlyItsOwnNames) {
    for (const char* gone : {"print_col", "bprint_col", "console_print", "toggle_watch", "close_askfile", "init_rng",
                             "is_table", "_o_srand", "_o_rnd", "_o_irnd", "string", "table", "math", "pcall",
                             "os", "io", "debug", "loadstring", "dofile", "select", "next", "tostring", "pack",
                             "collectgarbage", "package", "bit", "coroutine"})
        EXPECT_EQ(global_text(gone), "nil") << gone;
    for (const char* kept : {"jit", "corout", "ipairs", "flr", "sbs", "traceback", "shl", "lib_call", "all", "rnd",
                             "cprint", "print", "_S", "_O", "_lib_init", "_lib_window_focus"})
        EXPECT_NE(global_text(kept), "nil") << kept;
    EXPECT_EQ(global_text("IN_EXPORT"), "boolean");
    run("same_print = (_S.print == print) and 'yes' or 'no'; has_s = (_S._S == _S) and 'yes' or 'no'");
    EXPECT_EQ(global_text("same_print"), "yes");
    EXPECT_EQ(global_text("has_s"), "yes");
}

TEST_F(LuaHostTest, BytecodeIsRefused) {
    // Precompiled chunks could break out of the sandbox: loaders take text only.
    const std::string bytecode = std::string("\x1bLJ\x02\x00", 5) + "garbage";
    EXPECT_NE(run_lua_string(bytecode), 0);
}

// Engine code reads the game's globals outside any protected call. A game
// whose global table raises for unknown names (a common strict mode) must
// read as not defining them, not end the process; an __index that answers
// is still honoured.
TEST_F(LuaHostTest, StrictGlobalTableReadsAsAbsentOutsideLuaCode) {
    run("setmetatable(_G, {__index = function(_, k) error('undefined global ' .. k, 2) end})");
    resume_program();
    EXPECT_FALSE(call_lua_global("_update"));
    call_lua_event("_window_focus", {"main"});
    run("function _draw() drawn = 'yes' end");
    EXPECT_TRUE(call_lua_global("_draw")) << "a defined entry point is still called, and lib_call after it";
    EXPECT_EQ(global_text("drawn"), "yes");

    // The wrappers' snapshot read the same way.
    run("_S.print = nil setmetatable(_S, getmetatable(_G))");
    update_print_pattern(u'&');

    run("setmetatable(_G, {__index = {_update = function() via_index = 'yes' end}})");
    EXPECT_TRUE(call_lua_global("_update"));
    EXPECT_EQ(global_text("via_index"), "yes");
}

// The prelude's own cos, sin and atan2 (Lua code, not the engine's C++
// functions) away from quarter turns and axes, where every coefficient and
// every octant counts: each against its polynomial and against the true
// value within the polynomial's error.
TEST_F(LuaHostTest, PreludeTrigonometryAtAnglesWhereEveryTermCounts) {
    const double turn = 6.283185307179586;
    struct Case {
        std::string call;
        double described, truth, tolerance;
    };
    std::vector<Case> cases;
    for (double a : {0.1, -0.37, 1.7, 0.6, 0.3125, -2.05}) {
        const std::string angle = std::to_string(a);
        cases.push_back({"cos(" + angle + ")", described_cos(a), std::cos(turn * a), 2e-5});
        cases.push_back({"sin(" + angle + ")", described_cos(a - 0.25), std::sin(turn * a), 2e-5});
    }
    for (const auto& [x, y] : {std::pair{3.0, 1.0}, {1.0, 3.0}, {-1.0, 3.0}, {-3.0, 1.0}, {-3.0, -1.0}, {-1.0, -3.0},
                               {1.0, -3.0}, {3.0, -1.0}, {2.5, 0.4}}) {
        cases.push_back({"atan2(" + std::to_string(x) + ", " + std::to_string(y) + ")", described_atan2(x, y),
                         std::atan2(y, x) / turn, 3e-4});
    }
    for (const Case& c : cases) {
        run("result = " + c.call);
        const double got = global_number("result");
        EXPECT_NEAR(got, c.described, 1e-12) << c.call;
        EXPECT_NEAR(got, c.truth, c.tolerance) << c.call;
    }
}

// The whole global set of a game's state: the engine's globals as the
// registration table installs them (less the ones the sandbox's snippets
// take away), the kept standard values, the prelude's helpers and what the
// set-up adds. Anything else is a leak from the standard libraries or the
// engine.
TEST_F(LuaHostTest, TheSandboxHoldsExactlyTheExpectedGlobals) {
    char program[] = "zelto";
    char* argv[] = {program};
    close_lua_state();
    set_exe_args(1, argv);
    create_lua_state();
    set_exe_args(0, nullptr);
    L = lua_host_state();
    ASSERT_NE(L, nullptr);

    // Registered, then moved into _O or removed by the snippets.
    const std::set<std::string> taken_by_the_sandbox = {"_o_srand", "_o_rnd",     "_o_irnd",     "close_askfile",
                                                        "console_print", "print_col", "bprint_col", "toggle_watch"};
    std::set<std::string> expected;
    for (const std::string& name : registered_global_names())
        if (!taken_by_the_sandbox.count(name)) expected.insert(name);
    const char* kept_standard_values[] = {
        "jit", "corout", "_G", "ipairs", "pairs", "type", "unpack", "error", "traceback", "getfenv", "setfenv",
        "add", "deli", "concat", "sort", "getmetatable", "setmetatable", "rawset", "rawget", "chr", "sub", "tostr",
        "tonum", "find", "match", "sbs", "format", "bnot", "band", "bor", "bxor", "shl", "shr", "lshr", "rotl",
        "rotr", "abs", "flr", "sqrt", "max", "min", "expn", "loga"};
    const char* prelude_names[] = {
        "argtype", "del", "all", "foreach", "split", "ord", "atan2", "cos", "sin", "mid", "twv", "warp", "sqrdist",
        "dist", "lerp", "sqr", "cub", "pow", "round", "ceil", "sgn", "srand", "rnd", "irnd", "lib_call", "_lib_init",
        "_lib_update", "_lib_draw", "_lib_window_resize", "_lib_window_focus",
        // the wrapper snippets and the set-up
        "print", "bprint", "cprint", "watch", "unwatch", "askfile", "IN_EXPORT", "_S", "_O", "EXE_ARGS"};
    expected.insert(std::begin(kept_standard_values), std::end(kept_standard_values));
    expected.insert(std::begin(prelude_names), std::end(prelude_names));

    std::set<std::string> present;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TSTRING) present.insert(lua_tostring(L, -1));
        else ADD_FAILURE() << "a global under a key that is not a name";
    }
    std::vector<std::string> leaked, missing;
    std::set_difference(present.begin(), present.end(), expected.begin(), expected.end(), std::back_inserter(leaked));
    std::set_difference(expected.begin(), expected.end(), present.begin(), present.end(), std::back_inserter(missing));
    EXPECT_EQ(leaked, std::vector<std::string>{}) << "globals that should not be there";
    EXPECT_EQ(missing, std::vector<std::string>{}) << "globals that should be there";
}

// The callbacks kept under reserved globals enter game code the guarded way:
// inside them Lua code counts as running (so a run or reset asked for there
// waits for the frame's end), and a stop unwinds to the entry as a stop, not
// as an error.
TEST_F(LuaHostTest, ReservedGlobalCallbacksAreGuardedEntries) {
    lua_register(L, "inside_lua", [](lua_State* state) {
        lua_pushboolean(state, lua_code_running());
        return 1;
    });
    const struct {
        const char* kind;
        const char* global;
        void (*call)();
    } cases[] = {
        {"text input", "___txtinp_foo", [] { txtinp_callback("a"); }},
        {"window close", "___winclose_w_foo", [] { window_close_callback("w"); }},
        {"new workshop item", "__steamws_new", [] { workshop_new_callback(7); }},
        {"workshop install", "__steamws_install", [] { workshop_install_callback(); }},
    };
    for (const auto& c : cases) {
        run(std::string(c.global) + " = function() seen = tostr(inside_lua()) stop() after = true end");
        run("seen, after = nil, nil");
        logged([] { resume_program(); });
        const std::vector<std::string> lines = logged(c.call);
        EXPECT_EQ(global_text("seen"), "true") << c.kind;
        EXPECT_EQ(global_text("after"), "nil") << c.kind << ": the stop unwinds the callback";
        EXPECT_EQ(lines, std::vector<std::string>{}) << c.kind << ": a stop is not an error";
        EXPECT_FALSE(lua_code_running()) << c.kind;
    }
}
