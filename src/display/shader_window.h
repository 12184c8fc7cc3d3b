// The OpenGL path of windows with a fragment shader: what start-up, window
// creation, presenting and resizing call on it.
#pragma once

#include <string>

struct Window;

// Sets the OpenGL attributes for every later context; start-up calls it once.
void init_gl_attributes();
// Whether windows can take the shader path in this build; until they can, a
// window asked for a shader is made on the renderer path straight away.
bool shader_windows_supported();
// Gives the current window the shader (a ".shader" path or GLSL text);
// false when it can't be used.
bool set_shader(const std::string& text);
// Frees the window's gl record and its context.
void destroy_gl_window(Window* window);
// Draws and swaps one frame of a window with a gl record.
void gl_present(Window* window);
// Send one built-in uniform; nothing for a window without a gl record.
// With resolve clear, a uniform not looked up before is skipped.
void update_palette_uniform(Window* window, bool resolve);
void update_screen_size_uniform(Window* window, bool resolve);
void update_real_size_uniform(Window* window, bool resolve);
