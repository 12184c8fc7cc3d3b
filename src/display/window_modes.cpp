// Window modes, screen modes and their effective scale, screen resizing and
// the rebuilding of a window's SDL window.
//
// Errors are reported after the work they don't stop is done: inside a
// guarded Lua call a reported error unwinds, and the window must be left
// whole.
#include "display/window_modes.h"

#include <SDL.h>

#include <algorithm>
#include <memory>

#include "core/log.h"
#include "core/memory_chunks.h"
#include "display/hooks.h"
#include "display/present.h"
#include "display/shader_window.h"
#include "display/window_events.h"
#include "display/window_sdl.h"
#include "display/windows.h"
#include "graphics/draw_state.h"
#include "graphics/surfaces.h"
#include "platform/window_colour_key.h"

namespace {

// Where the old pixels wait while the new screen is placed: the new
// screen's region can't land over them.
constexpr const char* temp_region_name = "__tmp_screen_resize__";

bool screen_mode_from_name(const std::string& name, ScreenMode& mode) {
    static const struct {
        const char* name;
        ScreenMode mode;
    } names[] = {{"stretch", ScreenMode::stretch},
                 {"intscale", ScreenMode::intscale},
                 {"scale", ScreenMode::scale},
                 {"fixed", ScreenMode::fixed},
                 {"resize", ScreenMode::resize}};
    for (const auto& entry : names)
        if (name == entry.name) {
            mode = entry.mode;
            return true;
        }
    return false;
}

// Makes a chunk current for the length of a scope.
class ChunkScope {
public:
    explicit ChunkScope(const std::string& name) : previous_(chunk_info()) { select_chunk(name); }
    ~ChunkScope() { select_chunk(previous_); }
    ChunkScope(const ChunkScope&) = delete;
    ChunkScope& operator=(const ChunkScope&) = delete;

private:
    std::string previous_;
};

// Puts the old screen back in place when the new one could not be made (a
// failure returns or unwinds): the window never keeps a freed screen. The
// old region fitted where it was, so remaking it there can't fail.
struct OldScreenKeeper {
    Window* window;
    std::string name;
    uint32_t width, height;
    int32_t address;
    ~OldScreenKeeper() {
        if (window->screen) return;
        free_region(temp_region_name);
        int32_t at = address;
        window->screen = make_surface_record(width, height, name, at);
        redirect_forgotten_refs(window->screen, true);
    }
};

struct TextureDeleter {
    void operator()(SDL_Texture* texture) const { destroy_window_texture(texture); }
};
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

}  // namespace

void set_window_mode(const std::string& wmode) {
    Window* window = current_window();
    if (!window || !window->sdl_window) return;
    SDL_Window* sdl = window->sdl_window;
    const WindowMode old = window->window_mode;
    bool known = true;
    if (wmode == "resize") {
        window->window_mode = WindowMode::resize;
        SDL_SetWindowFullscreen(sdl, 0);
        SDL_SetWindowBordered(sdl, SDL_TRUE);
        SDL_SetWindowResizable(sdl, SDL_TRUE);
    } else if (wmode == "fullscreen") {
        window->window_mode = WindowMode::fullscreen;
        SDL_Rect bounds{0, 0, 0, 0};
        SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(sdl), &bounds);
        set_window_size_in_place(sdl, bounds.w, bounds.h);
        SDL_SetWindowResizable(sdl, SDL_FALSE);
        SDL_SetWindowBordered(sdl, SDL_TRUE);
        SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else if (wmode == "borderless") {
        window->window_mode = WindowMode::borderless;
        SDL_SetWindowFullscreen(sdl, 0);
        SDL_SetWindowResizable(sdl, SDL_FALSE);
        SDL_SetWindowBordered(sdl, SDL_FALSE);
    } else if (wmode == "fixed") {
        window->window_mode = WindowMode::fixed;
        SDL_SetWindowFullscreen(sdl, 0);
        SDL_SetWindowResizable(sdl, SDL_FALSE);
        SDL_SetWindowBordered(sdl, SDL_TRUE);
    } else {
        known = false;
    }
    if (window->window_mode != WindowMode::fullscreen) {
        // Back to the last size the window had while not fullscreen.
        set_window_size_in_place(sdl, window->pixel_width, window->pixel_height);
        if (old == WindowMode::fullscreen)
            SDL_SetWindowPosition(sdl, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    if (!known) log_error("Window mode '" + wmode + "' doesn't exist.");
}

void set_screen_mode(const std::string& smode, double scale_x, double scale_y) {
    Window* window = current_window();
    if (!window) return;
    const bool known = screen_mode_from_name(smode, window->screen_mode);
    if (scale_x > 0 && scale_y > 0) {
        window->scale_x = scale_x;
        window->scale_y = scale_y;
    }
    if (window->screen_mode == ScreenMode::resize) {
        int32_t width = 0, height = 0;
        window_pixel_size(window->sdl_window, &width, &height);
        on_pixel_size_changed(window, width, height);
    }
    apply_logical_presentation();
    if (!known) log_error("Screen mode '" + smode + "' doesn't exist.");
}

void get_window_scale(double* scale_x, double* scale_y, const Window* window) {
    if (!window) window = current_window();
    if (!window || !window->screen) return;
    int32_t pw = 0, ph = 0;
    window_pixel_size(window->sdl_window, &pw, &ph);
    const int32_t sw = window->screen->width, sh = window->screen->height;
    double x = 0, y = 0;
    switch (window->screen_mode) {
    case ScreenMode::fixed:
    case ScreenMode::resize:
        x = window->scale_x;
        y = window->scale_y;
        break;
    case ScreenMode::intscale:
        x = y = std::min(ph / sh, pw / sw);
        break;
    case ScreenMode::scale:
        x = y = std::min(double(ph) / sh, double(pw) / sw);
        break;
    default:
        x = double(pw) / sw;
        y = double(ph) / sh;
        break;
    }
    if (scale_x) *scale_x = x;
    if (scale_y) *scale_y = y;
}

void resize_screen(int32_t width, int32_t height) {
    Window* window = current_window();
    if (!window || !window->screen) return;
    // A screen has at least one pixel each way; a window shrunk below its
    // scale gets a one-pixel-wide screen rather than none.
    width = std::max(width, 1);
    height = std::max(height, 1);
    Surface* old = window->screen;
    if (old->width == width && old->height == height) return;

    // Before anything is reserved: a shader window's screen becomes a GL
    // texture just the same.
    const int32_t largest = largest_texture_side(window->renderer);
    if (width > largest || height > largest) {
        log_error("Attempt to resize screen failed - " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels is larger than the largest texture, " + std::to_string(largest) + " x " +
                  std::to_string(largest) + ".");
        return;
    }
    TexturePtr texture;
    if (window->renderer) {
        texture.reset(make_window_texture(window->renderer, width, height, false));
        if (!texture) {
            log_error("Attempt to resize screen failed - could not create new screen texture: " + sdl_error_text());
            return;
        }
    }

    ChunkScope in_screen_chunk(old->chunk_name);
    const uint32_t old_width = uint32_t(old->width), old_height = uint32_t(old->height);
    const uint32_t old_address = old->address;
    OldScreenKeeper keeper{window, old->name, old_width, old_height, int32_t(old_address)};
    destroy_surface_record(old);
    window->screen = nullptr;
    request_region_at(old_address, old_width * old_height, temp_region_name, false);

    int32_t address = -1;
    Surface* fresh = make_surface_record(uint32_t(width), uint32_t(height), keeper.name, address);
    if (!fresh) return;
    const uint32_t rows = std::min(old_height, uint32_t(height));
    const uint32_t columns = std::min(old_width, uint32_t(width));
    for (uint32_t y = 0; y < rows; ++y)
        chunk_memcpy(uint32_t(address) + y * uint32_t(width), old_address + y * old_width, columns);
    free_region(temp_region_name);
    window->screen = fresh;
    redirect_forgotten_refs(fresh, true);
    if (texture) {
        destroy_window_texture(window->screen_texture);
        window->screen_texture = texture.release();
    }
    update_screen_size_uniform(window, false);
}

void recreate_window(uint32_t flag, bool remove) {
    Window* window = current_window();
    if (!window || !window->sdl_window) return;
    const uint32_t kept = SDL_GetWindowFlags(window->sdl_window) &
                          (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE);
    const uint32_t flags = remove ? kept & ~flag : kept | flag;
    const std::string title = SDL_GetWindowTitle(window->sdl_window);
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window->sdl_window, &x, &y);
    SDL_GetWindowSize(window->sdl_window, &w, &h);
    // Input keeps its records of the window under the SDL window's id.
    SDL_Window* const old_sdl = window->sdl_window;
    const uint32_t old_id = SDL_GetWindowID(old_sdl);

    // Until the new window works the record holds none of these: a window
    // whose rebuilding failed is neither presented nor drawn to by SDL.
    if (window->screen_texture) destroy_window_texture(window->screen_texture);
    if (window->overlay_texture) destroy_window_texture(window->overlay_texture);
    if (window->renderer) SDL_DestroyRenderer(window->renderer);
    SDL_DestroyWindow(window->sdl_window);
    window->screen_texture = window->overlay_texture = nullptr;
    window->renderer = nullptr;
    window->sdl_window = nullptr;

    SDL_Window* sdl = SDL_CreateWindow(title.c_str(), x, y, w, h, flags);
    if (!sdl) {
        log_error("Could not create '" + window->name + "' window: " + sdl_error_text());
        return;
    }
    if (flags & SDL_WINDOW_OPENGL) {
        window->sdl_window = sdl;
        if (window_listeners().rebuilt) window_listeners().rebuilt(window, old_id, old_sdl);
        return;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(sdl, -1, 0);
    if (!renderer) {
        const std::string why = sdl_error_text();
        SDL_DestroyWindow(sdl);
        log_error("Could not create renderer for '" + window->name + "' window: " + why);
        return;
    }
    SDL_Texture* screen_texture =
        make_window_texture(renderer, window->screen->width, window->screen->height, false);
    if (!screen_texture) {
        const std::string why = sdl_error_text();
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(sdl);
        log_error("Could not create texture for '" + window->name + "' window: " + why);
        return;
    }
    window->sdl_window = sdl;
    window->renderer = renderer;
    window->screen_texture = screen_texture;
    if (window_listeners().rebuilt) window_listeners().rebuilt(window, old_id, old_sdl);
    if (window->overlay)
        window->overlay_texture = make_window_texture(renderer, window->overlay->width, window->overlay->height, true);

    const uint32_t colour = window_background_colour(window);
    SDL_SetRenderDrawColor(renderer, uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), 255);
    SDL_RenderClear(renderer);
    apply_logical_presentation();
}
