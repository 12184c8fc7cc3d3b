// Steam leaderboards, named by text, in four asynchronous steps: find (or
// find-or-create) a board, submit a score, request a range of entries, and
// later collect the downloaded entries by the number the request returned.
// A score submitted before its board is found waits in the board's record.
// Records, lists and the request counter live until the program ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct LeaderboardEntry {
    std::string username;  // the Steam persona name of the entry's player
    int32_t score = 0;
    int32_t rank = 0;      // global rank
    bool you = false;      // the entry is the logged-in player's
};

void leaderboard_find(const std::string& name);
// display: "time" (seconds), "msec" (milliseconds), anything else numeric.
void leaderboard_find_or_create(const std::string& name, const std::string& display, bool descending);
void leaderboard_upload(const std::string& name, int32_t score);
// kind: "relative" (around the player), "friends", anything else global.
// The request id, 0 when no request was made.
uint32_t leaderboard_download(const std::string& name, const std::string& kind, int32_t start, int32_t end);

bool leaderboard_ready(const std::string& name);
int32_t leaderboard_rank(const std::string& name);
int32_t leaderboard_size(const std::string& name);
// Hands over the entries downloaded for the request, once; nothing before
// they arrived and after they were taken.
std::optional<std::vector<LeaderboardEntry>> leaderboard_take_entries(uint32_t request_id);
