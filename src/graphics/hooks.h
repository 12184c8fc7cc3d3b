// What graphics needs of the display above it. The draw state holds its
// window as an opaque handle: graphics reaches a window's screen and screen
// palette map, and tells windows of a palette change, only through these,
// which the program's top installs with the display's functions. A missing
// one is skipped (no window then has a screen).
#pragma once

#include <cstdint>

struct Surface;
struct Window;

struct GraphicsHooks {
    Surface* (*window_screen)(const Window* window) = nullptr;
    uint8_t* (*window_screen_palette_map)(Window* window) = nullptr;
    // The installed palette changed: windows convert through it anew.
    void (*palette_changed)() = nullptr;
};
void set_graphics_hooks(const GraphicsHooks& hooks);

// Through the hooks; null for no window.
Surface* screen_of_window(const Window* window);
uint8_t* screen_palette_map_of_window(Window* window);
void notify_palette_changed();
