// The Discord connection and its activity record.
#include "online/discord.h"

#include <ctime>

#include "core/log.h"
#include "platform/discord_client.h"

namespace {

// Doubles as the connected flag: discord_init sets it, discord_shutdown clears it, and the calls
// in between do nothing while it is null.
DiscordCore* discord_core = nullptr;
DiscordActivity discord_activity{};

void discord_log_hook(int32_t, const char* message) {
    // The client's own text: it must not be able to write lines of its own.
    log_warning("Discord: " + escape_log_text(message ? message : ""));
}

// Passed to the update call as its result callback; the result code is dropped.
void ignore_update_result(int32_t) {}

void set_text(DiscordText& field, const std::string& text) {
    if (discord_core) set_activity_text(field, text);
}

}  // namespace

bool discord_init(int64_t application_id, bool require) {
    // A second init keeps the present connection and its activity, so false does not by itself
    // mean that Discord is disconnected.
    if (discord_core) return false;
    const DiscordClient& discord = discord_client();
    // By default the SDK requires a running Discord client; with the other flag, creation simply
    // fails when there is none.
    const uint64_t flags = require ? DiscordCreateFlags_Default : DiscordCreateFlags_NoRequireDiscord;
    if (discord.Core_Create(application_id, flags, &discord_core) != discord_result_ok) {
        log_warning("Could not initialize Discord API.");
        // A failed create may still have filled in the pointer. It is destroyed and then cleared,
        // or later calls would take it for a live connection.
        if (discord_core) discord.Core_Destroy(discord_core);
        discord_core = nullptr;
        return false;
    }
    log_info("OK");
    discord.Core_SetLogHook(discord_core, discord_log_level_debug, discord_log_hook);
    // Each new connection starts from a blank record, so fields filled during an earlier one are
    // not sent again.
    discord_activity = DiscordActivity{};
    return true;
}

void discord_frame() {
    if (discord_core) discord_client().Core_RunCallbacks(discord_core);
}

void discord_shutdown() {
    if (!discord_core) return;
    discord_client().Core_Destroy(discord_core);
    discord_core = nullptr;
}

bool discord_is_initialized() { return discord_core != nullptr; }

void discord_set_app_id(int64_t application_id) {
    if (discord_core) discord_activity.application_id = application_id;
}

void discord_set_type(const std::string& type) {
    if (!discord_core) return;
    if (type == "Playing") discord_activity.type = discord_activity_playing;
    else if (type == "Streaming") discord_activity.type = discord_activity_streaming;
    else if (type == "Listening") discord_activity.type = discord_activity_listening;
    else if (type == "Watching") discord_activity.type = discord_activity_watching;
}

void discord_set_name(const std::string& text) { set_text(discord_activity.name, text); }
void discord_set_details(const std::string& text) { set_text(discord_activity.details, text); }
void discord_set_state(const std::string& text) { set_text(discord_activity.state, text); }
void discord_set_large_image(const std::string& text) { set_text(discord_activity.assets.large_image, text); }
void discord_set_large_text(const std::string& text) { set_text(discord_activity.assets.large_text, text); }
void discord_set_small_image(const std::string& text) { set_text(discord_activity.assets.small_image, text); }
void discord_set_small_text(const std::string& text) { set_text(discord_activity.assets.small_text, text); }

void discord_set_start_now() {
    if (discord_core) discord_activity.timestamps.start = int64_t(std::time(nullptr));
}

// The setters change only the local record; Discord sees nothing until this sends the whole of it.
void discord_update_activity() {
    if (discord_core) discord_client().ActivityManager_UpdateActivity(discord_core, discord_activity, ignore_update_result);
}
