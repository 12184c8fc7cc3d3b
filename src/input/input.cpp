// The input module's contact with the sequences and the window system:
// start-up, the per-frame update with its event pump, reset, shutdown, the
// window hooks.
#include "input/input.h"

#include <SDL.h>

#include <algorithm>

#include "core/log.h"
#include "core/quit.h"
#include "display/present.h"
#include "display/window_events.h"
#include "display/window_modes.h"
#include "display/windows.h"
#include "graphics/draw_state.h"
#include "graphics/surfaces.h"
#include "input/button_eval.h"
#include "input/controllers.h"
#include "input/input_catch.h"
#include "input/input_names.h"
#include "input/mouse.h"
#include "input/players.h"
#include "input/text_input.h"
#include "platform/sdl_input.h"

namespace {

bool initialized = false;

// The motion of the frame: every motion event's amounts, credited to the
// window of the last one.
struct FrameMotion {
    bool seen = false;
    float x = 0, y = 0;
    uint32_t window_id = 0;
};

// Makes the window current for one call (a Lua error cannot pass through
// here), without touching the draw target.
void screen_offset_of(Window* window, int32_t* ox, int32_t* oy, double* sx, double* sy) {
    DrawState* state = current_state();
    Window* previous = state->window;
    state->window = window;
    get_screen_offset(ox, oy, sx, sy);
    state->window = previous;
}

bool has_flag(const Window* window, uint32_t flag) {
    return window && window->sdl_window && (SDL_GetWindowFlags(window->sdl_window) & flag);
}

// What a frame's events add to (wheel, motion) starts from nothing, and
// the last frame's position becomes the previous one.
void start_mouse_frame() {
    for (auto& [key, record] : mouse_state_map()) {
        record.previous_x = record.x;
        record.previous_y = record.y;
        record.wheel_x = record.wheel_y = record.dx = record.dy = 0;
    }
}

// Buttons and position as the frame's events left them: read after the
// pump, like the keys. Read before it, a pointer that entered the window
// and pressed within one frame had no mouse focus yet, and its press was
// missed in the frame that saw the keys pressed after it.
void read_mouse_records() {
    int gx = 0, gy = 0;
    const uint32_t global_buttons = SDL_GetGlobalMouseState(&gx, &gy);
    for (auto& [key, record] : mouse_state_map()) {
        // A locked record integrates its position from motion and, with the
        // absolute position, SDL's button mask means nothing: it reads none.
        if (!record.window || record.locked ||
            !(record.track_unfocused || has_flag(record.window, SDL_WINDOW_MOUSE_FOCUS))) {
            record.buttons = 0;
            continue;
        }
        record.buttons = global_buttons;
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(record.window->sdl_window, &wx, &wy);
        int32_t ox = 0, oy = 0;
        double sx = 1, sy = 1;
        screen_offset_of(record.window, &ox, &oy, &sx, &sy);
        record.x = float((gx - (wx + ox)) / sx);
        record.y = float((gy - (wy + oy)) / sy);
    }
}

void pump_events(FrameMotion& motion) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: request_quit(); break;
        case SDL_WINDOWEVENT: handle_window_event(event); break;
        case SDL_TEXTINPUT: deliver_text_input(event.text.windowID, event.text.text); break;
        case SDL_MOUSEWHEEL: {
            if (event.wheel.windowID == 0) break;
            const auto record = mouse_state_map().find(event.wheel.windowID);
            if (record == mouse_state_map().end()) break;
            record->second.wheel_x += event.wheel.preciseX;
            record->second.wheel_y += event.wheel.preciseY;
            break;
        }
        case SDL_MOUSEMOTION:
            motion.seen = true;
            motion.x += float(event.motion.xrel);
            motion.y += float(event.motion.yrel);
            motion.window_id = event.motion.windowID;
            break;
        case SDL_JOYDEVICEADDED: controller_added(joystick_id_of_device(event.jdevice.which)); break;
        case SDL_JOYDEVICEREMOVED:
            // This event carries the instance id, not a device index.
            controller_removed(uint32_t(event.jdevice.which) + 1);
            break;
        default: break;
        }
    }
}

void apply_motion(const FrameMotion& motion) {
    if (!motion.seen) return;
    const auto found = mouse_state_map().find(motion.window_id);
    if (found == mouse_state_map().end()) return;
    MouseState& record = found->second;
    if (!record.window) {
        record.dx = motion.x;
        record.dy = motion.y;
        return;
    }
    double sx = 1, sy = 1;
    get_window_scale(&sx, &sy, record.window);
    record.dx = float(motion.x / sx);
    record.dy = float(motion.y / sy);
    if (record.locked && record.window->screen) {
        record.x = std::clamp(record.x + record.dx, 0.0f, float(record.window->screen->width));
        record.y = std::clamp(record.y + record.dy, 0.0f, float(record.window->screen->height));
    }
}

void evaluate_players(const KeyboardState& keyboard) {
    static const Controller no_controller;
    static const MouseState no_mouse;
    for (auto& [id, player] : player_map()) {
        const Controller* found = player.controller ? find_controller(player.controller) : nullptr;
        const Controller& controller = found ? *found : no_controller;
        if (!player.window) player.window = current_window();
        uint8_t sources = 0;
        if (!player.window) {
            for (auto& [name, button] : player.buttons) {
                update_button(button, keyboard, no_mouse, controller);
                sources |= button.sources;
            }
        } else {
            MouseState& record = mouse_state_for_window(player.window);
            if (!record.window) record.window = player.window;
            const MouseState mouse = record;
            const bool focused = player.all_inputs || has_flag(player.window, SDL_WINDOW_INPUT_FOCUS);
            for (auto& [name, button] : player.buttons) {
                if (focused) {
                    update_button(button, keyboard, mouse, controller);
                    sources |= button.sources;
                } else {
                    release_buttons_unfocused(button, mouse);
                }
            }
        }
        if (sources == 1) player.using_controller = 0;
        if (sources == 2) player.using_controller = 1;
    }
}

}  // namespace

void input_init() {
    if (initialized) return;
    set_input_hints();
    stop_startup_text_input();
    clear_axis_calibration();
    clear_text_input(true);
    build_code_name_tables();
    initialized = true;
    log_info("Input system initialized.");
}

void input_update() {
    update_text_catches();
    start_mouse_frame();
    FrameMotion motion;
    pump_events(motion);
    read_mouse_records();
    apply_motion(motion);
    if (quit_requested()) return;
    int length = 0;
    const KeyboardState keyboard{SDL_GetKeyboardState(&length), length};
    count_calibration_frames();
    evaluate_players(keyboard);
    update_input_catches(keyboard);
}

void input_reset() {
    std::erase_if(player_map(), [](const auto& entry) { return entry.first >= 0; });
    mouse_state_map().clear();
    clear_text_input(false);
    clear_input_catches();
    set_cursor_visible(true);
    set_mouse_lock(0);
    clear_assigned_flags();
    cancel_quit();
}

void input_shutdown() {
    player_map().clear();
    remove_all_controllers();
    destroy_cursors();
    initialized = false;
    log_info("Input system shut down.");
}


void input_window_created(Window* window) {
    move_windowless_text_catch(window);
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

void input_window_recreated(Window* window, uint32_t old_id, SDL_Window* old_sdl_window) {
    const uint32_t key = window_key(window);
    auto& mice = mouse_state_map();
    bool confined = false;
    if (const auto old = mice.find(old_id); old != mice.end() && key != 0) {
        const MouseState moved = old->second;
        mice.erase(old);
        mice[key] = moved;
        confined = moved.confined;
    }
    move_window_text_input(old_id, window);
    move_window_input(old_sdl_window, window->sdl_window);
    // SDL forgets the confinement with the old window.
    if (confined) {
        const SDL_Rect rect{0, 0, window->pixel_width, window->pixel_height};
        SDL_SetWindowMouseRect(window->sdl_window, &rect);
    }
}

void input_window_destroyed(Window* window) {
    for (auto& [id, player] : player_map())
        if (player.window == window) player.window = nullptr;
    forget_window_text_input(window);
    mouse_state_map().erase(window_key(window));
    if (window && window->sdl_window) forget_window_input(window->sdl_window);
}
