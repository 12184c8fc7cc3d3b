// Numbers read the lenient way of print-effect tags and watch-list reload
// keys: no error ever, the first character that does not fit ends the
// number, a minus sign anywhere makes it negative.
#pragma once

#include <cstdint>
#include <string_view>

// Decimal digits, or hexadecimal ones (either case) after a lower-case 'x'
// ("0x1F" and "x1f" are 31). Wraps at 32 bits.
template <typename Char>
int32_t parse_loose_int(std::basic_string_view<Char> text) {
    uint32_t value = 0;  // unsigned: long digit runs wrap instead of overflowing
    bool hex = false;
    bool negative = false;
    for (const Char c : text) {
        if (c == 'x') {
            hex = true;
        } else if (c == '-') {
            negative = true;
        } else if (c >= '0' && c <= '9') {
            value = value * (hex ? 16 : 10) + uint32_t(c - '0');
        } else if (hex && c >= 'A' && c <= 'F') {
            value = value * 16 + uint32_t(c - 'A' + 10);
        } else if (hex && c >= 'a' && c <= 'f') {
            value = value * 16 + uint32_t(c - 'a' + 10);
        } else {
            break;
        }
    }
    return int32_t(negative ? 0u - value : value);
}

// Decimal digits with a point: "1.25", "5." is 5, "-.5" is -0.5; a later
// point starts the fraction again. No exponent.
template <typename Char>
double parse_loose_number(std::basic_string_view<Char> text) {
    double digits = 0.0;
    double scale = 0.0;
    bool negative = false;
    for (const Char c : text) {
        if (c == '-') {
            negative = true;
        } else if (c == '.') {
            scale = 1.0;
        } else if (c >= '0' && c <= '9') {
            digits = digits * 10 + double(c - '0');
            if (scale != 0.0) scale *= 0.1;
        } else {
            break;
        }
    }
    const double value = scale != 0.0 ? digits * scale : digits;
    return negative ? -value : value;
}
