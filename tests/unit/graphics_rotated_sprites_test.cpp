// Rotated and scaled sprites: the unturned copy, quarter turns, whole
// anchors, turned content written once, blocks cut to the grid and the
// sheet, and the sampling against the division form.
#include <cmath>

#include "core/math.h"
#include "graphics/rotated_sprites.h"
#include "rotated_sprite_reference.h"
#include "sprite_fixture.h"

namespace {

// --- rotated sprites ----------------------------------------------------------------------------------

// The rotated path exactly as first written: extents −(anchor − 0.5) × scale
// and (size − anchor) × scale, sampling trunc(lu / scale + anchor + 0.25).
// Sound at scale ±1 with whole anchors, which is where it is compared.
void written_rotation(std::vector<int>& counts, int sx0, int sy0, int pw, int ph, int x, int y, double angle,
                      double scx, double scy, double ax, double ay, const DrawState& st) {
    const double c = cos_turns(angle), s = sin_turns(angle);
    const double Dx = x - st.camera_x - 0.5, Dy = y - st.camera_y - 0.5;
    const double L = -(ax - 0.5) * scx, R = (pw - ax) * scx, T = -(ay - 0.5) * scy, B = (ph - ay) * scy;
    struct P {
        double x, y;
    };
    auto at = [&](double u, double v) { return P{c * u - s * v + Dx, s * u + c * v + Dy}; };
    const P A = at(L, B), Bp = at(R, B), C = at(R, T), D = at(L, T);
    P p = A, q = Bp, u = C, v = D;
    if (!(A.y <= Bp.y)) std::swap(p, q);
    if (!(C.y <= D.y)) std::swap(u, v);
    P t0 = p, t1 = q, t2 = u, t3 = v;
    if (u.y < q.y) {
        if (u.y < p.y) t0 = u, t2 = p;
        if (v.y < q.y) t1 = v, t3 = q;
        if (t2.y <= t1.y) std::swap(t1, t2);
    }
    if (t1.y == t0.y && t1.x == t2.x) std::swap(t2, t3);
    auto ex = [](P e, P f, double r, bool left) {
        if (f.y == e.y) return left ? std::min(e.x, f.x) : std::max(e.x, f.x);
        return e.x + (f.x - e.x) * (r - e.y) / (f.y - e.y);
    };
    auto band = [&](double r0, double r1, P ea, P fa, P eb, P fb) {
        for (int r = std::max(int(std::trunc(r0)), st.clip_y0); r <= std::min(int(std::trunc(r1)), st.clip_y1); ++r) {
            const bool b_left = t2.x <= t1.x;
            const double left = b_left ? ex(eb, fb, r, true) : ex(ea, fa, r, true);
            const double right = b_left ? ex(ea, fa, r, false) : ex(eb, fb, r, false);
            for (int px = std::max(int(std::trunc(left + 0.5)), st.clip_x0);
                 px <= std::min(int(std::trunc(right + 0.25)), st.clip_x1); ++px) {
                const double su = (c * (px - Dx) + s * (r - Dy)) / scx + ax + 0.25;
                const double sv = (c * (r - Dy) - s * (px - Dx)) / scy + ay + 0.25;
                if (su > -1 && su < pw && sv > -1 && sv < ph) {
                    (void)sx0;
                    (void)sy0;
                    ++counts[size_t(r) * target_w + px];
                }
            }
        }
    };
    band(t0.y + 0.5, t1.y - 0.5, t0, t1, t0, t2);
    band(t1.y + 0.5, t2.y, t1, t3, t0, t2);
    band(t2.y, t3.y, t1, t3, t2, t3);
}

class RotatedSpriteTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        set_palt(0, 0);
    }
    // Each byte becomes the number of writes to it.
    void counting_blend() {
        for (int d = 0; d < 256; ++d)
            for (int s = 0; s < 256; ++s) set_blend_entry(uint8_t(s), uint8_t(d), uint8_t(d + 1));
    }
    // The covered pixels as a set of (x, y).
    std::vector<std::pair<int, int>> covered() const {
        std::vector<std::pair<int, int>> out;
        const auto p = picture();
        for (int y = 0; y < target_h; ++y)
            for (int x = 0; x < target_w; ++x)
                if (p[size_t(y) * target_w + x]) out.emplace_back(x, y);
        return out;
    }
};

TEST_F(RotatedSpriteTest, ZeroAngleIsTheStretchedCopy) {
    clear();
    draw_rotated_sprite_centered(5, 20, 20, 0, 1, 1, 1, 1);
    const auto rotated = picture();
    clear();
    draw_sheet_part_stretched(8, 8, 8, 8, 16, 16, 8, 8);
    EXPECT_EQ(diff(rotated, picture()), "") << "aspr(n, x, y, 0) covers x - 4 .. x + 3";
    clear();
    draw_rotated_sprite_centered(5, 20, 20, 0, 1, 1, 2, 2);
    auto cov = covered();
    ASSERT_EQ(cov.size(), 256u);
    EXPECT_EQ(cov.front(), std::make_pair(12, 12)) << "doubled from (x - 8, y - 8)";
    clear();
    draw_rotated_sprite_centered(5, 20, 20, 0, 1, 1, -1, 1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(picture()[20 * target_w + 24 - i], sheet_colour(8 + i, 12)) << "mirrored " << i;
}

TEST_F(RotatedSpriteTest, QuarterTurnsCoverTheUnturnedPixelsTurned) {
    // For every scale and anchor: the unturned picture (angle 0) turned about
    // the anchor point must be exactly the pixels the turned sprite covers;
    // at whole scales the source pixels land where they are turned to.
    const double scales[] = {1, 2, 3, 0.5, 1.5, 1.25, 2.7};
    const double anchors[][2] = {{4, 4}, {3.5, 2.25}, {0, 0}, {7.9, 1}};
    const int x = 32, y = 32;
    for (double sc : scales)
        for (const auto& an : anchors)
            for (int quarter = 1; quarter <= 4; ++quarter) {
                clear();
                draw_rotated_sprite(5, x, y, 0, 1, 1, sc, sc, an[0], an[1]);
                const auto flat = picture();
                clear();
                draw_rotated_sprite(5, x, y, quarter * 0.25, 1, 1, sc, sc, an[0], an[1]);
                // Turn each pixel of the flat picture a quarter at a time:
                // centre offset (lx, ly) goes to (-ly, lx).
                std::vector<uint8_t> want(flat.size(), 0);
                for (int py = 0; py < target_h; ++py)
                    for (int px = 0; px < target_w; ++px) {
                        if (!flat[size_t(py) * target_w + px]) continue;
                        double lx = px + 0.5 - x, ly = py + 0.5 - y;
                        for (int k = 0; k < quarter; ++k) {
                            const double t = lx;
                            lx = -ly;
                            ly = t;
                        }
                        const int qx = int(std::floor(lx + x)), qy = int(std::floor(ly + y));
                        ASSERT_TRUE(qx >= 0 && qx < target_w && qy >= 0 && qy < target_h);
                        want[size_t(qy) * target_w + qx] = flat[size_t(py) * target_w + px];
                    }
                const bool whole = sc == std::floor(sc);
                if (!whole) {
                    for (auto& b : want) b = b ? 1 : 0;
                    auto got = picture();
                    for (auto& b : got) b = b ? 1 : 0;
                    EXPECT_EQ(diff(got, want), "") << "coverage, scale " << sc << " anchor " << an[0] << "," << an[1]
                                                   << " quarters " << quarter;
                } else {
                    EXPECT_EQ(diff(picture(), want), "") << "scale " << sc << " anchor " << an[0] << "," << an[1]
                                                         << " quarters " << quarter;
                }
            }
    // The case that used to lose a row and a column: 16 × 16 at scale 2.
    clear();
    draw_rotated_sprite_centered(5, 32, 32, 0.25, 1, 1, 2, 2);
    EXPECT_EQ(covered().size(), 256u);
}

TEST_F(RotatedSpriteTest, WholeAnchorsAtUnitScaleKeepTheirPixels) {
    // Where the first formulas were sound (scale ±1, whole anchors) the
    // drawing is exactly theirs, write counts included, at any angle.
    counting_blend();
    std::mt19937 rng(4);
    for (int k = 0; k < 600; ++k) {
        const double angle = (int(rng() % 2000) - 1000) / 997.0;
        if (angle == 0) continue;
        const double scx = rng() % 2 ? 1 : -1, scy = rng() % 2 ? 1 : -1;
        const double ax = int(rng() % 12) - 2, ay = int(rng() % 12) - 2;
        const int w = 1 + int(rng() % 2), h = 1 + int(rng() % 2);
        const int x = 10 + int(rng() % 44), y = 8 + int(rng() % 48);
        clear();
        draw_rotated_sprite(0, x, y, angle, w, h, scx, scy, ax, ay);
        std::vector<int> want(size_t(target_w) * target_h, 0);
        written_rotation(want, 0, 0, 8 * w, 8 * h, x, y, angle, scx, scy, ax, ay, *current_state());
        std::vector<uint8_t> want_bytes(want.begin(), want.end());
        ASSERT_EQ(diff(picture(), want_bytes), "")
            << "angle " << angle << " scale " << scx << "," << scy << " anchor " << ax << "," << ay << " size " << w
            << "x" << h << " at " << x << "," << y;
    }
}

TEST_F(RotatedSpriteTest, TurnedContentAndDoubleWrites) {
    clear();
    draw_rotated_sprite_centered(5, 20, 20, 0.5, 1, 1, 1, 1);
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(picture()[size_t(16 + j) * target_w + 16 + i], sheet_colour(8 + 7 - i, 8 + 7 - j))
                << "half turn at (" << 16 + i << "," << 16 + j << ")";
    EXPECT_EQ(covered().size(), 64u) << "the same 8 x 8 area";

    // An eighth turn scans one row in two bands: its pixels are written twice.
    counting_blend();
    clear();
    draw_rotated_sprite_centered(5, 20, 20, 0.125, 1, 1, 1, 1);
    int twice = 0, more = 0;
    for (uint8_t b : picture()) {
        twice += b == 2;
        more += b > 2;
    }
    EXPECT_GT(twice, 0);
    EXPECT_EQ(more, 0);
}

TEST_F(RotatedSpriteTest, BlocksCutToTheGridAndTheSheet) {
    // The last cell of a grid row at w = 2 draws only itself, turned about
    // the centre of the requested two-cell block.
    clear();
    draw_rotated_sprite_centered(3, 20, 20, 0.1, 2, 1, 1, 1);
    const auto cut = picture();
    clear();
    draw_rotated_sprite(3, 20, 20, 0.1, 1, 1, 1, 1, 8, 4);
    EXPECT_EQ(diff(cut, picture()), "");

    // A rectangle starting left of the sheet: only its part inside, in place.
    clear();
    draw_rotated_sheet_part_centered(-2, 0, 6, 4, 20, 20, 0.25, 1, 1);
    const auto part = picture();
    clear();
    draw_rotated_sheet_part(0, 0, 4, 4, 20, 20, 0.25, 1, 1, 1, 2);
    EXPECT_EQ(diff(part, picture()), "");
    EXPECT_EQ(covered().size(), 16u);

    // A grid whose cells run past the sheet's right edge: only sheet pixels.
    set_sprite_grid(28, 0, 8, 8, 1);
    clear();
    draw_rotated_sprite(0, 20, 20, 0.25, 1, 1, 1, 1, 0, 0);
    const auto past = covered();
    EXPECT_EQ(past.size(), 32u) << "4 of the 8 columns lie inside the sheet";
    for (const auto& [px, py] : past) {
        const uint8_t got = picture()[size_t(py) * target_w + px];
        bool from_sheet = false;
        for (int v = 0; v < 8; ++v)
            for (int u = 28; u < 32; ++u) from_sheet |= got == sheet_colour(u, v);
        EXPECT_TRUE(from_sheet) << "(" << px << "," << py << ") got " << int(got);
    }

    // Unusable sizes and scales draw nothing.
    reset_sprite_grid();
    clear();
    draw_rotated_sprite(0, 20, 20, 0.3, 1, 1, 0, 1, 4, 4);
    draw_rotated_sheet_part_centered(0, 0, 0, 4, 20, 20, 0.3, 1, 1);
    draw_rotated_sprite(0, 20, 20, 0.3, 0, 1, 1, 1, 4, 4);
    draw_rotated_sprite(99, 20, 20, 0.3, 1, 1, 1, 1, 4, 4);
    draw_rotated_sprite(0, 20, 20, 0.3, 1, 1, 1e-3, 1, 4, 4);
    EXPECT_TRUE(covered().empty());
}

TEST_F(RotatedSpriteTest, TurnedSamplingMatchesTheDivisionForm) {
    // The sampling runs in fixed point and falls back to the division form
    // near whole numbers: the pixels (and, through a random blend table, the
    // number of writes to each) must be exactly those of the drawing that
    // divides at every pixel, over many random draws and every ink path.
    std::mt19937 rng(77);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto pick = [&](std::initializer_list<double> v) { return *(v.begin() + rng() % v.size()); };
    struct Ink {
        const char* what;
        bool transparent, blend, pattern;
    };
    const Ink inks[] = {{"plain", false, false, false},
                        {"keyed", true, false, false},
                        {"blended", true, true, false},
                        {"patterned", true, false, true}};
    for (const Ink& ink : inks) {
        random_ink(rng, ink.transparent ? 60 : 0, false, ink.blend ? 20000 : 0, ink.pattern ? 120 : 0);
        for (int k = 0; k < 1500; ++k) {
            const int form = int(rng() % 4);
            double angle = form == 0 ? uniform(-2, 2) : form == 1 ? int(rng() % 15 - 7) * 0.125 : uniform(-1, 1);
            if (form == 3) angle = int(rng() % 9 - 4) * 0.25 + pick({1e-9, -1e-9, 1e-6, 1e-3});
            if (angle == 0) angle = 0.5;
            const double scx = rng() % 2 ? pick({1, -1, 2, -2, 0.5, 3, 1.5, -0.75, 0.25}) : uniform(-3.5, 3.5);
            const double scy = rng() % 2 ? pick({1, -1, 2, -2, 0.5, 3, 1.5, -0.75, 0.25}) : uniform(-3.5, 3.5);
            const double ax = rng() % 2 ? pick({0, 4, 3.5, 8, -2}) : uniform(-6, 20);
            const double ay = rng() % 2 ? pick({0, 4, 3.5, 8, -2}) : uniform(-6, 20);
            const int x = int(rng() % 90) - 13, y = int(rng() % 90) - 13;
            set_camera(int(rng() % 9) - 4, int(rng() % 9) - 4);
            if (rng() % 3 == 0) {
                set_clip(int(rng() % 30), int(rng() % 30), int(rng() % 50), int(rng() % 50), false);
            } else {
                reset_clip();
            }
            for (int i = 0; i < target_w * target_h; ++i) surface_pixels(canvas)[i] = uint8_t(rng());
            const std::vector<uint8_t> before = picture();
            const bool part = rng() % 3 == 0;
            const uint32_t n = rng() % 12;
            const double w = pick({1, 2, 1.5, 0.5, 3}), h = pick({1, 2, 1.5, 0.5});
            const int sx = int(rng() % 40) - 4, sy = int(rng() % 30) - 3, sw = 1 + int(rng() % 20),
                      sh = 1 + int(rng() % 16);
            auto draw = [&](bool reference) {
                std::memcpy(surface_pixels(canvas), before.data(), before.size());
                if (part) {
                    (reference ? reference_rotated::draw_rotated_sheet_part : draw_rotated_sheet_part)(
                        sx, sy, sw, sh, x, y, angle, scx, scy, ax, ay);
                } else {
                    (reference ? reference_rotated::draw_rotated_sprite : draw_rotated_sprite)(n, x, y, angle, w, h,
                                                                                               scx, scy, ax, ay);
                }
                return picture();
            };
            const auto want = draw(true);
            ASSERT_EQ(diff(draw(false), want), "")
                << ink.what << " case " << k << (part ? " sheet part " : " cells ") << " angle " << angle
                << " scale " << scx << "," << scy << " anchor " << ax << "," << ay << " at " << x << "," << y;
        }
        reset_camera();
        reset_clip();
    }
}

}  // namespace
