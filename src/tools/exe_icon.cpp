/*
 * Turns an RGBA image into an icon bitmap in memory and writes it into an executable's resources.
 * make_icon_resource lays out a header, the colour rows and the mask rows in one block, which
 * set_exe_icon then hands to a resource update.
 */
#include "tools/exe_icon.h"

#include "core/log.h"
#include "tools/le_bytes.h"
#include "tools/pe_resources.h"

namespace {

constexpr size_t bitmap_header_size = 40;
bool is_transparent(const uint8_t* pixel) { return pixel[3] < 128; }

}  // namespace

std::string make_icon_resource(const uint8_t* rgba, uint32_t width, uint32_t height) {
    // Rows are padded to whole 4-byte units: at width 17 the 51 colour bytes take 52, and the 17
    // mask bits take 4 bytes.
    const size_t colour_stride = (24 * size_t(width) + 31) / 32 * 4;
    const size_t mask_stride = (size_t(width) + 31) / 32 * 4;
    std::string block(bitmap_header_size + (colour_stride + mask_stride) * height, '\0');
    write_le32(block, 0, bitmap_header_size);
    write_le32(block, 4, width);
    write_le32(block, 8, 2 * height);  // the colour rows and the mask rows together
    write_le16(block, 12, 1);          // planes
    write_le16(block, 14, 24);         // bits per pixel
    uint8_t* colour = reinterpret_cast<uint8_t*>(block.data()) + bitmap_header_size;
    uint8_t* mask = colour + colour_stride * height;
    for (uint32_t r = 0; r < height; ++r) {
        // Row 0 of the bitmap is the image's last row.
        const uint8_t* row = rgba + size_t(height - 1 - r) * width * 4;
        uint8_t* colour_row = colour + colour_stride * r;
        uint8_t* mask_row = mask + mask_stride * r;
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* pixel = row + size_t(x) * 4;
            if (is_transparent(pixel)) {
                // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                mask_row[x / 8] |= uint8_t(0x80 >> (x % 8));
                continue;  // the colour stays 0
            }
            // The bitmap stores blue, green, red.
            colour_row[3 * x] = pixel[2];
            colour_row[3 * x + 1] = pixel[1];
            colour_row[3 * x + 2] = pixel[0];
        }
    }
    return block;
}

void set_exe_icon(const std::string& exe_path, const uint8_t* rgba, uint32_t width, uint32_t height) {
    const std::string block = make_icon_resource(rgba, width, height);
    const std::unique_ptr<PeResourceUpdate> update = begin_update_resource(exe_path);
    if (!update_resource(update.get(), resource_id(resource_type_icon), resource_id(1), language_neutral, block))
        log_warning("Oops, failed.");
    if (!end_update_resource(update.get())) log_warning("Failed to write.");
}
