// Surface screenshots as indexed PNG. The image is built in one pass: the
// source column of every image column is worked out once, and each row then
// reads one source row through a 256-entry table (screen palette map and the
// palette size folded together).
#include "display/screenshots.h"

#include <SDL.h>
#include <lodepng.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "core/allocation.h"
#include "core/log.h"
#include "core/memory_budget.h"
#include "display/screenshots_gl.h"
#include "display/window_sdl.h"
#include "files/paths.h"
#include "graphics/draw_state.h"
#include "graphics/palettes.h"
#include "graphics/surfaces.h"
#include "platform/write_file.h"

// Turns the current draw target into an indexed PNG on disk. The two convenience entries only work
// out a size; both end in save_srfshot, which checks that size and either hands a shader window to
// gl_srfshot or builds the image itself. There the order matters: the placement gives the covered
// area, the fill divides by that area's width and height, and the encoder then writes as many
// palette entries as the lookup table was folded to. An empty area therefore has to stop the shot
// before the fill.
bool srfshot_placement(ScreenMode mode, double scale_x, double scale_y, int32_t tw, int32_t th, int32_t w,
                       int32_t h, ShotPlacement& p) {
    switch (mode) {
    case ScreenMode::intscale: {
        // Integer division keeps whole multiples only: a 320 x 200 target in a 1000 x 700 image
        // gives min(3, 3) = 3, so 960 x 600 at (20, 50). An image smaller than the target on
        // either axis gives 0, which the final check turns into false.
        const int32_t k = std::min(w / tw, h / th);
        p.width = tw * k;
        p.height = th * k;
        p.x = (w - p.width) >> 1;
        p.y = (h - p.height) >> 1;
        break;
    }
    case ScreenMode::scale: {
        // The smaller ratio fits both axes and keeps the proportions: 400 x 300 in 1000 x 600
        // gives min(2.5, 2.0) = 2.0, so 800 x 600 at (100, 0).
        const double s = std::min(double(w) / tw, double(h) / th);
        p.width = trunc_to_i32(tw * s);
        p.height = trunc_to_i32(th * s);
        p.x = trunc_to_i32(w - tw * s) >> 1;
        p.y = trunc_to_i32(h - th * s) >> 1;
        break;
    }
    case ScreenMode::fixed:
    case ScreenMode::resize:
        p.width = trunc_to_i32(tw * scale_x);
        p.height = trunc_to_i32(th * scale_y);
        // The offset goes negative when the scaled target is larger than the image: 320 wide at
        // scale 3 in an 800-pixel image gives -160 >> 1 = -80, so the shot shows the middle and
        // both sides are cropped.
        p.x = trunc_to_i32(w - tw * scale_x) >> 1;
        p.y = trunc_to_i32(h - th * scale_y) >> 1;
        break;
    default:
        // Other modes stretch the target over the whole image, each axis on its own.
        p = ShotPlacement{w, h, 0, 0};
        return true;
    }
    return p.width > 0 && p.height > 0;
}

void fill_srfshot_image(const Surface* target, const ShotPlacement& p, const uint8_t* lut, int32_t w, int32_t h,
                        uint8_t* image) {
    const int64_t tw = target->width, th = target->height;
    // The quotients truncate toward zero: the pixel just outside the target
    // still shows its first column or row.
    std::vector<int32_t> columns(static_cast<size_t>(w));
    for (int32_t x = 0; x < w; ++x) {
        // Worked in 64 bits so that the product can't overflow before the division. With x = 20,
        // width 960 and a 320-pixel target, image column 979 reads 959 * 320 / 960 = 319, and
        // column 980 gives 320, which is outside.
        const int64_t sx = (int64_t(x) - p.x) * tw / p.width;
        columns[size_t(x)] = sx < 0 || sx >= tw ? -1 : int32_t(sx);
    }
    const uint8_t* pixels = surface_pixels(target);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* out = image + size_t(y) * size_t(w);
        const int64_t sy = (int64_t(y) - p.y) * th / p.height;
        if (sy < 0 || sy >= th) {
            // Outside pixels get index 0 directly, not lut[0], so the border does not follow the
            // screen palette map.
            std::fill(out, out + w, uint8_t(0));
            continue;
        }
        const uint8_t* row = pixels + size_t(sy) * size_t(tw);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t sx = columns[size_t(x)];
            out[x] = sx < 0 ? 0 : lut[row[sx]];
        }
    }
}

unsigned encode_indexed_png(const uint8_t* image, int32_t w, int32_t h, const uint32_t* palette, uint32_t colours,
                            std::vector<uint8_t>& png) {
    lodepng::State state;
    state.encoder.auto_convert = 0;
    // Both the raw input and the PNG get the same palette type; with auto_convert off, the indices
    // are kept as they are.
    for (LodePNGColorMode* mode : {&state.info_raw, &state.info_png.color}) {
        mode->colortype = LCT_PALETTE;
        mode->bitdepth = 8;
        for (uint32_t i = 0; i < colours; ++i) {
            const uint32_t c = palette[i];
            const unsigned error =
                lodepng_palette_add(mode, uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255);
            if (error) return error;
        }
    }
    // LodePNG's encode appends to the vector, so old bytes would end up in front of the PNG.
    png.clear();
    return lodepng::encode(png, image, unsigned(w), unsigned(h), state);
}

void save_srfshot(const std::string& file, int32_t width, int32_t height, bool through_shader) {
    if (width < 1 || height < 1) {
        log_warning("srfshot() failed: dimensions should be above 0.");
        return;
    }
    // Four bytes a pixel: a shader window's shot is read back as RGBA.
    if (over_request_ceiling(uint64_t(width) * uint64_t(height) * 4)) {
        log_warning("srfshot() failed: " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels would be " + over_ceiling_text + ".");
        return;
    }
    // The same four bytes a pixel against what the game has left: the
    // image, its PNG and LodePNG's filtered rows stay within it.
    BudgetHold hold;
    if (!hold.take(uint64_t(width) * uint64_t(height) * 4)) {
        log_warning("srfshot() failed: " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels would be " + over_budget_text() + ".");
        return;
    }
    Window* window = current_window();
    // Asking for the shader on a window without one falls through to the indexed shot.
    if (through_shader && window && window->gl) {
        gl_srfshot(file, width, height);
        return;
    }
    const Surface* target = current_state()->target;
    if (!target) return;
    const Palette& palette = installed_palette();
    // A palette size of 0 counts as 256, which also keeps the modulo below from dividing by zero.
    const uint32_t colours = palette.size ? palette.size : 256;

    ShotPlacement placement{width, height, 0, 0};
    uint8_t lut[256];
    // Without a window the indices map to themselves, wrapped to the entries the PNG will hold:
    // with 16 colours, index 18 becomes 2. The initial placement then stretches the target over
    // the whole image.
    for (int i = 0; i < 256; ++i) lut[i] = uint8_t(uint32_t(i) % colours);
    if (window) {
        if (!srfshot_placement(window->screen_mode, window->scale_x, window->scale_y, target->width,
                               target->height, width, height, placement)) {
            log_warning("srfshot() failed: dimensions not big enough for render.");
            return;
        }
        for (int i = 0; i < 256; ++i) lut[i] = uint8_t(window->screen_palette_map[i] % colours);
    }

    std::vector<uint8_t> image;
    try {
        image.resize(size_t(width) * size_t(height));
    } catch (const std::bad_alloc&) {
        log_warning("srfshot() failed: could not allocate destination memory.");
        return;
    }
    fill_srfshot_image(target, placement, lut, width, height, image.data());

    std::vector<uint8_t> png;
    const unsigned error = encode_indexed_png(image.data(), width, height, palette.colors, colours, png);
    image = {};
    if (error) {
        log_warning(std::string("Couldn't save srfshot: ") + lodepng_error_text(error));
        return;
    }
    std::string path = file, extension = ".png";
    const std::string resolved = find_file_ext(path, extension, true);
    // A write that failed is not reported as saved.
    const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
    // 0 means written; any other value is an error number for strerror.
    if (const int error = write_whole_file(resolved, bytes)) {
        log_warning("Couldn't save srfshot at " + escape_log_text(resolved) + ": " + std::strerror(error));
        return;
    }
    log_info("Saved srfshot at " + escape_log_text(resolved));
}

void save_srfshot_scaled(const std::string& file, double scale, bool through_shader) {
    // Written as a negation so that NaN is turned away too. A tiny positive scale passes, but may
    // truncate to a size of 0, which save_srfshot refuses with its warning.
    if (!(scale > 0)) return;
    const Surface* target = current_state()->target;
    if (!target) return;
    save_srfshot(file, trunc_to_i32(target->width * scale), trunc_to_i32(target->height * scale), through_shader);
}

void save_window_srfshot(const std::string& file) {
    Window* window = current_window();
    if (!window) {
        save_srfshot_scaled(file, 2.0, false);
        return;
    }
    // Stays 0 x 0 for a window record without an SDL window, so save_srfshot warns and writes
    // nothing.
    int width = 0, height = 0;
    if (window->sdl_window) SDL_GetWindowSize(window->sdl_window, &width, &height);
    save_srfshot(file, width, height, window->gl != nullptr);
}
