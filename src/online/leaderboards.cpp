// Leaderboard records and the handlers of their asynchronous calls.
#include "online/leaderboards.h"

#include <cstring>
#include <unordered_map>

#include "core/log.h"
#include "online/steam.h"

namespace {

// A record exists from the moment a find starts, so its presence alone does not mean the handle
// can be used; found tells that.
struct Leaderboard {
    std::string name;
    SteamLeaderboard_t handle = 0;
    bool found = false;
    int32_t waiting_score = -1;  // the score sent once the board is found
    int32_t rank = -1;           // after the last successful upload
};

// These repeat the numbering of the Steamworks enums and go to the client as plain integers, so
// they cannot be renumbered.
constexpr int sort_ascending = 1, sort_descending = 2;
constexpr int display_numeric = 1, display_seconds = 2, display_milliseconds = 3;
constexpr int request_global = 0, request_around_user = 1, request_friends = 2;
// Steam keeps the better score: sending 30 to a descending board that holds 50 leaves 50.
constexpr int upload_keep_best = 1;

std::unordered_map<std::string, Leaderboard> leaderboard_registry;
// A finished call is known only by its handle. These three maps lead from it back to the board's
// name or the request id.
std::unordered_map<SteamAPICall_t, std::string> leaderboard_pending_finds;
std::unordered_map<SteamAPICall_t, std::string> leaderboard_pending_uploads;
std::unordered_map<SteamAPICall_t, uint32_t> leaderboard_pending_downloads;
// Starts at 1 because leaderboard_download returns 0 when no request was made.
uint32_t leaderboard_request_counter = 1;
std::unordered_map<uint32_t, std::vector<LeaderboardEntry>> leaderboard_downloads;

template <typename Record>
Record read_record(const void* data) {
    Record record;
    std::memcpy(&record, data, sizeof record);
    return record;
}

// Reads the entry without removing it. An unknown call gives the empty value: an empty name, or
// request 0.
template <typename Value>
Value take_pending(std::unordered_map<SteamAPICall_t, Value>& pending, SteamAPICall_t call) {
    const auto entry = pending.find(call);
    return entry == pending.end() ? Value() : entry->second;
}

// The pointer stays good while other boards are added, since unordered_map does not move its
// elements, but not once this board is erased.
Leaderboard* find_leaderboard_record(const std::string& name) {
    const auto entry = leaderboard_registry.find(name);
    return entry == leaderboard_registry.end() ? nullptr : &entry->second;
}

const Leaderboard* find_found_record(const std::string& name) {
    const Leaderboard* board = find_leaderboard_record(name);
    return board && board->found ? board : nullptr;
}

// Completes what start_find began: the record becomes usable, or disappears if the search failed.
void on_leaderboard_found(const void* data, bool io_failure, SteamAPICall_t call) {
    const auto result = read_record<LeaderboardFindResult_t>(data);
    const std::string name = take_pending(leaderboard_pending_finds, call);
    if (io_failure || !result.m_bLeaderboardFound) {
        log_warning("Failed to load leaderboard '" + name + "'.");
        // start_find skips names that have a record, so dropping it lets a later find try again. A
        // waiting score is lost with it.
        leaderboard_registry.erase(name);
        return;
    }
    Leaderboard& board = leaderboard_registry[name];
    board.name = name;
    board.handle = result.m_hSteamLeaderboard;
    board.found = true;
    log_info("Found leaderboard '" + name + "'.");
    // found must be set by now: leaderboard_upload looks the board up by name and would otherwise
    // queue the score again instead of sending it.
    if (board.waiting_score > 0) leaderboard_upload(name, board.waiting_score);
    leaderboard_pending_finds.erase(call);
}

void on_score_uploaded(const void* data, bool io_failure, SteamAPICall_t call) {
    const auto result = read_record<LeaderboardScoreUploaded_t>(data);
    if (io_failure || !result.m_bSuccess) {
        log_warning("Failed to submit score.");
        return;
    }
    if (Leaderboard* board = find_leaderboard_record(take_pending(leaderboard_pending_uploads, call)))
        board->rank = result.m_nGlobalRankNew;
    leaderboard_pending_uploads.erase(call);
}

void on_scores_downloaded(const void* data, bool io_failure, SteamAPICall_t call) {
    const auto result = read_record<LeaderboardScoresDownloaded_t>(data);
    // Indexing creates the list before the failure test, so a failed download reads as finished
    // and empty, not as still pending.
    std::vector<LeaderboardEntry>& list = leaderboard_downloads[take_pending(leaderboard_pending_downloads, call)];
    if (io_failure) return;
    const SteamClient& steam = steam_client();
    for (int32_t index = 0; index < result.m_cEntryCount; ++index) {
        LeaderboardEntry_t entry{};
        // An entry that cannot be read is skipped, so the list may be shorter than m_cEntryCount.
        if (!steam.GetDownloadedLeaderboardEntry(result.m_hSteamLeaderboardEntries, index, &entry, nullptr, 0))
            continue;
        const char* username = steam.GetFriendPersonaName(entry.m_steamIDUser);
        list.push_back({username ? username : "", entry.m_nScore, entry.m_nGlobalRank,
                        entry.m_steamIDUser == steam_own_id()});
    }
}

// Starts a find unless the board has a record already (found or still looking).
template <typename CallSteam>
void start_find(const std::string& name, CallSteam call_steam) {
    if (!steam_is_initialized() || find_leaderboard_record(name)) return;
    // Inserts a blank record as a mark that the search is under way; further finds of this name
    // then start no second call.
    leaderboard_registry[name];
    const SteamAPICall_t call = call_steam();
    steam_store_call_result(call, on_leaderboard_found);
    leaderboard_pending_finds[call] = name;
}

// Any other word, the empty one included, means a plain number.
int display_type_of(const std::string& display) {
    if (display == "time") return display_seconds;
    if (display == "msec") return display_milliseconds;
    return display_numeric;
}

// Unknown words mean the global list. For "relative", start and end count from the player's own
// rank, so -2 to 2 covers five places.
int request_kind_of(const std::string& kind) {
    if (kind == "relative") return request_around_user;
    if (kind == "friends") return request_friends;
    return request_global;
}

}  // namespace

void leaderboard_find(const std::string& name) {
    start_find(name, [&] { return steam_client().FindLeaderboard(name.c_str()); });
}

void leaderboard_find_or_create(const std::string& name, const std::string& display, bool descending) {
    start_find(name, [&] {
        return steam_client().FindOrCreateLeaderboard(name.c_str(), descending ? sort_descending : sort_ascending,
                                                      display_type_of(display));
    });
}

void leaderboard_upload(const std::string& name, int32_t score) {
    if (!steam_is_initialized()) return;
    Leaderboard* board = find_leaderboard_record(name);
    if (board && board->found) {
        board->waiting_score = score;
        const SteamAPICall_t call =
            steam_client().UploadLeaderboardScore(board->handle, upload_keep_best, score, nullptr, 0);
        steam_store_call_result(call, on_score_uploaded);
        leaderboard_pending_uploads[call] = name;
        return;
    }
    // Only the last score submitted before the board is found waits.
    leaderboard_find(name);
    // leaderboard_find has just made a record or left the one still being looked for, so the score
    // goes into it and on_leaderboard_found picks it up.
    leaderboard_registry[name].waiting_score = score;
}

// The returned id is what leaderboard_take_entries expects later. 0 means Steam is not running or
// the board has not been found yet, and nothing was asked.
uint32_t leaderboard_download(const std::string& name, const std::string& kind, int32_t start, int32_t end) {
    if (!steam_is_initialized()) return 0;
    const Leaderboard* board = find_found_record(name);
    if (!board) return 0;
    const SteamAPICall_t call =
        steam_client().DownloadLeaderboardEntries(board->handle, request_kind_of(kind), start, end);
    steam_store_call_result(call, on_scores_downloaded);
    const uint32_t request_id = leaderboard_request_counter++;
    leaderboard_pending_downloads[call] = request_id;
    return request_id;
}

bool leaderboard_ready(const std::string& name) { return find_found_record(name) != nullptr; }

// -1 stands both for a board not found and for one without a successful upload so far.
int32_t leaderboard_rank(const std::string& name) {
    const Leaderboard* board = find_found_record(name);
    return board ? board->rank : -1;
}

int32_t leaderboard_size(const std::string& name) {
    if (!steam_is_initialized()) return -1;
    const Leaderboard* board = find_found_record(name);
    return board ? steam_client().GetLeaderboardEntryCount(board->handle) : -1;
}

// Hands a list over once. Nothing comes back while the download is pending and again after the
// list was taken; an empty list means the download ended without entries.
std::optional<std::vector<LeaderboardEntry>> leaderboard_take_entries(uint32_t request_id) {
    const auto entry = leaderboard_downloads.find(request_id);
    if (entry == leaderboard_downloads.end()) return std::nullopt;
    // Moved out first, because erase destroys the stored list.
    std::vector<LeaderboardEntry> entries = std::move(entry->second);
    leaderboard_downloads.erase(entry);
    return entries;
}
