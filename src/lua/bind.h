// How a binding is installed: wrapped so that the host always knows which
// Lua thread called into the engine. Nothing of the host itself is here, so
// that bindings on the floors below it take bound<> without reaching it.
#pragma once

#include <lua.hpp>

// The Lua thread of the innermost binding or guarded call running; null
// outside them. Read it through the host's current_lua_thread().
inline lua_State* active_lua_thread = nullptr;

// Keeps current_lua_thread() right for the time a binding runs, also when
// a Lua error unwinds through it. Inline, as every binding call runs it: a
// load and two stores.
class LuaThreadScope {
public:
    explicit LuaThreadScope(lua_State* L) : previous_(active_lua_thread) { active_lua_thread = L; }
    ~LuaThreadScope() { active_lua_thread = previous_; }
    LuaThreadScope(const LuaThreadScope&) = delete;
    LuaThreadScope& operator=(const LuaThreadScope&) = delete;

private:
    lua_State* previous_;
};

template <lua_CFunction binding>
int bound(lua_State* L) {
    LuaThreadScope scope(L);
    return binding(L);
}
