// The installed palette: installing lists, presets and palette images, the
// darkest and lightest entries, and the rgb/hsv conversions.
#include "graphics/palettes.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/log.h"
#include "files/packed_project.h"
#include "files/paths.h"
#include "files/watch.h"
#include "graphics/hooks.h"
#include "graphics/palette_presets.h"
#include "graphics/png_image.h"

namespace {

// Keeps the process's one palette and turns colour lists, preset names and PNG images into it.
// Lists, presets and decoded images all end in set_palette, the one place that writes the palette;
// a name ending in ".png" is instead handed to the file watch. Others read it through a const
// reference or a copy. The colour conversions at the end hold no state, and oklab_lightness also
// ranks the entries for set_palette.
Palette palette;

}  // namespace

const uint32_t default_palette[34] = {
    0x000000, 0x4C006B, 0x1600FF, 0x0000E2, 0x002429, 0x002000, 0x2D0400, 0x830000,
    0x8D0000, 0xEA0BFF, 0x004BFF, 0x00B7FF, 0x00EB52, 0x2CAE00, 0xFF3A00, 0xFF0000,
    0xFF009E, 0xEDC2FF, 0x07FFFF, 0x00FFFF, 0x1FFF6B, 0xFFFF00, 0xFFAA01, 0xFF7690,
    0xFF84FF, 0xCCFCFF, 0x84FFFF, 0x83FFFF, 0xCDFFA3, 0xFFFA80, 0xFFD8A1, 0xFFCDFC,
    0xFFDBFF, 0xFFFFFF,
};

const Palette& installed_palette() { return palette; }

uint16_t set_palette(const uint32_t* colors, uint16_t count) {
    if (count == 0) {
        log_error("Cannot use an empty palette.");
        return 0;
    }
    // An empty list has returned by now, so it leaves both the palette and the 'q' watch as they
    // were. The type is the one set_preset_palette registers palette images under.
    unwatch_type('q');
    const uint16_t size = std::min<uint16_t>(count, 256);
    // With 3 colours, entry 3 repeats colour 0 and entry 255 is colour 255 % 3 = 0.
    for (int i = 0; i < 256; ++i) palette.colors[i] = colors[i % size] | 0xFF000000u;
    palette.size = size;

    // Both start outside the range of lightness, about 0 to 1, so entry 0 sets both. The strict
    // comparisons below keep the lowest index among equals.
    double darkest = 10.0, lightest = -10.0;
    for (int i = 0; i < size; ++i) {
        const ArgbColor c = palette.colors[i];
        const double l = oklab_lightness(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
        if (l > lightest) {
            lightest = l;
            palette.lightest = uint8_t(i);
        }
        if (l < darkest) {
            darkest = l;
            palette.darkest = uint8_t(i);
        }
    }
    // Comes last, so that size, colours and extremes already agree when the change is announced.
    notify_palette_changed();
    return size;
}

uint16_t set_palette_vector(const std::vector<uint32_t>& colors) {
    return set_palette(colors.data(), uint16_t(colors.size()));
}

uint16_t set_preset_palette(const std::string& name) {
    unwatch_type('q');
    // The length test leaves a bare ".png" to the preset lookup.
    if (name.size() > 4 && name.ends_with(".png")) {
        watch_register(name, 'q', 2, true);
        // The size of whatever palette is installed once the registration returns.
        return palette.size;
    }
    // Told apart whole, so a file name holding a zero byte is no PNG name; a
    // preset name, like any text, ends at its first zero byte.
    const std::string preset_name = name.substr(0, name.find('\0'));
    if (const std::vector<uint32_t>* preset = find_preset_palette(preset_name)) {
        const std::vector<uint32_t> copy = *preset;
        return set_palette_vector(copy);
    }
    log_error("'" + escape_log_text(preset_name) + "' isn't a preset palette.");
    return 0;
}

uint16_t generate_palette_from_png(const std::string& file) {
    RgbImage image;
    std::string shown = file;
    unsigned error = 0;
    const std::string bytes = read_project_file(file);
    // The packed project comes first; an empty read falls back to a file on disk.
    if (!bytes.empty()) {
        error = decode_png_bytes(bytes, image);
    } else {
        const std::string path = find_file(file, false);
        if (path.empty()) return 0;
        shown = path;
        error = decode_png_file(path, image);
    }
    if (error) {
        log_error("Can't load " + escape_log_text(shown) + " for palette generation: " + png_error_text(error, image));
        return 0;
    }
    std::vector<uint32_t> colors;
    std::unordered_set<uint32_t> seen;
    const size_t pixels = size_t(image.width) * image.height;
    for (size_t i = 0; i < pixels && colors.size() < 256; ++i) {
        const uint8_t* p = &image.rgb[i * 3];
        const uint32_t c = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        // insert reports true only for a colour not met before, so the list keeps the order of
        // first appearance.
        if (seen.insert(c).second) colors.push_back(c);
    }
    return set_palette_vector(colors);
}

std::vector<ArgbColor> get_palette_colors() {
    return std::vector<ArgbColor>(palette.colors, palette.colors + palette.size);
}

void get_palette_extremes(uint8_t* darkest, uint8_t* lightest) {
    if (darkest) *darkest = palette.darkest;
    if (lightest) *lightest = palette.lightest;
}

// Mixes the channels into three cone responses, takes their cube roots and weighs them into L
// alone. Black gives 0, white about 1.
double oklab_lightness(uint8_t r, uint8_t g, uint8_t b) {
    const double R = r / 255.0, G = g / 255.0, B = b / 255.0;
    const double l = 0.412165612 * R + 0.536275208 * G + 0.0514575653 * B;
    const double m = 0.211859107 * R + 0.6807189584 * G + 0.107406579 * B;
    const double s = 0.0883097947 * R + 0.2818474174 * G + 0.6302613616 * B;
    return 0.2104542553 * std::pow(l, 0.33333333) + 0.793617785 * std::pow(m, 0.33333333) -
           0.0040720468 * std::pow(s, 0.33333333);
}

ArgbColor rgb_to_argb(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFF000000u + uint32_t(r) * 65536 + uint32_t(g) * 256 + b;
}

// For h = 64, s = v = 255: C = 1, m = 0, the hue lies at 1.5 sixths, so X = 0.5. Case 1 gives r =
// 0.5, g = 1, and the result is 0xFF7FFF00.
ArgbColor hsv_to_argb(uint8_t h, uint8_t s, uint8_t v) {
    const double V = v / 255.0;
    const double C = s * V / 255.0;
    const double m = V - C;
    const double X = C * (1 - std::fabs(std::fmod(h * 6 / 256.0, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    // 3h / 128 is 6h / 256 in whole numbers, the same sixth of the circle that X was taken from.
    switch ((3 * h) / 128) {
    case 0: r = C, g = X; break;
    case 1: r = X, g = C; break;
    case 2: g = C, b = X; break;
    case 3: g = X, b = C; break;
    case 4: r = X, b = C; break;
    default: r = C, b = X; break;
    }
    // Adding m lifts the channels so that the largest equals V; the cast cuts the fraction off,
    // 127.5 to 127.
    auto channel = [m](double c) { return uint32_t((c + m) * 255); };
    return 0xFF000000u + channel(r) * 65536 + channel(g) * 256 + channel(b);
}
