// The GIF recorder: one ring of palette-indexed frames per process. A game
// captures a window of its draw target into the next frame, draws recorded
// frames back (whole, stretched or in part) and writes the ring as a GIF
// file (gif_writer.h). Colours are looked up only when the file is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Allocates a ring of max frames of w × h (not kept from an earlier ring),
// each frame showing for frame_time seconds. w + h + max = 0 frees the ring
// and succeeds. False, with a warning and no ring, when the ring cannot be
// allocated: negative sizes, a size too large to address, or no memory.
bool gif_new(int32_t w, int32_t h, int32_t max, double frame_time);
// Copies the draw target's pixels from (x, y) on (no camera) into the next
// frame; what lies outside the target is colour 0. Counts even when nothing
// was copied; nothing without a ring or a target.
void gif_capture(int32_t x, int32_t y);
// The number of frames held: at most max.
int32_t gif_frame_count();
// Draw frame `index` (0 = oldest) onto the draw target with camera and clip:
// at its own size, stretched to dw × dh, or its rectangle (sx, sy, sw, sh)
// stretched to dw × dh.
void gif_replay(uint32_t index, int32_t x, int32_t y);
void gif_replay_scaled(uint32_t index, int32_t x, int32_t y, int32_t dw, int32_t dh);
void gif_replay_region(uint32_t index, int32_t x, int32_t y, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                       int32_t sw, int32_t sh);

// What the writer reads: the frames held, oldest first. No frames without a
// ring or with empty frames.
struct GifRecording {
    bool has_ring = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t delay = 0;  // hundredths of a second
    std::vector<const uint8_t*> frames;
};
GifRecording gif_recording();
