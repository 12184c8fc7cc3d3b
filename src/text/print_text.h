// Printing one line of text into the current draw target with the current
// font, the glyph blitter every text path ends in, the background fills of
// the bg effect, text widths, and the byte-string and single-character paths
// of the console.
//
// Coordinates in and out are the caller's (the camera applies); the pen
// stops at the clip's right edge. Text is UTF-16 (each unit is one character),
// or UTF-8 decoded into such units as it is walked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Font;
struct Glyph;

// Returns the x where the next character would go. An error without a
// current font ("Attempt to draw text but no font is set."), which returns x.
int32_t print_text(std::u16string_view text, int32_t x, int32_t y);
// Sets colours 1 and 2 from the packed value (kept after the call) first.
int32_t print_text_col(std::u16string_view text, int32_t x, int32_t y, uint16_t colors);
// The same of UTF-8 text, decoded as it is drawn: a call costs what it
// draws, not the length of the text. Text after a bad byte is left out.
int32_t print_utf8(std::string_view text, int32_t x, int32_t y);
int32_t print_utf8_col(std::string_view text, int32_t x, int32_t y, uint16_t colors);

// Draws a glyph of `font` with its pen at (x, y) in target coordinates
// (camera subtracted, the font's dy added), through the print effect state:
// drip, background and wave.
void draw_glyph(const Glyph& glyph, const Font& font, int32_t x, int32_t y);
// Draws the characters of text from i on with pen x on line y (target
// coordinates) while each is a glyph of the font's own byte table that
// starts no print symbol and the ink and effects are plain (no fill
// pattern, blend, background, wave or drip), as print_plain_char would;
// stops after the pen passes the clip's right edge. Returns the index of
// the first character not drawn (i itself when the run cannot start).
size_t draw_plain_glyph_run(std::u16string_view text, size_t i, int32_t& x, int32_t y, const Font& font);
// The inclusive rectangle (target coordinates) clipped, then filled with
// the background colours by the fill pattern.
void fill_bg_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The same over a rectangle already inside the clip.
void fill_bg_span(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// One ordinary character at pen x on line y (target coordinates) in the
// font variable: a space or tab is a blank advance (with background), any
// other unit its glyph, else the replacement glyph, else a blank advance.
void print_plain_char(char16_t unit, int32_t& x, int32_t y, const Font* font);
// The pen movement of that character.
int32_t plain_char_width(char16_t unit, const Font* font);

// 0 without a current font.
int32_t text_width(std::u16string_view text);
int32_t text_width_in_font(std::u16string_view text, const Font* font);
// The width of UTF-8 text, decoded a piece at a time as it is measured.
int32_t utf8_text_width(std::string_view text);

// Byte strings: no print effects, no replacement glyph; each byte is a
// character of the byte map.
int32_t print_bytes(std::string_view text, int32_t x, int32_t y);
int32_t print_bytes_col(std::string_view text, int32_t x, int32_t y, uint16_t colors);
int32_t byte_text_width(std::string_view text);
// One character, not culled; they return the next x.
int32_t print_byte_char(uint8_t c, int32_t x, int32_t y);
int32_t print_byte_char_col(uint8_t c, int32_t x, int32_t y, uint16_t colors);
int32_t print_char(char16_t c, int32_t x, int32_t y);
int32_t print_char_col(char16_t c, int32_t x, int32_t y, uint16_t colors);
