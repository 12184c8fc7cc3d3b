// A Steam client for tests: answers from the fields below, records every call
// in order, and queues callbacks and call results that steam_frame then
// dispatches. fake_steam() installs it with a fresh state.
#pragma once

#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/steam_client.h"

struct FakeSteam {
    // Answers.
    int init_result = 0;  // 0: Steam is running
    CSteamID own_id = 76561198000000001ull;
    uint32_t server_time = 1700000000;
    std::string persona_name = "Player One";
    std::map<CSteamID, std::string> friend_names;
    std::map<std::string, bool> achievements;     // the defined ones, with their state
    std::map<std::string, int32_t> int_stats;     // the defined integer statistics
    std::map<std::string, float> float_stats;     // the defined float statistics
    std::map<SteamLeaderboard_t, int> entry_counts;
    // Downloaded entries by entries handle; an empty optional cannot be read.
    std::map<SteamLeaderboardEntries_t, std::vector<std::optional<LeaderboardEntry_t>>> downloaded;
    std::vector<PublishedFileId_t> subscribed;
    std::map<PublishedFileId_t, uint32_t> item_states;
    std::map<PublishedFileId_t, std::string> install_folders;  // missing: the info cannot be read

    // Every call except the dispatch's own, in order, as "Name(arguments)".
    std::vector<std::string> calls;
    SteamAPICall_t last_call = 0;  // the handle the last asynchronous call returned
    std::vector<SteamAPICall_t> issued;  // every handle returned, in order
    int frees = 0;                 // FreeLastCallback calls
    int posts = 0;                 // messages queued
    int run_frames = 0;            // RunFrame calls

    // Queued for steam_frame.
    struct Message {
        int32_t callback_id;
        std::string param;
    };
    std::deque<Message> messages;
    struct CallResult {
        std::string record;
        bool io_failure = false;
    };
    std::map<SteamAPICall_t, CallResult> results;  // fetched once by GetAPICallResult

    // Calls whose name starts with the prefix, in order.
    std::vector<std::string> calls_of(const std::string& prefix) const;
};

// Installs the fake with a fresh state and returns it.
FakeSteam& fake_steam();
// Brings back the shipped backend.
void remove_fake_steam();

inline std::string bytes_of(const void* data, size_t size) { return std::string(static_cast<const char*>(data), size); }

template <typename Record>
std::string bytes_of(const Record& record) {
    return bytes_of(&record, sizeof record);
}

// Queues a notification with the record as its parameter.
void fake_steam_post(int32_t callback_id, const std::string& param);

// Makes the call's result available and queues the completion notice.
void fake_steam_complete(SteamAPICall_t call, const std::string& record, bool io_failure = false);

template <typename Record>
void fake_steam_complete(SteamAPICall_t call, const Record& record, bool io_failure = false) {
    fake_steam_complete(call, bytes_of(record), io_failure);
}
