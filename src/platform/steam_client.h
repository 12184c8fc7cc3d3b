// The Steam client as the online services see it: the flat functions,
// interface methods, callbacks and call results they use, and nothing more.
//
// The Steam client library does not exist on this platform, so the calls go
// through a table of functions, the backend. The shipped backend behaves as
// a Steam client that is not running: initialisation fails and every other
// call answers with its neutral value. Tests install a backend of their own.
//
// Interface objects are the backend's business: each method below stands for
// the same method on the interface of its group, found by version ("SteamUtils010",
// "SteamFriends017", "STEAMUSERSTATS_INTERFACE_VERSION012",
// "STEAMUGC_INTERFACE_VERSION020", "SteamUser023").
//
// Records hold the fields the online services read. Flags are bytes, so a
// record copied from outside bytes never holds an invalid bool.
#pragma once

#include <cstdint>

using SteamAPICall_t = uint64_t;
using SteamLeaderboard_t = uint64_t;
using SteamLeaderboardEntries_t = uint64_t;
using PublishedFileId_t = uint64_t;
using UGCUpdateHandle_t = uint64_t;
using CSteamID = uint64_t;
using HSteamPipe = int32_t;

// Callback ids of the notifications dispatched by hand.
inline constexpr int32_t steam_callback_call_completed = 703;      // SteamAPICallCompleted_t
inline constexpr int32_t steam_callback_overlay_activated = 331;   // GameOverlayActivated_t
inline constexpr int32_t steam_callback_item_installed = 3405;     // ItemInstalled_t

inline constexpr int32_t steam_result_ok = 1;  // EResult success

// One waiting callback; its parameter stays valid until the last callback is freed.
struct CallbackMsg_t {
    int32_t m_iCallback;
    const uint8_t* m_pubParam;
    int32_t m_cubParam;
};

struct SteamAPICallCompleted_t {
    SteamAPICall_t m_hAsyncCall;
    int32_t m_iCallback;
    int32_t m_cubParam;
};

struct GameOverlayActivated_t {
    uint8_t m_bActive;
};

struct LeaderboardFindResult_t {
    SteamLeaderboard_t m_hSteamLeaderboard;
    uint8_t m_bLeaderboardFound;
};

struct LeaderboardScoreUploaded_t {
    uint8_t m_bSuccess;
    int32_t m_nGlobalRankNew;
};

struct LeaderboardScoresDownloaded_t {
    SteamLeaderboardEntries_t m_hSteamLeaderboardEntries;
    int32_t m_cEntryCount;
};

struct LeaderboardEntry_t {
    CSteamID m_steamIDUser;
    int32_t m_nGlobalRank;
    int32_t m_nScore;
};

struct CreateItemResult_t {
    int32_t m_eResult;
    PublishedFileId_t m_nPublishedFileId;
    uint8_t m_bUserNeedsToAcceptWorkshopLegalAgreement;
};

struct SubmitItemUpdateResult_t {
    int32_t m_eResult;
    uint8_t m_bUserNeedsToAcceptWorkshopLegalAgreement;
};

struct SteamClient {
    // Flat functions.
    int (*SteamInternal_SteamAPI_Init)(const char* versions, char* message);  // 0 is success
    void (*SteamAPI_ManualDispatch_Init)();
    HSteamPipe (*SteamAPI_GetHSteamPipe)();
    void (*SteamAPI_ManualDispatch_RunFrame)(HSteamPipe pipe);
    bool (*SteamAPI_ManualDispatch_GetNextCallback)(HSteamPipe pipe, CallbackMsg_t* message);
    void (*SteamAPI_ManualDispatch_FreeLastCallback)(HSteamPipe pipe);
    // True when the result was copied into the buffer; sets the failure flag.
    bool (*SteamAPI_ManualDispatch_GetAPICallResult)(HSteamPipe pipe, SteamAPICall_t call, void* buffer, int size,
                                                     int callback_id, bool* io_failure);
    CSteamID (*SteamAPI_ISteamUser_GetSteamID)();
    void (*SteamAPI_Shutdown)();
    void (*SteamAPI_ReleaseCurrentThreadMemory)();

    // Utilities.
    uint32_t (*GetServerRealTime)();

    // Friends.
    const char* (*GetPersonaName)();
    const char* (*GetFriendPersonaName)(CSteamID user);
    void (*ActivateGameOverlayToWebPage)(const char* address, int mode);

    // User statistics.
    bool (*RequestCurrentStats)();
    bool (*GetStatInt32)(const char* name, int32_t* value);
    bool (*GetStatFloat)(const char* name, float* value);
    bool (*SetStatInt32)(const char* name, int32_t value);
    bool (*SetStatFloat)(const char* name, float value);
    bool (*GetAchievement)(const char* name, bool* achieved);
    bool (*SetAchievement)(const char* name);
    bool (*ClearAchievement)(const char* name);
    bool (*StoreStats)();
    SteamAPICall_t (*FindLeaderboard)(const char* name);
    SteamAPICall_t (*FindOrCreateLeaderboard)(const char* name, int sort_method, int display_type);
    int (*GetLeaderboardEntryCount)(SteamLeaderboard_t board);
    SteamAPICall_t (*DownloadLeaderboardEntries)(SteamLeaderboard_t board, int request, int start, int end);
    bool (*GetDownloadedLeaderboardEntry)(SteamLeaderboardEntries_t entries, int index, LeaderboardEntry_t* entry,
                                          int32_t* details, int details_max);
    SteamAPICall_t (*UploadLeaderboardScore)(SteamLeaderboard_t board, int method, int32_t score,
                                             const int32_t* details, int details_count);

    // UGC (workshop items).
    SteamAPICall_t (*CreateItem)(uint32_t app_id, int file_type);
    UGCUpdateHandle_t (*StartItemUpdate)(uint32_t app_id, PublishedFileId_t item);
    bool (*SetItemTitle)(UGCUpdateHandle_t update, const char* title);
    bool (*SetItemDescription)(UGCUpdateHandle_t update, const char* description);
    bool (*SetItemContent)(UGCUpdateHandle_t update, const char* folder);
    bool (*SetItemPreview)(UGCUpdateHandle_t update, const char* file);
    bool (*SetItemVisibility)(UGCUpdateHandle_t update, int visibility);
    SteamAPICall_t (*SubmitItemUpdate)(UGCUpdateHandle_t update, const char* change_note);
    uint32_t (*GetNumSubscribedItems)();
    uint32_t (*GetSubscribedItems)(PublishedFileId_t* items, uint32_t max_items);
    uint32_t (*GetItemState)(PublishedFileId_t item);
    bool (*GetItemInstallInfo)(PublishedFileId_t item, uint64_t* size, char* folder, uint32_t folder_size,
                               uint32_t* time_stamp);
};

// Bits of GetItemState.
inline constexpr uint32_t steam_item_installed = 4;
inline constexpr uint32_t steam_item_downloading = 16;

// The backend in use.
const SteamClient& steam_client();
// Installs a backend; null brings back the shipped one (a client that is not running).
void set_steam_client(const SteamClient* backend);
