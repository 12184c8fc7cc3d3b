// The GIF file writer: the recorder's frames as one animated GIF89a file
// with a global colour table made from the palette. Every frame after the
// first holds only the box that changed since the previous frame, unchanged
// pixels transparent; each pixel becomes a square of scale × scale pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Palette;

struct GifFrames {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t delay = 0;                  // hundredths of a second; 0 also leaves out the looping block
    std::vector<const uint8_t*> frames;  // width × height colour indices each, oldest first
};

// Bits per colour-table index for a palette of that many colours (1 to 8).
uint8_t gif_palette_depth(uint16_t palette_size);
// The whole file. The scaled sizes must fit 16 bits (gif_write checks).
void encode_gif(const GifFrames& frames, const Palette& palette, uint32_t scale, std::string& file);

// Writes the recording as a GIF file: the path gets ".gif" unless it ends
// with it. Warns and writes nothing without a recording, with scale 0, with
// a scaled size above 65535 or when the file cannot be created.
void gif_write(const std::string& path, uint32_t scale);
