// Box printing: text broken into lines of at most a width at spaces, line
// feeds and, for words wider than the box, between characters; each line
// aligned left, centred, right or justified as the align tags say, with
// print effects. And the height the same layout takes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Returns the y below the printed text (caller coordinates). An error
// without a current font ("Attempt to draw text but no font is set."),
// which returns y.
int32_t print_box(std::u16string text, int32_t x, int32_t y, int32_t w);
// Sets colours 1 and 2 from the packed value (kept after the call) first.
int32_t print_box_col(std::u16string text, int32_t x, int32_t y, int32_t w, uint16_t colors);
// The height of the text laid out at width w: one line height for w < 1,
// 0 for an empty text or without a current font.
int32_t text_height(std::u16string_view text, int32_t w);
// The same of UTF-8 text (cut at a bad byte). Its units are made whole and
// count against the memory budget: beyond it, a warning, and print_box_utf8
// returns y, utf8_text_height 0.
int32_t print_box_utf8(std::string_view text, int32_t x, int32_t y, int32_t w);
int32_t print_box_utf8_col(std::string_view text, int32_t x, int32_t y, int32_t w, uint16_t colors);
int32_t utf8_text_height(std::string_view text, int32_t w);

// A left-aligned byte string broken at spaces and line feeds (no effects).
int32_t print_bytes_box(std::string_view text, int32_t x, int32_t y, int32_t w);
int32_t print_bytes_box_col(std::string_view text, int32_t x, int32_t y, int32_t w, uint16_t colors);
