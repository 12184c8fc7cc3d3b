// What the Lua host needs of the floors above it, installed by the program's
// top at start-up. A missing one is skipped.
#pragma once

struct lua_State;

struct LuaHostHooks {
    // The sandbox prelude and every engine global, into a fresh state.
    void (*install_globals)(lua_State* L) = nullptr;
    // The reset sequence that comes before every run of the main script.
    void (*reset_before_run)() = nullptr;
    // A running game was just stopped: what that means beyond the host (the
    // console comes forward and says so, every sound channel stops).
    void (*game_stopped)() = nullptr;
};
void set_lua_host_hooks(const LuaHostHooks& hooks);
