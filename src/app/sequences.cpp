// The start-up, frame, reset and shutdown sequences.
#include "app/sequences.h"

#include <SDL.h>
#include <lua.hpp>  // the version macros of the start-up lines

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/hooks.h"
#include "audio/audio.h"
#include "core/log.h"
#include "core/memory_chunks.h"
#include "core/quit.h"
#include "core/random.h"
#include "core/time.h"
#include "core/version.h"
#include "display/present.h"
#include "display/shader_window.h"
#include "display/windows.h"
#include "files/banks.h"
#include "files/dialogs.h"
#include "files/file_io.h"
#include "files/packed_project.h"
#include "files/paths.h"
#include "files/watch.h"
#include "graphics/draw_state.h"
#include "graphics/surfaces.h"
#include "input/input.h"
#include "lua/host.h"
#include "online/discord.h"
#include "online/steam.h"
#include "text/fonts.h"
#include "text/print_effects.h"
#include "tools/console.h"
#include "tools/console_keys.h"
#include "tools/console_window.h"
#include "tools/manual.h"

namespace {

bool reset_requested = false;
// Start-up found no packed project to run.
bool no_project = false;

enum class ShutdownState { not_started, running, done };
ShutdownState shutdown_state = ShutdownState::not_started;
int exit_status = 0;

void log_platform_lines(const char* exe_arg, const std::string& folder) {
    SDL_version linked;
    SDL_GetVersion(&linked);
    log_info("Initializing ZELTO " + engine_version_text() + ".");
    log_info(exe_arg ? exe_arg : "");
    log_info("Running from: " + folder);
    log_info("Running on Linux.");
    log_info("Using SDL " + std::to_string(linked.major) + "." + std::to_string(linked.minor) + "." +
             std::to_string(linked.patch));
    log_info(std::string("Using ") + LUAJIT_VERSION);
    log_info(std::string("Using ") + LUA_RELEASE);
}

// The reset work shared by the reset sequence and the frame's pending reset.
void reset_subsystems() {
    time_restart();
    stop_all_channels();
    reset_graphics(false);
    bank_delete_all();
    input_reset();
    reset_lua_state();
    // Dialogs the closed state opened stay open; their answers must not
    // reach the new state, whose game asked for nothing.
    next_dialog_generation();
    set_default_psyms();
    watch_reset();
    flush_writes();
}

}  // namespace

void request_reset() { reset_requested = true; }

void start_graphics() {
    if (pixel_surface()) return;
    delete_all_windows(true);
    init_fonts();
    gfx_init();
}

void reset_graphics(bool all) {
    delete_all_windows(false);
    if (all) delete_all_fonts(false);
    gfx_soft_reset(all);
}

void shutdown_graphics() {
    delete_all_fonts(true);
    delete_all_windows(true);
    gfx_delete_surfaces();
    shutdown_fonts();
    gfx_shutdown();
}

void engine_game_stopped() {
    focus_console();
    console_write("Stopped.", false);
    stop_all_channels();
}

void engine_reset() { reset_subsystems(); }

void engine_init(int argc, char** argv) {
    const char* exe_arg = argc > 0 ? argv[0] : nullptr;
    const std::string folder = init_paths(exe_arg ? exe_arg : "");
    std::string packed_path = "data.zlt";
    const std::string main_script = load_packed_data(packed_path);
    start_log("log.txt");
    log_loaded_project();
    get_pref_path();
    log_platform_lines(exe_arg, folder);

    const bool sdl_ready =
        SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER) == 0;
    if (!sdl_ready) log_error(std::string("Failed to initialize SDL2: ") + SDL_GetError());
    init_gl_attributes();
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    new_state();
    create_chunk(1, "_zelto_");
    start_graphics();
    time_init();
    input_init();
    init_audio(1.0, 1.0);
    rng_reseed_from_clock();
    set_exe_args(argc, argv);
    create_lua_state();
    watch_reset();
    set_default_psyms();
    log_info("All systems initialized.");
    log_info("");
    // Without "data.zlt" no main script is set: the run reports that nothing
    // is loaded and the program ends.
    no_project = !project_loaded();
    if (!no_project) set_main_script(main_script);
    run_main_script();
    // The reset before the run clears the quit flag that SDL's failure set:
    // without SDL the program still ends after its first frame.
    if (!sdl_ready) request_quit();
}

void engine_frame() {
    // A reset closes the Lua state; inside zelto_step that state is running
    // the call, so the reset waits for a frame that no Lua code encloses.
    if (reset_requested && !lua_code_running()) {
        // The reset clears the quit flag; a quit asked for before it (the
        // stop that reset itself performs) must still end the program, or
        // a reset from _init would leave it running with no game.
        const bool quitting = quit_requested();
        reset_subsystems();
        reset_requested = false;
        if (quitting) request_quit();
    }
    prof_mark(nullptr);
    lua_frame();
    present_all_windows();
    prof_mark("flip");
    update_files(time_left_in_frame());
    prof_mark("file");
    end_frame();
    prof_mark("turnover");
    steam_frame();
    discord_frame();
    prof_mark(nullptr);
    input_update();
    prof_mark("input");
    update_console();
    prof_mark("console");
}

void engine_shutdown() {
    if (shutdown_state != ShutdownState::not_started) return;
    shutdown_state = ShutdownState::running;
    log_info("");
    log_info("Initiating shutdown.");
    close_lua_state();
    steam_shutdown();
    discord_shutdown();
    close_console();
    free_manual();
    shutdown_graphics();
    input_shutdown();
    shutdown_audio();
    delete_all_chunks();
    unload_packed_data();
    flush_writes();
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%f", get_time());
    log_info(std::string("Application ran for ") + seconds + " seconds.");
    SDL_Quit();
    log_info("All systems shut down.");
    end_log();
    shutdown_state = ShutdownState::done;
}

void engine_abort() {
    exit_status = 1;
    if (shutdown_state == ShutdownState::running) {
        // abort from _shutdown: unwind the game's Lua code back to the guarded
        // call and let the one shutdown in progress finish; the process then
        // ends with status 1.
        if (unwind_lua_for_abort()) std::abort();  // not reached: the call unwinds
        end_log();
        std::exit(1);
    }
    engine_shutdown();
    std::exit(1);
}

int app_main(int argc, char** argv) {
    install_engine_hooks();
    engine_init(argc, argv);
    do {
        engine_frame();
    } while (!quit_requested());
    log_info("main loop exit");
    engine_shutdown();
    // A script or CI running the game must tell failure from success: a
    // game that ended crashed, or no project at all, is a failure.
    bool crashed = false;
    lua_run_status(&crashed);
    if (crashed || no_project) exit_status = 1;
    return exit_status;
}
