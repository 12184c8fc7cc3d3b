// The watch list's maps and flags, registration, update passes and
// unwatching. Loads go out through the find_loader hook (files/hooks.h).
#include "files/watch.h"

#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/hooks.h"
#include "core/log.h"
#include "core/quit.h"
#include "files/file_io.h"
#include "files/hooks.h"
#include "files/packed_project.h"
#include "files/paths.h"
#include "files/watch_keys.h"
#include "platform/glob.h"

namespace {

// Reload key → type: the keys that update passes check.
std::unordered_map<std::string, ResourceType> watched_resources;
// Registrations made while a pass walks watched_resources; merged after it.
std::unordered_map<std::string, ResourceType> pending_watched_resources;
// "<type>:<path part>" → the full reload key.
std::unordered_map<std::string, std::string> explicit_watches;
// "<type>:<key>" of every resource loaded from the packed project: packed
// files never change, so they load once. Kept for the whole process.
std::unordered_set<std::string> loaded_packed_resources;

bool registering = false;
bool automatic_reload = true;
bool pass_running = false;
int32_t reload_counter = 0;

// The keys whose loaders run right now (a script's reload may load other
// resources inside it). Installing a palette or a shader drops the watches of
// its type, but never the watch of the very file being installed.
std::vector<std::string> keys_reloading;

// What the watch list keeps of one key. A key holds the game's texts (a
// PNG font's key ends in its characters, of any length); one longer is
// loaded but not kept, so the list holds no copies of game texts outside
// the memory budget.
constexpr size_t kept_key_bytes = 64 * 1024;

bool keepable(const std::string& key) { return key.size() <= kept_key_bytes; }

std::string type_prefixed(ResourceType type, const std::string& text) { return std::string(1, type) + ":" + text; }

bool is_reloading(const std::string& key) {
    for (const std::string& k : keys_reloading)
        if (k == key) return true;
    return false;
}

// Removes the explicit watches that `drop` selects, each with its key among
// the checked ones.
template <typename Select>
void forget_watches(Select drop) {
    std::erase_if(explicit_watches, [&](const auto& entry) {
        if (!drop(entry.first, entry.second)) return false;
        watched_resources.erase(entry.second);
        return true;
    });
}

int watch_packed(const ReloadKey& split, const std::string& key, ResourceType type, int32_t mode, bool listing) {
    // A packed resource never changes: passes need not check its key, also
    // when this registration finds it already loaded (a restart registers
    // every key again).
    if (registering) {
        watched_resources.erase(key);
        pending_watched_resources.erase(key);
    }
    if (keepable(key)) {
        const std::string packed_key = type_prefixed(type, key);
        if (mode <= 1 && loaded_packed_resources.contains(packed_key)) {
            log_info("'" + escape_log_text(split.file) + "' was already loaded.");
            return 0;
        }
        loaded_packed_resources.insert(packed_key);
    }
    if (listing) {
        const std::vector<std::string> paths = split_packed_listing(read_project_file(split.file));
        if (mode > 0)
            for (const std::string& path : paths)
                watch_reload(path, match_name(split, path), split.parameters, type, key, true, true);
        return int(paths.size());
    }
    if (mode <= 0) return 1;
    watch_reload(split.file, split.named ? split.name : split.file, split.parameters, type, key, true, true);
    return 1;
}

// Loads made while registering are the game's own asking: they keep a sound
// already loaded under the name (the game asked for a name it has) and warn
// of a surface they replace; reloads of changed files replace either
// quietly.
int watch_named_file(const ReloadKey& split, const std::string& key, ResourceType type, int32_t mode,
                     bool registration) {
    const bool changed = file_changed(make_absolute_path(split.file), split.name);
    if ((changed || mode == 2) && mode != 0) {
        if (!registration) log_info("Detected change on file " + escape_log_text(split.file));
        watch_reload(split.file, split.name, split.parameters, type, key, registration, registration);
    }
    return 1;
}

int watch_matching_files(const ReloadKey& split, const std::string& key, ResourceType type, int32_t mode,
                         bool registration) {
    const std::string absolute = make_absolute_path(split.file);
    const size_t cut = absolute.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? "" : absolute.substr(0, cut + 1);
    const std::string file_pattern = absolute.substr(cut == std::string::npos ? 0 : cut + 1);
    if (!is_folder(folder)) {
        if (registration)
            log_warning("'" + escape_log_text(split.file) + "' doesn't match any files because the '" +
                        escape_log_text(folder) + "' folder doesn't exist.");
        return 0;
    }
    std::vector<std::string> matches;
    if (!glob_folder(folder, file_pattern, matches)) {
        log_error("Couldn't search for path '" + escape_log_text(folder) + "': " + std::strerror(errno));
        return 0;
    }
    const std::string base = make_absolute_path("");
    for (const std::string& match : matches) {
        const std::string full = folder + match;
        const bool changed = file_changed(full, key);
        if (!(changed ? mode > 0 : mode == 2)) continue;
        const std::string relative = relative_path_utf8(full, base);
        if (!registration) log_info("Detected change on file " + escape_log_text(relative));
        watch_reload(relative, match_name(split, relative), split.parameters, type, key, registration, registration);
    }
    if (registration && matches.empty()) log_warning("'" + escape_log_text(split.file) + "' didn't match any files.");
    return int(matches.size());
}

}  // namespace

int watch_register(const std::string& key, ResourceType type, int32_t mode, bool recheck) {
    if (registering && recheck && keepable(key))
        (pass_running ? pending_watched_resources : watched_resources)[key] = type;
    return watch_path(key, type, mode, true);
}

int watch_path(const std::string& key, ResourceType type, int32_t mode, bool registration) {
    const ReloadKey split = split_reload_key(key);
    if (registration) {
        bool listing = false;
        if (is_packed(split.file, &listing)) return watch_packed(split, key, type, mode, listing);
        if (registering && !keepable(key)) {
            log_warning("'" + escape_log_text(split.path_part) + "' is not watched: its reload key of " +
                        std::to_string(key.size()) + " bytes is longer than the " + std::to_string(kept_key_bytes) +
                        " the watch list keeps.");
        } else if (registering) {
            const auto [entry, added] = explicit_watches.try_emplace(type_prefixed(type, split.path_part), key);
            if (added) log_info("Watching " + escape_log_text(split.path_part));
        }
    }
    if (split.named) return watch_named_file(split, key, type, mode, registration);
    return watch_matching_files(split, key, type, mode, registration);
}

void watch_reload(const std::string& path, const std::string& name, std::string_view parameters,
                  ResourceType type, const std::string& key, bool quiet, bool asked) {
    ++reload_counter;
    if (!quiet) {
        const std::string line = "Detected change on " + escape_log_text(path) + ", reloading resource.";
        log_info(line);
        console_out(line, true);
    }
    const ResourceLoader load = files_hooks().find_loader ? files_hooks().find_loader(type) : nullptr;
    if (!load) return;
    const ReloadRequest request{path, name, parameters, key, asked};
    keys_reloading.push_back(key);
    load(request);
    keys_reloading.pop_back();
}

void watch_update(bool automatic) {
    bool crashed = false;
    const bool running = files_hooks().game_running && files_hooks().game_running(&crashed);
    if (automatic && (!automatic_reload || !(running || crashed))) return;
    pass_running = true;
    reload_counter = 0;
    // The loaders may remove watches, even the one being visited: walk a
    // copy and skip what is no longer watched under the same type.
    const std::vector<std::pair<std::string, ResourceType>> snapshot(watched_resources.begin(),
                                                                     watched_resources.end());
    for (const auto& [key, type] : snapshot) {
        const auto still = watched_resources.find(key);
        if (still == watched_resources.end() || still->second != type) continue;
        watch_path(key, type, 1, false);
    }
    if (crashed && reload_counter > 0) {
        console_out("Attempting resume.", false);
        if (files_hooks().resume_game) files_hooks().resume_game();
        // The crash asked the program to quit; a game brought back must go
        // on running instead of ending with this frame.
        cancel_quit();
    }
    pass_running = false;
    for (auto& [key, type] : pending_watched_resources) watched_resources[key] = type;
    pending_watched_resources.clear();
}

void watch_reset() {
    watched_resources.clear();
    explicit_watches.clear();
    registering = true;
}

void unwatch_resource(const std::string& text, ResourceType type) {
    const auto found = explicit_watches.find(type_prefixed(type, text));
    if (found == explicit_watches.end()) return;
    watched_resources.erase(found->second);
    explicit_watches.erase(found);
}

void unwatch_path(const std::string& text) {
    forget_watches([&](const std::string& id, const std::string&) { return id.compare(2, std::string::npos, text) == 0; });
}

void unwatch_type(ResourceType type) {
    forget_watches([&](const std::string& id, const std::string& key) { return id[0] == type && !is_reloading(key); });
}

bool set_watch_registering(bool on) { return std::exchange(registering, on); }

void toggle_watch_auto_update() {
    automatic_reload = !automatic_reload;
    console_out(automatic_reload ? "Enabled watch auto-update." : "Disabled watch auto-update.", false);
}
