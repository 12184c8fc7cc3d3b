// The desktop colour key of a window. Where the platform layer can cut a
// window's shape (shaped windows, which SDL2 makes borderless), a keyed
// borderless window on the renderer path is rebuilt as a shaped window and
// its shape follows every presented frame; any other window keeps the key
// as a setting and stays opaque.
#include <SDL.h>

#include <vector>

#include "display/present.h"
#include "display/window_modes.h"
#include "display/window_sdl.h"
#include "display/window_settings.h"
#include "graphics/palettes.h"
#include "graphics/screenshots.h"
#include "graphics/surfaces.h"
#include "platform/window_colour_key.h"

namespace {

bool key_can_apply(const Window* window) {
    if (!window->renderer || !window->sdl_window || !colour_key_shapes_available()) return false;
    const uint32_t flags = SDL_GetWindowFlags(window->sdl_window);
    return (flags & SDL_WINDOW_BORDERLESS) && !(flags & SDL_WINDOW_FULLSCREEN);
}

// Rebuilds the current window's SDL window (with renderer and textures) as
// a shaped one with the same title, place, size and flags; when that can't
// be made the window stays as it was.
void rebuild_as_colour_key_window(Window* window) {
    SDL_Window* old = window->sdl_window;
    const uint32_t flags = SDL_GetWindowFlags(old) & (SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP);
    const std::string title = SDL_GetWindowTitle(old);
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(old, &x, &y);
    SDL_GetWindowSize(old, &w, &h);

    SDL_Window* sdl = create_colour_key_window(title.c_str(), x, y, w, h, flags);
    if (!sdl) return;  // the window stays as it was, opaque
    SDL_Renderer* renderer = create_colour_key_renderer(sdl);
    SDL_Texture* screen_texture =
        renderer ? make_window_texture(renderer, window->screen->width, window->screen->height, false) : nullptr;
    if (!screen_texture) {
        if (renderer) SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(sdl);
        return;
    }
    if (window->overlay_texture) SDL_DestroyTexture(window->overlay_texture);
    if (window->screen_texture) SDL_DestroyTexture(window->screen_texture);
    SDL_DestroyRenderer(window->renderer);
    SDL_DestroyWindow(old);
    window->sdl_window = sdl;
    window->renderer = renderer;
    window->screen_texture = screen_texture;
    window->overlay_texture =
        window->overlay ? make_window_texture(renderer, window->overlay->width, window->overlay->height, true)
                        : nullptr;
    apply_logical_presentation();
}

uint32_t colour_of_index(const Window* window, uint8_t index) {
    return installed_palette().colors[window->screen_palette_map[index]];
}

}  // namespace

void reapply_colour_key(Window* window, uint32_t rgb) {
    if (!window || !key_can_apply(window)) return;
    if (!is_colour_key_window(window->sdl_window)) rebuild_as_colour_key_window(window);
    set_colour_key(window->sdl_window, rgb);
}

void set_transparency_key(int32_t index, bool) {
    Window* window = current_window();
    if (!window) return;
    const bool was_shaped = is_colour_key_window(window->sdl_window);
    if (window->sdl_window) clear_colour_key(window->sdl_window);
    window->transparency_key = index;
    if (index < 0) {
        // Back to a plain window, whole and opaque (and still on top when
        // it was).
        if (was_shaped)
            recreate_window(SDL_GetWindowFlags(window->sdl_window) & SDL_WINDOW_ALWAYS_ON_TOP, false);
        return;
    }
    // Taken from the palette now: a later palette change does not move it.
    reapply_colour_key(window, installed_palette().colors[uint8_t(index)] & 0xFFFFFFu);
}

void present_colour_key(Window* window) {
    if (window->transparency_key < 0 || !window->screen || !is_colour_key_window(window->sdl_window)) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window->sdl_window, &w, &h);
    if (w <= 0 || h <= 0) return;

    // What the window shows, laid out as its screen mode lays the screen.
    const uint32_t background =
        window->background_colour >= 0 ? colour_of_index(window, uint8_t(window->background_colour)) : 0xFF000000u;
    std::vector<uint32_t> frame(size_t(w) * size_t(h), background);
    const Surface* screen = window->screen;
    ShotPlacement area;
    if (srfshot_placement(window->screen_mode, window->scale_x, window->scale_y, screen->width, screen->height, w,
                          h, area)) {
        const Surface* overlay = window->overlay;
        for (int32_t y = 0; y < h; ++y) {
            const int64_t sy = (int64_t(y) - area.y) * screen->height / area.height;
            if (sy < 0 || sy >= screen->height) continue;
            const uint8_t* row = surface_pixels(screen) + size_t(sy) * size_t(screen->width);
            // The overlay covers the same area, whatever its own size.
            const uint8_t* overlay_row = nullptr;
            if (overlay) {
                const int64_t oy = (int64_t(y) - area.y) * overlay->height / area.height;
                if (oy >= 0 && oy < overlay->height)
                    overlay_row = surface_pixels(overlay) + size_t(oy) * size_t(overlay->width);
            }
            uint32_t* out = frame.data() + size_t(y) * size_t(w);
            for (int32_t x = 0; x < w; ++x) {
                const int64_t sx = (int64_t(x) - area.x) * screen->width / area.width;
                if (sx < 0 || sx >= screen->width) continue;
                out[x] = colour_of_index(window, row[sx]);
                if (!overlay_row) continue;
                const int64_t ox = (int64_t(x) - area.x) * overlay->width / area.width;
                if (ox < 0 || ox >= overlay->width) continue;
                const uint8_t index = overlay_row[ox];
                if (window->screen_palette_map[index] != window->overlay_key)
                    out[x] = colour_of_index(window, index);
            }
        }
    }
    update_colour_key_shape(window->sdl_window, frame.data(), w, h);
}
