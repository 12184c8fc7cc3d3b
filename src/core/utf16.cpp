// UTF-8 and UTF-16 conversion.
#include "core/utf16.h"

#include <cstdint>

namespace {

// Writes one to four bytes by the size of the code, six bits in each continuation byte: U+20AC
// becomes E2 82 AC. The code isn't checked here, so callers replace surrogates first.
void append_utf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The code point of the valid UTF-8 sequence at text[i] and its length, or
// a length of 0 when the bytes there are not one.
size_t decode_utf8(std::string_view text, size_t i, uint32_t& code) {
    const uint8_t lead = uint8_t(text[i]);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    size_t extra = 0;
    // The smallest code that needs this many bytes. C0 80 decodes to 0, which is below 0x80, and
    // so is refused as overlong.
    uint32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // The whole sequence must fit before the loop reads ahead: with extra = 2, at least three
    // bytes have to remain.
    if (text.size() - i <= extra) return 0;
    for (size_t k = 1; k <= extra; ++k) {
        const uint8_t next = uint8_t(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return extra + 1;
}

void append_utf16(std::u16string& out, uint32_t code) {
    if (code < 0x10000) {
        out += char16_t(code);
    } else {
        // Splits the 20 bits left after the subtraction into two halves: U+1F600 gives 0xF600, so
        // the units are D83D and DE00.
        code -= 0x10000;
        out += char16_t(0xD800 | (code >> 10));
        out += char16_t(0xDC00 | (code & 0x3FF));
    }
}

}  // namespace

bool decode_utf8_units(std::string_view text, size_t& at, std::u16string& out, size_t units) {
    // Counted from what `out` already holds, so a caller can go on appending in portions with the
    // same `at`.
    const size_t wanted = out.size() + units;
    while (at < text.size() && out.size() < wanted) {
        uint32_t code = 0;
        const size_t length = decode_utf8(text, at, code);
        if (!length) return false;
        append_utf16(out, code);
        at += length;
    }
    return true;
}

size_t count_utf16_units(std::string_view text, size_t limit) {
    size_t units = 0;
    for (size_t i = 0; i < text.size() && units < limit;) {
        uint32_t code = 0;
        const size_t length = decode_utf8(text, i, code);
        if (!length) break;
        // A pair is counted whole, so one that starts a unit short of the limit makes the result
        // limit + 1.
        units += code < 0x10000 ? 1 : 2;
        i += length;
    }
    return units;
}

bool utf8_to_utf16(std::string_view text, std::u16string& out) {
    out.clear();
    out.reserve(text.size());
    size_t at = 0;
    // The byte count is a sufficient limit: one to three bytes give one unit and four bytes give
    // two, so the units never outnumber the bytes.
    return decode_utf8_units(text, at, out, text.size());
}

std::u16string to_utf16_replacing(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t code = 0xFFFD;
        const size_t length = decode_utf8(text, i, code);
        // The length decides, not the code, because a failed decode may leave a partial value in
        // `code`.
        append_utf16(out, length ? code : 0xFFFD);
        i += length ? length : 1;
    }
    return out;
}

std::u16string to_utf16(std::string_view text) {
    std::u16string out;
    utf8_to_utf16(text, out);
    return out;
}

std::string to_utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Undoes the split in append_utf16: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            append_utf8(out, 0xFFFD);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}
