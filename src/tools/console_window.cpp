// The console window: opening, closing, focus and the remembered geometry.
#include "tools/console_window.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>

#include "core/log.h"
#include "core/memory_chunks.h"
#include "core/quit.h"
#include "core/time.h"
#include "core/utf16.h"
#include "core/version.h"
#include "display/present.h"
#include "display/window_modes.h"
#include "display/window_settings.h"
#include "display/windows.h"
#include "files/dat_archive.h"
#include "graphics/draw_state.h"
#include "graphics/palettes.h"
#include "graphics/pixels.h"
#include "graphics/sprite_grid.h"
#include "graphics/surfaces.h"
#include "input/text_input.h"
#include "text/fonts.h"
#include "tools/console.h"
#include "tools/console_keys.h"
#include "tools/console_state.h"

namespace {

bool sdl_window_focused(const Window* window) {
    return window && window->sdl_window && (SDL_GetWindowFlags(window->sdl_window) & SDL_WINDOW_INPUT_FOCUS);
}

// Never null: set_console_focus_query puts the default back when it is given null.
ConsoleFocusQuery focus_query = sdl_window_focused;

// The logo, 91 x 19 console pixels: '#' is colour 0x21, '+' 0x1C, '.' 0.
constexpr int32_t logo_x = 2, logo_y = 4;
constexpr const char* logo_rows[] = {
    "###############....###############....###................###############.......#########...",
    "###############+...###############+...###+...............###############+......#########+..",
    ".+++++++++++###+...###+++++++++++++...###+................+++++###+++++++...###.++++++++###",
    "............###+...###+...............###+.....................###+.........###+........###",
    ".........###.+++...###+...............###+.....................###+.........###+........###",
    ".........###+......###+...............###+.....................###+.........###+........###",
    "......###.+++......############.......###+.....................###+.........###+........###",
    "......###+.........############+......###+.....................###+.........###+........###",
    "...###.+++.........###++++++++++......###+.....................###+.........###+........###",
    "...###+............###+...............###+.....................###+.........###+........###",
    "###.+++............###+...............###+.....................###+.........###+........###",
    "###+...............###+...............###+.....................###+.........###+........###",
    "###############....###############....###############..........###+..........++#########.++",
    "###############+...###############+...###############+.........###+............#########+..",
    ".+++++++++++++++....+++++++++++++++....+++++++++++++++..........+++.............+++++++++..",
    "...........................................................................................",
    "...........................................................................................",
    "+++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++",
    "+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+.+",
};

// The logo's indices go in as they are, not through the palette's
// extremes; a surface too small for it shows what fits.
void draw_logo() {
    const Surface* screen = current_state()->target;
    if (!screen) return;
    uint8_t* pixels = surface_pixels(screen);
    for (int32_t r = 0; r < int32_t(std::size(logo_rows)); ++r) {
        const int32_t y = logo_y + r;
        if (y >= screen->height) break;
        const std::string_view row = logo_rows[r];
        for (int32_t c = 0; c < int32_t(row.size()) && logo_x + c < screen->width; ++c)
            pixels[size_t(y) * size_t(screen->width) + size_t(logo_x + c)] =
                row[c] == '#' ? 0x21 : row[c] == '+' ? 0x1C : 0;
    }
}

std::optional<int32_t> parse_decimal(const std::string& text) {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes a leading minus but neither a plus nor spaces, and reports a value outside
    // 32 bits as an error. The stop test refuses trailing text, so "12" and "-5" pass while "12px"
    // and "" give nothing.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// The median of three values.
int64_t mid(int64_t a, int64_t b, int64_t c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

int32_t to_i32(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

ConsoleRect usable_area(const std::optional<ConsoleRect>& remembered) {
    int display = 0;  // the primary display
    if (remembered) {
        const SDL_Rect rect{remembered->x, remembered->y, remembered->w, remembered->h};
        // SDL answers with a negative value when it can't name a display; max turns that into
        // display 0.
        display = std::max(0, SDL_GetRectDisplayIndex(&rect));
    }
    SDL_Rect area{};
    // SDL returns 0 for success, so the full bounds are asked for only when the usable ones fail,
    // and the fixed size serves when both do.
    if (SDL_GetDisplayUsableBounds(display, &area) != 0 && SDL_GetDisplayBounds(display, &area) != 0)
        return ConsoleRect{0, 0, 1024, 768};
    return ConsoleRect{area.x, area.y, area.w, area.h};
}

// The second write saves the dat (nothing happens while it is not open).
void remember(const char* first_key, int32_t first, const char* second_key, int32_t second) {
    setdat(console_memory_dat, first_key, std::to_string(first), false);
    setdat(console_memory_dat, second_key, std::to_string(second), true);
}

// console_open is set after the window has been created, so events during its creation are not
// taken for the console's.
bool is_console_window(const Window* window) { return console_open && window && window == console_window; }

}  // namespace

RememberedConsole parse_remembered_console(const std::string& x, const std::string& y, const std::string& w,
                                          const std::string& h, const std::string& scale) {
    RememberedConsole remembered;
    const auto rx = parse_decimal(x), ry = parse_decimal(y), rw = parse_decimal(w), rh = parse_decimal(h);
    if (rx && ry && rw && rh) remembered.rect = ConsoleRect{*rx, *ry, *rw, *rh};
    // Judged apart from the rectangle: an unreadable position doesn't lose the scale, nor the
    // other way round.
    if (const auto s = parse_decimal(scale); s && *s >= 1) remembered.scale = *s;
    return remembered;
}

ConsoleRect place_console_window(const std::optional<ConsoleRect>& remembered, int32_t s, const ConsoleRect& usable) {
    // Held in 64 bits so that the products and sums below can't overflow for extreme remembered
    // values; to_i32 clamps the results.
    const int64_t scale = std::max(1, s);
    if (!remembered) {
        // At scale 2 the strip is 512 pixels wide; an area only 400 wide gives 400.
        const int64_t width = std::min<int64_t>(256 * scale, usable.w);
        return ConsoleRect{to_i32(usable.w - width), 0, to_i32(width), usable.h};
    }
    const ConsoleRect& r = *remembered;
    const int64_t right = int64_t(usable.x) + usable.w, bottom = int64_t(usable.y) + usable.h;
    // Take an area of 1920 x 1040 at 0,0, scale 2 and a remembered 600 x 400 at 1800,100: the
    // width is the median of 256, 600 and 120, so 256; the height is that of 128, 400 and 940, so
    // 400.
    const int64_t width = mid(128 * scale, r.w, right - r.x);
    const int64_t height = mid(64 * scale, r.h, bottom - r.y);
    // The size is settled first because the furthest corner allowed depends on it. In the example
    // above x is the median of 0, 1800 and 1664, so the window moves left to 1664, and y stays
    // 100.
    return ConsoleRect{to_i32(mid(usable.x, r.x, right - width)), to_i32(mid(usable.y, r.y, bottom - height)),
                       to_i32(width), to_i32(height)};
}

void set_console_focus_query(ConsoleFocusQuery query) { focus_query = query ? query : sdl_window_focused; }

// A game may have deleted the window by its name: the record is then gone.
bool console_has_focus() {
    // The lookup by name comes before the query, which would otherwise be handed a pointer to a
    // deleted record.
    return console_window && find_window(console_window_name) == console_window && focus_query(console_window);
}

void open_console() {
    if (console_open) return;
    // The console draws with a state of its own; the resets below put clip, camera, palette and
    // the rest in order before its surface is first drawn on.
    console_state_slot = new_state();
    use_state(console_state_slot);
    reset_clip();
    reset_camera();
    reset_pal();
    set_fill_pattern(0, false);
    reset_sfillp();
    reset_blend();
    // A console that failed to open before left its chunk behind.
    if (find_chunk(console_chunk_name)) select_chunk(console_chunk_name);
    else create_chunk(0, console_chunk_name);

    const RememberedConsole remembered =
        parse_remembered_console(getdat(console_memory_dat, "x"), getdat(console_memory_dat, "y"),
                                 getdat(console_memory_dat, "w"), getdat(console_memory_dat, "h"),
                                 getdat(console_memory_dat, "scale"));
    const int32_t s = remembered.scale;
    const ConsoleRect rect = place_console_window(remembered.rect, s, usable_area(remembered.rect));
    // Has to precede create_window, since it applies to the next window made.
    set_next_window_position(rect.x, rect.y);
    // Started before the window exists; the matching catch_text(false) near the end collects the
    // text.
    catch_text(true);
    // The rectangle is in screen pixels but the window is made in console pixels, so 512 wide at
    // scale 2 becomes 256. The max keeps a tiny rectangle from dividing down to 0.
    if (!create_window(console_window_name, std::max(1, rect.w / s), std::max(1, rect.h / s), double(s), "resize",
                       "resize", 0, 1)) {
        // console_open is still 0 on this path, so a later close_console does nothing.
        request_quit();
        use_state(0);
        return;
    }
    select_window(console_window_name);
    set_window_title("ZELTO");
    set_window_close_handler(console_close_handler);
    console_window = current_window();
    bind_console_keys();
    // Set only once the window, its pointer and the keys are ready: the frame update, the text
    // callback and the geometry callbacks all test it.
    console_open = 1;

    draw_logo();
    enter_console_slot();
    // What the surface is about to be drawn in: a later palette's extremes
    // replace these, not whatever an earlier console was drawn in.
    get_palette_extremes(&console_last_dark, &console_last_light);
    // The logo fills rows 4 to 22, so the text starts five rows clear of it.
    console_text_y = 28;
    present_current_window();
    freeze_time(0.05);
    console_write("ZELTO\xC3\xBF " + engine_version_text(), false);
    freeze_time(0.05);
    console_write(zelto_notice, false);
    console_text_y += 2;
    freeze_time(0.1);
    console_write("Type help for help.", false);
    // Selected again before presenting, so this doesn't depend on which state the writes above
    // left in use.
    use_state(console_state_slot);
    present_current_window();
    freeze_time(0.05);
    draw_console_rule("::");
    use_state(console_state_slot);
    present_current_window();
    freeze_time(0.05);
    // What was typed while the console opened starts its input line.
    console_input = to_utf16_replacing(catch_text(false));
    console_cursor = uint32_t(console_input.size());
    // Slot 0 is put in use, not the slot found on entry; a caller that was drawing with another
    // has to select it again.
    use_state(0);
}

void close_console() {
    if (!console_open) return;
    // The farewell is written and presented first, as it needs the window that is deleted next.
    // The history is not cleared here.
    console_write("Good bye! :)", false);
    present_named_window(console_window_name);
    delete_window(console_window_name);
    delete_chunk(console_chunk_name);
    log_info("Console was shut down.");
    request_quit();
    console_open = 0;
    console_window = nullptr;
}

void focus_console() {
    if (!console_open) return;
    use_state(console_state_slot);
    raise_window(true);
    use_state(0);
}

bool remember_console_size(const Window* window, int32_t w, int32_t h) {
    if (!is_console_window(window)) return false;
    // A stored size alone doesn't restore the window: parse_remembered_console needs x and y as
    // well, which remember_console_position stores.
    remember("w", w, "h", h);
    return true;
}

bool remember_console_position(const Window* window, int32_t x, int32_t y) {
    if (!is_console_window(window)) return false;
    remember("x", x, "y", y);
    return true;
}

bool set_console_scale(int32_t n) {
    // Refusing n below 1 keeps the stored scale one that parse_remembered_console accepts.
    if (!console_open || n < 1) return false;
    use_state(console_state_slot);
    set_screen_mode("resize", n, n);
    use_state(0);
    setdat(console_memory_dat, "scale", std::to_string(n), true);
    return true;
}

void console_close_handler(const std::string&) { close_console(); }
