// Box printing and text height. One layout walk serves both: it measures
// units in the layout font, breaks lines and hands each finished line to
// a sink, which prints it (print_box) or adds its height (text_height).
#include "text/print_box.h"

#include "core/log.h"
#include "core/memory_budget.h"
#include "core/utf16.h"
#include "graphics/draw_state.h"
#include "text/fonts.h"
#include "text/print_effects.h"
#include "text/print_text.h"

namespace {

constexpr size_t no_space = std::u16string::npos;

struct BoxLine {
    size_t start;
    size_t end;              // one past the line's last unit
    int64_t width;
    int64_t spaces_width;    // -1 for a line that is never justified
    int32_t spaces;
    const Font* layout_font; // the layout font when the line ended
};

// A print symbol at i that starts a tag (not the last unit, not doubled).
bool starts_tag(std::u16string_view text, size_t i, PrintEffect effect) {
    return effect != PrintEffect::none && i + 1 < text.size() && text[i + 1] != text[i];
}

bool doubled_symbol(std::u16string_view text, size_t i, PrintEffect effect) {
    return effect != PrintEffect::none && i + 1 < text.size() && text[i + 1] == text[i];
}

// Walks the text, breaking lines; `emit` receives each line and returns how
// many units printing it inserted into the text (button labels), which moves
// every position after the line. `stop(start)` is asked before each unit and
// ends the walk when true. Returns false when stopped.
// `text` is a view, or the string that emit edits.
template <typename Text, typename Emit, typename Stop>
bool lay_out_box(const Text& text, int32_t w, const Font* font, int32_t& vertical, Emit emit, Stop stop) {
    const Font* f = font;
    size_t start = 0;
    int64_t width = 0;
    int64_t spaces_width = 0;
    int32_t spaces = 0;
    size_t last_space = no_space;
    int64_t width_to_space = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (stop(start)) return false;
        const char16_t unit = text[i];
        const PrintEffect effect = print_symbol(unit);
        size_t next = i + 1;
        int64_t unit_width = 0;
        if (starts_tag(text, i, effect)) {
            const int64_t before = width;
            next = measure_print_effect(effect, text, i + 1, width, vertical, f, true);
            unit_width = width - before;
            if (unit_width == 0) {
                i = next;
                continue;
            }
        } else if (unit == '\n') {
            i += emit(BoxLine{start, i, width, -1, -1, f});
            width = spaces_width = 0;
            spaces = 0;
            last_space = no_space;
            start = i = i + 1;
            continue;
        } else if (unit == ' ' || unit == '\t') {
            unit_width = f->space_width;
            ++spaces;
            spaces_width += unit_width;
            width += unit_width;
            last_space = i;
            width_to_space = width;
        } else {
            if (doubled_symbol(text, i, effect)) next = i + 2;
            unit_width = plain_char_width(unit, f);
            width += unit_width;
        }
        if (width > w) {
            if (last_space != no_space) {
                // The breaking space is dropped.
                const size_t moved = emit(BoxLine{start, last_space, width_to_space - f->space_width,
                                                  spaces_width - f->space_width, spaces - 1, f});
                next += moved;
                start = last_space + moved + 1;
                width -= width_to_space;
            } else {
                const size_t moved = emit(BoxLine{start, i, width - unit_width, spaces_width, spaces, f});
                next += moved;
                start = i + moved;
                width = unit_width;
            }
            spaces_width = 0;
            spaces = 0;
            last_space = no_space;
        }
        i = next;
    }
    if (start < text.size()) emit(BoxLine{start, text.size(), width, -1, -1, f});
    return true;
}

// Prints one laid-out line at line y (target coordinates) and moves y down
// by the print font's line height. Returns the units inserted into the text.
size_t print_box_line(std::u16string& text, const BoxLine& line, int32_t box_x, int32_t& y, int32_t w,
                      const Font*& font) {
    int64_t x = box_x;
    if (print_align_mode == 1) {
        x += (int64_t(w) - line.width) >> 1;  // arithmetic halving: a wide line starts left of the box
    } else if (print_align_mode == 2) {
        x += int64_t(w) - line.width;
    }
    int32_t pen = pen_add(x, print_effect_state.shake_x);
    if (line.start == line.end) {
        y = pen_add(y, font->h);
        return 0;
    }
    const bool justify = print_align_mode == 3 && line.spaces_width > 0;
    const bool draws = int64_t(y) + font->bottom >= current_state()->clip_y0;
    int64_t box_width = w;
    int32_t spaces = line.spaces;
    int64_t remaining = 0;
    bool seen_glyph = false;
    size_t end = line.end;
    size_t inserted = 0;
    size_t i = line.start;
    while (i < end && i < text.size()) {
        const char16_t unit = text[i];
        const PrintEffect effect = print_symbol(unit);
        if (starts_tag(text, i, effect)) {
            const size_t before = text.size();
            i = apply_print_effect(effect, text, i + 1, pen, y, font);
            end += text.size() - before;
            inserted += text.size() - before;
            continue;
        }
        i += doubled_symbol(text, i, effect) ? 2 : 1;
        if ((unit == ' ' || unit == '\t') && justify) {
            int64_t step = font->space_width;
            if (!seen_glyph) {
                box_width -= step;  // leading spaces keep their width and take no share
            } else {
                step = spaces > 0 ? remaining / spaces : remaining;
                remaining -= step;
                if (print_effect_state.bg_on)
                    fill_bg_rect(pen, y + font->top - 1, pen_add(pen, step - 1), y + font->bottom);
            }
            --spaces;
            pen = pen_add(pen, step);
            continue;
        }
        if (unit != ' ' && unit != '\t') {
            if (justify && !seen_glyph) remaining = (box_width - line.width) + line.spaces_width;
            seen_glyph = true;
        }
        if (draws) {
            print_plain_char(unit, pen, y, font);
        } else {
            pen = pen_add(pen, plain_char_width(unit, font));
        }
    }
    y = pen_add(y, font->h);
    return inserted;
}

}  // namespace

int32_t print_box(std::u16string text, int32_t x, int32_t y, int32_t w) {
    const Font* font = current_font();
    if (!font) {
        log_error("Attempt to draw text but no font is set.");
        return y;
    }
    if (text.empty()) return y;
    const DrawState& s = *current_state();
    const int32_t box_x = pen_add(x, -int64_t(s.camera_x));
    int32_t line_y = pen_add(pen_add(y, -int64_t(s.camera_y)), font->dy);
    if (line_y + font->top > s.clip_y1 || box_x > s.clip_x1 || int64_t(box_x) + w < s.clip_x0)
        return to_int32(int64_t(y) + text_height(text, w));
    print_align_mode = 0;
    const Font* print_font = font;
    int32_t scratch = 0;
    int64_t stopped_at = 0;
    auto caller_y = [&] { return int64_t(line_y) + s.camera_y - print_font->dy; };
    auto emit = [&](const BoxLine& line) { return print_box_line(text, line, box_x, line_y, w, print_font); };
    auto stop = [&](size_t start) {
        if (line_y + print_font->top <= s.clip_y1) return false;
        stopped_at = caller_y() + text_height(std::u16string_view(text).substr(start), w);
        return true;
    };
    const bool finished = lay_out_box(text, w, font, scratch, emit, stop);
    const int64_t result = finished ? caller_y() : stopped_at;
    reset_print_effect_state();
    return to_int32(result);
}

int32_t print_box_col(std::u16string text, int32_t x, int32_t y, int32_t w, uint16_t colors) {
    set_colors_packed(colors);
    return print_box(std::move(text), x, y, w);
}

int32_t text_height(std::u16string_view text, int32_t w) {
    const Font* font = current_font();
    if (!font) return 0;
    if (w < 1) return font->h;
    if (text.empty()) return 0;
    int32_t height = 0;
    auto emit = [&](const BoxLine& line) {
        height = pen_add(height, line.layout_font->h);
        return size_t(0);
    };
    lay_out_box(text, w, font, height, emit, [](size_t) { return false; });
    return height;
}

namespace {

// A box lays out and prints the whole text, so its UTF-16 units are made
// at once, counted against the memory budget while they live.
bool units_within_budget(std::string_view text, BudgetHold& hold, std::u16string& units) {
    const uint64_t bytes = uint64_t(text.size()) * sizeof(char16_t);
    if (!hold.take(bytes)) {
        log_warning("Could not lay out the text: its " + std::to_string(bytes) + " bytes of working units would be " +
                    over_budget_text() + ".");
        return false;
    }
    utf8_to_utf16(text, units);
    return true;
}

}  // namespace

int32_t print_box_utf8(std::string_view text, int32_t x, int32_t y, int32_t w) {
    BudgetHold hold;
    std::u16string units;
    if (!units_within_budget(text, hold, units)) return y;
    return print_box(std::move(units), x, y, w);
}

int32_t print_box_utf8_col(std::string_view text, int32_t x, int32_t y, int32_t w, uint16_t colors) {
    set_colors_packed(colors);
    return print_box_utf8(text, x, y, w);
}

int32_t utf8_text_height(std::string_view text, int32_t w) {
    BudgetHold hold;
    std::u16string units;
    if (!units_within_budget(text, hold, units)) return 0;
    return text_height(units, w);
}

int32_t print_bytes_box(std::string_view text, int32_t x, int32_t y, int32_t w) {
    const Font* font = current_font();
    if (!font) {
        log_error("Attempt to draw text but no font is set.");
        return y;
    }
    const DrawState& s = *current_state();
    int32_t line_y = pen_add(pen_add(y, -int64_t(s.camera_y)), font->dy);
    auto width_of = [font](char c) -> int64_t {
        const Glyph* glyph = find_glyph_byte(font, uint8_t(c));
        return glyph ? glyph->advance : font->space_width;
    };
    size_t start = 0;
    while (start < text.size()) {
        if (line_y + font->top > s.clip_y1) break;
        // The line runs to a line feed, or to the last space that keeps it within w.
        size_t end = start;
        size_t last_space = no_space;
        int64_t width = 0;
        bool broken = false;
        while (end < text.size() && text[end] != '\n') {
            const int64_t next = width + width_of(text[end]);
            if (text[end] == ' ' && next > w) last_space = end;
            if (next > w && last_space != no_space) {
                broken = true;
                break;
            }
            if (text[end] == ' ') last_space = end;
            width = next;
            ++end;
        }
        if (broken) end = last_space;
        const size_t resume = end + 1;
        if (line_y + font->bottom >= s.clip_y0)
            print_bytes(text.substr(start, end - start), to_int32(int64_t(x)), to_int32(int64_t(line_y) + s.camera_y - font->dy));
        line_y = pen_add(line_y, font->h);
        start = resume;
    }
    return to_int32(int64_t(line_y) + s.camera_y - font->dy);
}

int32_t print_bytes_box_col(std::string_view text, int32_t x, int32_t y, int32_t w, uint16_t colors) {
    set_colors_packed(colors);
    return print_bytes_box(text, x, y, w);
}
