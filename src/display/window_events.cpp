// SDL window events: size changes, moves, focus changes and close requests.
#include "display/window_events.h"

#include <SDL.h>

#include <string>

#include "core/quit.h"
#include "display/hooks.h"
#include "display/shader_window.h"
#include "display/window_modes.h"
#include "display/window_sdl.h"
#include "display/windows.h"
#include "files/watch.h"
#include "graphics/draw_state.h"
#include "lua/host.h"

namespace {

Window* window_of_sdl_window(SDL_Window* sdl_window) {
    if (!sdl_window) return nullptr;
    for (Window* window : registered_windows())
        if (window->sdl_window == sdl_window) return window;
    return nullptr;
}

// Makes a window current for a moment without touching the draw target,
// and puts the previous one back, also when a Lua error unwinds.
class CurrentWindowScope {
public:
    explicit CurrentWindowScope(Window* window) : previous_(current_state()->window) {
        current_state()->window = window;
    }
    ~CurrentWindowScope() { current_state()->window = previous_; }
    CurrentWindowScope(const CurrentWindowScope&) = delete;
    CurrentWindowScope& operator=(const CurrentWindowScope&) = delete;

private:
    Window* previous_;
};

}  // namespace

void handle_window_event(const SDL_Event& event) {
    if (event.type != SDL_WINDOWEVENT) return;
    Window* window = window_of_sdl_window(SDL_GetWindowFromID(event.window.windowID));
    if (!window) return;
    switch (event.window.event) {
    // SDL2 reports a user's resize as RESIZED and then SIZE_CHANGED; only
    // the second, which every size change sends, is taken.
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        int32_t width = 0, height = 0;
        window_pixel_size(window->sdl_window, &width, &height);
        on_pixel_size_changed(window, width, height);
        break;
    }
    case SDL_WINDOWEVENT_MOVED:
        if (window_listeners().moved) window_listeners().moved(window, event.window.data1, event.window.data2);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: {
        // A reloaded script may delete the window: keep its name first.
        const std::string name = window->name;
        if (!window->persistent) watch_update(true);
        call_lua_event("_window_focus", {name, "true"});
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_LOST:
        call_lua_event("_window_focus", {window->name});
        break;
    case SDL_WINDOWEVENT_CLOSE:
        close_window(window);
        break;
    default:
        break;
    }
}

void close_window(Window* window) {
    const WindowCloseHandler handler = window->on_close;
    const std::string name = window->name;
    if (handler && handler != default_window_close) handler(name);
    delete_window(name);
    if (handler == default_window_close) stop_program(false);
    if (registered_windows().empty()) request_quit();
}

void on_pixel_size_changed(Window* window, int32_t width, int32_t height) {
    if (window->window_mode != WindowMode::fullscreen) {
        window->pixel_width = width;
        window->pixel_height = height;
    }
    update_real_size_uniform(window, false);
    if (window->screen_mode == ScreenMode::resize) {
        CurrentWindowScope scope(window);
        resize_screen(trunc_to_i32(width / window->scale_x), trunc_to_i32(height / window->scale_y));
    }
    // The console keeps its own size; the game hears nothing of it.
    if (window_listeners().resized && window_listeners().resized(window, width, height)) return;
    call_lua_event("_window_resize", {window->name, std::to_string(width), std::to_string(height)});
}
