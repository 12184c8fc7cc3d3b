// Limits on nested entries into Lua code.
//
// Every engine call that runs Lua code (require, step, execute, zelto_step),
// every coroutine resume and every kept library function that calls back
// into Lua (sbs, format, sort) puts native frames on the one C stack, and Lua
// code can make them nest without end. LuaJIT does not count them, so the
// process would die on the stack's guard page. Each such entry is checked
// here first: past `max_lua_nesting` levels in progress, or with less than
// `lua_stack_reserve` bytes of native stack left, it becomes the error
// "<what> nested too deeply." through log_error, the usual error road.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct lua_State;

// Like Lua's own limit on nested C calls.
inline constexpr size_t max_lua_nesting = 200;
// Room kept for the engine work under the innermost level (drawing,
// presenting, a file write, the error report itself).
inline constexpr size_t lua_stack_reserve = 256 * 1024;

// Held by the engine calls that run Lua code for as long as they run.
class LuaNesting {
public:
    explicit LuaNesting(const char* what);
    ~LuaNesting();
    LuaNesting(const LuaNesting&) = delete;
    LuaNesting& operator=(const LuaNesting&) = delete;

    // False when the level was refused (the error is then reported; inside
    // a guarded call the constructor raised it and never returned).
    bool entered() const { return entered_; }

private:
    bool entered_ = false;
    size_t library_levels_ = 0;
};

// The sandbox's guard for library functions that call back into Lua: a
// Lua function of one argument, the name the game knows the function by.
// The prelude calls it before it tail-calls the library function, so the
// level has no end to mark: levels whose native frames are gone are dropped
// at the next check.
int l_check_lua_nesting(lua_State* L);
// The text of the last nesting failure of the running guarded call, or
// nil: the prelude's resume wrapper raises it again, so that a resume, which
// catches errors, does not swallow it.
int l_lua_nesting_failure(lua_State* L);

// Called when the outermost guarded call begins: no level can be in
// progress then.
void clear_lua_nesting();
