/*
 * Fills one struct of callbacks per lower module with functions from the higher ones, then passes
 * each struct to that module's setter; a few single callbacks go in directly. The helpers in the
 * unnamed namespace adapt engine calls to what the log expects of a hook. app_main runs this
 * before engine_init, so the hooks are in place when start-up loads the packed project and opens
 * the log.
 */
#include "app/hooks.h"

#include <string>
#include <string_view>

#include "app/register.h"
#include "app/sequences.h"
#include "app/watch_loaders.h"
#include "core/hooks.h"
#include "core/log.h"
#include "core/memory_chunks.h"
#include "display/hooks.h"
#include "display/window_parent.h"
#include "display/windows.h"
#include "files/hooks.h"
#include "files/packed_project.h"
#include "files/paths.h"
#include "graphics/draw_state.h"
#include "graphics/hooks.h"
#include "input/input.h"
#include "input/labels.h"
#include "lua/hooks.h"
#include "lua/host.h"
#include "text/hooks.h"
#include "tools/console.h"
#include "tools/console_window.h"

namespace {

std::string project_title() {
    std::string title;
    get_title_dev(&title, nullptr);
    return title;
}

// The name takes two steps: "crash" goes into find_free_name as "crash_" with ".txt", and
// find_file then turns the name that comes back into the path.
std::string free_log_path(const std::string& name) { return find_file(find_free_name(name + "_", ".txt", 3), true); }

void console_line(std::string_view text, bool raw) { console_write(text, raw); }

}  // namespace

void install_engine_hooks() {
    LogHooks log;
    log.stop_game_on_error = stop_on_error;
    log.console_line = console_line;
    log.project_title = project_title;
    log.free_log_path = free_log_path;
    log.parent_window = current_parent_window;
    log.open_folder = open_folder;
    log.abort = engine_abort;
    set_log_hooks(log);

    set_chunk_deleted_hook(replace_chunk_refs);

    FilesHooks files;
    files.find_loader = find_resource_loader;
    files.game_running = lua_run_status;
    files.resume_game = resume_program;
    files.dialog_answered = call_askfile_callback;
    files.guarded_call = lua_pcall_guarded;
    set_files_hooks(files);

    LuaHostHooks host;
    host.install_globals = register_lua_api;
    // engine_reset does the same work as a pending reset in engine_frame, so a change to
    // reset_subsystems affects both a new run and a requested reset.
    host.reset_before_run = engine_reset;
    host.game_stopped = engine_game_stopped;
    set_lua_host_hooks(host);

    GraphicsHooks graphics;
    graphics.window_screen = window_screen;
    graphics.window_screen_palette_map = window_screen_palette_map;
    graphics.palette_changed = refresh_window_palettes;
    set_graphics_hooks(graphics);

    set_button_label_provider(button_label);

    WindowListeners windows;
    windows.created = input_window_created;
    windows.destroyed = input_window_destroyed;
    windows.rebuilt = input_window_recreated;
    windows.moved = remember_console_position;
    windows.resized = remember_console_size;
    set_window_listeners(windows);
    set_splash_frame_pump(input_update);
}
