// The Steam connection and the dispatch of its callbacks and call results.
//
// Steam runs no callback by itself (manual dispatch): everything arrives in
// steam_frame, on the main thread, between the frame limiter and the input
// update. The connection, the outstanding calls and their handlers survive
// resets and new runs of the main script.
#include "online/steam.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/log.h"
#include "lua/host.h"
#include "online/workshop.h"

namespace {

// The interface versions handed to initialisation: each text ends with a zero
// byte, and an empty text (the literal's own closing zero) ends the list.
constexpr char interface_versions[] =
    "SteamUtils010\0SteamNetworkingUtils004\0STEAMAPPS_INTERFACE_VERSION008\0SteamController008\0"
    "SteamFriends017\0SteamMatchGameSearch001\0STEAMHTMLSURFACE_INTERFACE_VERSION_005\0"
    "STEAMHTTP_INTERFACE_VERSION003\0SteamInput006\0STEAMINVENTORY_INTERFACE_V003\0"
    "SteamMatchMakingServers002\0SteamMatchMaking009\0STEAMMUSICREMOTE_INTERFACE_VERSION001\0"
    "STEAMMUSIC_INTERFACE_VERSION001\0SteamNetworkingMessages002\0SteamNetworkingSockets012\0"
    "SteamNetworking006\0STEAMPARENTALSETTINGS_INTERFACE_VERSION001\0SteamParties002\0"
    "STEAMREMOTEPLAY_INTERFACE_VERSION002\0STEAMREMOTESTORAGE_INTERFACE_VERSION016\0"
    "STEAMSCREENSHOTS_INTERFACE_VERSION003\0STEAMUGC_INTERFACE_VERSION020\0"
    "STEAMUSERSTATS_INTERFACE_VERSION012\0SteamUser023\0STEAMVIDEO_INTERFACE_V007\0";

// Handlers read their record from a buffer at least this large, so a result
// shorter than its record reads as zeros instead of past the buffer.
constexpr size_t largest_result_record =
    std::max({sizeof(LeaderboardFindResult_t), sizeof(LeaderboardScoreUploaded_t),
              sizeof(LeaderboardScoresDownloaded_t), sizeof(CreateItemResult_t), sizeof(SubmitItemUpdateResult_t)});

// No call result comes near this size; a notice claiming more is broken and
// is treated like a result that cannot be fetched.
constexpr int32_t result_size_limit = 65536;

bool steam_initialized = false;
uint32_t app_id = 0;
CSteamID own_id = 0;
std::unordered_map<SteamAPICall_t, SteamCallResultHandler> steam_call_results;

// Every waiting message is freed, also when a Lua error unwinds through its handler.
class LastCallbackRelease {
public:
    explicit LastCallbackRelease(HSteamPipe pipe) : pipe_(pipe) {}
    ~LastCallbackRelease() { steam_client().SteamAPI_ManualDispatch_FreeLastCallback(pipe_); }
    LastCallbackRelease(const LastCallbackRelease&) = delete;
    LastCallbackRelease& operator=(const LastCallbackRelease&) = delete;

private:
    HSteamPipe pipe_;
};

template <typename Record>
bool read_param(const CallbackMsg_t& message, Record* record) {
    if (!message.m_pubParam || message.m_cubParam < int32_t(sizeof(Record))) return false;
    std::memcpy(record, message.m_pubParam, sizeof(Record));
    return true;
}

void on_call_completed(HSteamPipe pipe, const CallbackMsg_t& message) {
    SteamAPICallCompleted_t completed;
    if (!read_param(message, &completed) || completed.m_cubParam > result_size_limit) return;
    const int size = std::max(completed.m_cubParam, 0);
    std::vector<uint8_t> buffer(std::max(size_t(size), largest_result_record));
    bool io_failure = false;
    if (!steam_client().SteamAPI_ManualDispatch_GetAPICallResult(pipe, completed.m_hAsyncCall, buffer.data(), size,
                                                                  completed.m_iCallback, &io_failure))
        return;
    const auto entry = steam_call_results.find(completed.m_hAsyncCall);
    if (entry == steam_call_results.end()) return;
    // Out of the registry before it runs: a handler that raises into Lua must
    // not leave itself behind to run twice.
    const SteamCallResultHandler handler = entry->second;
    steam_call_results.erase(entry);
    handler(buffer.data(), io_failure, completed.m_hAsyncCall);
}

void on_overlay_activated(const GameOverlayActivated_t& overlay) {
    std::vector<std::string> args;
    if (overlay.m_bActive != 0) args.push_back("true");
    call_lua_event("_overlay", args);
}

void dispatch(HSteamPipe pipe, const CallbackMsg_t& message) {
    switch (message.m_iCallback) {
    case steam_callback_call_completed: on_call_completed(pipe, message); break;
    case steam_callback_overlay_activated: {
        GameOverlayActivated_t overlay;
        if (read_param(message, &overlay)) on_overlay_activated(overlay);
        break;
    }
    case steam_callback_item_installed: workshop_call_install_hook(); break;
    default: break;
    }
}

}  // namespace

bool steam_init(uint32_t id) {
    steam_initialized = false;
    const SteamClient& steam = steam_client();
    if (steam.SteamInternal_SteamAPI_Init(interface_versions, nullptr) != 0) {
        log_warning("Could not initialize Steam API.");
        return false;
    }
    steam.RequestCurrentStats();
    steam.SteamAPI_ManualDispatch_Init();
    app_id = id;
    own_id = steam.SteamAPI_ISteamUser_GetSteamID();
    steam_initialized = true;
    log_info("Steam API initialized.");
    return true;
}

void steam_shutdown() {
    if (!steam_initialized) return;
    steam_client().SteamAPI_Shutdown();
    log_info("Steam API shut down.");
}

void steam_frame() {
    if (!steam_initialized) return;
    const SteamClient& steam = steam_client();
    const HSteamPipe pipe = steam.SteamAPI_GetHSteamPipe();
    steam.SteamAPI_ManualDispatch_RunFrame(pipe);
    CallbackMsg_t message{};
    while (steam.SteamAPI_ManualDispatch_GetNextCallback(pipe, &message)) {
        const LastCallbackRelease release(pipe);
        dispatch(pipe, message);
    }
}

bool steam_is_initialized() { return steam_initialized; }

uint32_t steam_server_time() { return steam_initialized ? steam_client().GetServerRealTime() : 0; }

std::string steam_persona_name() {
    if (!steam_initialized) return "";
    const char* name = steam_client().GetPersonaName();
    return name ? name : "";
}

void steam_open_web_page(const char* address) {
    if (steam_initialized) steam_client().ActivateGameOverlayToWebPage(address, 0);
}

uint32_t steam_app_id() { return app_id; }

CSteamID steam_own_id() { return own_id; }

void steam_store_call_result(SteamAPICall_t call, SteamCallResultHandler handler) { steam_call_results[call] = handler; }
