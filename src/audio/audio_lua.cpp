// Lua bindings of audio. They branch on the number of arguments, never raise
// a Lua error for a bad argument type, and convert every argument: numbers
// that become integers are truncated toward zero.
#include "audio/audio_lua.h"

#include <vector>

#include "audio/audio.h"
#include "audio/playback.h"
#include "audio/sounds.h"
#include "core/log.h"
#include "lua/args.h"

namespace {

// The channel of sfx, music and nxtmusic: the low byte of a 16-bit integer
// as a signed byte, so -1 and 255 both ask for a choice and 256 is channel 0.
int8_t arg_channel(lua_State* L, int index) { return int8_t(uint8_t(arg_trunc16(L, index))); }

// A missing channel and an explicit nil both become automatic_channel, so a script can write nil
// to reach the later arguments, as in sfx(name, nil, 0.5).
int8_t arg_channel_or_automatic(lua_State* L, int index) {
    return arg_count(L) < index || lua_isnil(L, index) ? automatic_channel : arg_channel(L, index);
}

// A played channel as the game sees it: 255 when nothing was played.
int push_channel(lua_State* L, int channel) {
    // The mask turns a signed -1 into 255 and leaves channels 0 to 15 as they are.
    lua_pushinteger(L, channel & 0xFF);
    return 1;
}

// The argument count picks the action: none returns the global volume, one sets it, two or more
// set the volume of one sound. The volume comes first and the name second.
int volume_call(lua_State* L, double (*get)(), void (*set)(double), void (*set_named)(double, const std::string&)) {
    const int n = arg_count(L);
    if (n == 0) {
        lua_pushnumber(L, get());
        return 1;
    }
    if (n == 1) {
        set(arg_number(L, 1));
    } else {
        set_named(arg_number(L, 1), arg_string(L, 2));
    }
    return 0;
}

// The channels of chnlfx: a list, or one channel number.
std::vector<uint32_t> arg_channel_list(lua_State* L, int index) {
    std::vector<uint32_t> channels;
    const size_t length = lua_objlen(L, index);
    for (size_t i = 1; i <= length; ++i) {
        lua_rawgeti(L, index, int(i));
        // Lua reads an entry that is no number as 0, so it stands for channel 0; -1 wraps to
        // 4294967295.
        channels.push_back(uint32_t(to_trunc32(lua_tonumber(L, -1))));
        // Each lua_rawgeti pushes one value; without this pop a long list would overrun the Lua
        // stack.
        lua_pop(L, 1);
    }
    return channels;
}

}  // namespace

int l_newsfx(lua_State* L) {
    const int n = arg_count(L);
    // The exact type is tested because lua_isstring also accepts numbers: newsfx(path, 0.5) must
    // stay a path with a volume, not a name with a path.
    if (n >= 2 && lua_type(L, 2) == LUA_TSTRING) {
        const double volume = n >= 3 ? arg_number(L, 3) : 1.0;
        // The temporary string lives until the end of this statement, and lua_pushstring copies it
        // before then.
        lua_pushstring(L, watch_load_named_sfx(arg_path(L, 2), arg_string(L, 1), volume).c_str());
        return 1;
    }
    const double volume = n >= 2 ? arg_number(L, 2) : 1.0;
    lua_pushinteger(L, watch_load_sfx(arg_path(L, 1), volume));
    return 1;
}

// Unlike newsfx, the count alone decides: with two or more arguments the second is the path, so a
// volume can be given only together with a name.
int l_newmus(lua_State* L) {
    const int n = arg_count(L);
    if (n >= 2) {
        const double volume = n >= 3 ? arg_number(L, 3) : 1.0;
        lua_pushstring(L, watch_load_named_music(arg_path(L, 2), arg_string(L, 1), volume).c_str());
        return 1;
    }
    lua_pushinteger(L, watch_load_music(arg_path(L, 1), 1.0));
    return 1;
}

int l_delsfx(lua_State* L) {
    delete_sfx(arg_string(L, 1));
    return 0;
}

int l_delmus(lua_State* L) {
    delete_music(arg_string(L, 1));
    return 0;
}

int l_sfxvol(lua_State* L) { return volume_call(L, get_sfx_volume, set_sfx_volume, set_named_sfx_volume); }
int l_musvol(lua_State* L) { return volume_call(L, get_music_volume, set_music_volume, set_named_music_volume); }

int l_sfxlen(lua_State* L) {
    lua_pushnumber(L, sfx_length(arg_string(L, 1)));
    return 1;
}

int l_muslen(lua_State* L) {
    lua_pushnumber(L, music_length(arg_string(L, 1)));
    return 1;
}

// Up to two arguments go to play_sfx; a third brings in play_sfx_ex, with pan 0 and speed 1 unless
// they are given too.
int l_sfx(lua_State* L) {
    const int n = arg_count(L);
    const std::string name = arg_string(L, 1);
    const int8_t channel = arg_channel_or_automatic(L, 2);
    if (n <= 2) return push_channel(L, play_sfx(name, channel));
    const double pan = n >= 4 ? arg_number(L, 4) : 0.0;
    const double speed = n >= 5 ? arg_number(L, 5) : 1.0;
    return push_channel(L, play_sfx_ex(name, channel, arg_number(L, 3), pan, speed));
}

int l_music(lua_State* L) {
    const int n = arg_count(L);
    if (n == 0) {
        stop_music_channels();
        return 0;
    }
    const bool loop = n >= 3 && arg_bool(L, 3);
    const double fade = n >= 4 ? arg_number(L, 4) : 0.0;
    uint8_t sync = no_sync;
    // Only the low byte is kept, so 256 becomes 0 and -1 becomes 255; a missing or nil argument
    // leaves no_sync.
    if (n >= 5 && !lua_isnil(L, 5)) sync = uint8_t(arg_trunc16(L, 5));
    const double start = n >= 6 ? arg_number(L, 6) : 0.0;
    return push_channel(L, play_music(arg_string(L, 1), arg_channel_or_automatic(L, 2), loop, fade, sync, start));
}

int l_nxtmusic(lua_State* L) {
    const int n = arg_count(L);
    // Unlike sfx and music, a nil channel here is channel 0.
    const int8_t channel = n >= 2 ? arg_channel(L, 2) : automatic_channel;
    const bool loop = n >= 3 && arg_bool(L, 3);
    return push_channel(L, queue_music(arg_string(L, 1), channel, loop));
}

// The hold outlasts this call. Until unlockaudio, each AudioChange finds the lock taken and
// neither takes nor releases it, so the mixer sees none of a group of changes before the release.
int l_lockaudio(lua_State*) {
    lock_audio();
    return 0;
}

int l_unlockaudio(lua_State*) {
    unlock_audio();
    return 0;
}

int l_chnlfx(lua_State* L) {
    const bool is_list = lua_istable(L, 1);
    // An empty list returns before the parameter name is read, so even an invalid name logs
    // nothing here.
    if (is_list && lua_objlen(L, 1) == 0) return 0;
    const std::string param = arg_string(L, 2);
    ChannelParam which;
    if (param == "volume") {
        which = ChannelParam::volume;
    } else if (param == "pan") {
        which = ChannelParam::pan;
    } else if (param == "speed") {
        which = ChannelParam::speed;
    } else {
        // Returning here also guarantees that `which` is set on every path that goes on to use it.
        log_error(param + " is not a valid parameter for chnlfx.");
        return 0;
    }
    const double value = arg_number(L, 3);
    if (is_list) {
        set_channel_param(which, arg_channel_list(L, 1), value);
    } else {
        set_channel_param(which, uint32_t(arg_trunc32(L, 1)), value);
    }
    return 0;
}

int l_chnlprog(lua_State* L) {
    lua_pushnumber(L, channel_progress(uint32_t(arg_trunc32(L, 1))));
    return 1;
}
