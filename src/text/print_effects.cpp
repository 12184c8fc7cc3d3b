// The print symbol table, the tag scanner and argument parsers, and what
// each effect does while printing and while measuring.
#include "text/print_effects.h"

#include <cmath>
#include <unordered_map>

#include "core/log.h"
#include "core/loose_numbers.h"
#include "core/math.h"
#include "core/time.h"
#include "core/utf16.h"
#include "graphics/draw_state.h"
#include "graphics/sprites.h"
#include "graphics/surfaces.h"
#include "lua/host.h"
#include "text/fonts.h"
#include "text/hooks.h"
#include "text/print_text.h"

PrintEffectState print_effect_state;
// Set by measure_print_effect, not by apply_print_effect, because a line's alignment must be known
// before its first unit is printed. print_box centres for 1, aligns right for 2 and justifies for
// 3.
uint8_t print_align_mode = 0;

namespace print_symbol_detail {
bool enabled = true;
PrintEffect low_symbols[256] = {};
// Raised whenever the table or the switch changes, so data derived from the symbols can be
// recognised as out of date.
uint64_t changes = 1;
}  // namespace print_symbol_detail

namespace {

using print_symbol_detail::low_symbols;

std::unordered_map<char16_t, PrintEffect> high_symbols;
// The replace symbol is kept out of the symbol table and passed to update_print_pattern instead; 0
// means there is none.
char16_t replace_psym = 0;

// The keys are views of string literals, which live as long as the program.
const std::unordered_map<std::u16string_view, PrintEffect> print_effect_names = {
    {u"color", PrintEffect::color}, {u"font", PrintEffect::font},     {u"replace", PrintEffect::replace},
    {u"spr", PrintEffect::spr},     {u"wave", PrintEffect::wave},     {u"button", PrintEffect::button},
    {u"drip", PrintEffect::drip},   {u"bg", PrintEffect::bg},         {u"align", PrintEffect::align},
    {u"shake", PrintEffect::shake}, {u"move", PrintEffect::move},
};

void set_symbols_enabled(bool on) {
    print_symbol_detail::enabled = on;
    ++print_symbol_detail::changes;
}

void clear_symbol_table() {
    for (PrintEffect& effect : low_symbols) effect = PrintEffect::none;
    high_symbols.clear();
    ++print_symbol_detail::changes;
}

void store_symbol(char16_t symbol, PrintEffect effect) {
    ++print_symbol_detail::changes;
    if (symbol < 256) {
        low_symbols[symbol] = effect;
    } else {
        high_symbols[symbol] = effect;
    }
}

// Looks at the table alone and ignores the enabled switch. For units from 256 up, presence is
// enough, since none is not stored there.
bool is_symbol(char16_t unit) {
    return unit < 256 ? low_symbols[unit] != PrintEffect::none : high_symbols.contains(unit);
}

// The arguments of one tag: at most seven, since the sixth comma ends it.
struct TagArgs {
    std::u16string_view arg[7];
    int count = 0;  // commas before the tag's end + 1

    // An effect has no argument when its first one is empty.
    bool none() const { return arg[0].empty(); }
    // Counts from 1. An argument the tag does not have reads as empty text, so the parsers below
    // can be asked for it without a check.
    std::u16string_view at(int n) const { return n <= count ? arg[n - 1] : std::u16string_view(); }
    int32_t integer(int n) const { return parse_effect_int(at(n)); }
    double number(int n) const { return parse_effect_number(at(n)); }
};

bool ends_tag(char16_t unit) { return unit == ' ' || unit == '\t' || unit == '\n' || unit == '\r' || unit == ';'; }

// Scans the tag's arguments from pos; returns the first unit after the tag.
// With keep_line_feed, a line feed ends the tag without belonging to it.
size_t scan_tag(std::u16string_view text, size_t pos, TagArgs& args, bool keep_line_feed) {
    int commas = 0;
    size_t start = pos;
    size_t i = pos;
    auto close = [&](size_t end) {
        args.arg[commas] = text.substr(start, end - start);
        args.count = commas + 1;
    };
    for (; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (ends_tag(unit)) {
            close(i);
            return unit == '\n' && keep_line_feed ? i : i + 1;
        }
        // A print symbol closes the tag without being consumed, so the caller meets it next and
        // can start another tag there.
        if (is_symbol(unit)) break;
        if (unit == ',') {
            close(i);
            if (++commas == 6) {
                // The unit after the sixth comma still belongs to the tag.
                args.arg[6] = text.substr(i + 1, i + 1 < text.size() ? 1 : 0);
                args.count = 7;
                    // Held to the text's size because the sixth comma may be the last unit; the
                    // seventh argument is then empty.
                    return std::min(i + 2, text.size());
            }
            start = i + 1;
        }
    }
    close(i);
    return i;
}

// The effects that can alter a line's width, font, height or alignment. Their tags swallow a
// closing line feed in a box layout, while after the others the line feed stays and breaks the
// line.
bool counts_in_measuring(PrintEffect effect) {
    return effect == PrintEffect::font || effect == PrintEffect::spr || effect == PrintEffect::button ||
           effect == PrintEffect::align || effect == PrintEffect::move;
}

void change_font(const TagArgs& args, const Font*& font, int32_t& y) {
    std::string name;
    for (char16_t unit : args.at(1)) name += char(unit & 0xFF);
    const Font* named = find_font(name);
    // y already includes the old font's dy, so that is taken out and the new one's added: going
    // from dy 2 to dy 5 moves y from 12 to 15. An unknown name changes nothing.
    if (named) y = pen_add(pen_add(y, -int64_t(font->dy)), named->dy), font = named;
}

// The sheet's cell width, or -1 without a spritesheet.
int32_t sheet_cell_width() {
    const Surface* sheet = current_state()->spritesheet;
    return sheet ? sheet->grid.cell_width : -1;
}

// One argument draws a whole sprite, two or three scale it by width and height, and four or more
// draw a part of the sheet. Without a sheet or a first argument the pen stays where it is.
void spr_effect(const TagArgs& args, int32_t& x, int32_t y, const Font* font) {
    const int32_t cw = sheet_cell_width();
    if (cw < 0 || args.none()) return;
    // This width serves the background only: a cell of 8 scaled by 1.5 fills 12 pixels. The pen is
    // moved separately in each branch below.
    int32_t width = cw;
    if (args.count == 2 || args.count == 3) {
        width = pen_trunc(cw * args.number(2));
    } else if (args.count >= 4) {
        width = args.integer(3);
    }
    PrintEffectState& s = print_effect_state;
    if (s.bg_on) fill_bg_rect(x, y + font->top - 1, x + width - 1, y + font->bottom);
    int32_t sprite_y = y - font->dy;
    if (s.wave_on) sprite_y = pen_add(sprite_y, wave_offset(x));
    // A drip of -1 sets no limit, 0 draws nothing and a positive one is a count of what may still
    // be drawn. It is read before the decrement so that a count of 1 still draws this sprite. The
    // pen advances either way.
    const bool draws = s.drip != 0;
    if (s.drip > 0) --s.drip;
    const DrawState* state = current_state();
    // The pen is in target coordinates with the camera already subtracted, so the camera is added
    // back for the draw calls.
    const int32_t wx = to_int32(int64_t(x) + state->camera_x);
    const int32_t wy = to_int32(int64_t(sprite_y) + state->camera_y);
    if (args.count == 1) {
        if (draws) draw_sprite(uint32_t(args.integer(1)), wx, wy);
        x = pen_add(x, cw);
    } else if (args.count <= 3) {
        const double w = args.number(2);
        const double h = args.count == 3 ? args.number(3) : 1.0;
        if (draws) draw_sprite_ext(uint32_t(args.integer(1)), wx, wy, w, h, false, false);
        x = pen_trunc(x + w * cw);
    } else {
        if (draws) draw_sheet_part(args.integer(1), args.integer(2), args.integer(3), args.integer(4), wx, wy);
        x = pen_add(x, args.integer(3));
    }
}

std::u16string button_label_of(const TagArgs& args) {
    // Missing arguments default to player 0, index -1 and part -1.
    return provided_button_label(to_utf8(args.at(1)), args.count >= 2 ? args.integer(2) : 0,
                        args.count >= 3 ? args.integer(3) : -1, args.count >= 4 ? args.integer(4) : -1, true);
}

void start_bg_effect(const TagArgs& args, int32_t x, int32_t y, const Font* font) {
    PrintEffectState& s = print_effect_state;
    if (args.none()) {
        s.bg_on = false;
        return;
    }
    const uint32_t v = uint32_t(args.integer(1));
    const uint8_t* map = current_state()->palette_map;
    // The low byte picks the first colour and the next byte the second: 0x0C07 takes map entries 7
    // and 12. The palette map is read now, so a later change to it does not alter a background
    // already on.
    s.bg_color1 = map[v & 0xFF];
    s.bg_color2 = map[(v >> 8) & 0xFF];
    s.bg_on = true;
    // Fills the single column left of the pen; what follows fills from the pen onwards, so the
    // background gets a margin of one pixel.
    fill_bg_rect(x - 1, y + font->top - 1, x - 1, y + font->bottom);
}

void remove_shake(int32_t& x, int32_t& y) {
    PrintEffectState& s = print_effect_state;
    // Testing shake_y covers both offsets, since shake_x is derived from it and is 0 whenever
    // shake_y is 0.
    if (s.shake_y != 0) {
        x = pen_add(x, -int64_t(s.shake_x));
        y = pen_add(y, -int64_t(s.shake_y));
    }
    s.shake_x = 0;
    s.shake_y = 0;
}

void apply_shake(double v, int32_t& x, int32_t& y) {
    PrintEffectState& s = print_effect_state;
    // The sideways shift is half the vertical one, in the other direction and cut towards zero: 3
    // gives y +3 and x -1, and -3 gives y -3 and x +1. The clamp keeps huge values within what
    // int32_t can hold.
    const double down = std::clamp(std::floor(v), -1e9, 1e9);
    s.shake_y = int32_t(down);
    s.shake_x = int32_t(down * -0.5);
    x = pen_add(x, s.shake_x);
    y = pen_add(y, s.shake_y);
}

// Flips the direction every 33 ticks: remainders 0 to 32 give +1, 33 to 65 give -1.
double shake_sign() { return get_ticks() % 66 > 32 ? -1.0 : 1.0; }

void shake_effect(double a, int32_t& x, int32_t& y) {
    // The former shake is taken off first, so repeated tags replace one another instead of adding
    // up. With a at 0 or below this only ends the shake.
    remove_shake(x, y);
    if (a > 0) apply_shake(shake_sign() * a, x, y);
}

void shake_effect_timed(double a, double period, double duration, int32_t& x, int32_t& y) {
    remove_shake(x, y);
    const double e = math_posmod(get_time(), period);
    // The shake is strongest as each period starts and fades evenly to nothing at duration, then
    // rests until the next period. With a 4, duration 0.5 and e 0.25 the strength is 2.
    if (a > 0 && duration > e) apply_shake(shake_sign() * (duration - e) / duration * a, x, y);
}

}  // namespace

namespace print_symbol_detail {
PrintEffect high_symbol(char16_t unit) {
    if (high_symbols.empty()) return PrintEffect::none;
    auto found = high_symbols.find(unit);
    return found == high_symbols.end() ? PrintEffect::none : found->second;
}
}  // namespace print_symbol_detail

int32_t wave_offset(int32_t x) {
    const PrintEffectState& s = print_effect_state;
    // The phase depends on the pen's x, so neighbouring glyphs stand at different heights, and on
    // the frame's start time, which moves the wave along.
    return pen_trunc(s.wave_amplitude * cos_turns(x * s.wave_frequency + s.wave_speed * get_frame_start()));
}

// Called by print_box once its walk has finished, so effects do not leak into the next print.
// print_align_mode is not touched here; print_box clears it before laying out.
void reset_print_effect_state() {
    PrintEffectState& s = print_effect_state;
    s.drip = -1;
    s.wave_on = false;
    s.wave_amplitude = 0.0;
    s.wave_frequency = -0.025;
    s.wave_speed = 1.0;
    s.bg_on = false;
    s.shake_x = 0;
    s.shake_y = 0;
}

void set_psym(char16_t symbol, std::u16string_view name) {
    auto found = print_effect_names.find(name);
    if (found == print_effect_names.end()) {
        log_warning("Print effect '" + to_utf8(name) + "' does not exist.");
        return;
    }
    // Only one replace symbol exists at a time, so a later one takes the place of the former. The
    // symbol table is left as it was.
    if (found->second == PrintEffect::replace) {
        replace_psym = symbol;
        update_print_pattern(symbol);
        return;
    }
    store_symbol(symbol, found->second);
}

// Starts from an empty table with symbols enabled, then reads entries such as "$>color ~> wave".
// Symbols that the text does not name have no effect afterwards.
void parse_psyms(std::u16string_view text) {
    clear_symbol_table();
    replace_psym = 0;
    update_print_pattern(0);
    set_symbols_enabled(true);
    auto separator = [](char16_t unit) { return unit == '\t' || unit == '\n' || unit == '\r' || unit == ' '; };
    size_t i = 0;
    while (i < text.size()) {
        // One entry: up to the next separator that follows its name.
        size_t sign = i;
        while (sign < text.size() && text[sign] != '>' && !separator(text[sign])) ++sign;
        if (sign >= text.size() || text[sign] != '>') {
            i = sign + 1;  // no sign before the separator: the entry sets nothing
            continue;
        }
        // Separators may stand between the sign and the name, as in "~> wave".
        size_t name_start = sign + 1;
        while (name_start < text.size() && separator(text[name_start])) ++name_start;
        size_t name_end = name_start;
        while (name_end < text.size() && !separator(text[name_end])) ++name_end;
        // The symbol is the one unit right before the sign, so "ab>color" sets b. An entry with
        // nothing before the sign or no name after it is passed over.
        if (sign > i && name_end > name_start) set_psym(text[sign - 1], text.substr(name_start, name_end - name_start));
        i = name_end + 1;
    }
}

void set_default_psyms() {
    set_symbols_enabled(true);
    clear_symbol_table();
    store_symbol(u'$', PrintEffect::color);
    store_symbol(u'|', PrintEffect::bg);
    store_symbol(u'*', PrintEffect::font);
    store_symbol(u'~', PrintEffect::wave);
    store_symbol(u'#', PrintEffect::drip);
    store_symbol(u'@', PrintEffect::spr);
    store_symbol(u'%', PrintEffect::button);
    store_symbol(u'{', PrintEffect::align);
    store_symbol(u'`', PrintEffect::shake);
    store_symbol(u'"', PrintEffect::move);
    // Kept beside the table, as in set_psym, so the print pattern has to be updated separately.
    replace_psym = u'&';
    update_print_pattern(replace_psym);
}

// The table and replace_psym survive being switched off, so switching on again brings back the
// same symbols. The former state is returned for callers that want to restore it.
bool enable_psyms(bool on) {
    const bool previous = print_symbol_detail::enabled;
    set_symbols_enabled(on);
    update_print_pattern(on ? replace_psym : 0);
    return previous;
}

// Leaves the enabled switch as it is, unlike parse_psyms and set_default_psyms.
void clear_psyms() {
    clear_symbol_table();
    replace_psym = 0;
    update_print_pattern(0);
}

int32_t parse_effect_int(std::u16string_view units) { return parse_loose_int(units); }

double parse_effect_number(std::u16string_view units) { return parse_loose_number(units); }

size_t print_tag_end(std::u16string_view text, size_t pos) {
    TagArgs args;
    return scan_tag(text, pos, args, false);
}

// Carries out one tag and returns where printing goes on. The pen, y and font are changed in
// place, so the units that follow are printed with the new values.
size_t apply_print_effect(PrintEffect effect, std::u16string& text, size_t pos, int32_t& x, int32_t& y,
                          const Font*& font) {
    TagArgs args;
    const size_t next = scan_tag(text, pos, args, false);
    PrintEffectState& s = print_effect_state;
    switch (effect) {
    case PrintEffect::color: set_colors_packed(uint16_t(args.integer(1))); break;
    case PrintEffect::font: change_font(args, font, y); break;
    case PrintEffect::spr: spr_effect(args, x, y, font); break;
    case PrintEffect::wave:
        // An empty tag only switches the wave off and keeps its amplitude, while an explicit 0
        // clears the amplitude too.
        if (args.none() || args.number(1) == 0.0) {
            s.wave_on = false;
            if (!args.none()) s.wave_amplitude = 0.0;
            break;
        }
        s.wave_amplitude = args.number(1);
        s.wave_on = true;
        // Speed and frequency keep their former values when the tag leaves them out.
        if (args.count >= 2) s.wave_speed = args.number(2);
        if (args.count >= 3) s.wave_frequency = args.number(3);
        break;
    case PrintEffect::button: {
        // The label is read from the text before the tag's end moves it.
        const std::u16string label = button_label_of(args);
        // The label goes in right at the returned position, so the caller prints it next as
        // ordinary text in the current font. The text grows by its length, which print_box_line
        // adds to the line's end.
        text.insert(next, label);
        break;
    }
    case PrintEffect::drip: s.drip = args.none() ? -1 : args.integer(1); break;
    case PrintEffect::bg: start_bg_effect(args, x, y, font); break;
    case PrintEffect::shake:
        if (args.none()) {
            remove_shake(x, y);
        } else if (args.count == 1) {
            shake_effect(args.number(1), x, y);
        } else {
            // The second argument is the period and the third the duration, 0.25 when left out.
            shake_effect_timed(args.number(1), args.number(2), args.count >= 3 ? args.number(3) : 0.25, x, y);
        }
        break;
    case PrintEffect::move:
        x = pen_add(x, args.integer(1));
        if (args.count >= 2) y = pen_add(y, args.integer(2));
        break;
    default: break;  // align, replace and unknown ids do nothing here
    }
    return next;
}

// The counterpart of apply_print_effect for layout: it adds up width and vertical movement and
// draws nothing. Both must move the pen alike, or lines would break at the wrong places.
size_t measure_print_effect(PrintEffect effect, std::u16string_view text, size_t pos, int64_t& width,
                            int32_t& vertical, const Font*& font, bool box_layout) {
    TagArgs args;
    const size_t next = scan_tag(text, pos, args, box_layout && !counts_in_measuring(effect));
    switch (effect) {
    case PrintEffect::font: change_font(args, font, vertical); break;
    case PrintEffect::spr: {
        const int32_t cw = sheet_cell_width();
        if (cw < 0 || args.none()) break;
        // Follows the three argument forms of spr_effect, so a sprite takes the width by which
        // printing moves the pen.
        if (args.count == 1) {
            width += cw;
        } else if (args.count <= 3) {
            width += pen_trunc(args.number(2) * cw);
        } else {
            width += args.integer(3);
        }
        break;
    }
    // The label is measured but not inserted, since the text here is a read-only view; insertion
    // happens when the line is printed.
    case PrintEffect::button: width += text_width_in_font(button_label_of(args), font); break;
    case PrintEffect::align: print_align_mode = uint8_t(args.none() ? 0 : args.integer(1)); break;
    case PrintEffect::move:
        width += args.integer(1);
        // text_height passes its running height here, so a vertical move changes the result.
        // print_box passes a scratch value, because printing applies the move itself.
        if (args.count >= 2) vertical = pen_add(vertical, args.integer(2));
        break;
    default: break;
    }
    return next;
}
