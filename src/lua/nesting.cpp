// Nesting levels of Lua code on the native stack.
//
// Engine calls count their levels exactly: a scope object, whose destructor
// also runs when a Lua error unwinds through it. Library functions are
// guarded from Lua code that tail-calls them, so their levels are native
// stack addresses instead: the address of the check's frame, one per
// library call in progress, outermost (highest) first. A later check at an
// address at or above a recorded one is proof that the recorded call has
// ended, by return or by error, so no level ever needs an explicit end.
#include "lua/nesting.h"

#include <pthread.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "core/log.h"
#include "lua/bind.h"
#include "lua/host.h"

namespace {

int engine_levels = 0;
std::vector<uintptr_t> library_levels;
std::string last_failure;

// The lowest address of the main thread's stack as its size limit allows;
// 0 when it can't be found (then only the level count applies).
uintptr_t stack_floor() {
    static const uintptr_t floor = [] {
        uintptr_t lowest = 0;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            void* address = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attributes, &address, &size) == 0) lowest = uintptr_t(address);
            pthread_attr_destroy(&attributes);
        }
        return lowest;
    }();
    return floor;
}

void drop_ended_levels(uintptr_t frame) {
    while (!library_levels.empty() && library_levels.back() <= frame) library_levels.pop_back();
}

// True when one more level may start at this frame; else the failure's
// text is kept for the report.
bool room_for_level(const char* what, uintptr_t frame) {
    const size_t levels = size_t(engine_levels) + library_levels.size();
    const uintptr_t floor = stack_floor();
    const bool stack_short = floor != 0 && frame < floor + lua_stack_reserve;
    if (levels < max_lua_nesting && !stack_short) return true;
    last_failure = std::string(what) + " nested too deeply.";
    return false;
}

}  // namespace

LuaNesting::LuaNesting(const char* what) {
    const auto frame = uintptr_t(__builtin_frame_address(0));
    drop_ended_levels(frame);
    if (!room_for_level(what, frame)) {
        log_error(last_failure);
        return;
    }
    ++engine_levels;
    library_levels_ = library_levels.size();
    entered_ = true;
}

LuaNesting::~LuaNesting() {
    if (!entered_) return;
    --engine_levels;
    // Library calls made inside this one have all ended with it.
    if (library_levels.size() > library_levels_) library_levels.resize(library_levels_);
}

int l_check_lua_nesting(lua_State* L) {
    LuaThreadScope scope(L);  // an error is raised on the thread that called
    const auto frame = uintptr_t(__builtin_frame_address(0));
    drop_ended_levels(frame);
    const char* what = lua_tostring(L, 1);
    if (room_for_level(what ? what : "?", frame)) {
        library_levels.push_back(frame);
        return 0;
    }
    // Inside a guarded call log_error raises the text. Outside one the
    // error must still end the recursion; that call's catcher reports it.
    if (lua_code_running()) log_error(last_failure);
    lua_pushlstring(L, last_failure.data(), last_failure.size());
    return lua_error(L);
}

int l_lua_nesting_failure(lua_State* L) {
    if (last_failure.empty()) lua_pushnil(L);
    else lua_pushlstring(L, last_failure.data(), last_failure.size());
    return 1;
}

void clear_lua_nesting() {
    library_levels.clear();
    last_failure.clear();
}
