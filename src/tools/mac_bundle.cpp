/*
 * Builds a macOS bundle's property list and icon as byte strings, keeping no state between calls.
 * The list is a fixed table of keys with the escaped package name filled in. The icon takes the
 * red, green and blue bytes of the RGBA image one channel at a time, each resampled and packed by
 * itself, then the alpha bytes resampled but left unpacked. Sizes not known beforehand are written
 * as zero and filled in once the data stands.
 */
#include "tools/mac_bundle.h"

#include <utility>

namespace {

constexpr size_t icon_side = 128;
constexpr size_t icon_samples = icon_side * icon_side;
// A literal packet's first byte is its count less one, 0 to 127. From 0x80 up the byte means a
// run, so a longer literal would be read as one.
constexpr size_t max_literal = 128;
constexpr size_t max_run = 128;

void append_be32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char(v >> shift));
}
void put_be32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = char(v >> (24 - 8 * i));
}

std::string xml_escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// One channel (or the alpha) at 128 x 128.
void resample(const uint8_t* channel, uint32_t width, uint32_t height, uint8_t* samples) {
    for (size_t i = 0; i < icon_samples; ++i) samples[i] = channel[icns_source_offset(i, width, height)];
}

// The bound is tested first, so the last two samples never start a run and nothing past the end is
// read.
bool starts_run(const uint8_t* s, size_t p) {
    return p + 2 < icon_samples && s[p] == s[p + 1] && s[p] == s[p + 2];
}

void append_literal(std::string& out, const uint8_t* s, size_t count) {
    out.push_back(char(count - 1));
    out.append(reinterpret_cast<const char*>(s), count);
}

}  // namespace

std::string make_info_plist(const std::string& package) {
    const std::string p = xml_escaped(package);
    const std::pair<const char*, std::string> pairs[] = {
        {"CFBundleExecutable", p},
        {"CFBundleGetInfoString", p + "o"},
        {"CFBundleIconFile", p + ".icns"},
        {"CFBundleIdentifier", xml_escaped(bundle_id_prefix) + p},
        {"CFBundleInfoDictionaryVersion", "6.0"},
        {"CFBundleName", p},
        {"CFBundlePackageType", "APPL"},
        {"CFBundleShortVersionString", p},
        {"CFBundleSignature", "????"},
        {"CFBundleVersion", p},
        {"LSMinimumSystemVersion", "10.7"},
        {"NSHighResolutionCapable", "YES"},
        {"NSSupportsAutomaticGraphicsSwitching", "TRUE"},
    };
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n"
        "<dict>\n";
    for (const auto& [key, value] : pairs)
        text += std::string("\t<key>") + key + "</key>\n\t<string>" + value + "</string>\n";
    text += "</dict>\n</plist>";
    return text;
}

// Scales row and column separately, rounding down, so both stay inside the image. In a 256 x 64
// image sample 385 is row 3, column 1: source row 3 * 64 / 128 = 1, column 1 * 256 / 128 = 2,
// offset (256 + 2) * 4 = 1032.
size_t icns_source_offset(size_t i, uint32_t width, uint32_t height) {
    const uint64_t row = uint64_t(i / icon_side) * height / icon_side;
    const uint64_t column = uint64_t(i % icon_side) * width / icon_side;
    return size_t((row * width + column) * 4);
}

void icns_pack_channel(std::string& out, const uint8_t* channel, uint32_t width, uint32_t height) {
    uint8_t s[icon_samples];
    resample(channel, width, height, s);
    size_t p = 0;
    while (p < icon_samples) {
        const size_t start = p;
        while (p < icon_samples && p - start < max_literal && !starts_run(s, p)) ++p;
        if (p > start) append_literal(out, s + start, p - start);
        if (p == icon_samples) break;
        // A run step follows every literal packet, also a full one.
        size_t count = 1;
        while (p + count < icon_samples && count < max_run && s[p + count] == s[p]) ++count;
        // A count below three occurs only after a full literal packet, where no run need start.
        // Closing samples 7 7 7 5 6 pack as 80 07, then 01 05 06.
        if (count >= 3) {
            out.push_back(char(0x80 + (count - 3)));
            out.push_back(char(s[p]));
        } else {
            append_literal(out, s + p, count);
        }
        p += count;
    }
}

std::string make_icns(const uint8_t* rgba, uint32_t width, uint32_t height) {
    std::string out = "icns";
    append_be32(out, 0);
    out += "it32";
    append_be32(out, 0);
    append_be32(out, 0);
    for (size_t c = 0; c < 3; ++c) icns_pack_channel(out, rgba + c, width, height);
    // The it32 block starts at byte 8 with its tag, so its size field is at 12 and counts the tag
    // and itself.
    put_be32(out, 12, uint32_t(out.size() - 8));
    out += "t8mk";
    append_be32(out, uint32_t(8 + icon_samples));
    uint8_t alpha[icon_samples];
    resample(rgba + 3, width, height, alpha);
    out.append(reinterpret_cast<const char*>(alpha), icon_samples);
    put_be32(out, 4, uint32_t(out.size()));
    return out;
}
