// The desktop colour key of a window. Where the platform layer can cut a
// window's shape (shaped windows, which SDL2 makes borderless), a keyed
// borderless window on the renderer path is rebuilt as a shaped window and
// its shape follows every presented frame; any other window keeps the key
// as a setting and stays opaque.
#include <SDL.h>

#include <vector>

#include "display/present.h"
#include "display/screenshots.h"
#include "display/window_modes.h"
#include "display/window_sdl.h"
#include "display/window_settings.h"
#include "graphics/palettes.h"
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
    if (window->overlay_texture) destroy_window_texture(window->overlay_texture);
    if (window->screen_texture) destroy_window_texture(window->screen_texture);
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

// For each of `count` window pixels along one axis, the pixel of a surface
// `size` long stretched over `length` pixels from `start`, or -1 where
// none shows. Worked out once a frame, not once a pixel.
std::vector<int32_t> axis_sources(int32_t count, int32_t start, int32_t length, int32_t size) {
    std::vector<int32_t> sources(size_t(count), -1);
    for (int32_t i = 0; i < count; ++i) {
        const int64_t source = (int64_t(i) - start) * size / length;
        if (source >= 0 && source < size) sources[size_t(i)] = int32_t(source);
    }
    return sources;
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
    std::vector<uint32_t> frame(size_t(w) * size_t(h), window_background_colour(window));
    const Surface* screen = window->screen;
    ShotPlacement area;
    if (srfshot_placement(window->screen_mode, window->scale_x, window->scale_y, screen->width, screen->height, w,
                          h, area)) {
        uint32_t colours[256];
        for (int i = 0; i < 256; ++i) colours[i] = colour_of_index(window, uint8_t(i));
        const std::vector<int32_t> columns = axis_sources(w, area.x, area.width, screen->width);
        const std::vector<int32_t> rows = axis_sources(h, area.y, area.height, screen->height);
        // The overlay covers the same area, whatever its own size.
        const Surface* overlay = window->overlay;
        std::vector<int32_t> overlay_columns, overlay_rows;
        if (overlay) {
            overlay_columns = axis_sources(w, area.x, area.width, overlay->width);
            overlay_rows = axis_sources(h, area.y, area.height, overlay->height);
        }
        for (int32_t y = 0; y < h; ++y) {
            if (rows[size_t(y)] < 0) continue;
            const uint8_t* row = surface_pixels(screen) + size_t(rows[size_t(y)]) * size_t(screen->width);
            const uint8_t* overlay_row = nullptr;
            if (overlay && overlay_rows[size_t(y)] >= 0)
                overlay_row = surface_pixels(overlay) + size_t(overlay_rows[size_t(y)]) * size_t(overlay->width);
            uint32_t* out = frame.data() + size_t(y) * size_t(w);
            for (int32_t x = 0; x < w; ++x) {
                const int32_t sx = columns[size_t(x)];
                if (sx < 0) continue;
                out[x] = colours[row[sx]];
                if (!overlay_row) continue;
                const int32_t ox = overlay_columns[size_t(x)];
                if (ox < 0) continue;
                const uint8_t index = overlay_row[ox];
                if (window->screen_palette_map[index] != window->overlay_key) out[x] = colours[index];
            }
        }
    }
    update_colour_key_shape(window->sdl_window, frame.data(), w, h);
}
