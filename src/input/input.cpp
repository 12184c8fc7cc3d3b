// The input module's contact with the sequences and the window system:
// start-up, the per-frame update with its event pump, reset, shutdown, the
// window hooks and the quit flag.
#include "input/input.h"

#include <SDL.h>

#include "core/log.h"
#include "display/window_events.h"
#include "input/controllers.h"
#include "input/input_names.h"
#include "input/players.h"
#include "platform/sdl_input.h"

namespace {

bool initialized = false;
bool quit_flag = false;

void pump_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: request_quit(); break;
        case SDL_WINDOWEVENT: handle_window_event(event); break;
        case SDL_JOYDEVICEADDED: controller_added(joystick_id_of_device(event.jdevice.which)); break;
        case SDL_JOYDEVICEREMOVED:
            // This event carries the instance id, not a device index.
            controller_removed(uint32_t(event.jdevice.which) + 1);
            break;
        default: break;
        }
    }
}

}  // namespace

void input_init() {
    if (initialized) return;
    set_input_hints();
    stop_startup_text_input();
    build_code_name_tables();
    initialized = true;
    log_info("Input system initialized.");
}

void input_update() { pump_events(); }

void input_reset() {
    std::erase_if(player_map(), [](const auto& entry) { return entry.first >= 0; });
    mouse_state_map().clear();
    clear_assigned_flags();
    quit_flag = false;
}

void input_shutdown() {
    player_map().clear();
    remove_all_controllers();
    initialized = false;
    log_info("Input system shut down.");
}

void request_quit() {
    quit_flag = true;
    log_info("Quitting required.");
}

bool quit_requested() { return quit_flag; }

void input_window_created(Window* window) {
    const uint32_t key = window_key(window);
    auto& mice = mouse_state_map();
    if (const auto windowless = mice.find(0); windowless != mice.end() && key != 0) {
        MouseState moved = windowless->second;
        moved.window = window;
        mice.erase(windowless);
        mice[key] = moved;
    }
    for (auto& [id, player] : player_map())
        if (!player.window) player.window = window;
}

void input_window_destroyed(Window* window) {
    for (auto& [id, player] : player_map())
        if (player.window == window) player.window = nullptr;
    mouse_state_map().erase(window_key(window));
}
