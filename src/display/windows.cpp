// The window registry: creating, registering, selecting and deleting
// windows, and the answers other modules ask of them (the current window's
// screen, its screen palette map, the parent of message boxes).
//
// Any log_error may unwind (inside a guarded Lua call it raises a Lua error),
// so a half-made window lives in a unique_ptr<Window> whose destructor frees
// its SDL objects, and every failure tidies up before it reports.
#include "display/windows.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "core/log.h"
#include "display/boot_splash.h"
#include "display/hooks.h"
#include "display/shader_window.h"
#include "display/window_modes.h"
#include "display/window_parent.h"
#include "display/window_sdl.h"
#include "graphics/draw_state.h"
#include "graphics/surfaces.h"
#include "lua/host.h"

namespace {

std::unordered_map<std::string, std::unique_ptr<Window>> window_registry;
int32_t next_window_x = SDL_WINDOWPOS_UNDEFINED;
int32_t next_window_y = SDL_WINDOWPOS_UNDEFINED;
bool first_window_shown = false;

// The desktop window alone. An existing window of the name is deleted
// first; the new one's size is the screen's times the scale.
SDL_Window* create_sdl_window(const std::string& name, int32_t width, int32_t height, double scale,
                              const std::string& wmode, WindowMode& mode, uint32_t base_flags, BudgetHold& frame) {
    if (name.empty()) {
        log_error("Could not create window: name cannot be empty.");
        return nullptr;
    }
    if (width == 0 || height == 0) {
        log_error("Could not create window: width and height cannot be 0.");
        return nullptr;
    }
    // SDL would take these and give a window that can show no screen.
    if (width < 0 || height < 0) {
        log_error("Could not create window: width and height cannot be negative.");
        return nullptr;
    }
    // A scale of 0 would divide every later size computation by zero.
    if (!(scale > 0)) {
        log_error("Could not create window: scale must be greater than 0.");
        return nullptr;
    }
    // Worked out in doubles: in 32 bits the product can wrap into a size
    // that SDL takes, with a screen it can never show.
    if (double(width) * scale > max_window_side || double(height) * scale > max_window_side) {
        char scale_text[32];
        std::snprintf(scale_text, sizeof scale_text, "%.14g", scale);
        log_error("Could not create window: " + std::to_string(width) + " x " + std::to_string(height) +
                  " at scale " + scale_text + " is larger than the " + std::to_string(max_window_side) + " x " +
                  std::to_string(max_window_side) + " pixels a window may be.");
        return nullptr;
    }
    if (auto it = window_registry.find(name); it != window_registry.end()) {
        log_warning("Window '" + name + "' already exists, deleting it.");
        std::unique_ptr<Window> old = std::move(it->second);
        window_registry.erase(it);
        destroy_window(std::move(old));
    }

    int32_t pixel_width = trunc_to_i32(width * scale);
    int32_t pixel_height = trunc_to_i32(height * scale);
    uint32_t flags = base_flags;
    if (wmode == "resize") {
        flags |= SDL_WINDOW_RESIZABLE;
        mode = WindowMode::resize;
    } else if (wmode == "fullscreen") {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        mode = WindowMode::fullscreen;
        SDL_Rect bounds;
        if (SDL_GetNumVideoDisplays() > 0 && SDL_GetDisplayBounds(0, &bounds) == 0) {
            pixel_width = bounds.w;
            pixel_height = bounds.h;
        }
    } else if (wmode == "borderless") {
        flags |= SDL_WINDOW_BORDERLESS;
        mode = WindowMode::borderless;
    } else {
        mode = WindowMode::fixed;
    }

    if (!frame.take(uint64_t(std::max(pixel_width, 0)) * uint64_t(std::max(pixel_height, 0)) * 4)) {
        log_error("Could not create '" + name + "' window: " + std::to_string(pixel_width) + " x " +
                  std::to_string(pixel_height) + " pixels would be " + over_budget_text() + ".");
        return nullptr;
    }
    SDL_Window* window = SDL_CreateWindow("ZELTO", next_window_x, next_window_y, pixel_width, pixel_height, flags);
    next_window_x = next_window_y = SDL_WINDOWPOS_UNDEFINED;
    if (!window) log_error("Could not create '" + name + "' window: " + sdl_error_text());
    return window;
}

// The record every new window starts from.
std::unique_ptr<Window> new_window_record(const std::string& name, SDL_Window* sdl_window, WindowMode mode,
                                          int32_t width, int32_t height, double scale, uint8_t persistent) {
    auto window = std::make_unique<Window>();
    window->name = name;
    window->sdl_window = sdl_window;
    window->window_mode = mode;
    window->persistent = persistent;
    window->scale_x = window->scale_y = scale;
    window->pixel_width = trunc_to_i32(width * scale);
    window->pixel_height = trunc_to_i32(height * scale);
    window->transparency_key = -1;
    // Identity from the start: a shader window sends its palette through
    // this map while it is built, before it is registered, and a map of
    // zeros would show every index as colour 0 until the first present.
    for (int i = 0; i < 256; ++i) window->screen_palette_map[i] = uint8_t(i);
    // Set before the window is registered, so that a registered window
    // always has its handler, even when registering stops half-way.
    window->on_close = default_window_close;
    return window;
}

// Enters the window, selects it, applies the screen mode and plays the
// boot splash for the first window of the process.
bool register_window(std::unique_ptr<Window> window, const std::string& smode) {
    for (int i = 0; i < 256; ++i) window->screen_palette_map[i] = uint8_t(i);
    const std::string name = window->name;
    Window* record = window.get();
    window_registry[name] = std::move(window);
    select_window(name);
    set_screen_mode(smode, record->scale_x, record->scale_y);
    // A "resize" screen raises _window_resize just above, and the game may
    // delete or replace the window there: `record` is then gone.
    if (find_window(name) == record && window_listeners().created) window_listeners().created(record);
    log_info("Created new window '" + name + "'.");
    if (!first_window_shown) {
        first_window_shown = true;
        reset_clip();
        play_boot_splash();
        if (!find_window(name)) {
            log_info("Window closed before the end of the boot sequence.");
            return false;
        }
    }
    if (Window* made = find_window(name); made && made->sdl_window)
        SDL_SetWindowTitle(made->sdl_window, name.c_str());
    return true;
}

}  // namespace

void skip_boot_splash() { first_window_shown = true; }

Window::~Window() {
    if (overlay_texture) destroy_window_texture(overlay_texture);
    if (screen_texture) destroy_window_texture(screen_texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (sdl_window) SDL_DestroyWindow(sdl_window);
}

Surface* window_screen(const Window* window) { return window ? window->screen : nullptr; }

uint8_t* window_screen_palette_map(Window* window) { return window ? window->screen_palette_map : nullptr; }

bool create_window(const std::string& name, int32_t width, int32_t height, double scale, const std::string& wmode,
                   const std::string& smode, int32_t address, uint8_t persistent) {
    WindowMode mode = WindowMode::none;
    BudgetHold frame;
    SDL_Window* sdl_window = create_sdl_window(name, width, height, scale, wmode, mode, 0, frame);
    if (!sdl_window) return false;
    std::unique_ptr<Window> window = new_window_record(name, sdl_window, mode, width, height, scale, persistent);
    window->frame_hold = std::move(frame);

    window->renderer = SDL_CreateRenderer(sdl_window, -1, 0);
    if (!window->renderer) {
        const std::string why = sdl_error_text();
        window.reset();
        log_error("Could not create renderer for '" + name + "' window: " + why);
        return false;
    }
    window->screen_texture = make_window_texture(window->renderer, width, height, false);
    if (!window->screen_texture) {
        const std::string why = sdl_error_text();
        window.reset();
        log_error("Could not create texture for '" + name + "' window: " + why);
        return false;
    }
    SDL_SetRenderDrawColor(window->renderer, 0, 0, 0, 255);
    SDL_RenderClear(window->renderer);

    // A window is never registered without a screen: when the screen can't
    // be placed the surface layer has reported it and creation fails.
    window->screen = make_surface_record(uint32_t(width), uint32_t(height), name + "_screen", address);
    if (!window->screen) return false;
    return register_window(std::move(window), smode);
}

bool create_shader_window(const std::string& name, int32_t width, int32_t height, double scale,
                          const std::string& wmode, const std::string& smode, const std::string& shader,
                          int32_t address, uint8_t persistent) {
    if (!shader_windows_supported()) {
        log_warning("Error while creating window with OpenGL shader, resorting to SDL rendering instead.");
        return create_window(name, width, height, scale, wmode, smode, address, persistent);
    }
    WindowMode mode = WindowMode::none;
    BudgetHold frame;
    SDL_Window* sdl_window = create_sdl_window(name, width, height, scale, wmode, mode, SDL_WINDOW_OPENGL, frame);
    if (!sdl_window) return false;
    // Until it is registered the window is current without being owned by
    // the registry: should the shader's loading raise, it is deleted here.
    struct HalfMade {
        std::unique_ptr<Window> window;
        ~HalfMade() {
            if (window) destroy_window(std::move(window));
        }
    } half_made{new_window_record(name, sdl_window, mode, width, height, scale, persistent)};
    Window* window = half_made.window.get();
    window->frame_hold = std::move(frame);
    window->background_colour = -1;
    window->screen = make_surface_record(uint32_t(width), uint32_t(height), name + "_screen", address);
    if (!window->screen) {
        half_made.window.reset();
        return false;
    }

    current_state()->window = window;
    if (set_shader(shader)) return register_window(std::move(half_made.window), smode);
    log_warning("Error while creating window with OpenGL shader, resorting to SDL rendering instead.");
    destroy_window(std::move(half_made.window));
    return create_window(name, width, height, scale, wmode, smode, address, persistent);
}

void select_window(const std::string& name) {
    Window* window = find_window(name);
    if (!window) {
        log_error("Window '" + name + "' doesn't exist.");
        return;
    }
    current_state()->window = window;
    reset_target();
}

void delete_window(const std::string& name) {
    auto it = window_registry.find(name);
    if (it == window_registry.end()) {
        log_warning("Could not delete inexistant window '" + name + "'.");
        return;
    }
    std::unique_ptr<Window> window = std::move(it->second);
    window_registry.erase(it);
    destroy_window(std::move(window));
}

void delete_all_windows(bool all) {
    std::vector<std::string> names;
    for (const auto& [name, window] : window_registry)
        if (all || !window->persistent) names.push_back(name);
    for (const std::string& name : names) delete_window(name);
}

void destroy_window(std::unique_ptr<Window> window) {
    if (!window) return;
    log_info("Deleting window '" + window->name + "'.");
    if (window_listeners().destroyed) window_listeners().destroyed(window.get());
    forget_window_refs(window.get());
    clear_forgotten_refs();
    if (window->screen) {
        // Draw states that targeted the screen fall back to the one-pixel
        // surface; nothing will replace a deleted window's screen.
        destroy_surface_record(window->screen);
        clear_forgotten_refs();
        window->screen = nullptr;
    }
    unprotect_overlay(window.get());
    if (window->gl) destroy_gl_window(window.get());
    // The record's destructor frees the textures, renderer and SDL window.
}

void unprotect_overlay(const Window* window) {
    Surface* overlay = window->overlay;
    if (!overlay) return;
    for (const auto& [name, other] : window_registry)
        if (other.get() != window && other->overlay == overlay) return;
    overlay->is_protected = 0;
}

void default_window_close(const std::string&) { stop_program(false); }

void set_next_window_position(int32_t x, int32_t y) {
    next_window_x = x;
    next_window_y = y;
}

void refresh_window_palettes() {
    for (const auto& [name, window] : window_registry) update_palette_uniform(window.get(), false);
}

Window* find_window(const std::string& name) {
    auto it = window_registry.find(name);
    return it == window_registry.end() ? nullptr : it->second.get();
}

Window* current_window() {
    const DrawState* state = current_state();
    return state ? state->window : nullptr;
}

std::vector<Window*> registered_windows() {
    std::vector<Window*> windows;
    windows.reserve(window_registry.size());
    for (const auto& [name, window] : window_registry) windows.push_back(window.get());
    return windows;
}

SDL_Window* current_parent_window() {
    const Window* window = current_window();
    return window ? window->sdl_window : nullptr;
}
