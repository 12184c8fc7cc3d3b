// The "MADE WITH" boot splash: the logo, cut into six pieces, flies into
// the middle of the screen and glitters, a black band uncovers its outline,
// "MADE WITH" settles out of scrambled icons above it, and a dithered black
// wipe covers everything. It runs 3.5 seconds of game time in a loop of its
// own; each frame is drawn from the time alone (draw_boot_splash_frame).
#include "display/boot_splash.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/math.h"
#include "core/quit.h"
#include "core/time.h"
#include "display/hooks.h"
#include "display/present.h"
#include "graphics/draw_state.h"
#include "graphics/palettes.h"
#include "graphics/pixels.h"
#include "graphics/shapes.h"
#include "graphics/sprites.h"
#include "graphics/surfaces.h"
#include "text/fonts.h"
#include "text/print_text.h"

namespace {

constexpr const char* sheet_name = "__boot_sheet__";
constexpr double loop_length = 3.5;
// The pieces, text and wipe run on T = t + 0.42, so the loop covers T from 0.42 to about 3.92.
constexpr double time_offset = 0.42;

// The logo, 96 × 24 pixels, one digit a pixel: 1 the edge, 2 and 3 the two
// fill tones. Piece i is columns 16i to 16i + 15: Z, E, L, T, O and a star.
const char* const logo_rows[24] = {
    "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
    "011111111111111001111111111111100111111000000000011111111111111000001111111100000000001111000000",
    "012222222222221001222222222222100122221000000000012222222222221000111222222111000000001221000000",
    "012222222222221001222222222222100122221000000000012222222222221001122222222221100000011221100000",
    "012222222222221001222222222222100122221000000000012222222222221001222222222222100000012222100000",
    "011111111222211001222211111111100122221000000000011111222211111001222221122222100111112222111110",
    "000000112222110001222211111110000122221000000000000001222210000001222211112222100122222222222210",
    "000001122221100001222222222210000122221000000000000001222210000001222210012222100122222222222210",
    "000011222211000001222222222210000122221000000000000001222210000001222210012222100112222222222110",
    "000113333110000001333333333310000133331000000000000001333310000001333310013333100011333333331100",
    "001133331100000001333311111110000133331000000000000001333310000001333310013333100001133333311000",
    "011333311000000001333310000000000133331000000000000001333310000001333311113333100001133333311000",
    "013333111111111001333311111111100133331111111110000001333310000001333331133333100001333333331000",
    "013333333333331001333333333333100133333333333310000001333310000001333333333333100011333113331100",
    "013333333333331001333333333333100133333333333310000001333310000001133333333331100013331111333100",
    "013333333333331001333333333333100133333333333310000001333310000000111333333111000013311001133100",
    "011111111111111001111111111111100111111111111110000001111110000000001111111100000011110000111100",
    "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
    "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
    "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
    "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
    "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
    "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
    "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
};

const uint16_t wipe_patterns[8] = {0xEFFF, 0xEFBF, 0xAFAF, 0xA5A5, 0x0505, 0x0104, 0x0004, 0x0000};

int32_t trunc32(double value) { return math_trunc32(value); }

// Steps through eight neighbouring colours as the wave grows, held within 0 to 33: base 8 and wave
// 10.7 give 8 + 1 + 2 = 11.
int32_t piece_colour(int32_t base, double wave) {
    return std::clamp(base + 1 + trunc32(wave) % 8, 0, 33);
}

// Piece i of the logo at (px, py), each sheet pixel a block of scale × scale.
void draw_splash_piece(int i, double px, double py, double scale, bool last, double t) {
    set_fill_pattern(0x5050, false);
    // Reads sheet rows 0 to 16 only, as the logo's rows below are blank. Offsets count from the
    // piece's centre, so scaling grows it around (px, py).
    for (int r = -8; r <= 8; ++r) {
        for (int c = -8; c <= 7; ++c) {
            const uint8_t p = get_sheet_pixel(uint32_t(16 * i + 8 + c), uint32_t(8 + r));
            if (p == 0) continue;
            const double x = c * scale + px;
            double y = r * scale + py;
            // The last piece squashes and flips until it settles at t = 2.
            if (last && t < 2.0)
                y = (py - 1) - (r + 1) * sin_turns(1 - math_square(1 - (t - 1.5) * 0.75)) * scale;
            // Edge pixels keep both colours at 0 and come out black.
            int32_t first = 0;
            int32_t second = 0;
            if (p != 1) {
                // Constant along slanted lines, so the colour bands cross the logo diagonally and
                // run on from one piece to the next.
                const double v = 2 * x + y;
                const double wave = v / 64 + 4 * t;
                int32_t level = 0;
                if (t >= 0.6) {
                    const double d = triangle_wave(v / 128 - t) + std::min(math_square(t - 0.6), 1.0);
                    // Turns d into a brightness step from 0 to 3: d = 0.5 gives floor(1.5) = 1.
                    level = d <= 0 ? 0 : d > 1 ? 3 : int32_t(std::floor(3 * d));
                }
                // A step is worth eight colours and the lower fill tone starts 16 higher. At level
                // 3 that tone has base 40, which piece_colour clamps to 33.
                const int32_t base = 8 * level + (p == 3 ? 16 : 0);
                // The first colour trails by half a step, so the dither blends neighbours: wave
                // 2.3 gives base + 2 and base + 3, while wave 2.7 gives base + 3 twice.
                first = piece_colour(base, wave - 0.5);
                second = piece_colour(base, wave);
            }
            // The first colour goes in the low byte and the second in the high byte. At scale 1
            // both corners are the same pixel.
            fill_rect_with_color(trunc32(x), trunc32(y), trunc32(x + scale - 1), trunc32(y + scale - 1),
                                 uint16_t(first | second << 8));
        }
    }
}

// Copies of each piece shifted one pixel four ways, edge white and fills
// black: a one-pixel white ring around the pieces drawn later.
void draw_outline(int32_t cx, int32_t cy) {
    set_pal_entry(1, 33, false);
    set_pal_entry(2, 0, false);
    set_pal_entry(3, 0, false);
    for (int i = 0; i < 6; ++i) {
        // The same resting places as in draw_pieces, 14 pixels apart with the star 4 further
        // right; change both together or the ring no longer fits the pieces.
        const int32_t x = cx - 33 + 14 * i + (i == 5 ? 4 : 0);
        const int32_t offsets[4][2] = {{-9, -8}, {-7, -8}, {-8, -9}, {-8, -7}};
        // Each offset is the piece's half size of 8 moved by one pixel. Sprites are 8 pixels wide,
        // so piece i starts at sprite 2i and spans 2 × 3 of them.
        for (const auto& offset : offsets)
            draw_sprite_ext(uint32_t(2 * i), x + offset[0], cy + offset[1], 2, 3, false, false);
    }
    // Undoes the remapping, so that colours 1 to 3 mean themselves again for whatever is drawn
    // next.
    for (uint8_t c = 1; c <= 3; ++c) set_pal_entry(c, c, false);
    // The pieces and the wipe of the frame before leave their pattern set; it has to go before the
    // text and the black band are drawn.
    set_fill_pattern(0, false);
}

// "MADE WITH" in "big", its letters scrambled (and shown in "icons") until
// each settles.
void draw_made_with(double T, int32_t cx, int32_t cy) {
    const std::u16string made_with = u"MADE WITH";
    select_font("big");
    // Measured on the settled text in "big", so the line doesn't shift while its letters change.
    const int32_t width = text_width(made_with);
    // Black until T = 2, then eight colours brighter every tenth of a second: T = 2.25 gives 8 × 2
    // + 1 = 17, and 33 is reached at about T = 2.4.
    const uint16_t colour = uint16_t(std::clamp(8 * int32_t(std::floor((T - 2) * 10)) + 1, 0, 33));
    std::u16string text = made_with;
    size_t first_scrambled = text.size();
    for (int k = 0; k < 8; ++k) {
        // Skips index 4, the space between the words.
        const size_t j = size_t(k <= 3 ? k : k + 1);
        const double settles = 2.4 + 0.033 * k;
        if (T >= settles) continue;
        // The letter moves one step every 0.05 seconds. For M (77) at T = 2.27, floor(77 + 2.6) =
        // 79 and 79 % 26 = 1, which shows as b.
        const int32_t shift = int32_t(std::floor(made_with[j] + (settles - T) / 0.05));
        text[j] = char16_t(u'a' + ((shift % 26) + 26) % 26);
        // Letters settle from left to right, so this index parts the settled text, printed in
        // "big", from the rest, printed in "icons".
        first_scrambled = std::min(first_scrambled, j);
    }
    const int32_t x = cx - int32_t(std::floor(width / 2.0));
    const int32_t y = cy - 24;
    if (first_scrambled == text.size()) {
        print_text_col(text, x, y, colour);
        return;
    }
    const int32_t end = print_text_col(text.substr(0, first_scrambled), x, y, colour);
    select_font("icons");
    print_text_col(text.substr(first_scrambled), end, y, colour);
}

void draw_pieces(double T, double t, int32_t cx, int32_t cy) {
    for (int i = 0; i < 6; ++i) {
        const double x = cx - 33 + 14 * i;
        // The piece's own clock: piece 0 starts at T = 0.5, each next one 0.1 later, and the star
        // waits another 0.1.
        const double u = T - 0.5 - 0.1 * i - (i == 5 ? 0.1 : 0.0);
        if (u < 0) continue;
        double b = 0;
        if (u < 1) {
            const double s = 1.831 * sin_turns(u / 4);
            // The flight curve begins at b = -2.58, about 165 pixels away, overshoots slightly and
            // returns. At u = 1, s is 1.831 and b is almost exactly 0, so the piece doesn't jump
            // when the curve ends.
            b = 7 * s - 5.8 * s * s + 1.5 * s * s * s - 2.58;
        }
        // In turns, with alternating sign, so neighbouring pieces arrive along different
        // diagonals.
        const double angle = (0.125 + 0.05 * i) * math_sign((i % 2) - 0.5);
        const double px = x + 64 * b * cos_turns(angle) + (i == 5 ? 4 : 0);
        const double py = cy - 64 * b * sin_turns(angle);
        // A piece starts at more than 11 times its size and shrinks to 1 as b rises to 0. The
        // limit on u matters because b dips below 0 once more near the end, which would enlarge
        // the piece again.
        const double scale = u < 0.6 && b < 0 ? 1 - 4 * b : 1;
        draw_splash_piece(i, px, py, scale, i == 5, t);
    }
}

void draw_wipe(double T, int32_t cx, int32_t cy) {
    if (T - 3 <= 0) return;
    for (int j = 0; j < 8; ++j) {
        set_fill_pattern(wipe_patterns[j], true);
        // Each pass trails the one before by 16 pixels, which makes the dithered front. At T =
        // 3.25 the first is 64 wide and the fifth still 0; the last reaches 96 at T = 3.8125,
        // before the loop ends.
        const double w = std::clamp((T - 3) * 256 - 16 * j, 0.0, 96.0);
        fill_rect_with_color(cx - 48, cy - 26, trunc32(cx - 48 + w), cy + 26, 0);
    }
}

}  // namespace

std::string boot_sheet_source() {
    std::string source = "h96:";
    // Rows are joined without separators, so each must have exactly 96 digits or all later pixels
    // shift.
    for (const char* row : logo_rows) source += row;
    return source;
}

void draw_boot_splash_frame(double t) {
    int32_t w = 0;
    int32_t h = 0;
    get_target_size(&w, &h);
    const int32_t cx = w / 2;
    const int32_t cy = h / 2;
    const double T = t + time_offset;
    clear_target(0);
    draw_outline(cx, cy);
    draw_made_with(T, cx, cy);
    // Hides the outline but not the text above it. Its left edge moves right at 192 pixels a
    // second from cx - 45 at T = 2, and the pieces are drawn afterwards so that it can't cover
    // them.
    fill_rect_with_color(trunc32((T - 2) * 192 + cx - 45), cy - 10, cx + 96, cy + 10, 0);
    draw_pieces(T, t, cx, cy);
    draw_wipe(T, cx, cy);
}

void play_boot_splash() {
    new_surface_from_source(boot_sheet_source(), sheet_name, -1);
    reset_target();
    set_spritesheet(sheet_name);
    // Must be read before the default palette goes in, as it is what gets restored at the end.
    const std::vector<ArgbColor> saved = get_palette_colors();
    set_palette_vector(std::vector<uint32_t>(std::begin(default_palette), std::end(default_palette)));
    reset_clip();
    reset_camera();
    reset_pal();
    // Starts get_time near 0 and sets the frame limit back to 16 ms, which end_frame uses to pace
    // this loop.
    time_restart();
    while (get_time() < loop_length) {
        draw_boot_splash_frame(get_time());
        present_all_windows();
        end_frame();
        // Pumped before the quit check, so a quit arriving now ends the splash in this frame;
        // leaving by break still restores the palette.
        if (const SplashFramePump pump = splash_frame_pump()) pump();
        if (quit_requested()) break;
    }
    set_palette_vector(saved);
    delete_surface(sheet_name);
    // The game's clock starts from zero instead of 3.5 seconds.
    time_restart();
}
