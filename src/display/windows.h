// Windows: the Window record, the window registry, creating, selecting and
// deleting windows, and the names of the window and screen modes.
//
// Every window shows one screen, a palette-indexed surface "<name>_screen"
// that is never in the surface registry: the window owns the record. The
// current window is the window field of the current draw state; selecting a
// window also makes its screen the draw target.
//
// A window is on the renderer path (renderer and screen texture, no gl
// record) or on the shader path (a gl record, neither of the others).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/memory_budget.h"

struct GlWindow;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;
struct Surface;

// How the SDL window sits on the desktop.
enum class WindowMode : int32_t { none = 0, resize = 1, fullscreen = 2, borderless = 3, fixed = 4 };

// How the screen is scaled into the window. A window made with a name that
// is none of these has mode none, which is presented like "fixed".
enum class ScreenMode : int32_t { none = 0, stretch = 1, intscale = 2, scale = 3, fixed = 4, resize = 5 };

// Called with the window's name when the user closes the window.
using WindowCloseHandler = void (*)(const std::string& name);

struct Window {
    std::string name;
    SDL_Window* sdl_window = nullptr;
    SDL_Renderer* renderer = nullptr;       // renderer path only
    SDL_Texture* screen_texture = nullptr;  // ARGB8888 streaming, the screen's size
    WindowMode window_mode = WindowMode::none;
    Surface* screen = nullptr;
    Surface* overlay = nullptr;  // drawn above the screen; protected while here
    SDL_Texture* overlay_texture = nullptr;
    uint8_t overlay_key = 0;  // colour index transparent in the overlay
    uint8_t persistent = 0;   // survives the reset between runs
    double scale_x = 0;
    double scale_y = 0;
    // The size in pixels as last known while not fullscreen.
    int32_t pixel_width = 0;
    int32_t pixel_height = 0;
    ScreenMode screen_mode = ScreenMode::none;
    int32_t transparency_key = -1;  // -1: none
    int16_t background_colour = 0;  // colour painted around the screen; negative: black
    WindowCloseHandler on_close = nullptr;
    GlWindow* gl = nullptr;
    uint8_t screen_palette_map[256] = {};
    // The desktop window's own pixels (SDL keeps a frame of four bytes a
    // pixel), held from the memory budget at the size it was made.
    BudgetHold frame_hold;

    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    // Frees whatever SDL objects the record still holds, so a window that
    // fails half-way (even by a Lua error unwinding) leaks nothing.
    ~Window();
};

// --- what the rest of the engine asks of windows --------------------------

// The window's screen surface "<name>_screen" (never in the surface registry).
Surface* window_screen(const Window* window);
// The window's 256-entry screen palette map, which `pal` with its screen flag writes.
uint8_t* window_screen_palette_map(Window* window);
// Deletes every window, or with all clear every window that is not persistent.
void delete_all_windows(bool all);
// Hands the installed palette to every window that draws through a shader.
void refresh_window_palettes();

// --- creation and deletion -----------------------------------------------

// The boot splash plays once per process, in its first window; this counts
// it as played. For programs that open windows only to draw into them (the
// unit tests), where 3.5 seconds per process buy nothing.
void skip_boot_splash();
// A renderer-path window. address -1: the screen goes to the first gap of
// the current chunk. False after reporting why.
bool create_window(const std::string& name, int32_t width, int32_t height, double scale, const std::string& wmode,
                   const std::string& smode, int32_t address, uint8_t persistent);
// A window drawn through a fragment shader (a ".shader" path or GLSL text);
// falls back to create_window when the shader can't be used.
bool create_shader_window(const std::string& name, int32_t width, int32_t height, double scale,
                          const std::string& wmode, const std::string& smode, const std::string& shader,
                          int32_t address, uint8_t persistent);
void select_window(const std::string& name);
void delete_window(const std::string& name);
// Frees a window that is no longer (or not yet) in the registry.
void destroy_window(std::unique_ptr<Window> window);
// The window lets go of its overlay surface: it may be deleted again unless
// another window shows it as its overlay too.
void unprotect_overlay(const Window* window);
// The close handler every new window receives: stops the game.
void default_window_close(const std::string& name);
void set_next_window_position(int32_t x, int32_t y);

// --- lookups -------------------------------------------------------------

Window* find_window(const std::string& name);
// The current draw state's window, or null.
Window* current_window();
// Every registered window, in the registry's order.
std::vector<Window*> registered_windows();
