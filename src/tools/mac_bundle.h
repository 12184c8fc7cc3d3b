// The two generated files of a macOS application bundle: its property list
// ("info.plist") and its icon in Apple's icns format (one 128 x 128 "it32"
// image with its "t8mk" mask). Both are built in memory.
#pragma once

#include <cstdint>
#include <string>

// A reverse-domain prefix put before the package name to form the bundle
// identifier; one fixed value for every export.
inline constexpr const char* bundle_id_prefix = "org.zelto.";

// The property list of a bundle whose executable, icon and names all come
// from the package name; every value is escaped for XML.
std::string make_info_plist(const std::string& package);

// The icon file of an RGBA image (rows top to bottom, width and height at
// least 1), resampled to 128 x 128 by nearest neighbour.
std::string make_icns(const uint8_t* rgba, uint32_t width, uint32_t height);
// Appends the packed form of one resampled channel; `channel` is the
// channel's first byte in the RGBA image.
void icns_pack_channel(std::string& out, const uint8_t* channel, uint32_t width, uint32_t height);
// The byte offset in the RGBA image of the source pixel of sample i.
size_t icns_source_offset(size_t i, uint32_t width, uint32_t height);
