// What the display needs of the floors above it: input keeps records per
// window, the console window keeps its own geometry, and the boot splash
// pumps events once a frame. The program's top installs these at start-up;
// a missing one is skipped.
#pragma once

#include <cstdint>

struct SDL_Window;
struct Window;

struct WindowListeners {
    // A window was just registered / is about to be freed.
    void (*created)(Window* window) = nullptr;
    void (*destroyed)(Window* window) = nullptr;
    // The window's SDL window was rebuilt: its records move to the new SDL
    // window, which had the old id and handle (no longer valid).
    void (*rebuilt)(Window* window, uint32_t old_id, SDL_Window* old_sdl_window) = nullptr;
    // True when the window keeps its new position / size to itself: the
    // game then hears nothing of it.
    bool (*moved)(const Window* window, int32_t x, int32_t y) = nullptr;
    bool (*resized)(const Window* window, int32_t width, int32_t height) = nullptr;
};
void set_window_listeners(const WindowListeners& listeners);
const WindowListeners& window_listeners();

// The boot splash's per-frame pump (input's update, events included).
using SplashFramePump = void (*)();
void set_splash_frame_pump(SplashFramePump pump);
SplashFramePump splash_frame_pump();
