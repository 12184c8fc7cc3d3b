/*
 * Replaces the Discord client with a table of functions that note their calls in one shared state
 * and answer from what the test set there. fake_discord() clears that state, installs the table
 * and returns the state by reference, so settings must be made after it and before the core is
 * created.
 */
#include "fake_discord.h"

struct DiscordCore {
    int id;
};

namespace {

FakeDiscord discord_state;
DiscordCore the_core{1};

const DiscordClient discord_stand_in = {
    .Core_Create =
        [](int64_t id, uint64_t flags, DiscordCore** core) {
            ++discord_state.creates;
            discord_state.created_with_id = id;
            discord_state.created_with_flags = flags;
            *core = discord_state.create_result == discord_result_ok || discord_state.leave_core_on_failure ? &the_core : nullptr;
            return discord_state.create_result;
        },
    .Core_Destroy = [](DiscordCore*) { ++discord_state.destroys; },
    .Core_SetLogHook =
        [](DiscordCore*, int32_t level, DiscordLogHook hook) {
            discord_state.log_hook_level = level;
            discord_state.log_hook = hook;
        },
    .Core_RunCallbacks =
        [](DiscordCore*) {
            ++discord_state.callback_runs;
            // Messages are dropped after the run even if no hook was set to receive them.
            for (const std::string& message : discord_state.log_messages)
                if (discord_state.log_hook) discord_state.log_hook(1, message.c_str());
            discord_state.log_messages.clear();
            return discord_result_ok;
        },
    .ActivityManager_UpdateActivity =
        [](DiscordCore*, const DiscordActivity& activity, DiscordUpdateDone done) {
            discord_state.sent.push_back(activity);
            // The answer arrives before the update call itself returns.
            done(discord_result_ok);
        },
};

}  // namespace

FakeDiscord& fake_discord() {
    discord_state = FakeDiscord{};
    set_discord_client(&discord_stand_in);
    return discord_state;
}

void remove_fake_discord() { set_discord_client(nullptr); }
