// The Lua host seen from engine code: events, the print pattern the engine
// writes into the prelude's wrapper, and the sandbox's keep-list.
#include <gtest/gtest.h>

#include "lua/host.h"

namespace {

class LuaHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        create_lua_state();
        L = lua_host_state();
        ASSERT_NE(L, nullptr);
    }
    void TearDown() override {
        stop_program(false);
        close_lua_state();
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

    lua_State* L = nullptr;
};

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
