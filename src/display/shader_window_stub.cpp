// Placeholder of the shader path: no window can have a gl record yet, so
// every window draws through the SDL renderer and these have nothing to do.
#include "display/shader_window.h"

void init_gl_attributes() {}
bool shader_windows_supported() { return false; }
bool set_shader(const std::string&) { return false; }
void destroy_gl_window(Window*) {}
void gl_present(Window*) {}
void update_palette_uniform(Window*, bool) {}
void update_screen_size_uniform(Window*, bool) {}
void update_real_size_uniform(Window*, bool) {}
