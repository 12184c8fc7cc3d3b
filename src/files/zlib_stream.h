// One-call zlib compression and decompression with the result codes of
// zlib's compress2 and uncompress, shared by the enc files and "data.zlt".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Inflates the zlib stream into `out`, which holds at most `limit` bytes:
// Z_OK, Z_BUF_ERROR when the stream holds more than `limit` bytes,
// Z_DATA_ERROR when it is damaged or cut short, Z_MEM_ERROR when memory runs
// out. `out` grows with what the stream really produces, so a declared
// length out of all proportion to the data never becomes one allocation.
int inflate_bounded(const uint8_t* source, size_t length, size_t limit, std::string& out);

// compress2 into `out` at the level given; `reserve_front` and
// `reserve_back` bytes are left free (zeroed) around the stream.
int compress_into(const uint8_t* source, size_t length, int level, std::string& out, size_t reserve_front,
                  size_t reserve_back);

// Big-endian 32-bit values, as both formats store their lengths.
inline uint32_t read_be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline void write_be32(uint8_t* p, uint32_t value) {
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}
