// Print effects and print symbols.
//
// A print symbol (a character such as '$') followed by comma-separated
// arguments is a tag that changes how the rest of the text is drawn: its
// colour, font, background, wave, shake or position, or inserts a sprite or
// a button label. The tag's arguments end at a space, tab, line feed,
// carriage return or semicolon (which belong to the tag), before another
// print symbol, at the end of the text, or at the sixth comma (which takes
// the unit after it too). A symbol that is the text's last unit, or is
// doubled, is an ordinary character (a doubled one prints once).
//
// The effect state lives for one print call: every print_text and print_box
// leaves it at its defaults.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

struct Font;

enum class PrintEffect : uint8_t {
    none = 0,
    color = 1,
    font = 2,
    replace = 3,
    spr = 4,
    wave = 5,
    button = 6,
    drip = 7,
    bg = 8,
    align = 9,
    shake = 10,
    move = 11,
};

struct PrintEffectState {
    int32_t shake_y = 0;
    int32_t shake_x = 0;
    uint8_t bg_color1 = 0;  // already through the draw palette map
    uint8_t bg_color2 = 0;
    bool bg_on = false;
    double wave_frequency = -0.025;
    double wave_speed = 1.0;
    double wave_amplitude = 0.0;
    bool wave_on = false;
    int32_t drip = -1;  // glyphs still drawn; negative: unlimited
};

extern PrintEffectState print_effect_state;
// The alignment of the box line being laid out: 0 left, 1 centre, 2 right,
// 3 justify. Align tags set it while measuring.
extern uint8_t print_align_mode;

// Pen and line positions stay within ±2^30 whatever a text, its tags or a
// font's dy add, so no sum of coordinates overflows.
inline int32_t pen_add(int64_t a, int64_t b) {
    return int32_t(std::clamp<int64_t>(a + b, -(int64_t(1) << 30), int64_t(1) << 30));
}
// A number truncated toward zero and kept within ±2^30 (NaN gives 0).
inline int32_t pen_trunc(double value) {
    if (!(value == value)) return 0;
    return pen_add(0, int64_t(std::clamp(value, -2e9, 2e9)));
}
// A position or width handed back to a caller.
inline int32_t to_int32(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The wave's vertical offset of a glyph or sprite at pen x.
int32_t wave_offset(int32_t x);

// Everything but the background colours back to the defaults.
void reset_print_effect_state();

namespace print_symbol_detail {
extern bool enabled;
extern PrintEffect low_symbols[256];
// Counts changes of the two above, so that what is worked out from them
// can be kept until they change.
extern uint64_t changes;
PrintEffect high_symbol(char16_t unit);
}  // namespace print_symbol_detail

// The effect a unit starts, `none` when it is no print symbol or symbols are
// off. Inline: printing asks it for every character.
inline PrintEffect print_symbol(char16_t unit) {
    using namespace print_symbol_detail;
    if (!enabled) return PrintEffect::none;
    return unit < 256 ? low_symbols[unit] : high_symbol(unit);
}

// A warning for a name that is no effect; "replace" sets the replace character.
void set_psym(char16_t symbol, std::u16string_view name);
// Replaces the table by the entries "<symbol>><name>" of the text,
// separated by spaces, tabs or line ends; symbols on, no replace character.
void parse_psyms(std::u16string_view text);
void set_default_psyms();
// Returns the previous state.
bool enable_psyms(bool on);
void clear_psyms();

int32_t parse_effect_int(std::u16string_view units);
double parse_effect_number(std::u16string_view units);

// The position of the first unit after the tag whose arguments start at
// `pos`, as printing ends it (measuring in a box may end it sooner, never
// later). A tag that reaches the end of `text` may go on in units not yet
// there.
size_t print_tag_end(std::u16string_view text, size_t pos);
// Carries out the tag whose arguments start at `pos` (the unit after the
// symbol): x and y are the pen and line in target coordinates, font the font
// variable of the print call. Returns the position of the first unit after
// the tag. The button effect inserts its label into the text there.
size_t apply_print_effect(PrintEffect effect, std::u16string& text, size_t pos, int32_t& x, int32_t& y,
                          const Font*& font);
// The tag's share of a measurement: the widths of spr, button and move tags
// go to `width`, vertical moves and font dy changes to `vertical`, font tags
// change the font variable, align tags set print_align_mode. With
// box_layout, a tag of an effect that does not count ends before a line feed
// (so the line still breaks there); otherwise every tag ends where printing
// ends it, so a width always equals the pen movement of printing.
size_t measure_print_effect(PrintEffect effect, std::u16string_view text, size_t pos, int64_t& width,
                            int32_t& vertical, const Font*& font, bool box_layout);
