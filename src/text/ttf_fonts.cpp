// Rendering TrueType and OpenType faces into bitmap fonts with FreeType.
//
// Two passes over the character map: the first renders every glyph to
// reserve the region at once, the second renders again and packs the bits,
// so the region never grows while glyphs are written. A face with embedded
// bitmap strikes may hand back grey or colour bitmaps instead of rendering
// its outlines: those are thresholded to one bit a pixel.
#include "text/ttf_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cerrno>
#include <memory>

#include "core/log.h"
#include "core/memory_budget.h"
#include "files/packed_project.h"
#include "files/paths.h"
#include "platform/read_file.h"
#include "text/fonts.h"
#include "text/freetype_errors.h"

namespace {

constexpr FT_Pos largest_glyph_advance = INT8_MAX;

struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FaceHandle = std::unique_ptr<FT_FaceRec_, FaceCloser>;

// Loads and renders the glyph in monochrome; false after the warning.
bool render_glyph(FT_Face face, FT_ULong code, FT_UInt index, const std::string& path) {
    if (FT_Error error = FT_Load_Glyph(face, index, FT_LOAD_DEFAULT)) {
        log_warning("Failed to load char " + std::to_string(code) + " from " + escape_log_text(path) +
                    " font: " + freetype_error_text(error));
        return false;
    }
    if (face->glyph->format != FT_GLYPH_FORMAT_BITMAP) FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO);
    return face->glyph->format == FT_GLYPH_FORMAT_BITMAP;
}

// Whether pixel c of a bitmap row is ink, whatever the bitmap's pixel mode.
bool ink_at(const FT_Bitmap& bitmap, const uint8_t* row, uint32_t c) {
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO: return (row[c >> 3] >> (7 - (c & 7))) & 1;
    case FT_PIXEL_MODE_GRAY: return row[c] * 2 >= std::max(1, bitmap.num_grays - 1);
    case FT_PIXEL_MODE_BGRA: return row[c * 4 + 3] >= 128;
    default: return false;
    }
}

}  // namespace

uint32_t pack_freetype_bitmap(const FT_Bitmap& bitmap, uint32_t w, uint32_t h, uint8_t* destination) {
    uint32_t bit = 0;
    const uint32_t stride = uint32_t(bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch);
    for (uint32_t r = 0; r < h; ++r) {
        // A negative pitch means the rows lie bottom row first in memory.
        const uint32_t stored = bitmap.pitch < 0 ? bitmap.rows - 1 - r : r;
        const uint8_t* row = bitmap.buffer + size_t(stored) * stride;
        for (uint32_t c = 0; c < w; ++c, ++bit) {
            if ((bit & 7) == 0) destination[bit >> 3] = 0;
            if (ink_at(bitmap, row, c)) destination[bit >> 3] |= uint8_t(1u << (bit & 7));
        }
    }
    return std::max<uint32_t>(1, (bit + 7) / 8);
}

std::string create_font_from_ttf(const std::string& name, const std::string& requested_path, int32_t size) {
    // A path found on disk gets ".ttf" added in place: the messages name the file read.
    std::string path = requested_path;
    replace_existing_font(name);
    if (!font_library()) {
        log_error("Could not open " + path + " font: " + freetype_error_text(FT_Err_Invalid_Library_Handle));
        return "";
    }
    // The face reads these bytes until it is closed. A file on disk is read
    // whole first too: a face opened on the file maps it, and a file
    // rewritten or cut short while it is loaded (an editor saving it) would
    // then be read past its new end.
    FT_Face face = nullptr;
    FT_Error error = 0;
    std::string bytes = read_project_file(path);
    const bool from_disk = bytes.empty();
    if (from_disk) {
        std::string ext = ".ttf";
        const std::string found = find_file_ext(path, ext, false);
        if (found.empty()) return "";
        // As any file a game reads: within what the memory budget leaves,
        // so a huge or endless file is refused before it is read whole.
        const uint64_t limit = game_read_limit();
        if (const int failure = read_whole_file(found, bytes, limit)) {
            if (failure == EFBIG) {
                log_error("Could not open " + escape_log_text(path) + " font: it holds more than the " +
                          std::to_string(limit) + " bytes the memory budget leaves for it.");
                return "";
            }
            error = FT_Err_Cannot_Open_Resource;
        } else if (bytes.empty()) {
            error = FT_Err_Cannot_Open_Stream;  // as FreeType says of an empty file
        }
    }
    if (!error) {
        FT_Open_Args args{};
        args.flags = FT_OPEN_MEMORY;
        args.memory_base = reinterpret_cast<const FT_Byte*>(bytes.data());
        args.memory_size = FT_Long(bytes.size());
        error = FT_Open_Face(font_library(), &args, 0, &face);
        // Opened on the file itself, FreeType names bytes that no driver can
        // read, however short, an unknown format; the message stays so.
        if (from_disk && error == FT_Err_Invalid_Stream_Operation) error = FT_Err_Unknown_File_Format;
    }
    FaceHandle owned(error ? nullptr : face);
    // FreeType takes 0 for "as wide" and clamps huge sizes to 65535 pixels,
    // which renders every glyph of the face at that size; a glyph's byte
    // fields cannot hold more than 255 rows anyway.
    if (!error) error = size < 1 || size > 255 ? FT_Err_Invalid_Pixel_Size : FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    if (error) {
        log_error("Could not open " + escape_log_text(path) + " font: " + freetype_error_text(error));
        return "";
    }

    uint32_t total = 0;
    FT_UInt index = 0;
    for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0; code = FT_Get_Next_Char(face, code, &index))
        if (render_glyph(face, code, index, path))
            total += (face->glyph->bitmap.rows * face->glyph->bitmap.width + 15) / 8;

    uint32_t region_offset = 0;
    RegionCell* region = request_font_region(name, total, -1, region_offset);
    if (!region) return "";

    auto font = std::make_unique<Font>();
    int32_t largest_advance = 0, top = 0, bottom = 0;
    uint32_t offset = 0, clamped = 0;
    for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0; code = FT_Get_Next_Char(face, code, &index)) {
        if (!render_glyph(face, code, index, path)) continue;
        const FT_GlyphSlot slot = face->glyph;
        Glyph glyph;
        glyph.w = uint8_t(slot->bitmap.width);
        glyph.h = uint8_t(slot->bitmap.rows);
        glyph.x_offset = int8_t(slot->bitmap_left);
        glyph.y_offset = int8_t(-slot->bitmap_top);
        // The record keeps the advance in a signed byte, which games read
        // from memory: a wider one (a big size of a wide glyph) would wrap
        // and move the pen back, so it is held to the most the byte keeps.
        const FT_Pos advance = slot->advance.x >> 6;
        glyph.advance = int8_t(std::clamp<FT_Pos>(advance, 0, largest_glyph_advance));
        glyph.offset = offset;
        // The reserve of the first pass always holds what this pass writes.
        if (offset + std::max<uint32_t>(1, glyph_byte_count(glyph)) > total) break;
        offset += pack_freetype_bitmap(slot->bitmap, glyph.w, glyph.h, *region + offset);
        if (font->add_glyph(uint16_t(code), glyph) && advance > largest_glyph_advance) ++clamped;
        if (code == 32) font->space_width = uint8_t(glyph.advance);
        largest_advance = std::max<int32_t>(largest_advance, glyph.advance);
        top = std::min<int32_t>(top, glyph.y_offset);
        bottom = std::max<int32_t>(bottom, glyph.y_offset + glyph.h);
    }
    owned.reset();
    bytes.clear();
    if (clamped)
        log_warning("The font '" + escape_log_text(name) + "' at size " + std::to_string(size) + " has " +
                    std::to_string(clamped) + " glyph(s) advancing more than the " +
                    std::to_string(largest_glyph_advance) + " pixels a glyph can: they advance " +
                    std::to_string(largest_glyph_advance) + ".");

    font->name = name;
    font->max_width = largest_advance;
    font->top = top;
    font->bottom = bottom;
    font->dy = 0;
    font->h = size;
    font->fallback = default_fallback_font(uint8_t(largest_advance - 1));
    font->chunk_name = chunk_info();
    font->region_offset = region_offset;
    font->region = region;
    register_font(name, std::move(font), &path);
    return name;
}
