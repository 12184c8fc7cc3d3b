// Placeholder until windows land: no window can exist yet.
#include "display/windows.h"

Surface* window_screen(const Window*) { return nullptr; }
uint8_t* window_screen_palette_map(Window*) { return nullptr; }
void delete_all_windows(bool) {}
void refresh_window_palettes() {}
