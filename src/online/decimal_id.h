// Ids that games pass as decimal text, read the way the C library's strtoull
// and strtoll read base 10: leading blanks skipped, a sign accepted, reading
// stopped at the first character that is not a digit. Nothing when the text
// holds no digit there or the number does not fit in 64 bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

std::optional<uint64_t> read_unsigned_decimal(const std::string& text);
std::optional<int64_t> read_signed_decimal(const std::string& text);
