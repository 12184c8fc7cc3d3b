// The Discord Game SDK as rich presence sees it: creating and destroying the
// core, its log hook, running its callbacks and sending an activity.
//
// The SDK does not exist on this platform, so the calls go through a table of
// functions, the backend. The shipped backend behaves as a Discord client that
// is not running: creating the core fails. Tests install a backend of their own.
#pragma once

#include <cstdint>
#include <string_view>

struct DiscordCore;  // the backend's own

inline constexpr int32_t discord_result_ok = 0;
inline constexpr int32_t discord_result_not_running = 4;

inline constexpr uint64_t DiscordCreateFlags_Default = 0;
inline constexpr uint64_t DiscordCreateFlags_NoRequireDiscord = 1;

inline constexpr int32_t discord_log_level_debug = 4;

// The activity types, in the SDK's numbering.
inline constexpr int32_t discord_activity_playing = 0;
inline constexpr int32_t discord_activity_streaming = 1;
inline constexpr int32_t discord_activity_listening = 2;
inline constexpr int32_t discord_activity_watching = 3;

// Room for 127 bytes of text and the closing zero.
inline constexpr size_t discord_text_size = 128;
using DiscordText = char[discord_text_size];

struct DiscordActivityTimestamps {
    int64_t start;
    int64_t end;
};

struct DiscordActivityAssets {
    DiscordText large_image;
    DiscordText large_text;
    DiscordText small_image;
    DiscordText small_text;
};

struct DiscordActivity {
    int64_t application_id;
    int32_t type;
    DiscordText name;
    DiscordText state;
    DiscordText details;
    DiscordActivityTimestamps timestamps;
    DiscordActivityAssets assets;
};

// Keeps at most 127 bytes of the text, cut back to a whole UTF-8 character so
// that Discord never receives a broken one.
void set_activity_text(DiscordText& field, std::string_view text);

using DiscordLogHook = void (*)(int32_t level, const char* message);
using DiscordUpdateDone = void (*)(int32_t result);

struct DiscordClient {
    // Creates the core; on failure the core may still be left for the caller to destroy.
    int32_t (*Core_Create)(int64_t application_id, uint64_t flags, DiscordCore** core);
    void (*Core_Destroy)(DiscordCore* core);
    void (*Core_SetLogHook)(DiscordCore* core, int32_t min_level, DiscordLogHook hook);
    int32_t (*Core_RunCallbacks)(DiscordCore* core);
    void (*ActivityManager_UpdateActivity)(DiscordCore* core, const DiscordActivity& activity, DiscordUpdateDone done);
};

// The backend in use.
const DiscordClient& discord_client();
// Installs a backend; null brings back the shipped one (a client that is not running).
void set_discord_client(const DiscordClient* backend);
