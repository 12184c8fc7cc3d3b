/*
 * Turns decimal text into optional 64-bit numbers: both public readers hand their C library
 * function to one shared template, which decides whether the result counts.
 */
#include "online/decimal_id.h"

#include <cerrno>
#include <cstdlib>

namespace {

template <typename Value>
std::optional<Value> read_decimal(const std::string& text, Value (*read)(const char*, char**, int)) {
    char* end = nullptr;
    // The library functions never reset errno, so an older ERANGE would reject a good number.
    errno = 0;
    const Value value = read(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE) return std::nullopt;
    return value;
}

}  // namespace

std::optional<uint64_t> read_unsigned_decimal(const std::string& text) {
    return read_decimal<uint64_t>(text, [](const char* s, char** end, int base) -> uint64_t {
        return std::strtoull(s, end, base);
    });
}

std::optional<int64_t> read_signed_decimal(const std::string& text) {
    return read_decimal<int64_t>(text, [](const char* s, char** end, int base) -> int64_t {
        return std::strtoll(s, end, base);
    });
}
