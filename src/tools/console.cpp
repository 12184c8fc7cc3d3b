// Writing, scrolling and drawing of the text console.
#include "tools/console.h"

#include <algorithm>
#include <cstring>

#include "core/math.h"
#include "core/time.h"
#include "core/utf16.h"
#include "display/present.h"
#include "graphics/draw_state.h"
#include "graphics/palettes.h"
#include "graphics/shapes.h"
#include "graphics/surfaces.h"
#include "text/fonts.h"
#include "text/print_box.h"
#include "text/print_effects.h"
#include "text/print_text.h"
#include "tools/console_state.h"

// Keeps a scrolling log directly in a surface's pixels, with console_text_y as the row where the
// next written line goes. Writing measures the text, scrolls to make room, fills the background
// and prints, which moves console_text_y down; the input line is drawn from the same row but moves
// it only by scrolling. console_write, draw_console_input and draw_console_rule each hold a
// ConsoleDrawing, which enters the console's slot and goes back to slot 0. draw_console_segment
// and scroll_console hold none, so they need that slot to be current already.
uint8_t console_open = 0;
uint8_t console_state_slot = 0;
Window* console_window = nullptr;
int32_t console_text_y = 0;
std::u16string console_input;
uint32_t console_cursor = 0;
std::deque<std::u16string> console_history;
uint32_t console_history_index = 0;
std::map<std::string, double> console_key_hold;
uint8_t console_last_light = 1;
uint8_t console_last_dark = 0;

namespace {

// Set while a write runs; a nested write is dropped, not queued.
bool writing = false;

// Leaves slot 0 current, and the print symbols as they were, also when a
// Lua error unwinds through the drawing.
class ConsoleDrawing {
public:
    ConsoleDrawing() { enter_console_slot(); }
    ~ConsoleDrawing() {
        if (psyms_switched) enable_psyms(psyms_before);
        use_state(0);
    }
    ConsoleDrawing(const ConsoleDrawing&) = delete;
    ConsoleDrawing& operator=(const ConsoleDrawing&) = delete;

    // Call it at most once per object: a second call would record the symbols as off and the
    // destructor would leave them so.
    void switch_psyms_off() {
        psyms_before = enable_psyms(false);
        psyms_switched = true;
    }

private:
    bool psyms_switched = false;
    bool psyms_before = true;
};

struct ConsoleColours {
    uint8_t dark = 0;
    uint8_t light = 0;
};

ConsoleColours palette_extremes() {
    ConsoleColours colours;
    get_palette_extremes(&colours.dark, &colours.light);
    return colours;
}

void screen_size(int32_t& w, int32_t& h) {
    w = h = 0;
    get_screen_size(&w, &h);
}

// Half the int32 range leaves room to add line heights and cursor offsets to a row in 32 bits.
int32_t clamp_row(int64_t y) { return int32_t(std::clamp<int64_t>(y, INT32_MIN / 2, INT32_MAX / 2)); }

// Earlier text and background follow the palette when its extremes moved.
void follow_palette_extremes(ConsoleColours colours) {
    if (colours.light == console_last_light && colours.dark == console_last_dark) return;
    if (Surface* screen = current_state()->target) {
        uint8_t* pixels = surface_pixels(screen);
        const size_t size = size_t(screen->width) * size_t(screen->height);
        // One pass with an else, so a pixel is changed once: when light and dark trade places, two
        // separate passes would merge them into one colour.
        for (size_t i = 0; i < size; ++i) {
            if (pixels[i] == console_last_light) pixels[i] = colours.light;
            else if (pixels[i] == console_last_dark) pixels[i] = colours.dark;
        }
    }
    console_last_light = colours.light;
    console_last_dark = colours.dark;
}

}  // namespace

void enter_console_slot() {
    // The slot comes first, so that the font and palette maps are set in it and not in the slot
    // that was current.
    use_state(console_state_slot);
    // A game may have deleted the console font: the default one then
    // serves, rather than an error that would come back to the console.
    if (find_font("console")) select_font("console");
    else select_default_font();
    reset_pal();
}

// At 1.1 s the remainder is 0.1 and the cursor is lit; at 1.3 s it is 0.3 and it is not.
bool console_cursor_lit() { return math_posmod(get_time(), 0.5) < 0.25; }

void console_write(std::string_view text, bool raw) {
    if (!console_open || writing) return;
    writing = true;
    // Declared before the drawing, so it is destroyed after it: writes raised while the slot is
    // being restored are still dropped, and an unwinding error clears the flag too.
    struct WritingFlag {
        ~WritingFlag() { writing = false; }
    } flag;
    ConsoleDrawing drawing;
    const ConsoleColours colours = palette_extremes();
    int32_t w = 0, h = 0;
    screen_size(w, h);
    const std::u16string units = to_utf16_replacing(text);
    const int32_t t = text_height(units, w - 2);
    // Passing the text's bottom keeps one line free below it for input. With h = 100,
    // console_text_y = 80 and t = 24 the overflow is 104 + 12 - 100 = 16, so the text starts at 64
    // and ends at 88.
    scroll_console(clamp_row(int64_t(console_text_y) + t), h, w);
    fill_rect_with_color(0, console_text_y, w, clamp_row(int64_t(console_text_y) + t), colours.dark);
    if (raw) drawing.switch_psyms_off();
    console_text_y = clamp_row(print_box_col(units, 1, console_text_y, w - 2, colours.light));
}

// The surface's own width bounds the move, whatever the caller's w says.
int32_t scroll_console(int32_t y, int32_t h, int32_t /*w*/) {
    const int64_t overflow = int64_t(y) + console_line_height - h;
    if (overflow < 1) return y;
    console_text_y = clamp_row(int64_t(console_text_y) - overflow);
    if (Surface* screen = current_state()->target) {
        const size_t size = size_t(screen->width) * size_t(screen->height);
        // Capped at the surface's height, so an overflow taller than the surface clears it all
        // instead of making the memmove size wrap.
        const size_t dropped = size_t(std::min<int64_t>(overflow, screen->height)) * size_t(screen->width);
        uint8_t* pixels = surface_pixels(screen);
        std::memmove(pixels, pixels + dropped, size - dropped);
        std::memset(pixels + size - dropped, 0, dropped);
    }
    return h - console_line_height;
}

std::vector<ConsoleRow> break_console_rows(std::u16string_view line, int32_t x0, int32_t w) {
    std::vector<ConsoleRow> rows;
    int64_t p = x0;
    size_t start = 0;
    int64_t last_break = -1;
    for (size_t i = 0; i < line.size(); ++i) {
        const char16_t c = line[i];
        p += console_char_width;
        const bool is_break = c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
        const bool fits = p < w;
        bool ends_row = false;
        if (c == u'\n' || (is_break && !fits) || c == u'\r') {
            last_break = int64_t(i);
            ends_row = true;
        } else if (is_break) {
            last_break = int64_t(i);
        } else if (!fits) {
            ends_row = true;
        }
        if (!ends_row) continue;
        // A break before start belongs to a row already pushed; without one in this row, the row
        // is cut before character i.
        const bool at_break = int64_t(start) <= last_break;
        const size_t end = at_break ? size_t(last_break) : i;
        rows.push_back({start, end});
        size_t next = at_break ? end + 1 : end;
        if (c == u'\r' && next < line.size() && line[next] == u'\n') {
            // Carriage return and line feed make one break.
            ++next;
            i = next - 1;
        }
        // Characters from next to i already lie on the new row, so their width is counted again.
        // With x0 = 13 and w = 60, "hello world" overflows at i = 7 (p = 61): the row is [0, 5),
        // next is 6 and p becomes 13 + 6 * 2 = 25.
        if (c == u'\r' || c == u'\n') p = x0;
        else p = x0 + int64_t(console_char_width) * (int64_t(i) - int64_t(next) + 1);
        start = next;
    }
    // A line ending in a line feed gets an empty last row here, where the cursor can stand.
    rows.push_back({start, line.size()});
    return rows;
}

int32_t draw_console_input(const std::u16string& line, int32_t x0, int64_t cursor) {
    ConsoleDrawing drawing;
    const ConsoleColours colours = palette_extremes();
    int32_t w = 0, h = 0;
    screen_size(w, h);
    follow_palette_extremes(colours);
    reset_clip();
    // Erases down to the bottom, so no rows of a longer earlier input remain.
    fill_rect_with_color(0, console_text_y, w - 1, h - 1, colours.dark);
    int32_t y = console_text_y;
    for (const ConsoleRow& row : break_console_rows(line, x0, w))
        y = draw_console_segment(x0, y, line, row.start, row.end, cursor, colours.light, w, h);
    return y;
}

int32_t draw_console_segment(int32_t x0, int32_t y, const std::u16string& line, size_t start, size_t end,
                             int64_t cursor, uint8_t colour, int32_t w, int32_t h) {
    const int32_t row_y = scroll_console(y, h, w);
    // The prompt takes x = 1 to 6, so it needs x0 of at least 7, and only the row that starts the
    // line gets it.
    if (x0 >= 7 && start == 0) print_bytes_col(">", 1, row_y, colour);
    const bool lit = console_cursor_lit();
    int32_t x = x0;
    for (size_t i = start; i < end; ++i) {
        x = print_char_col(line[i], x, row_y, colour);
        if (lit && cursor == int64_t(i)) fill_rect_with_color(x - 6, row_y, x - 1, row_y + 8, colour);
    }
    // The cursor after the last character has none to cover. Without the size test, a row cut in
    // mid-word would show it twice, since its end is also the next row's start.
    if (lit && cursor == int64_t(end) && end == line.size()) fill_rect_with_color(x, row_y, x + 5, row_y + 8, colour);
    return row_y + console_line_height;
}

void draw_console_rule(std::string_view pattern) {
    ConsoleDrawing drawing;
    reset_clip();
    int32_t w = 0, h = 0;
    screen_size(w, h);
    // The result can be ignored: when y is console_text_y itself, a scroll leaves console_text_y
    // at h - 12, the same value.
    scroll_console(console_text_y, h, w);
    const ConsoleColours colours = palette_extremes();
    fill_rect_with_color(0, console_text_y, w - 1, h - 1, colours.dark);
    set_colors_packed(colours.light);
    size_t k = 0;
    // The limit keeps a 6-pixel character inside the surface: with w = 20 they start at 1, 7 and
    // 13. An empty pattern draws nothing but still takes up a line.
    for (int32_t x = 1; !pattern.empty() && x <= w - 6;) {
        const int32_t next = print_byte_char(uint8_t(pattern[k]), x, console_text_y);
        // A glyph that does not advance would hold the rule here for ever.
        if (next <= x) break;
        x = next;
        k = (k + 1) % pattern.size();
    }
    console_text_y = clamp_row(int64_t(console_text_y) + console_line_height);
}
