/*
 * Replaces the Steam client with a table of functions that work on one shared state: tests fill in
 * stats, names and items, and calls that matter are recorded as text in order. Asynchronous calls
 * only hand out a number. The test later answers that number with fake_steam_complete(), which
 * stores the result and queues a message, and the code under test fetches both through the manual
 * dispatch functions. fake_steam() must come first, as it clears the state and installs the table.
 */
#include "fake_steam.h"

#include <algorithm>

namespace {

FakeSteam steam_state;
FakeSteam::Message current;        // the message handed out last, until freed
SteamAPICall_t next_call = 1000;   // never reused, also across tests

std::string text(const char* s) { return s ? s : "(null)"; }

void record(const std::string& call) { steam_state.calls.push_back(call); }

// A setter Steam accepts: recorded with its text.
bool accept(const char* call, const char* value) {
    record(std::string(call) + "(" + text(value) + ")");
    return true;
}

// Gives an asynchronous call its number, the first being 1000 and the next 1001. A test takes it
// from last_call or issued to complete that call later.
SteamAPICall_t new_call(const std::string& call) {
    record(call);
    steam_state.last_call = next_call++;
    steam_state.issued.push_back(steam_state.last_call);
    return steam_state.last_call;
}

const SteamClient steam_stand_in = {
    .SteamInternal_SteamAPI_Init =
        [](const char* versions, char*) {
            // The list's names, to check the block's shape.
            std::string names;
            // The list is a run of zero-terminated names closed by an empty one: "A\0B\0\0" is
            // recorded as 'A,B,'. Without the closing empty name the loop would run past the end.
            for (const char* name = versions; *name; name += std::strlen(name) + 1) names += std::string(name) + ",";
            record("Init(" + names + ")");
            return steam_state.init_result;
        },
    .SteamAPI_ManualDispatch_Init = [] { record("ManualDispatch_Init()"); },
    .SteamAPI_GetHSteamPipe = [] { return HSteamPipe(7); },
    .SteamAPI_ManualDispatch_RunFrame = [](HSteamPipe pipe) { steam_state.run_frames += pipe == 7; },
    .SteamAPI_ManualDispatch_GetNextCallback =
        [](HSteamPipe, CallbackMsg_t* message) {
            if (steam_state.messages.empty()) return false;
            // The message is copied out before it leaves the queue, because the pointer handed
            // over below points into the copy's bytes. Those must last until the message is freed.
            current = steam_state.messages.front();
            steam_state.messages.pop_front();
            *message = {current.callback_id, reinterpret_cast<const uint8_t*>(current.param.data()),
                        int32_t(current.param.size())};
            return true;
        },
    .SteamAPI_ManualDispatch_FreeLastCallback =
        [](HSteamPipe) {
            // Bytes handed out with the last message end here, so the receiver must be done with
            // them. Tests can compare the count of frees with that of posts.
            current = {};
            ++steam_state.frees;
        },
    .SteamAPI_ManualDispatch_GetAPICallResult =
        [](HSteamPipe, SteamAPICall_t call, void* buffer, int size, int, bool* io_failure) {
            const auto result = steam_state.results.find(call);
            // A call with no result yet, or one already fetched, fails and leaves the buffer and
            // the failure flag untouched.
            if (result == steam_state.results.end()) return false;
            // Copies no more than the smaller of buffer and record. A negative size is raised to 0
            // first, since -1 turned into size_t would be huge and lift the limit.
            std::memcpy(buffer, result->second.record.data(), std::min(size_t(std::max(size, 0)), result->second.record.size()));
            *io_failure = result->second.io_failure;
            // A result can be fetched once: a second request for the same call fails.
            steam_state.results.erase(result);
            return true;
        },
    .SteamAPI_ISteamUser_GetSteamID = [] { return steam_state.own_id; },
    .SteamAPI_Shutdown = [] { record("Shutdown()"); },
    .SteamAPI_ReleaseCurrentThreadMemory = [] { record("ReleaseCurrentThreadMemory()"); },
    .GetServerRealTime = [] { return steam_state.server_time; },
    .GetPersonaName = [] { return steam_state.persona_name.c_str(); },
    .GetFriendPersonaName =
        [](CSteamID user) -> const char* {
            const auto name = steam_state.friend_names.find(user);
            // An unknown user gives a null pointer, not an empty name, so callers must cope with
            // null.
            return name == steam_state.friend_names.end() ? nullptr : name->second.c_str();
        },
    .ActivateGameOverlayToWebPage =
        [](const char* address, int mode) {
            record("ActivateGameOverlayToWebPage(" + text(address) + "," + std::to_string(mode) + ")");
        },
    .RequestCurrentStats =
        [] {
            record("RequestCurrentStats()");
            return true;
        },
    .GetStatInt32 =
        [](const char* name, int32_t* value) {
            const auto stat = steam_state.int_stats.find(name);
            // Only stats the test has put in exist. For others the value is left as it was.
            if (stat == steam_state.int_stats.end()) return false;
            *value = stat->second;
            return true;
        },
    .GetStatFloat =
        [](const char* name, float* value) {
            const auto stat = steam_state.float_stats.find(name);
            if (stat == steam_state.float_stats.end()) return false;
            *value = stat->second;
            return true;
        },
    .SetStatInt32 =
        [](const char* name, int32_t value) {
            // Recorded before the name is checked, so refused attempts appear among the calls too.
            // Whole and fractional stats share the prefix 'SetStat('.
            record("SetStat(" + text(name) + "," + std::to_string(value) + ")");
            if (!steam_state.int_stats.contains(name)) return false;
            steam_state.int_stats[name] = value;
            return true;
        },
    .SetStatFloat =
        [](const char* name, float value) {
            // std::to_string writes six decimals, so 1.5 is recorded as '1.500000'.
            record("SetStat(" + text(name) + "," + std::to_string(value) + ")");
            if (!steam_state.float_stats.contains(name)) return false;
            steam_state.float_stats[name] = value;
            return true;
        },
    .GetAchievement =
        [](const char* name, bool* achieved) {
            const auto achievement = steam_state.achievements.find(name);
            if (achievement == steam_state.achievements.end()) return false;
            *achieved = achievement->second;
            return true;
        },
    .SetAchievement =
        [](const char* name) {
            record("SetAchievement(" + text(name) + ")");
            // The check comes first because the assignment below would otherwise create an unknown
            // achievement.
            if (!steam_state.achievements.contains(name)) return false;
            steam_state.achievements[name] = true;
            return true;
        },
    .ClearAchievement =
        [](const char* name) {
            record("ClearAchievement(" + text(name) + ")");
            if (!steam_state.achievements.contains(name)) return false;
            steam_state.achievements[name] = false;
            return true;
        },
    .StoreStats =
        [] {
            record("StoreStats()");
            return true;
        },
    .FindLeaderboard = [](const char* name) { return new_call("FindLeaderboard(" + text(name) + ")"); },
    .FindOrCreateLeaderboard =
        [](const char* name, int sort, int display) {
            return new_call("FindOrCreateLeaderboard(" + text(name) + "," + std::to_string(sort) + "," +
                            std::to_string(display) + ")");
        },
    .GetLeaderboardEntryCount =
        [](SteamLeaderboard_t board) {
            const auto count = steam_state.entry_counts.find(board);
            return count == steam_state.entry_counts.end() ? 0 : count->second;
        },
    .DownloadLeaderboardEntries =
        [](SteamLeaderboard_t board, int request, int start, int end) {
            return new_call("DownloadLeaderboardEntries(" + std::to_string(board) + "," + std::to_string(request) +
                            "," + std::to_string(start) + "," + std::to_string(end) + ")");
        },
    .GetDownloadedLeaderboardEntry =
        [](SteamLeaderboardEntries_t entries, int index, LeaderboardEntry_t* entry, int32_t*, int) {
            const auto list = steam_state.downloaded.find(entries);
            // The index is checked for being negative before it is cast to an unsigned type. A
            // slot inside the list may also be empty, which fails like an index out of range.
            if (list == steam_state.downloaded.end() || index < 0 || size_t(index) >= list->second.size() ||
                !list->second[size_t(index)])
                return false;
            *entry = *list->second[size_t(index)];
            return true;
        },
    .UploadLeaderboardScore =
        [](SteamLeaderboard_t board, int method, int32_t score, const int32_t*, int count) {
            return new_call("UploadLeaderboardScore(" + std::to_string(board) + "," + std::to_string(method) + "," +
                            std::to_string(score) + "," + std::to_string(count) + ")");
        },
    .CreateItem =
        [](uint32_t app_id, int type) {
            return new_call("CreateItem(" + std::to_string(app_id) + "," + std::to_string(type) + ")");
        },
    .StartItemUpdate =
        [](uint32_t app_id, PublishedFileId_t item) {
            record("StartItemUpdate(" + std::to_string(app_id) + "," + std::to_string(item) + ")");
            // The handle is derived from the item, so item 42 gives 542, and a recorded
            // SubmitItemUpdate can be traced back to its item. The setters below don't record the
            // handle.
            return UGCUpdateHandle_t(item + 500);
        },
    .SetItemTitle = [](UGCUpdateHandle_t, const char* value) { return accept("SetItemTitle", value); },
    .SetItemDescription = [](UGCUpdateHandle_t, const char* value) { return accept("SetItemDescription", value); },
    .SetItemContent = [](UGCUpdateHandle_t, const char* value) { return accept("SetItemContent", value); },
    .SetItemPreview = [](UGCUpdateHandle_t, const char* value) { return accept("SetItemPreview", value); },
    .SetItemVisibility =
        [](UGCUpdateHandle_t, int visibility) {
            record("SetItemVisibility(" + std::to_string(visibility) + ")");
            return true;
        },
    .SubmitItemUpdate =
        [](UGCUpdateHandle_t update, const char* note) {
            return new_call("SubmitItemUpdate(" + std::to_string(update) + "," + text(note) + ")");
        },
    .GetNumSubscribedItems = [] { return uint32_t(steam_state.subscribed.size()); },
    .GetSubscribedItems =
        [](PublishedFileId_t* items, uint32_t max_items) {
            // With three items and room for two, two are copied and 2 is returned.
            const uint32_t count = std::min(max_items, uint32_t(steam_state.subscribed.size()));
            std::copy_n(steam_state.subscribed.begin(), count, items);
            return count;
        },
    .GetItemState =
        [](PublishedFileId_t item) {
            const auto flags = steam_state.item_states.find(item);
            return flags == steam_state.item_states.end() ? 0u : flags->second;
        },
    .GetItemInstallInfo =
        [](PublishedFileId_t item, uint64_t*, char* folder, uint32_t folder_size, uint32_t*) {
            const auto path = steam_state.install_folders.find(item);
            if (path == steam_state.install_folders.end()) return false;
            // Like a full buffer: no room is kept for the closing zero.
            const size_t length = std::min(size_t(folder_size), path->second.size());
            std::memcpy(folder, path->second.data(), length);
            // A path of 8 characters fills a buffer of 8 with no closing zero, while a buffer of 9
            // gets one at index 8. Callers must therefore end the text themselves.
            if (length < folder_size) folder[length] = '\0';
            return true;
        },
};

}  // namespace

// Matches the start of the recorded text and keeps the order of calls. Ending the prefix with '('
// keeps out functions whose names merely begin the same.
std::vector<std::string> FakeSteam::calls_of(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : calls)
        if (call.starts_with(prefix)) found.push_back(call);
    return found;
}

// Clears the state in place, so references from earlier calls stay valid but see fresh values.
// Call numbers go on counting, so a late answer to an earlier test's call can't match a new one.
FakeSteam& fake_steam() {
    steam_state = FakeSteam{};
    current = {};
    set_steam_client(&steam_stand_in);
    return steam_state;
}

void remove_fake_steam() { set_steam_client(nullptr); }

// Only queues the message: it is delivered when the code under test next asks for a callback, in
// the order of posting. The param holds the message's raw bytes, so its length is the size
// reported.
void fake_steam_post(int32_t callback_id, const std::string& param) {
    steam_state.messages.push_back({callback_id, param});
    ++steam_state.posts;
}

// The result is stored before its completion is posted, so it is ready when the message is read.
// The message carries the call's number and the record's size, which the receiver needs to fetch
// it. The parameter 'record' hides the function of that name here, so completions aren't among the
// recorded calls.
void fake_steam_complete(SteamAPICall_t call, const std::string& record, bool io_failure) {
    steam_state.results[call] = {record, io_failure};
    const SteamAPICallCompleted_t completed{call, 1, int32_t(record.size())};
    fake_steam_post(steam_callback_call_completed, bytes_of(completed));
}
