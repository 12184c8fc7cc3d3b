// What the rest of the engine asks of windows. The window records
// themselves arrive with the display code; until then no window exists and
// these answer as if none were open.
#pragma once

#include <cstdint>

struct Surface;
struct Window;

// The window's screen surface "<name>_screen" (never in the surface registry).
Surface* window_screen(const Window* window);
// The window's 256-entry screen palette map, which `pal` with its screen flag writes.
uint8_t* window_screen_palette_map(Window* window);
// Deletes every window, or with all clear every window that is not persistent.
void delete_all_windows(bool all);
// Hands the installed palette to every window that draws through a shader.
void refresh_window_palettes();
