// Placeholder until windows land.
#include "display/present.h"
#include "display/shader_window.h"
#include "display/window_parent.h"

void present_all_windows() {}
void init_gl_attributes() {}
// Callers get null here and must manage without a parent window.
SDL_Window* current_parent_window() { return nullptr; }
