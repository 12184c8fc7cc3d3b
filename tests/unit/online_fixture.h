// The online services against the fake Steam and Discord clients, with a
// fresh Lua state holding the engine's globals. Each test starts with Steam
// not initialised and Discord not connected; whatever a test leaves
// outstanding (a workshop upload, a leaderboard find) is ended afterwards,
// because those modules keep their records for the whole program.
#pragma once

#include <gtest/gtest.h>

#include "fake_discord.h"
#include "fake_steam.h"
#include "log_capture.h"
#include "lua/host.h"
#include "online/discord.h"
#include "online/steam.h"
#include "online/workshop.h"
#include "process_state.h"

class OnlineTest : public ProcessStateTest {
protected:
    void SetUp() override {
        static int tests_run = 0;
        test_number = ++tests_run;
        steam = &fake_steam();
        steam->init_result = 1;
        logged([] { steam_init(0); });
        steam->init_result = 0;
        steam->calls.clear();
        discord = &fake_discord();
        create_lua_state();
        L = lua_host_state();
        ASSERT_NE(L, nullptr);
    }

    void TearDown() override {
        logged([this] {
            steam_init(0);
            for (const SteamAPICall_t call : steam->issued) fake_steam_complete(call, std::string(), true);
            steam_frame();
            workshop_take_message();
            workshop_set_install_hook(nullptr);
            discord_shutdown();
            stop_program(false);
        });
        close_lua_state();
        forget_run_state();
        remove_fake_steam();
        remove_fake_discord();
    }

    // Initialises Steam on the fake and forgets the calls that made.
    void init_steam(uint32_t app_id = 480) {
        steam->init_result = 0;
        bool ok = false;
        logged([&] { ok = steam_init(app_id); });
        ASSERT_TRUE(ok);
        steam->calls.clear();
    }

    // Runs one frame's dispatch; its log lines.
    std::vector<std::string> frame() {
        return logged([] { steam_frame(); });
    }

    void run(const std::string& code) { ASSERT_EQ(run_lua_string(code), 0) << code; }

    // A global as text: "nil", a string or number as it is, else its type.
    std::string global_text(const char* name) {
        lua_getglobal(L, name);
        std::string text = lua_isnil(L, -1)      ? "nil"
                           : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                           : lua_isstring(L, -1)  ? lua_tostring(L, -1)
                                                  : luaL_typename(L, -1);
        lua_pop(L, 1);
        return text;
    }

    // A leaderboard name of this test's own: boards live as long as the program,
    // also when a test runs again in the same process.
    std::string board(const std::string& name) {
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "#" +
               std::to_string(test_number) + "/" + name;
    }

    int test_number = 0;
    FakeSteam* steam = nullptr;
    FakeDiscord* discord = nullptr;
    lua_State* L = nullptr;
};
