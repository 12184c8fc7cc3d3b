// The project's icon put into a Windows executable: the image as the
// device-independent bitmap of an icon resource (24-bit colour rows and a
// 1-bit transparency mask, bottom row first), written as icon resource 1.
#pragma once

#include <cstdint>
#include <string>

// The resource block of an RGBA image (rows top to bottom), any size. A
// pixel with alpha below 128 is transparent: its mask bit is 1 and its
// colour 0, so that nothing is XORed onto the screen where it shows through.
std::string make_icon_resource(const uint8_t* rgba, uint32_t width, uint32_t height);

// Replaces icon resource 1 (language neutral) of the executable with the
// image; the group icon is left as it is. Warnings "Oops, failed." when the
// resource can't be set (the file is not an executable) and "Failed to
// write." when the file can't be written back.
void set_exe_icon(const std::string& exe_path, const uint8_t* rgba, uint32_t width, uint32_t height);
