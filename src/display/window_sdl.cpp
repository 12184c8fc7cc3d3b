// SDL pieces shared by the window code.
#include "display/window_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/memory_budget.h"

namespace {

// What each window texture holds of the memory budget until destroyed.
std::unordered_map<SDL_Texture*, BudgetHold> texture_holds;

}  // namespace

int32_t largest_texture_side(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0) return max_window_side;
    const int32_t side = std::min(info.max_texture_width, info.max_texture_height);
    return side > 0 ? side : max_window_side;
}

SDL_Texture* make_window_texture(SDL_Renderer* renderer, int32_t width, int32_t height, bool blend) {
    // Checked here, before SDL reserves the pixels: the software renderer
    // names no largest size and would try to allocate any.
    const int32_t largest = largest_texture_side(renderer);
    if (width > largest || height > largest) {
        SDL_SetError("%d x %d pixels is larger than the renderer's largest texture, %d x %d.", int(width),
                     int(height), int(largest), int(largest));
        return nullptr;
    }
    // Four bytes a pixel, the game's to spend as much as its screen's.
    BudgetHold hold;
    if (!hold.take(uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)) * 4)) {
        SDL_SetError("%d x %d pixels would be %s.", int(width), int(height), over_budget_text().c_str());
        return nullptr;
    }
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture) return nullptr;
    texture_holds[texture] = std::move(hold);
    SDL_SetTextureBlendMode(texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    return texture;
}

void destroy_window_texture(SDL_Texture* texture) {
    if (!texture) return;
    texture_holds.erase(texture);
    SDL_DestroyTexture(texture);
}

std::string sdl_error_text() { return SDL_GetError(); }

void window_pixel_size(SDL_Window* window, int32_t* width, int32_t* height) {
    int w = 0, h = 0;
    if (window) SDL_GetWindowSizeInPixels(window, &w, &h);
    *width = w;
    *height = h;
}

int32_t trunc_to_i32(double value) {
    const double t = std::trunc(value);
    if (!(t >= double(INT32_MIN) && t <= double(INT32_MAX))) return INT32_MIN;
    return int32_t(t);
}
