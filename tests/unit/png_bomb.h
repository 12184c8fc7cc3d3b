// PNG files made by hand from the format, for readers that must check what
// a header declares before decoding: any size and colour type, with pixel
// data for a 4 × 1 image (or as many zero bytes as asked) whatever the header
// says.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

namespace png_bomb {

inline void put_be32(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char(value >> shift));
}

inline void put_chunk(std::string& png, const char* type, const std::string& data) {
    put_be32(png, uint32_t(data.size()));
    const std::string typed = type + data;
    png += typed;
    put_be32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

// A zlib stream of the bytes.
inline std::string deflated(const std::string& bytes) {
    std::string out(compressBound(uLong(bytes.size())), '\0');
    uLongf size = uLongf(out.size());
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              uLong(bytes.size()), 9);
    out.resize(size);
    return out;
}

inline std::string png_declaring(uint32_t width, uint32_t height, uint8_t colour_type,
                                 size_t data_bytes = 1 + 4 * 4) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    put_be32(header, width);
    put_be32(header, height);
    header += std::string{'\x08', char(colour_type), '\0', '\0', '\0'};
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", deflated(std::string(data_bytes, '\0')));
    put_chunk(png, "IEND", "");
    return png;
}

}  // namespace png_bomb
