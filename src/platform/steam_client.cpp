// The shipped Steam backend: a Steam client that is not running. Its
// initialisation fails; every other call gives its neutral answer, so
// nothing breaks should one be reached anyway.
#include "platform/steam_client.h"

namespace {

// A table of do-nothing functions stands behind a single pointer, and callers reach the functions
// through steam_client(). set_steam_client swaps the whole table, not single functions. The
// pointer is never null, because it starts at the shipped table and a null argument leads back to
// it.
constexpr int init_failed = 1;

// Each lambda captures nothing and so converts to a plain function pointer. The casts give it the
// exact return type of its member, as a bare 0 would make it int. A member added to SteamClient
// needs an entry here, in declaration order; left out, it would be null and crash when called.
// Functions that return false leave their output parameters untouched, so callers must check the
// result before reading them. GetNextCallback's false ends a dispatch loop at its first turn.
const SteamClient not_running = {
    .SteamInternal_SteamAPI_Init = [](const char*, char*) { return init_failed; },
    .SteamAPI_ManualDispatch_Init = [] {},
    .SteamAPI_GetHSteamPipe = [] { return HSteamPipe(0); },
    .SteamAPI_ManualDispatch_RunFrame = [](HSteamPipe) {},
    .SteamAPI_ManualDispatch_GetNextCallback = [](HSteamPipe, CallbackMsg_t*) { return false; },
    .SteamAPI_ManualDispatch_FreeLastCallback = [](HSteamPipe) {},
    .SteamAPI_ManualDispatch_GetAPICallResult = [](HSteamPipe, SteamAPICall_t, void*, int, int,
                                                   bool*) { return false; },
    .SteamAPI_ISteamUser_GetSteamID = [] { return CSteamID(0); },
    .SteamAPI_Shutdown = [] {},
    .SteamAPI_ReleaseCurrentThreadMemory = [] {},
    .GetServerRealTime = [] { return uint32_t(0); },
    .GetPersonaName = []() -> const char* { return ""; },
    .GetFriendPersonaName = [](CSteamID) -> const char* { return ""; },
    .ActivateGameOverlayToWebPage = [](const char*, int) {},
    .RequestCurrentStats = [] { return false; },
    .GetStatInt32 = [](const char*, int32_t*) { return false; },
    .GetStatFloat = [](const char*, float*) { return false; },
    .SetStatInt32 = [](const char*, int32_t) { return false; },
    .SetStatFloat = [](const char*, float) { return false; },
    .GetAchievement = [](const char*, bool*) { return false; },
    .SetAchievement = [](const char*) { return false; },
    .ClearAchievement = [](const char*) { return false; },
    .StoreStats = [] { return false; },
    .FindLeaderboard = [](const char*) { return SteamAPICall_t(0); },
    .FindOrCreateLeaderboard = [](const char*, int, int) { return SteamAPICall_t(0); },
    .GetLeaderboardEntryCount = [](SteamLeaderboard_t) { return 0; },
    .DownloadLeaderboardEntries = [](SteamLeaderboard_t, int, int, int) { return SteamAPICall_t(0); },
    .GetDownloadedLeaderboardEntry = [](SteamLeaderboardEntries_t, int, LeaderboardEntry_t*, int32_t*,
                                        int) { return false; },
    .UploadLeaderboardScore = [](SteamLeaderboard_t, int, int32_t, const int32_t*, int) { return SteamAPICall_t(0); },
    .CreateItem = [](uint32_t, int) { return SteamAPICall_t(0); },
    .StartItemUpdate = [](uint32_t, PublishedFileId_t) { return UGCUpdateHandle_t(0); },
    .SetItemTitle = [](UGCUpdateHandle_t, const char*) { return false; },
    .SetItemDescription = [](UGCUpdateHandle_t, const char*) { return false; },
    .SetItemContent = [](UGCUpdateHandle_t, const char*) { return false; },
    .SetItemPreview = [](UGCUpdateHandle_t, const char*) { return false; },
    .SetItemVisibility = [](UGCUpdateHandle_t, int) { return false; },
    .SubmitItemUpdate = [](UGCUpdateHandle_t, const char*) { return SteamAPICall_t(0); },
    .GetNumSubscribedItems = [] { return uint32_t(0); },
    .GetSubscribedItems = [](PublishedFileId_t*, uint32_t) { return uint32_t(0); },
    .GetItemState = [](PublishedFileId_t) { return uint32_t(0); },
    .GetItemInstallInfo = [](PublishedFileId_t, uint64_t*, char*, uint32_t, uint32_t*) { return false; },
};

// A plain pointer without a lock: a backend should be switched while no other thread is making
// Steam calls.
const SteamClient* backend = &not_running;

}  // namespace

// The reference names the table installed at this moment; one kept across set_steam_client still
// leads to the earlier backend.
const SteamClient& steam_client() { return *backend; }

// Only the address is kept, so the caller's table must outlive its use. Null members in it are not
// filled in from the shipped table.
void set_steam_client(const SteamClient* client) { backend = client ? client : &not_running; }
