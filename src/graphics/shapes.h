// The shape primitives: filled and outlined rectangles, rounded rectangles,
// circles, ovals and triangles, and lines.
//
// Every shape takes drawing coordinates, subtracts the current camera,
// limits itself to the clip rectangle and writes through the span, column
// and pixel writers, so fill pattern, palette map and blend table apply.
// The pixels of each shape, and how often each is written, are fixed by
// its integer steps; the work done is bounded by the visible part, not by
// the shape's size.
//
// The *_with_color forms first set colours 1 and 2 from the packed value
// (low byte colour 1), and those colours stay set for later calls.
#pragma once

#include <cstdint>

// Two opposite corners in any order; both are inside the shape.
void fill_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void fill_rect_with_color(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colors);
void draw_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void draw_rect_with_color(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colors);

// 2r truncated is the diameter: even ones are centred on the pixel (cx, cy),
// odd ones on the corner above and left of it; below 0 nothing is drawn.
void fill_circle(int32_t cx, int32_t cy, double r);
void fill_circle_with_color(int32_t cx, int32_t cy, double r, uint16_t colors);
void draw_circle(int32_t cx, int32_t cy, double r);
void draw_circle_with_color(int32_t cx, int32_t cy, double r, uint16_t colors);

// A corner, a signed width and height (|w| columns, |h| rows growing in the
// sign's direction; 0 draws nothing) and a corner radius.
void fill_round_rect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r);
void fill_round_rect_with_color(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, uint16_t colors);
void draw_round_rect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r);
void draw_round_rect_with_color(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, uint16_t colors);

// The oval inscribed in the box of two opposite corners.
void fill_oval(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void fill_oval_with_color(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colors);
void draw_oval(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void draw_oval_with_color(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colors);

// Three vertices in any order.
void fill_triangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void fill_triangle_with_color(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              uint16_t colors);
void draw_triangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void draw_triangle_with_color(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              uint16_t colors);

// From the first point to the second, both included.
void draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void draw_line_with_color(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colors);
