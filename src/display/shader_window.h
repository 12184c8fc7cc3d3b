// The OpenGL path of windows with a fragment shader: the gl record of such a
// window, building and replacing its program, the built-in uniforms, the
// name cache that the game's uniforms share, presenting, and OpenGL errors.
//
// Every window on this path has its own context. Each operation first makes
// the context of the window it works on current and leaves it current.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "display/windows.h"

struct Surface;

struct GlWindow {
    void* context = nullptr;  // SDL_GLContext
    uint32_t program = 0;
    uint32_t vertex_shader = 0;
    uint32_t fragment_shader = 0;  // a replacement recompiles this same object
    uint32_t vertex_buffer = 0;
    uint32_t vertex_array = 0;
    // Texture unit -> texture: 0 the screen, 1 the overlay, 2 and up the
    // samplers set up for the game.
    std::unordered_map<int32_t, uint32_t> textures;
    // Name -> uniform location (-1 kept for names the program lacks), or
    // for a sampler its texture unit.
    std::unordered_map<std::string, int32_t> slots;
};

// --- start-up and capability ----------------------------------------------

// Sets the OpenGL attributes for every later context; start-up calls it once.
void init_gl_attributes();
// Whether the running video driver can make OpenGL windows at all; where it
// can't, a window asked for a shader stays on (or goes to) the renderer path.
bool shader_windows_supported();

// --- the shader of a window -----------------------------------------------

// Builds the window's context and program and stores the record in the
// window. Null (flag set) when no context could be set up; a record with the
// flag set when a shader did not compile or link: the caller falls back.
GlWindow* create_gl_window(Window* window, const std::string& text, bool* failed);
// Builds or replaces the current window's shader; false after falling back
// to the renderer path. The text becomes its version-fixed form.
bool set_window_shader(std::string& text);
// A text ending in ".shader" (and longer than that) is a file to watch and
// load; anything else is GLSL source for set_window_shader.
bool set_shader(const std::string& text);
bool load_shader_file(const std::string& path);
// Puts the current window back on the renderer path; nothing without a shader.
void remove_window_shader();
// Frees the window's gl record and its context.
void destroy_gl_window(Window* window);
// Makes the window's context current when it has a gl record.
void make_gl_current(Window* window);

// --- presenting -------------------------------------------------------------

// Draws and swaps one frame of a window with a gl record.
void gl_present(Window* window);

struct GlViewport {
    int32_t x = 0, y = 0, width = 0, height = 0;
};
// Where a screen of sw × sh goes in a target of pw × ph pixels (GL's y
// counts from the bottom) for the screen mode and the stored scale.
GlViewport gl_viewport(ScreenMode mode, int32_t pw, int32_t ph, int32_t sw, int32_t sh, double scale_x,
                       double scale_y);
// Re-specifies the bound 2D texture as the surface's bytes (R8UI).
void upload_surface_texture(const Surface* surface);

// --- built-in uniforms --------------------------------------------------------

// Send one built-in uniform; nothing for a window without a gl record.
// With resolve clear, a name without a cached slot is skipped.
void update_palette_uniform(Window* window, bool resolve);
void update_screen_size_uniform(Window* window, bool resolve);
void update_overlay_size_uniform(Window* window, bool resolve);
void update_real_size_uniform(Window* window, bool resolve);

// --- name slots ---------------------------------------------------------------

// A plain uniform's location, cached; a warning the first time a name is missing.
int32_t uniform_location(GlWindow* gl, const std::string& name);
// A new texture on the next unit for a sampler, cached under its name.
int32_t setup_sampler(GlWindow* gl, const std::string& name);
// The cached slot of a name, resolved on a miss.
int32_t lookup_shader_slot(GlWindow* gl, const std::string& name, bool sampler);

// --- texts and errors -----------------------------------------------------------

// The text with its version line set to 130 (inserted when missing); a
// profile word after the number is dropped, since GLSL 1.30 has none.
std::string fix_glsl_version(const std::string& text);
// Reports every pending OpenGL error as a warning; true when there was one.
bool check_gl_errors();
// The name an OpenGL error code is reported with ("" for unknown codes).
std::string gl_error_name(uint32_t code);
// The pending errors' names joined by ", ", or "no error recorded".
std::string gl_error_text();
