// Surfaces made from PNG files and from data strings, and the data string of
// the current target.
#include <cerrno>
#include <cstdlib>
#include <unordered_map>

#include "core/log.h"
#include "files/packed_project.h"
#include "files/paths.h"
#include "files/watch.h"
#include "graphics/draw_state.h"
#include "graphics/palettes.h"
#include "graphics/png_image.h"
#include "graphics/surfaces.h"

namespace {

// The length test keeps a bare ".png" from counting as a file name; it goes on as a data string
// and, having no colon, is refused there. The match is case-sensitive.
bool is_png_name(const std::string& source) { return source.size() > 4 && source.ends_with(".png"); }

// The first palette index at the smallest squared RGB distance; the search
// stops at an exact match.
uint8_t nearest_index(const Palette& palette, uint32_t rgb) {
    // The red shift has no mask, so rgb must hold nothing above its low 24 bits: 0xFF8000 gives
    // 255, 128, 0.
    const int r = int(rgb >> 16), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
    uint8_t best = 0;
    int64_t best_distance = INT64_MAX;
    for (int i = 0; i < palette.size; ++i) {
        const ArgbColor c = palette.colors[i];
        const int dr = r - int((c >> 16) & 0xFF), dg = g - int((c >> 8) & 0xFF), db = b - int(c & 0xFF);
        const int64_t distance = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
        // The strict comparison keeps the lowest index on a tie. A palette of size 0 never enters
        // the loop and gives index 0.
        if (distance < best_distance) {
            best_distance = distance;
            best = uint8_t(i);
            if (distance == 0) break;
        }
    }
    return best;
}

void misformatted(const std::string& name) {
    log_error("Couldn't make surface '" + name + "': data string is misformatted.");
}

}  // namespace

std::string load_png_into_surface(const std::string& file, const std::string& name, bool warn_replacing) {
    // The old surface goes before the file is read, so each failure below leaves the name
    // unregistered and its former users on the one-pixel surface.
    if (!begin_surface_replacement(name, warn_replacing)) return "";
    RgbImage image;
    std::string shown = file;
    unsigned error = 0;
    // The project's own bytes come first; only an empty result leads to the search for a file on
    // disk.
    const std::string bytes = read_project_file(file);
    if (!bytes.empty()) {
        error = decode_png_bytes(bytes, image);
    } else {
        std::string path = file;
        std::string ext = ".png";
        const std::string found = find_file_ext(path, ext, false);
        if (found.empty()) return "";
        shown = found;
        error = decode_png_file(found, image);
    }
    if (error) {
        log_error("Can't load " + escape_log_text(shown) + ": " + png_error_text(error, image));
        return "";
    }
    // A negative address lets the region go wherever it fits in the current chunk.
    int32_t address = -1;
    Surface* surface = create_surface(image.width, image.height, name, address);
    if (!surface) return "";

    const Palette& palette = installed_palette();
    std::unordered_map<uint32_t, uint8_t> matched;  // images repeat colours a lot
    // Taken after create_surface, because a chunk may move and an address held from before would
    // then be stale.
    uint8_t* pixels = surface_pixels(surface);
    const size_t count = size_t(image.width) * image.height;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &image.rgb[i * 3];
        const uint32_t rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        // try_emplace inserts only a colour not met before, so the palette search runs once per
        // distinct colour and repeats reuse the stored index.
        auto [it, fresh] = matched.try_emplace(rgb, 0);
        if (fresh) it->second = nearest_index(palette, rgb);
        pixels[i] = it->second;
    }
    // Users of the replaced surface move over only now, when the pixels are complete.
    redirect_forgotten_refs(surface, true);
    log_info("Correctly loaded '" + escape_log_text(shown) + "' into '" + escape_log_text(name) + "' surface.");
    return name;
}

Surface* surface_from_data_string(const std::string& data, const std::string& name, int32_t& address) {
    const size_t colon = data.find(':');
    if (colon == std::string::npos) {
        misformatted(name);
        return nullptr;
    }
    const bool one_digit = !data.empty() && data[0] == 'h';
    const char* start = data.c_str() + (one_digit ? 1 : 0);
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would otherwise reject
    // a good width.
    errno = 0;
    const long long width = std::strtoll(start, &end, 10);
    if (end == start || errno == ERANGE || width < INT32_MIN || width > INT32_MAX) {
        misformatted(name);
        return nullptr;
    }
    const std::string digits = data.substr(colon + 1);
    const int64_t per_pixel = one_digit ? 1 : 2;
    // Only full rows count: "h4:0123456789" has 10 digits, so height is 10 / 4 = 2, and the last
    // two digits are dropped below. A width of 0 or less skips the division and gives height 0,
    // which create_surface refuses, as it does when the digits don't fill one row.
    const int64_t height = width <= 0 ? 0 : int64_t(digits.size()) / (per_pixel * width);
    Surface* surface = create_surface(uint32_t(int32_t(width)), uint32_t(height), name, address);
    if (!surface) return nullptr;
    // Only the surface's own bytes: extra digits must not spill into
    // whatever follows the region.
    const size_t used = size_t(per_pixel * width * height);
    // No chunk is selected here because create_surface has just placed the region in the current
    // one.
    write_hex(surface->address, digits.substr(0, used), one_digit);
    return surface;
}

std::string export_surface_string() {
    const Surface* target = current_state()->target;
    if (!target) return "";
    const size_t count = size_t(target->width) * size_t(target->height);
    const uint8_t* pixels = surface_pixels(target);
    bool one_digit = true;
    // Stops at the first pixel above 15, since a single such pixel forces two digits on the whole
    // string.
    for (size_t i = 0; i < count && one_digit; ++i) one_digit = pixels[i] <= 15;

    // The target may live in another chunk than the current one, so its chunk is selected for the
    // read and the caller's is put back.
    const std::string previous = chunk_info();
    select_chunk(target->chunk_name);
    const std::string digits = read_hex(target->address, uint32_t(count), one_digit);
    select_chunk(previous);
    // The height isn't written; surface_from_data_string works it out from the digit count. Two
    // pixels in one row give "h2:" and two digits, or "2:" and four.
    return (one_digit ? "h" : "") + std::to_string(target->width) + ":" + digits;
}

std::string new_surface_from_source(const std::string& source, const std::string& name, int32_t address) {
    // The address plays no part for a PNG, and load_png_into_surface does its own replacing, so
    // this branch leaves before begin_surface_replacement.
    if (is_png_name(source)) return watched_png_surface(bounded_path(source), name);
    if (!begin_surface_replacement(name)) return "";
    // The source is told apart whole, so a file name holding a zero byte is
    // no PNG name; a data string, like any text, ends at its first zero byte.
    Surface* surface = surface_from_data_string(source.substr(0, source.find('\0')), name, address);
    if (!surface) return "";
    redirect_forgotten_refs(surface, true);
    return name;
}

std::string new_unique_surface_from_source(const std::string& source, int32_t address) {
    // The name is free by construction, so there is nothing to replace and no users to redirect.
    const std::string name = unique_surface_name();
    if (is_png_name(source)) return watched_png_surface(bounded_path(source), name);
    return surface_from_data_string(source, name, address) ? name : "";
}

int watch_surface_file(const std::string& file) { return watch_register(file, 'p', 2, true); }

std::string watched_png_surface(const std::string& file, const std::string& name) {
    watch_register(file + "|" + name, 'p', 2, true);
    // Success is read from the registry, not from what watch_register returns.
    return surface_exists(name) ? name : "";
}
