// Colour keys through SDL2's shaped windows. Records are kept by SDL window
// id, which SDL never reuses; records of windows gone are dropped whenever
// a new one is made.
//
// Two traps of SDL2 on X11: a shaped window loses its shape when SDL
// rebuilds it, which its OpenGL renderer and its texture-backed window
// surfaces both do, so a shaped window draws with the software renderer on
// X11's own framebuffer; and a new shaped window is parked off the desktop
// until its first shape, so it gets a whole one at once and is then put
// where it belongs.
#include "platform/window_colour_key.h"

#include <SDL.h>
#include <SDL_shape.h>

#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

struct ColourKey {
    uint32_t rgb = 0;
    bool keyed = false;
    std::vector<uint8_t> shape;  // the mask last sent, one byte per pixel
    int width = 0, height = 0;
};

std::unordered_map<uint32_t, ColourKey> colour_keys;

void drop_records_of_closed_windows() {
    for (auto it = colour_keys.begin(); it != colour_keys.end();) {
        if (SDL_GetWindowFromID(it->first)) {
            ++it;
        } else {
            it = colour_keys.erase(it);
        }
    }
}

// Sends the mask (non-zero: the window shows) as the window's shape.
bool send_shape(SDL_Window* window, ColourKey& key, std::vector<uint8_t> shape, int width, int height) {
    SDL_Surface* mask = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!mask) return false;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(mask->pixels) + size_t(y) * mask->pitch);
        const uint8_t* in = shape.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) row[x] = in[x] ? 0xFFFFFFFFu : 0x00000000u;
    }
    SDL_WindowShapeMode mode;
    mode.mode = ShapeModeBinarizeAlpha;
    mode.parameters.binarizationCutoff = 128;
    const bool sent = SDL_SetWindowShape(window, mask, &mode) == 0;
    SDL_FreeSurface(mask);
    if (sent) {
        key.shape = std::move(shape);
        key.width = width;
        key.height = height;
    }
    return sent;
}

}  // namespace

bool colour_key_shapes_available() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

SDL_Window* create_colour_key_window(const char* title, int x, int y, int width, int height, uint32_t flags) {
    if (!colour_key_shapes_available()) return nullptr;
    // Window surfaces of X11's own: SDL's texture-backed ones rebuild the
    // window. Nothing else on X11 draws through window surfaces.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateShapedWindow(title, unsigned(x), unsigned(y), unsigned(width),
                                                unsigned(height), flags);
    if (!window) return nullptr;
    drop_records_of_closed_windows();
    ColourKey& key = colour_keys[SDL_GetWindowID(window)];
    if (send_shape(window, key, std::vector<uint8_t>(size_t(width) * size_t(height), 1), width, height))
        SDL_SetWindowPosition(window, x, y);
    return window;
}

SDL_Renderer* create_colour_key_renderer(SDL_Window* window) {
    const int drivers = SDL_GetNumRenderDrivers();
    for (int i = 0; i < drivers; ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, "software") == 0)
            return SDL_CreateRenderer(window, i, 0);
    }
    return SDL_CreateRenderer(window, -1, 0);
}

bool is_colour_key_window(SDL_Window* window) { return window && SDL_IsShapedWindow(window); }

void set_colour_key(SDL_Window* window, uint32_t rgb) {
    if (!is_colour_key_window(window)) return;
    ColourKey& key = colour_keys[SDL_GetWindowID(window)];
    key.rgb = rgb & 0xFFFFFFu;
    key.keyed = true;
    key.shape.clear();  // a new key sends the next shape whatever it is
}

void clear_colour_key(SDL_Window* window) {
    if (!window) return;
    const auto it = colour_keys.find(SDL_GetWindowID(window));
    if (it != colour_keys.end()) it->second.keyed = false;
}

bool colour_key_of(SDL_Window* window, uint32_t* rgb) {
    if (!window) return false;
    const auto it = colour_keys.find(SDL_GetWindowID(window));
    if (it == colour_keys.end() || !it->second.keyed) return false;
    *rgb = it->second.rgb;
    return true;
}

void set_window_size_in_place(SDL_Window* window, int width, int height) {
    if (!is_colour_key_window(window)) {
        SDL_SetWindowSize(window, width, height);
        return;
    }
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_SetWindowSize(window, width, height);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w <= 0 || h <= 0) return;
    drop_records_of_closed_windows();
    ColourKey& key = colour_keys[SDL_GetWindowID(window)];
    std::vector<uint8_t> shape = key.width == w && key.height == h && !key.shape.empty()
                                     ? key.shape
                                     : std::vector<uint8_t>(size_t(w) * size_t(h), 1);
    send_shape(window, key, std::move(shape), w, h);
    // SDL puts a window back only at a place whose both coordinates are
    // non-zero.
    SDL_SetWindowPosition(window, x, y);
}

void update_colour_key_shape(SDL_Window* window, const uint32_t* argb, int width, int height) {
    if (!is_colour_key_window(window) || width <= 0 || height <= 0) return;
    const auto it = colour_keys.find(SDL_GetWindowID(window));
    if (it == colour_keys.end() || !it->second.keyed) return;
    ColourKey& key = it->second;
    const size_t count = size_t(width) * size_t(height);
    std::vector<uint8_t> shape(count);
    for (size_t i = 0; i < count; ++i) shape[i] = (argb[i] & 0xFFFFFFu) != key.rgb;
    if (shape == key.shape && width == key.width && height == key.height) return;
    send_shape(window, key, std::move(shape), width, height);
}
