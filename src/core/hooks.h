// What the core needs of the floors above it. The core knows no subsystem;
// where its work reaches upward (stopping the game on an error, the error
// dialog's title and parent, a deleted chunk's references, the console) it
// calls these, which the program's top installs at start-up. A missing one
// is skipped.
#pragma once

#include <string>
#include <string_view>

struct SDL_Window;
struct MemoryChunk;

// The error protocol's needs.
struct LogHooks {
    // Stops a running game as crashed; inside a guarded Lua call raises the
    // text as a Lua error and does not return.
    void (*stop_game_on_error)(const std::string& text) = nullptr;
    // The console's sink: every floor writes to the console through
    // console_out below, never through the console itself.
    void (*console_line)(std::string_view text, bool raw) = nullptr;
    std::string (*project_title)() = nullptr;     // the error dialog's title
    // A free path "<name>_NNN.txt" for a duplicate or crash log.
    std::string (*free_log_path)(const std::string& name) = nullptr;
    SDL_Window* (*parent_window)() = nullptr;     // the parent of dialogs
    void (*open_folder)(const std::string& path) = nullptr;
    void (*abort)() = nullptr;                    // the shutdown sequence, then exit status 1
};
void set_log_hooks(const LogHooks& hooks);

// A line for the console (dropped while no console is installed).
void console_out(std::string_view text, bool raw);
// The SDL window of the current draw state, the parent of message boxes and
// file dialogs; null without one.
SDL_Window* dialog_parent_window();

// Called when a chunk is deleted, so the layers above drop their references
// to it; they point at the replacement instead (null when no chunk is left).
using ChunkDeletedHook = void (*)(MemoryChunk* gone, MemoryChunk* replacement);
void set_chunk_deleted_hook(ChunkDeletedHook hook);
