// Lua globals of GIF recording. Numbers are truncated toward zero, except
// newgif's frame time.
#include "tools/gif_recorder_lua.h"

#include "lua/args.h"
#include "tools/gif_recorder.h"
#include "tools/gif_writer.h"

// newgif(w, h [, max [, frame_time]]): 240 frames of 0.03 s by default; the
// frame time is read only when max is given.
int l_newgif(lua_State* L) {
    const int n = arg_count(L);
    const int32_t max = n >= 3 ? arg_trunc32(L, 3) : 240;
    const double frame_time = n >= 4 ? arg_number(L, 4) : 0.03;
    lua_pushboolean(L, gif_new(arg_trunc32(L, 1), arg_trunc32(L, 2), max, frame_time));
    return 1;
}

// gifframe([x, y])
int l_gifframe(lua_State* L) {
    gif_capture(arg_trunc32(L, 1), arg_trunc32(L, 2));
    return 0;
}

int l_giflen(lua_State* L) {
    lua_pushinteger(L, gif_frame_count());
    return 1;
}

// gifstream(i, x, y) | gifstream(i, x, y, w, h) | gifstream(i, x, y, w, h, sx, sy, sw, sh)
int l_gifstream(lua_State* L) {
    const int n = arg_count(L);
    const uint32_t index = uint32_t(arg_trunc32(L, 1));
    const int32_t x = arg_trunc32(L, 2), y = arg_trunc32(L, 3);
    if (n <= 3) {
        gif_replay(index, x, y);
    } else if (n <= 5) {
        gif_replay_scaled(index, x, y, arg_trunc32(L, 4), arg_trunc32(L, 5));
    } else {
        gif_replay_region(index, x, y, arg_trunc32(L, 4), arg_trunc32(L, 5), arg_trunc32(L, 6), arg_trunc32(L, 7),
                          arg_trunc32(L, 8), arg_trunc32(L, 9));
    }
    return 0;
}

// endgif(file [, scale])
int l_endgif(lua_State* L) {
    const uint32_t scale = lua_isnoneornil(L, 2) ? 1 : uint32_t(arg_trunc32(L, 2));
    gif_write(arg_path(L, 1), scale);
    return 0;
}
