// Mouse lock, warping, cursor visibility, tracking without focus, the
// player's window, and the cursor cache with system and custom cursors.
#include "input/mouse.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "core/log.h"
#include "core/memory_budget.h"
#include "display/present.h"
#include "display/window_settings.h"
#include "display/windows.h"
#include "graphics/draw_state.h"
#include "graphics/palettes.h"
#include "graphics/surfaces.h"
#include "input/input_names.h"
#include "input/players.h"
#include "platform/sdl_input.h"

namespace {

// Applies mouse settings to the current window and builds the cursors a game can show. Locking,
// warping and tracking work on SDL's window together with the MouseState record kept for that
// window. Custom cursors from a sprite or a named surface both end in create_custom_cursor, which
// paints an SDL surface and stores the resulting cursor in this cache under its name.
// set_system_cursor later shows it from there. The cache owns its cursors until they are replaced
// or destroy_cursors frees them.
std::unordered_map<std::string, SDL_Cursor*> cursor_cache;

// The limits are tested before the cast, because converting a double outside the range of int32_t
// is undefined in C++. Between 0 and 15, 7.9 gives 7, while 20 gives 15.
int32_t trunc_clamped(double value, int32_t low, int32_t high) {
    if (!(value >= low)) return low;  // NaN too
    if (value > high) return high;
    return int32_t(value);
}

}  // namespace

MouseState& current_mouse_state() { return mouse_state_for_window(current_window()); }

// Any mode other than 1 or 2 releases the mouse. Each branch sets both the relative mode and the
// rectangle, so nothing of the previous mode stays behind.
void set_mouse_lock(int32_t mode) {
    Window* window = current_window();
    if (!window || !window->sdl_window) {
        log_warning("You need an existing window for mouse('lock') to do anything.");
        return;
    }
    MouseState& record = current_mouse_state();
    // Cleared up front, so only the confined branch has to set it again.
    record.confined = 0;
    if (mode == 2) {
        SDL_SetWindowMouseRect(window->sdl_window, nullptr);
        set_window_relative_mouse_mode(window->sdl_window, true);
        record.locked = 1;
    } else if (mode == 1) {
        set_window_relative_mouse_mode(window->sdl_window, false);
        const SDL_Rect rect{0, 0, window->pixel_width, window->pixel_height};
        SDL_SetWindowMouseRect(window->sdl_window, &rect);
        record.locked = 0;
        record.confined = 1;
    } else {
        set_window_relative_mouse_mode(window->sdl_window, false);
        SDL_SetWindowMouseRect(window->sdl_window, nullptr);
        record.locked = 0;
    }
}

// Asks SDL rather than the MouseState record. Relative mode is tested first, so it wins if a
// rectangle is set as well.
int32_t get_mouse_lock() {
    const Window* window = current_window();
    if (!window || !window->sdl_window) return 0;
    if (window_relative_mouse_mode(window->sdl_window)) return 2;
    if (SDL_GetWindowMouseRect(window->sdl_window)) return 1;
    return 0;
}

void warp_mouse(int32_t x, int32_t y) {
    Window* window = current_window();
    const bool tracked = window && current_mouse_state().track_unfocused;
    if (!tracked && !window_has_focus()) return;
    int32_t ox = 0, oy = 0;
    double sx = 1, sy = 1;
    get_screen_offset(&ox, &oy, &sx, &sy);
    // Screen pixels become window positions by scale and offset: x 10 with scale 3 and offset 40
    // gives 70. Clamping keeps a huge product within range.
    const int32_t px = trunc_clamped(ox + x * sx, INT32_MIN, INT32_MAX);
    const int32_t py = trunc_clamped(oy + y * sy, INT32_MIN, INT32_MAX);
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window->sdl_window, &wx, &wy);
    // The global warp needs desktop coordinates, so the window's position is added, in 64 bits to
    // keep the sum from overflowing. Where SDL can't warp globally it returns nonzero, and the
    // warp relative to the window is used.
    if (SDL_WarpMouseGlobal(int(int64_t(px) + wx), int(int64_t(py) + wy)) != 0)
        SDL_WarpMouseInWindow(window->sdl_window, px, py);
}

void set_cursor_visible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

bool cursor_visible() { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

void set_mouse_track_unfocused(bool flag) { current_mouse_state().track_unfocused = flag ? 1 : 0; }

bool mouse_track_unfocused() { return current_mouse_state().track_unfocused; }

void set_player_window(int32_t player) {
    Window* window = current_window();
    if (!window) return;
    get_player(player).window = window;
    // Called for its side effect: it makes the window's mouse record if there is none yet.
    mouse_state_for_window(window);
}

// The cache is searched first, so a custom cursor stored under a system cursor's name takes its
// place. The result tells only whether the name is known: a cursor that SDL failed to make is
// logged and still returns true.
bool set_system_cursor(const std::string& name) {
    SDL_Cursor* cursor = nullptr;
    if (const auto cached = cursor_cache.find(name); cached != cursor_cache.end()) {
        cursor = cached->second;
    } else if (const int32_t* kind = cursor_names().find(name)) {
        cursor = SDL_CreateSystemCursor(sdl_system_cursor(*kind));
        // A failed creation isn't cached, so the next call with this name tries again.
        if (cursor) cursor_cache[name] = cursor;
    } else {
        return false;
    }
    // SDL2's SDL_SetCursor reports nothing: a cursor it could not make is
    // the failure (and null would only redraw the current one).
    if (cursor) {
        SDL_SetCursor(cursor);
    } else {
        log_warning(std::string("Failed to set cursor: ") + SDL_GetError());
    }
    return true;
}

// Does no bounds checks: the caller must pass a rectangle that lies inside the surface, and an
// image exactly scale times its size.
void draw_cursor_pixels(const Surface* surface, int32_t x, int32_t y, int32_t scale, SDL_Surface* image) {
    const DrawState* state = current_state();
    const uint32_t* colours = installed_palette().colors;
    const uint8_t* pixels = surface_pixels(surface);
    for (int32_t r = 0; r < image->h; ++r) {
        // Integer division repeats each source row scale times: at scale 3, image rows 6 to 8 all
        // read row y + 2.
        const uint8_t* source = pixels + size_t(y + r / scale) * size_t(surface->width) + x;
        // The pitch is in bytes and may exceed four times the width, so rows are found through a
        // byte pointer.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(image->pixels) + size_t(r) * image->pitch);
        for (int32_t c = 0; c < image->w; ++c) {
            const uint8_t index = source[c / scale];
            // Transparency is looked up by the surface's own index, before the palette map changes
            // it. The value 0 has zero alpha.
            row[c] = state->transparent[index] ? 0 : colours[state->palette_map[index]];
        }
    }
}

// A hot spot of 3.5 at scale 2 lands on pixel 7; one past the edge of a 16 pixel cursor lands on
// 15.
void cursor_hot_spot(double hot_x, double hot_y, int32_t scale, int32_t width, int32_t height, int32_t* x,
                     int32_t* y) {
    *x = trunc_clamped(hot_x * scale, 0, width - 1);
    *y = trunc_clamped(hot_y * scale, 0, height - 1);
}

void create_custom_cursor(const std::string& name, const Surface* surface, int32_t x, int32_t y, int32_t width,
                          int32_t height, int32_t scale, double hot_x, double hot_y) {
    // 64 bits, because the scaled size can pass the int32_t range: 70000 times 40000 is 2.8
    // billion.
    const int64_t w = int64_t(width) * scale, h = int64_t(height) * scale;
    // The game's scale multiplies the pixels: held to the memory budget
    // before SDL reserves and this loop fills them.
    BudgetHold hold;
    if (w > 0 && h > 0 && !hold.take(uint64_t(w) * uint64_t(h) * 4)) {
        log_warning("Failed to create SDL surface for custom cursor: " + std::to_string(w) + " x " +
                    std::to_string(h) + " pixels would be " + over_budget_text() + ".");
        return;
    }
    SDL_Surface* image = nullptr;
    // The sizes are narrowed to int only after this check. Otherwise an error text is set by hand,
    // so that the warning below has a reason to print.
    if (w >= INT32_MIN && w <= INT32_MAX && h >= INT32_MIN && h <= INT32_MAX) {
        image = SDL_CreateRGBSurfaceWithFormat(0, int(w), int(h), 32, SDL_PIXELFORMAT_ARGB8888);
    } else {
        SDL_SetError("%s", "the cursor is too large");
    }
    if (!image) {
        log_warning(std::string("Failed to create SDL surface for custom cursor: ") + SDL_GetError());
        return;
    }
    if (!image->pixels) {
        log_warning("Failed to create SDL surface for custom cursor: pixels are inaccessible.");
        SDL_FreeSurface(image);
        return;
    }
    draw_cursor_pixels(surface, x, y, scale, image);
    int32_t hx = 0, hy = 0;
    cursor_hot_spot(hot_x, hot_y, scale, image->w, image->h, &hx, &hy);
    SDL_Cursor* cursor = SDL_CreateColorCursor(image, hx, hy);
    // SDL keeps its own copy of the image in the cursor, so the surface can go whether or not the
    // cursor was made.
    SDL_FreeSurface(image);
    if (!cursor) {
        log_warning(std::string("Failed to create custom cursor from SDL surface: ") + SDL_GetError());
        return;
    }
    // The old cursor is freed only once the new one exists, so any failure above leaves the name
    // with its former cursor.
    if (const auto old = cursor_cache.find(name); old != cursor_cache.end() && old->second) SDL_FreeCursor(old->second);
    cursor_cache[name] = cursor;
}

void cursor_from_sprite(const std::string& name, int32_t sprite, double width, double height, double hot_x,
                        double hot_y, int32_t scale) {
    const DrawState* state = current_state();
    const Surface* sheet = state->spritesheet;
    if (!sheet) {
        log_error("Cannot create cursor from inexistant spritesheet.");
        return;
    }
    const SpriteGrid& grid = state->sheet_grid;
    // 64-bit arithmetic: a huge sprite number must fail the bounds check,
    // not wrap back inside the sheet.
    bool valid = grid.columns > 0;
    int64_t left = 0, top = 0;
    // Sizes are in cells and may be fractions: 1.5 cells of 8 pixels make 12.
    const double w = std::trunc(grid.cell_width * width), h = std::trunc(grid.cell_height * height);
    if (valid) {
        // A negative sprite becomes a very large unsigned number and goes through the same bounds
        // check. With 16 columns of 8 by 8 cells and no offset, sprite 18 is column 2, row 1: left
        // 16, top 8.
        const uint32_t number = uint32_t(sprite);
        left = int64_t(number % uint32_t(grid.columns)) * grid.cell_width + grid.x_offset;
        top = int64_t(number / uint32_t(grid.columns)) * grid.cell_height + grid.y_offset;
        // NaN sizes fail these comparisons too.
        valid = w >= 0 && h >= 0 && left >= 0 && top >= 0 && left + w <= sheet->width && top + h <= sheet->height;
    }
    if (!valid) {
        char text[160];
        std::snprintf(text, sizeof text, "Cannot create custom cursor: invalid spritesheet coordinate %d, %f, %f.",
                      sprite, width, height);
        log_warning(text);
        return;
    }
    // The check above has bounded all four values by the sheet's size, so these casts lose
    // nothing.
    create_custom_cursor(name, sheet, int32_t(left), int32_t(top), int32_t(w), int32_t(h), scale, hot_x, hot_y);
}

void cursor_from_surface(const std::string& name, const std::string& surface_name, double hot_x, double hot_y,
                         int32_t scale) {
    const Surface* surface = find_surface(surface_name);
    if (!surface) {
        log_error("Surface '" + surface_name + "' doesn't exist.");
        return;
    }
    create_custom_cursor(name, surface, 0, 0, surface->width, surface->height, scale, hot_x, hot_y);
}

void destroy_cursors() {
    for (auto& [name, cursor] : cursor_cache)
        if (cursor) SDL_FreeCursor(cursor);
    // Drops the freed pointers, so a later lookup can't find them.
    cursor_cache.clear();
}
