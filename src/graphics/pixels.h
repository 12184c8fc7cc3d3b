// The pixel writers every primitive ends in, the fill pattern, clearing the
// target, and single-pixel set and get.
//
// One written pixel (x, y) of the target:
//   1. the fill pattern bit (x & 3) | ((y & 3) << 2) picks colour 1 (clear
//      bit), or colour 2 (set bit, two-colour flag set), or no write (set
//      bit, flag clear);
//   2. source = draw palette map[chosen colour];
//   3. the target byte d becomes blend table[d × 256 + source].
// Primitives know no transparent colour. The pattern position is the target
// position after the camera, so the pattern stays fixed to the target.
//
// Writers trust their caller: coordinates are target pixels with the camera
// already subtracted and clipped to the target, so they test nothing.
//
// How a span is drawn (the hot loop of every shape):
//   - once per span, draw_hspan works out the row pointer (through the
//     target's region cell, so a moved chunk is always followed), the two
//     mapped colours, the 4-bit pattern nibble of the row, and whether the
//     blend table is the identity (DrawState::blend_changes == 0);
//   - a row whose nibble selects colour 1 everywhere (or colour 2 everywhere
//     with the two-colour flag) with an identity blend is one memset;
//   - a patterned row with an identity blend repeats an 8-byte word (the
//     pattern's 4 bytes twice), merged under a mask where pixels are skipped;
//   - with a blend table, a row of one source colour maps every byte through
//     that source's contiguous 256-byte column (lookup_bytes, vectorised);
//     patterned rows look each byte up in the table.
// Callers that draw many spans with the same state can resolve the ink once
// (resolve_span_ink) and call write_hspan per row themselves. fill_hspans
// (rectfill's block of rows) goes further: one memset per row (or one for
// whole rows) without a pattern, else one call of a row kernel for the
// whole block (fill_word_rows with the four rows' words of the pattern,
// lookup_rows through the blend column).
#pragma once

#include <cstddef>
#include <cstdint>

struct Surface;

// What spans write, resolved from the current draw state.
struct SpanInk {
    uint8_t c1 = 0;               // colour 1 through the draw palette map
    uint8_t c2 = 0;               // colour 2 through the draw palette map
    uint16_t pattern = 0;
    bool two_colors = true;
    const uint8_t* blend = nullptr;            // null while the blend table is the identity
    const uint8_t* blend_by_source = nullptr;  // its transposed copy, null likewise
};

SpanInk resolve_span_ink();

// One pixel (x, y) of the pipeline with the ink already resolved.
inline void write_ink_pixel(const SpanInk& ink, uint8_t& dest, int32_t x, int32_t y) {
    const bool bit = (ink.pattern >> ((x & 3) | ((y & 3) << 2))) & 1;
    if (bit && !ink.two_colors) return;
    const uint8_t source = bit ? ink.c2 : ink.c1;
    dest = ink.blend ? ink.blend[size_t(dest) * 256 + source] : source;
}

// Writes (x0, y) to (x1, y) into row, the target's row y; nothing when x0 > x1.
void write_hspan(const SpanInk& ink, uint8_t* row, int32_t y, int32_t x0, int32_t x1);

// Inclusive spans in target pixels; nothing when the start is past the end.
void draw_hspan(int32_t y, int32_t x0, int32_t x1);
// Rows y0..y1 between x0 and x1, already clipped: the ink and the first row
// are resolved once for the whole block.
void fill_hspans(int32_t y0, int32_t y1, int32_t x0, int32_t x1);
void draw_vspan(int32_t x, int32_t y0, int32_t y1);
void plot_pixel(int32_t x, int32_t y);
// The same limited to the clip rectangle first.
void clipped_hspan(int32_t y, int32_t x0, int32_t x1);
void clipped_vspan(int32_t x, int32_t y0, int32_t y1);
void clipped_pixel(int32_t x, int32_t y);

// The two-colour flag becomes the negation of transparent.
void set_fill_pattern(uint16_t pattern, bool transparent);
// Every byte of the target; no camera, clip, pattern, map or blend.
void clear_target(uint8_t color);
// Camera subtracted, clip tested, then plot_pixel.
void set_pixel(int32_t x, int32_t y);
// Sets colours 1 and 2 from the packed value (kept for later calls) first.
void set_pixel_with_color(int32_t x, int32_t y, uint16_t colors);
// The stored index at (x, y) after the camera; 0 outside the clip.
uint8_t get_pixel(int32_t x, int32_t y);
