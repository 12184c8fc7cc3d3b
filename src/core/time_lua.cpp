/*
 * Binds the clocks, waits, averages and calendar of core/time to Lua. Arguments are converted and
 * missing ones settled here, while the time arithmetic stays in core/time.
 */
#include "core/time_lua.h"

#include "core/time.h"
#include "lua/args.h"

namespace {

int push_calendar(lua_State* L, const std::optional<CalendarParts>& parts) {
    // A time the calendar conversion rejects gives seven zeros.
    const CalendarParts p = parts.value_or(CalendarParts{});
    for (int value : {p.second, p.minute, p.hour, p.day, p.month, p.year, p.weekday}) lua_pushinteger(L, value);
    return 7;
}

// An empty result makes the calendar functions use the current time.
std::optional<int64_t> time_argument(lua_State* L) {
    if (!arg_given(L, 1)) return std::nullopt;
    return arg_trunc64(L, 1);
}

}  // namespace

int l_fpslimit(lua_State* L) {
    const int32_t n = arg_given(L, 1) ? arg_trunc32(L, 1) : 0;
    // Zero switches the limiter off, so a missing or negative argument does too; 60 gives 1000 /
    // 60 = 16 ms a frame.
    set_fps_limit(n < 0 ? 0 : uint32_t(n));
    return 0;
}

int l_t(lua_State* L) {
    lua_pushnumber(L, get_time());
    return 1;
}

int l_dt(lua_State* L) {
    lua_pushnumber(L, get_dt());
    return 1;
}

int l_fst(lua_State* L) {
    lua_pushnumber(L, get_frame_start());
    return 1;
}

int l_sleep(lua_State* L) {
    sleep_seconds(arg_number(L, 1));
    return 0;
}

int l_freeze(lua_State* L) {
    freeze_time(arg_number(L, 1));
    return 0;
}

int l_fps(lua_State* L) {
    lua_pushnumber(L, average_fps());
    return 1;
}

int l_aft(lua_State* L) {
    lua_pushnumber(L, average_work_time());
    return 1;
}

int l_rawtime(lua_State* L) {
    // Keeps the low 32 bits as a signed number: 2147483648 seconds comes out as -2147483648.
    lua_pushinteger(L, int32_t(uint32_t(uint64_t(raw_time()))));
    return 1;
}

int l_ltime(lua_State* L) { return push_calendar(L, local_time_parts(time_argument(L))); }

int l_gtime(lua_State* L) { return push_calendar(L, utc_time_parts(time_argument(L))); }

int l_perf(lua_State* L) {
    const int type = lua_type(L, 1);
    const std::string name = arg_string(L, 1);
    // An argument that is neither string nor number gives 0, the same result as a section never
    // marked.
    lua_pushinteger(L, type == LUA_TSTRING || type == LUA_TNUMBER ? prof_section(name.c_str()) : 0);
    return 1;
}
