// Single-line printing, text widths, and the byte-string and one-character
// paths.
#include "text/print_text.h"

#include "core/log.h"
#include "graphics/draw_state.h"
#include "text/fonts.h"
#include "text/print_effects.h"
#include "text/print_text_units.h"

namespace {

// Turns text into glyphs along a single line, or adds up its width, and hands back the x that
// follows. UTF-16 and UTF-8 input is wrapped in TextUnits and shares one drawing walk and one
// measuring walk, while byte strings have loops of their own that know no tags. Drawing starts in
// start_pen, which moves the caller's position into target coordinates; the camera's x is added
// back on return. Text wholly outside the clip is only measured. The tag walk resets the print
// effect state when it ends, so a tag's effect lasts for one call.
constexpr const char* no_font_error = "Attempt to draw text but no font is set.";

// The blank cell of a space, a tab or a character without any glyph.
void blank_advance(int32_t& x, int32_t y, const Font* font) {
    // The rectangle is inclusive, hence the -1: at x 10 with a space width of 4 it fills columns
    // 10 to 13, and the next cell starts at 14.
    if (print_effect_state.bg_on)
        fill_bg_rect(x, y + font->top - 1, x + font->space_width - 1, y + font->bottom);
    x = pen_add(x, font->space_width);
}

// The current font and the pen and line in target coordinates; false after
// the error when there is no font.
bool start_pen(int32_t x, int32_t y, const Font*& font, int32_t& pen, int32_t& line) {
    font = current_font();
    if (!font) {
        log_error(no_font_error);
        return false;
    }
    const DrawState& s = *current_state();
    // Widened before the negation, so the lowest int32 camera value cannot overflow. With x 10 and
    // the camera at 100 the pen starts at -90.
    pen = pen_add(x, -int64_t(s.camera_x));
    line = pen_add(pen_add(y, -int64_t(s.camera_y)), font->dy);
    return true;
}

// One byte of a byte string: its glyph, or a blank space width.
void print_plain_byte(uint8_t c, int32_t& pen, int32_t line, const Font* font) {
    int32_t correction = 0;
    const Font* holder = font;
    // The glyph may come from another font than the one asked: holder then names its owner and
    // correction shifts the line for it.
    if (const Glyph* glyph = find_glyph_byte(font, c, &correction, &holder)) {
        draw_glyph(*glyph, *holder, pen, pen_add(line, correction));
        pen = pen_add(pen, glyph->advance);
    } else {
        pen = pen_add(pen, font->space_width);
    }
}

// text_width_in_font over units made as the walk reaches them: a piece of
// the text is held at a time while the whole is measured.
int32_t measure_units(TextUnits& text, const Font* font) {
    // Summed in 64 bits and clamped only on return, so a long text cannot wrap around.
    int64_t width = 0;
    int32_t vertical = 0;
    size_t i = 0;
    while (text.has(i)) {
        // Allowed because the walk never goes back before i; this keeps the memory for a long
        // UTF-8 text small.
        text.forget_before(i);
        const char16_t unit = text.at(i);
        const PrintEffect effect = print_symbol(unit);
        if (effect != PrintEffect::none && text.has(i + 1)) {
            if (text.at(i + 1) == unit) {
                width += plain_char_width(unit, font);
                i += 2;
            } else {
                // The font is passed by reference, so a font tag changes the widths of everything
                // after it.
                i = text.measure_effect(effect, i + 1, width, vertical, font);
            }
        } else {
            width += plain_char_width(unit, font);
            ++i;
        }
    }
    return to_int32(width);
}

// Whole texts outside the clip are measured, not drawn. The units are
// counted only as far as the left edge needs.
bool line_culled(const DrawState& s, const Font* font, int32_t x, int32_t y) {
    // Clip edges are inclusive: with clip_y1 at 127, a line whose top lands on 127 is kept and one
    // on 128 is culled.
    return y + font->top > s.clip_y1 || y + font->bottom < s.clip_y0 || x > s.clip_x1;
}

bool text_culled(const DrawState& s, const Font* font, int32_t x, int32_t y, size_t units) {
    // Takes every unit at the font's greatest width. From x -100 with width 8 and clip_x0 at 0, 12
    // units reach -4 and are culled, 13 reach 4 and are not.
    return line_culled(s, font, x, y) || int64_t(x) + int64_t(font->max_width) * int64_t(units) < s.clip_x0;
}

bool text_culled(const DrawState& s, const Font* font, int32_t x, int32_t y, const TextUnits& text) {
    if (line_culled(s, font, x, y)) return true;
    if (x >= s.clip_x0) return false;
    // Without a positive width no number of units reaches the edge, and the division below needs a
    // divisor above zero.
    if (font->max_width <= 0) return true;
    const int64_t short_by = int64_t(s.clip_x0) - x;
    // Rounds up to the fewest units that could reach the edge: 100 short at width 8 gives 107 / 8
    // = 13. Counting stops there, however long the text is.
    return !text.holds_at_least(uint64_t((short_by + font->max_width - 1) / font->max_width));
}

// print_text over units made as the walk reaches them: nothing past where
// the pen leaves the clip is made.
int32_t print_units(TextUnits& text, int32_t x, int32_t y) {
    const Font* font = nullptr;
    int32_t pen = 0, line = 0;
    if (!start_pen(x, y, font, pen, line) || !text.has(0)) return x;
    const DrawState& s = *current_state();
    if (text_culled(s, font, pen, line, text)) {
        // A second walk from the start, so that the returned x still covers the whole text, tags
        // included.
        TextUnits again = text.from_utf8() ? TextUnits(text.utf8(), "measured") : TextUnits(text.utf16(), "measured");
        return to_int32(int64_t(x) + measure_units(again, font));
    }
    size_t i = 0;
    while (text.has(i)) {
        // The view starts at i, so the result is a count to add to i. Zero means the unit at i
        // needs the steps below, which always move on.
        text.forget_before(i);
        // Runs of plain glyphs go together; anything else one at a time.
        const size_t run = draw_plain_glyph_run(text.from(i), 0, pen, line, *font);
        if (run != 0) {
            i += run;
            // The returned x is then where drawing stopped, not the end of the text, and later
            // tags are not carried out.
            if (pen > s.clip_x1) break;
            continue;
        }
        const char16_t unit = text.at(i);
        const PrintEffect effect = print_symbol(unit);
        if (effect != PrintEffect::none && text.has(i + 1)) {
            if (text.at(i + 1) == unit) {
                print_plain_char(unit, pen, line, font);  // a doubled symbol prints once
                i += 2;
            } else {
                // A button tag inserts its label at the returned position, so the walk goes on
                // into the label and prints it like other text.
                i = text.apply_effect(effect, i + 1, pen, line, font);
            }
        } else {
            print_plain_char(unit, pen, line, font);
            ++i;
        }
        if (pen > s.clip_x1) break;
    }
    // Every way out of the loop passes here. The earlier returns need no reset, since no tag has
    // run by then.
    reset_print_effect_state();
    return to_int32(int64_t(pen) + s.camera_x);
}

}  // namespace

// Must move x by just what plain_char_width returns for the same unit, or measured and printed
// widths drift apart.
void print_plain_char(char16_t unit, int32_t& x, int32_t y, const Font* font) {
    // The commonest character, a glyph of the font's own byte table, needs
    // no walk through fallbacks.
    if (unit < 256 && unit != '\t' && unit != ' ' && font->has_byte_glyph[unit]) {
        const Glyph& glyph = font->byte_glyphs[unit];
        draw_glyph(glyph, *font, x, y);
        x = pen_add(x, glyph.advance);
        return;
    }
    if (unit == '\t' || unit == ' ') {
        blank_advance(x, y, font);
        return;
    }
    int32_t correction = 0;
    const Font* holder = font;
    const Glyph* glyph = find_glyph(font, unit, &correction, &holder);
    if (!glyph) {
        // The replacement search starts again from no shift, as the first one did.
        correction = 0;
        glyph = find_glyph(font, replacement_char, &correction, &holder);
    }
    if (!glyph) {
        blank_advance(x, y, font);
        return;
    }
    draw_glyph(*glyph, *holder, x, pen_add(y, correction));
    x = pen_add(x, glyph->advance);
}

// Same order of choices as print_plain_char: blank, glyph, replacement, blank. A tab is one space
// width, with no tab stops.
int32_t plain_char_width(char16_t unit, const Font* font) {
    if (unit == '\t' || unit == ' ') return font->space_width;
    const Glyph* glyph = find_glyph(font, unit);
    if (!glyph) glyph = find_glyph(font, replacement_char);
    return glyph ? glyph->advance : font->space_width;
}

// The caller's units are borrowed; the first tag carried out makes TextUnits copy them, because a
// label may have to be inserted.
int32_t print_text(std::u16string_view text, int32_t x, int32_t y) {
    TextUnits units(text, "printed");
    return print_units(units, x, y);
}

// The word "printed" completes the warning logged when the memory budget runs out; the units made
// before that are still printed.
int32_t print_utf8(std::string_view text, int32_t x, int32_t y) {
    TextUnits units(text, "printed");
    return print_units(units, x, y);
}

// The colours change even when nothing is drawn, for want of a font or because the text is culled.
int32_t print_text_col(std::u16string_view text, int32_t x, int32_t y, uint16_t colors) {
    set_colors_packed(colors);
    return print_text(text, x, y);
}

int32_t print_utf8_col(std::string_view text, int32_t x, int32_t y, uint16_t colors) {
    set_colors_packed(colors);
    return print_utf8(text, x, y);
}

int32_t text_width(std::u16string_view text) {
    const Font* font = current_font();
    return font ? text_width_in_font(text, font) : 0;
}

// The font must not be null here; text_width checks that before calling.
int32_t text_width_in_font(std::u16string_view text, const Font* font) {
    TextUnits units(text, "measured");
    return measure_units(units, font);
}

int32_t utf8_text_width(std::string_view text) {
    const Font* font = current_font();
    if (!font) return 0;
    TextUnits units(text, "measured");
    return measure_units(units, font);
}

int32_t byte_text_width(std::string_view text) {
    const Font* font = current_font();
    if (!font) return 0;
    int64_t width = 0;
    for (char c : text) {
        // The cast keeps bytes from 128 up from turning negative where char is signed.
        const Glyph* glyph = find_glyph_byte(font, uint8_t(c));
        width += glyph ? glyph->advance : font->space_width;
    }
    return to_int32(width);
}

// Bytes start no tags, so the effect state is neither changed nor reset here.
int32_t print_bytes(std::string_view text, int32_t x, int32_t y) {
    const Font* font = nullptr;
    int32_t pen = 0, line = 0;
    if (!start_pen(x, y, font, pen, line) || text.empty()) return x;
    const DrawState& s = *current_state();
    // One byte is one character, so the byte count serves as the unit count.
    if (text_culled(s, font, pen, line, text.size())) return to_int32(int64_t(x) + byte_text_width(text));
    for (char c : text) {
        print_plain_byte(uint8_t(c), pen, line, font);
        if (pen > s.clip_x1) break;
    }
    return to_int32(int64_t(pen) + s.camera_x);
}

int32_t print_bytes_col(std::string_view text, int32_t x, int32_t y, uint16_t colors) {
    set_colors_packed(colors);
    return print_bytes(text, x, y);
}

// Print symbols are not looked up, so a symbol passed here prints as itself.
int32_t print_char(char16_t c, int32_t x, int32_t y) {
    const Font* font = nullptr;
    int32_t pen = 0, line = 0;
    if (!start_pen(x, y, font, pen, line)) return x;
    print_plain_char(c, pen, line, font);
    return to_int32(int64_t(pen) + current_state()->camera_x);
}

int32_t print_char_col(char16_t c, int32_t x, int32_t y, uint16_t colors) {
    set_colors_packed(colors);
    return print_char(c, x, y);
}

// A space byte is looked up like any other here, whereas print_char always treats a space as
// blank.
int32_t print_byte_char(uint8_t c, int32_t x, int32_t y) {
    const Font* font = nullptr;
    int32_t pen = 0, line = 0;
    if (!start_pen(x, y, font, pen, line)) return x;
    print_plain_byte(c, pen, line, font);
    return to_int32(int64_t(pen) + current_state()->camera_x);
}

int32_t print_byte_char_col(uint8_t c, int32_t x, int32_t y, uint16_t colors) {
    set_colors_packed(colors);
    return print_byte_char(c, x, y);
}
