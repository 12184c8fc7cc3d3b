/*
 * Forwards graphics' calls to the display through one file-local table of function pointers.
 */
#include "graphics/hooks.h"

namespace {
GraphicsHooks hooks;
}

// Replaces the whole table, so a pointer left null drops the earlier hook.
void set_graphics_hooks(const GraphicsHooks& installed) { hooks = installed; }

Surface* screen_of_window(const Window* window) {
    return hooks.window_screen ? hooks.window_screen(window) : nullptr;
}

uint8_t* screen_palette_map_of_window(Window* window) {
    return hooks.window_screen_palette_map ? hooks.window_screen_palette_map(window) : nullptr;
}

void notify_palette_changed() {
    if (hooks.palette_changed) hooks.palette_changed();
}
