// Lua binding of discord(action, ...): connecting, and filling and sending
// the activity from a table. Without an argument it tells whether Discord is
// connected.
#include "online/discord_lua.h"

#include <optional>
#include <string>

#include "core/log.h"
#include "lua/args.h"
#include "online/decimal_id.h"
#include "online/discord.h"

namespace {

// Reading stops at the first character that is not a digit, so "12ab" gives 12 without a warning.
std::optional<int64_t> read_application_id(const std::string& text) {
    const auto id = read_signed_decimal(text);
    if (!id) log_warning("'" + text + "' is not a valid Discord application id.");
    return id;
}

void set_app_id_text(const std::string& text) {
    if (const auto id = read_application_id(text)) discord_set_app_id(*id);
}

// Gives discord_set_start_now the signature the key table needs; the pair's value is ignored, so
// the start is the current time whatever it holds.
void set_start_now(const std::string&) { discord_set_start_now(); }

struct ActivityKey {
    const char* key;
    void (*apply)(const std::string& value);
};

constexpr ActivityKey activity_keys[] = {
    {"appid", set_app_id_text},          {"type", discord_set_type},
    {"name", discord_set_name},          {"details", discord_set_details},
    {"state", discord_set_state},        {"largeimg", discord_set_large_image},
    {"largetxt", discord_set_large_text}, {"smallimg", discord_set_small_image},
    {"smalltxt", discord_set_small_text}, {"start", set_start_now},
};

// Keys must match exactly, letter case included. An unknown key is logged and leaves the record as
// it was.
void apply_activity_pair(const std::string& key, const std::string& value) {
    for (const ActivityKey& known : activity_keys) {
        if (key == known.key) {
            known.apply(value);
            return;
        }
    }
    log_warning("'" + key + "' is not a known parameter for Discord activity.");
}

// Pushes one boolean: false for an unreadable id, otherwise the answer of discord_init.
int discord_action_init(lua_State* L) {
    const auto id = read_application_id(arg_string(L, 2));
    if (!id) {
        lua_pushboolean(L, false);
        return 1;
    }
    // discord("init", id) without a third argument does not require Discord to be running.
    const bool require = arg_count(L) == 2 ? false : arg_bool(L, 3);
    lua_pushboolean(L, discord_init(*id, require));
    return 1;
}

// Every pair, known key or not, sends the whole activity.
int discord_action_activity(lua_State* L) {
    if (!lua_istable(L, 2)) {
        log_warning("discord activity modifier should be a table.");
        return 0;
    }
    // The nil key starts the walk. Each round leaves the key at -2 and the value at -1; only the
    // value is popped, because lua_next needs the unchanged key to find the next pair.
    lua_pushnil(L);
    while (lua_next(L, 2) != 0) {
        apply_activity_pair(arg_string(L, -2), arg_string(L, -1));
        discord_update_activity();
        lua_pop(L, 1);
    }
    return 0;
}

}  // namespace

// The empty call and "init" return one boolean to Lua; "activity" and unknown words return
// nothing.
int l_discord(lua_State* L) {
    if (arg_count(L) == 0) {
        lua_pushboolean(L, discord_is_initialized());
        return 1;
    }
    const std::string word = arg_string(L, 1);
    if (word == "init") return discord_action_init(L);
    if (word == "activity") return discord_action_activity(L);
    log_warning("'" + word + "' is not a known discord API action.");
    return 0;
}
