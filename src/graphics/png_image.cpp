// PNG decoding to 8-bit RGB through LodePNG.
#include "graphics/png_image.h"

#include <lodepng.h>

#include <cerrno>

#include "core/allocation.h"
#include "platform/read_file.h"

namespace {

// Beyond LodePNG's own codes, which stop well below this.
constexpr unsigned png_over_ceiling = 10000;
constexpr unsigned png_over_budget = 10001;
constexpr unsigned png_file_over_budget = 10002;

// What decoding holds at its peak: the inflated rows in the file's own
// pixel format, the image unfiltered from them, and the RGB result.
uint64_t decoding_bytes(unsigned width, unsigned height, const LodePNGColorMode& color, unsigned channels) {
    const uint64_t row_bytes = (uint64_t(width) * lodepng_get_bpp(&color) + 7) / 8;
    return 2 * (row_bytes + 1) * height + uint64_t(width) * height * channels;
}

// Decoding allocates by the header's dimensions, whatever data follows:
// they are read first and held against the ceiling.
unsigned decode_checked(const unsigned char* data, size_t size, RgbImage& image, unsigned channels) {
    image = RgbImage();
    image.channels = channels;
    lodepng::State state;
    unsigned width = 0, height = 0;
    if (const unsigned error = lodepng_inspect(&width, &height, &state, data, size)) return error;
    if (over_request_ceiling(uint64_t(width) * height * channels)) {
        image.width = width;
        image.height = height;
        return png_over_ceiling;
    }
    if (!image.hold.take(decoding_bytes(width, height, state.info_png.color, channels))) {
        image.width = width;
        image.height = height;
        return png_over_budget;
    }
    return lodepng::decode(image.rgb, image.width, image.height, data, size, channels == 4 ? LCT_RGBA : LCT_RGB, 8);
}

unsigned decode_file_checked(const std::string& path, RgbImage& image, unsigned channels) {
    image = RgbImage();
    std::string bytes;
    if (const int error = read_whole_file(path, bytes, game_read_limit())) {
        // LodePNG's own code for a file that can't be read.
        return error == EFBIG ? png_file_over_budget : 78;
    }
    return decode_checked(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), image, channels);
}

}  // namespace

unsigned decode_png_bytes(const std::string& bytes, RgbImage& image) {
    return decode_checked(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), image, 3);
}

unsigned decode_png_file(const std::string& path, RgbImage& image) { return decode_file_checked(path, image, 3); }

unsigned decode_png_rgba_bytes(const std::string& bytes, RgbImage& image) {
    return decode_checked(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), image, 4);
}

unsigned decode_png_rgba_file(const std::string& path, RgbImage& image) {
    return decode_file_checked(path, image, 4);
}

std::string png_error_text(unsigned error, const RgbImage& image) {
    if (error == png_over_ceiling)
        return "its " + std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels would decode " +
               over_ceiling_text;
    if (error == png_over_budget)
        return "its " + std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels would decode " +
               over_budget_text();
    if (error == png_file_over_budget) return "the file is " + over_budget_text();
    return lodepng_error_text(error);
}
