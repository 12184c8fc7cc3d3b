// Little-endian integers inside byte strings, as Windows executables and zip
// archives store them. Callers check the bounds.
#pragma once

#include <cstdint>
#include <string>

inline uint16_t read_le16(const std::string& b, size_t at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
inline uint32_t read_le32(const std::string& b, size_t at) {
    return uint32_t(read_le16(b, at)) | uint32_t(read_le16(b, at + 2)) << 16;
}
inline void write_le16(std::string& b, size_t at, uint32_t v) {
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
}
inline void write_le32(std::string& b, size_t at, uint32_t v) {
    write_le16(b, at, v);
    write_le16(b, at + 2, v >> 16);
}
