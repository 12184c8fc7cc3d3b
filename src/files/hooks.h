// What files need of the floors above them, installed by the program's top
// at start-up. A missing one is skipped.
//
// The watch list lives here, but what it loads belongs to every floor above:
// the one table from a resource type to its loader is the top's, handed in
// as find_loader.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/watch.h"

struct lua_State;

// One load, as the watch list hands it over. The texts are the watch list's
// own, lent for the load: a key may hold a long text of the game's (a PNG
// font's characters), not to be copied.
struct ReloadRequest {
    const std::string& path;
    const std::string& name;
    std::string_view parameters;
    const std::string& key;
    // A load the game asked for (the watch list registering the file), not a
    // changed file's reload: sounds leave an already loaded sound of that
    // name in place, surfaces warn that they replace one.
    bool asked = false;
};

using ResourceLoader = void (*)(const ReloadRequest& request);

struct FilesHooks {
    // The loader of a resource type; null for a letter that loads nothing.
    ResourceLoader (*find_loader)(ResourceType type) = nullptr;
    // Whether a game is running; with crashed, whether the last one crashed.
    bool (*game_running)(bool* crashed) = nullptr;
    // Brings a crashed game back after a watch pass reloaded something.
    void (*resume_game)() = nullptr;
    // A file dialog's answer, for a game still running.
    void (*dialog_answered)(const std::vector<std::string>& paths) = nullptr;
    // The host's protected call of the function under nargs arguments: a
    // failure is reported as the host reports every error and leaves only
    // what was below the function on the stack. Not zero on failure.
    int (*guarded_call)(lua_State* L, int nargs, int nresults) = nullptr;
};
void set_files_hooks(const FilesHooks& hooks);
const FilesHooks& files_hooks();
