// PNG decoding to 8-bit RGB through LodePNG.
#include "graphics/png_image.h"

#include <lodepng.h>

unsigned decode_png_bytes(const std::string& bytes, RgbImage& image) {
    image = RgbImage();
    return lodepng::decode(image.rgb, image.width, image.height,
                           reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), LCT_RGB, 8);
}

unsigned decode_png_file(const std::string& path, RgbImage& image) {
    image = RgbImage();
    return lodepng::decode(image.rgb, image.width, image.height, path, LCT_RGB, 8);
}

std::string png_error_text(unsigned error) { return lodepng_error_text(error); }
