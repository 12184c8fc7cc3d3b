// What the window system tells the engine about its windows: size changes,
// moves, focus changes and close requests, handed over by the input
// update's event pump. The console window's size and position are
// remembered by the console.
#pragma once

#include <cstdint>

union SDL_Event;
struct Window;

// Every SDL window event; events of windows that aren't registered are ignored.
void handle_window_event(const SDL_Event& event);
// A close request: the window's handler runs, the window is deleted, and
// the default handler stops the game; the last window gone requests quit.
void close_window(Window* window);
// The window's size in pixels changed: remembered while not fullscreen; a
// "resize" screen follows it; the game hears of it through _window_resize,
// except for the console's window.
void on_pixel_size_changed(Window* window, int32_t width, int32_t height);
