// A Discord client for tests: creation answers with `create_result`, every
// sent activity is kept, and queued log messages reach the log hook when the
// callbacks run. fake_discord() installs it with a fresh state.
#pragma once

#include <string>
#include <vector>

#include "platform/discord_client.h"

struct FakeDiscord {
    int32_t create_result = discord_result_ok;
    bool leave_core_on_failure = false;  // a failed creation that still leaves a core behind

    int64_t created_with_id = 0;
    uint64_t created_with_flags = 99;
    int creates = 0, destroys = 0, callback_runs = 0;
    int32_t log_hook_level = -1;
    DiscordLogHook log_hook = nullptr;
    std::vector<DiscordActivity> sent;   // every activity update, in order
    std::vector<std::string> log_messages;  // delivered by the next callback run
};

FakeDiscord& fake_discord();
void remove_fake_discord();
