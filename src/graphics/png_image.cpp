// PNG decoding to 8-bit RGB through LodePNG.
#include "graphics/png_image.h"

#include <lodepng.h>

#include "core/allocation.h"

namespace {

// Beyond LodePNG's own codes, which stop well below this.
constexpr unsigned png_over_ceiling = 10000;

// Decoding allocates by the header's dimensions, whatever data follows:
// they are read first and held against the ceiling.
unsigned decode_checked(const unsigned char* data, size_t size, RgbImage& image) {
    image = RgbImage();
    lodepng::State state;
    unsigned width = 0, height = 0;
    if (const unsigned error = lodepng_inspect(&width, &height, &state, data, size)) return error;
    if (over_request_ceiling(uint64_t(width) * height * 3)) {
        image.width = width;
        image.height = height;
        return png_over_ceiling;
    }
    return lodepng::decode(image.rgb, image.width, image.height, data, size, LCT_RGB, 8);
}

}  // namespace

unsigned decode_png_bytes(const std::string& bytes, RgbImage& image) {
    return decode_checked(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), image);
}

unsigned decode_png_file(const std::string& path, RgbImage& image) {
    image = RgbImage();
    std::vector<unsigned char> bytes;
    if (const unsigned error = lodepng::load_file(bytes, path)) return error;
    return decode_checked(bytes.data(), bytes.size(), image);
}

std::string png_error_text(unsigned error, const RgbImage& image) {
    if (error == png_over_ceiling)
        return "its " + std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels would decode " +
               over_ceiling_text;
    return lodepng_error_text(error);
}
