// A 32-bit number as the four bytes of a big-endian field (PNG, zlib).
#pragma once

#include <cstdint>
#include <string>

inline std::string be32(uint32_t n) { return {char(n >> 24), char(n >> 16), char(n >> 8), char(n)}; }
