// Lua binding of steamlb(action, board, ...): finding boards, submitting
// scores, requesting entries and collecting them by request id.
#include "online/leaderboards_lua.h"

#include "core/log.h"
#include "lua/args.h"
#include "online/leaderboards.h"

namespace {

// Turns one Lua call into one leaderboard operation: l_steamlb reads the first argument as a word,
// looks it up in a table, and hands the matching function the Lua state and the second argument as
// the board's name. That function reads its remaining arguments itself and returns how many values
// it pushed. Nothing is remembered here between calls, so the script has to keep the id that
// "request" returned and pass it to a later "retrieve".
struct BoardAction {
    const char* word;
    int (*run)(lua_State* L, const std::string& board);
};

int board_action_init(lua_State* L, const std::string& board) {
    // With only the word and the board, an existing board is looked up; a third argument supplies
    // the display type and selects find-or-create.
    if (arg_count(L) < 3) leaderboard_find(board);
    else leaderboard_find_or_create(board, arg_string(L, 3), arg_bool(L, 4));
    return 0;
}

int board_action_ready(lua_State* L, const std::string& board) {
    lua_pushboolean(L, leaderboard_ready(board));
    return 1;
}

int board_action_rank(lua_State* L, const std::string& board) {
    const int32_t rank = leaderboard_rank(board);
    // A negative rank becomes no return value, so the script sees nil instead of a number.
    if (rank < 0) return 0;
    lua_pushinteger(L, rank);
    return 1;
}

int board_action_size(lua_State* L, const std::string& board) {
    lua_pushinteger(L, leaderboard_size(board));
    return 1;
}

int board_action_submit(lua_State* L, const std::string& board) {
    leaderboard_upload(board, arg_trunc32(L, 3));
    return 0;
}

int board_action_request(lua_State* L, const std::string& board) {
    lua_pushinteger(L, leaderboard_download(board, arg_string(L, 3), arg_trunc32(L, 4), arg_trunc32(L, 5)));
    return 1;
}

void push_entry(lua_State* L, const LeaderboardEntry& entry) {
    lua_createtable(L, 0, 4);
    push_text(L, entry.username);
    lua_setfield(L, -2, "username");
    lua_pushinteger(L, entry.score);
    lua_setfield(L, -2, "score");
    lua_pushinteger(L, entry.rank);
    lua_setfield(L, -2, "rank");
    lua_pushboolean(L, entry.you);
    lua_setfield(L, -2, "you");
}

// The request id is the second argument: truncated to 64 bits, its low 32 used.
int board_action_retrieve(lua_State* L, const std::string&) {
    const auto entries = leaderboard_take_entries(uint32_t(uint64_t(arg_trunc64(L, 2))));
    // No value means there is nothing to collect, unlike the empty table that an arrived list
    // without entries gives.
    if (!entries) return 0;
    lua_createtable(L, int(entries->size()), 0);
    for (size_t i = 0; i < entries->size(); ++i) {
        push_entry(L, (*entries)[i]);
        // push_entry left its table on top, so the list sits at -2; entry 0 goes to Lua index 1.
        lua_rawseti(L, -2, int(i + 1));
    }
    return 1;
}

constexpr BoardAction board_actions[] = {
    {"init", board_action_init},       {"ready", board_action_ready},     {"rank", board_action_rank},
    {"size", board_action_size},       {"submit", board_action_submit},   {"request", board_action_request},
    {"retrieve", board_action_retrieve},
};

}  // namespace

int l_steamlb(lua_State* L) {
    const std::string word = arg_string(L, 1);
    for (const BoardAction& action : board_actions)
        if (word == action.word) return action.run(L, arg_string(L, 2));
    log_warning("'" + word + "' is not a valid parameter for steamlb.");
    return 0;
}
