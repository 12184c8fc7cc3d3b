// Cutting PNG strips into fonts.
#include "text/png_fonts.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/log.h"
#include "core/utf16.h"
#include "files/packed_project.h"
#include "files/paths.h"
#include "graphics/png_image.h"
#include "text/fonts.h"

namespace {

// Decodes the strip from the packed project or the disk; false after the
// error (a missing file has already been reported by the lookup). A path
// found on disk gets the default extension added in place, so the messages
// name the file that was read. The header's size is held to the memory
// budget before anything is decoded.
bool load_strip(std::string& path, RgbImage& image) {
    unsigned error = 0;
    const std::string bytes = read_project_file(path);
    if (!bytes.empty()) {
        error = decode_png_rgba_bytes(bytes, image);
    } else {
        std::string ext = ".png";
        const std::string found = find_file_ext(path, ext, false);
        if (found.empty()) return false;
        error = decode_png_rgba_file(found, image);
    }
    if (error) {
        log_error("Can't load " + escape_log_text(path) + ": " + png_error_text(error, image));
        return false;
    }
    return true;
}

// A glyph cut from the strip, with where its bitmap lies in the image.
struct CutGlyph {
    char16_t code;
    Glyph glyph;
    uint32_t left;
    uint32_t top;
};

}  // namespace

void pack_glyph_bits(const uint8_t* rgba, uint32_t image_width, uint8_t* destination, uint32_t left, uint32_t top,
                     uint32_t w, uint32_t h) {
    uint32_t background = 0;
    std::memcpy(&background, rgba, 4);
    uint32_t bit = 0;
    for (uint32_t r = 0; r < h; ++r) {
        const uint8_t* row = rgba + (size_t(top + r) * image_width + left) * 4;
        for (uint32_t c = 0; c < w; ++c, ++bit) {
            if ((bit & 7) == 0) destination[bit >> 3] = 0;
            uint32_t pixel = 0;
            std::memcpy(&pixel, row + size_t(c) * 4, 4);
            if (pixel != background) destination[bit >> 3] |= uint8_t(1u << (bit & 7));
        }
    }
}

std::string create_font_from_png(const std::string& name, const std::string& requested_path,
                                  std::string_view characters, int32_t spacing) {
    replace_existing_font(name);
    RgbImage image;
    std::string path = requested_path;
    if (!load_strip(path, image)) return "";
    // Every glyph takes a column at least and every character four bytes at
    // most: characters past the image's width in bytes name no glyph, and
    // are not converted.
    const size_t usable = std::min<size_t>(characters.size(), size_t(image.width) * 4);
    const std::u16string codes = to_utf16(characters.substr(0, usable));
    return create_font_from_strip(name, path, image.rgb.data(), image.width, image.height, codes, spacing);
}

std::string create_font_from_strip(const std::string& name, const std::string& path, const uint8_t* rgba,
                                   uint32_t width, uint32_t height, const std::u16string& codes, int32_t spacing) {
    if (width == 0 || height == 0) return "";
    uint32_t background = 0;
    std::memcpy(&background, rgba, 4);
    auto is_set = [&](uint32_t x, uint32_t y) {
        uint32_t pixel = 0;
        std::memcpy(&pixel, rgba + (size_t(y) * width + x) * 4, 4);
        return pixel != background;
    };

    std::vector<CutGlyph> cut;
    uint32_t total_bytes = 0;
    uint8_t widest = 0;
    uint8_t bottom = 0;
    uint8_t space_width = 0;
    size_t next_char = 0;
    uint32_t cell_start = 0;
    uint32_t leftmost = width, rightmost = 0, glyph_top = height - 1, glyph_bottom = 0;
    for (uint32_t x = 0; x < width && next_char < codes.size(); ++x) {
        bool set = false;
        bool content = false;
        uint32_t column_top = height;
        uint32_t column_bottom = 0;
        for (uint32_t y = 0; y < height; ++y) {
            if (!is_set(x, y)) continue;
            set = true;
            column_top = std::min(column_top, y);
            if (y + 1 < height) {  // the connector row never counts
                content = true;
                column_bottom = y + 1;
            }
        }
        if (content) {
            rightmost = x;
            leftmost = std::min(leftmost, x);
            glyph_top = std::min(glyph_top, column_top);
            glyph_bottom = std::max(glyph_bottom, column_bottom);
        }
        if (set) continue;
        if (cell_start == x) {
            cell_start = x + 1;
            continue;
        }
        // The cell is complete. A cell with only connector pixels has no
        // bitmap: its character gets a blank glyph of the cell's width.
        const uint32_t cell_width = x - cell_start;
        const bool blank = leftmost > rightmost;
        CutGlyph g{codes[next_char++], {}, blank ? cell_start : leftmost, blank ? 0 : glyph_top};
        g.glyph.w = blank ? 0 : uint8_t(rightmost + 1 - leftmost);
        g.glyph.h = blank ? 0 : uint8_t(glyph_bottom - glyph_top);
        g.glyph.x_offset = int8_t(g.left - cell_start);
        g.glyph.y_offset = int8_t(g.top);
        g.glyph.advance = int8_t(spacing + int32_t(cell_width));
        g.glyph.offset = total_bytes;
        total_bytes += glyph_byte_count(g.glyph);
        widest = std::max(widest, g.glyph.w);
        bottom = std::max(bottom, uint8_t(blank ? 0 : glyph_bottom));
        if (cut.empty() || g.code == u' ') space_width = uint8_t(cell_width + 1);
        cut.push_back(g);
        cell_start = x + 1;
        leftmost = width, rightmost = 0, glyph_top = height - 1, glyph_bottom = 0;
    }

    uint32_t offset = 0;
    RegionCell* region = request_font_region(name, total_bytes, -1, offset);
    if (!region) return "";
    auto font = std::make_unique<Font>();
    for (const CutGlyph& g : cut) {
        pack_glyph_bits(rgba, width, *region + g.glyph.offset, g.left, g.top, g.glyph.w, g.glyph.h);
        font->add_glyph(g.code, g.glyph);
    }
    finish_bitmap_font(*font, name, space_width, widest, bottom, region, offset);
    register_font(name, std::move(font), &path);
    return name;
}
