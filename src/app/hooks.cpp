#include "app/hooks.h"

#include <string>

#include "app/register.h"
#include "app/sequences.h"
#include "core/log.h"
#include "core/memory_chunks.h"
#include "display/window_parent.h"
#include "files/packed_project.h"
#include "files/paths.h"
#include "graphics/draw_state.h"
#include "input/input.h"
#include "lua/host.h"
#include "tools/console.h"

namespace {

std::string project_title() {
    std::string title;
    get_title_dev(&title, nullptr);
    return title;
}

std::string free_log_path(const std::string& name) { return find_file(find_free_name(name + "_", ".txt", 3), true); }

void console_line(const std::string& text, bool raw) { console_write(text, raw); }

}  // namespace

void install_engine_hooks() {
    LogHooks log;
    log.stop_game_on_error = stop_on_error;
    log.console_line = console_line;
    log.project_title = project_title;
    log.free_log_path = free_log_path;
    log.parent_window = current_parent_window;
    log.open_folder = open_folder;
    log.request_quit = request_quit;
    log.abort = engine_abort;
    set_log_hooks(log);

    set_chunk_deleted_hook(replace_chunk_refs);

    LuaHostHooks host;
    host.install_globals = register_lua_api;
    host.reset_before_run = engine_reset;
    set_lua_host_hooks(host);
}
