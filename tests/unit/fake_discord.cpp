#include "fake_discord.h"

struct DiscordCore {
    int id;
};

namespace {

FakeDiscord state;
DiscordCore the_core{1};

const DiscordClient fake = {
    .Core_Create =
        [](int64_t id, uint64_t flags, DiscordCore** core) {
            ++state.creates;
            state.created_with_id = id;
            state.created_with_flags = flags;
            *core = state.create_result == discord_result_ok || state.leave_core_on_failure ? &the_core : nullptr;
            return state.create_result;
        },
    .Core_Destroy = [](DiscordCore*) { ++state.destroys; },
    .Core_SetLogHook =
        [](DiscordCore*, int32_t level, DiscordLogHook hook) {
            state.log_hook_level = level;
            state.log_hook = hook;
        },
    .Core_RunCallbacks =
        [](DiscordCore*) {
            ++state.callback_runs;
            for (const std::string& message : state.log_messages)
                if (state.log_hook) state.log_hook(1, message.c_str());
            state.log_messages.clear();
            return discord_result_ok;
        },
    .ActivityManager_UpdateActivity =
        [](DiscordCore*, const DiscordActivity& activity, DiscordUpdateDone done) {
            state.sent.push_back(activity);
            done(discord_result_ok);
        },
};

}  // namespace

FakeDiscord& fake_discord() {
    state = FakeDiscord{};
    set_discord_client(&fake);
    return state;
}

void remove_fake_discord() { set_discord_client(nullptr); }
