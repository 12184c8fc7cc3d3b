// The shape rasterizers: exact pixel sets from tables, and write counts
// against a slow reference that follows every step literally. A counting
// blend table (entry destination × 256 + source = destination + 1) makes
// each target byte the number of times its pixel was written.
#include <chrono>
#include <functional>
#include <random>
#include <sstream>

#include "graphics/shapes.h"
#include "graphics_fixture.h"
#include "shape_reference.h"
#include "slowdown.h"

namespace {

// Width and height of the square test canvas; pixel (x, y) is byte y * side + x.
constexpr int side = 64;

// Base of the tests below. Each draws on one canvas whose bytes act as write counters, then holds
// them against counts from a table or from the slow reference. Counting writes instead of only
// coverage also catches a pixel drawn twice, which would show as soon as a blend table is in use.
class ShapeTest : public GraphicsTest {
protected:
    // The stored result depends on the destination alone, so the drawing colour doesn't matter.
    // The count is a byte and wraps: destination 255 leads back to 0.
    void SetUp() override {
        GraphicsTest::SetUp();
        canvas = make("shapes", side, side);
        ASSERT_NE(canvas, nullptr);
        target(canvas);
        for (int d = 0; d < 256; ++d)
            for (int s = 0; s < 256; ++s) set_blend_entry(uint8_t(s), uint8_t(d), uint8_t(d + 1));
    }

    // Writes the memory directly, so the clip, the camera and the blend table have no say in it.
    // It leaves the draw state as it was.
    void clear() { std::memset(surface_pixels(canvas), 0, size_t(side) * side); }

    // A reference canvas with the current clip.
    ref::Canvas reference() const {
        // Only the clip is carried over. The camera is not, so a test that moves it must shift the
        // reference's coordinates itself.
        ref::Canvas c(side, side);
        const DrawState& s = *current_state();
        c.cx0 = s.clip_x0;
        c.cx1 = s.clip_x1;
        c.cy0 = s.clip_y0;
        c.cy1 = s.clip_y1;
        return c;
    }

    // "" when the target's write counts equal want's, else where they differ.
    std::string differences(const std::vector<int>& want) const {
        const uint8_t* got = surface_pixels(canvas);
        std::ostringstream out;
        int shown = 0, total = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // The canvas holds bytes and the expectation holds ints, so an expected value
                // above 255 could never match.
                const int g = got[y * side + x], w = want[size_t(y * side + x)];
                if (g == w) continue;
                ++total;
                // Lists the first six differing pixels; total goes on counting the rest.
                if (shown++ < 6) out << " (" << x << "," << y << ") got " << g << " want " << w;
            }
        if (total == 0) return "";
        return std::to_string(total) + " pixels differ:" + out.str();
    }

    // Draws with the engine and with the reference from a clear canvas.
    std::string compare(const std::function<void()>& engine, const std::function<void(ref::Canvas&)>& slow) {
        // The clip must be set before the call, because the reference picks it up from the current
        // state right after the engine has drawn. The clear comes first so that counts of an
        // earlier shape don't add up with this one.
        clear();
        engine();
        ref::Canvas want = reference();
        slow(want);
        return differences(want.count);
    }

    Surface* canvas = nullptr;
};

// Expected write counts given as runs: row y, columns x0 to x1, count n.
struct PixelRun {
    int y, x0, x1, n;
};

// One row of the exact-pixel table. The call is stored as a function so that it runs only after
// the canvas has been cleared; an empty run list means that nothing may be drawn.
struct TableCase {
    const char* what;
    std::function<void()> draw;
    std::vector<PixelRun> runs;
};

// Both ends of a run are included and overlapping runs add up. {5, 5, 15, 2} puts 2 into the
// eleven cells from 5 * 64 + 5 = 325 to 335. Runs must lie on the canvas, as nothing here clips
// them.
std::vector<int> counts_of(const std::vector<PixelRun>& runs) {
    std::vector<int> want(size_t(side) * side, 0);
    for (const PixelRun& r : runs)
        for (int x = r.x0; x <= r.x1; ++x) want[size_t(r.y * side + x)] += r.n;
    return want;
}

TEST_F(ShapeTest, ExactPixelsOfSmallShapes) {
    // The counts pin down which part of a shape owns a pixel. A rectangle one row high has its top
    // and bottom edge on the same row, so each pixel counts 2. One column wide, the two sides
    // coincide on rows 6 to 8 and count 2, while rows 5 and 9 count 1: the corners belong to the
    // horizontal edges and the sides leave them out. A circle outline of radius 0 puts four writes
    // on its centre.
    const TableCase cases[] = {
        {"circfill r 0", [] { fill_circle(10, 10, 0); }, {{10, 10, 10, 1}}},
        {"circfill r 0.5: 2 x 2", [] { fill_circle(10, 10, 0.5); }, {{9, 9, 10, 1}, {10, 9, 10, 1}}},
        {"circfill r 1: plus", [] { fill_circle(10, 10, 1); }, {{9, 10, 10, 1}, {10, 9, 11, 1}, {11, 10, 10, 1}}},
        {"circfill r 1.5",
         [] { fill_circle(10, 10, 1.5); },
         {{8, 9, 10, 1}, {9, 8, 11, 1}, {10, 8, 11, 1}, {11, 9, 10, 1}}},
        {"circfill r -0.4: one pixel", [] { fill_circle(10, 10, -0.4); }, {{10, 10, 10, 1}}},
        {"circfill r -0.5: nothing", [] { fill_circle(10, 10, -0.5); }, {}},
        {"circ r 0: centre four times", [] { draw_circle(10, 10, 0); }, {{10, 10, 10, 4}}},
        {"circ r 1",
         [] { draw_circle(10, 10, 1); },
         {{10, 9, 9, 1}, {10, 11, 11, 1}, {9, 10, 10, 2}, {11, 10, 10, 2}}},
        {"circ r 2",
         [] { draw_circle(10, 10, 2); },
         {{8, 9, 11, 1}, {12, 9, 11, 1}, {9, 8, 8, 1}, {10, 8, 8, 1}, {11, 8, 8, 1}, {9, 12, 12, 1}, {10, 12, 12, 1},
          {11, 12, 12, 1}}},
        {"rect one row high: twice", [] { draw_rect(5, 5, 15, 5); }, {{5, 5, 15, 2}}},
        {"rect one column wide",
         [] { draw_rect(5, 5, 5, 9); },
         {{5, 5, 5, 1}, {6, 5, 5, 2}, {7, 5, 5, 2}, {8, 5, 5, 2}, {9, 5, 5, 1}}},
        {"rectfill corners in any order", [] { fill_rect(7, 4, 3, 2); }, {{2, 3, 7, 1}, {3, 3, 7, 1}, {4, 3, 7, 1}}},
        {"rrectfill radius 2",
         [] { fill_round_rect(2, 2, 10, 8, 2); },
         {{2, 4, 9, 1}, {3, 3, 10, 1}, {4, 2, 11, 1}, {5, 2, 11, 1}, {6, 2, 11, 1}, {7, 2, 11, 1}, {8, 3, 10, 1},
          {9, 4, 9, 1}}},
        {"rrect radius 0: plain outline once",
         [] { draw_round_rect(2, 2, 10, 8, 0); },
         {{2, 2, 11, 1}, {9, 2, 11, 1}, {3, 2, 2, 1}, {4, 2, 2, 1}, {5, 2, 2, 1}, {6, 2, 2, 1}, {7, 2, 2, 1},
          {8, 2, 2, 1}, {3, 11, 11, 1}, {4, 11, 11, 1}, {5, 11, 11, 1}, {6, 11, 11, 1}, {7, 11, 11, 1},
          {8, 11, 11, 1}}},
        {"rrectfill width 0: nothing", [] { fill_round_rect(2, 2, 0, 5, 1); }, {}},
        {"rrectfill radius -3 spills two rows each way",
         [] { fill_round_rect(2, 5, 10, 8, -3); },
         {{3, 2, 11, 1}, {4, 2, 11, 1}, {5, 2, 11, 1}, {6, 2, 11, 1}, {7, 2, 11, 1}, {8, 2, 11, 1}, {9, 2, 11, 1},
          {10, 2, 11, 1}, {11, 2, 11, 1}, {12, 2, 11, 1}, {13, 2, 11, 1}, {14, 2, 11, 1}}},
        {"ovalfill 3 x 3: plus sign", [] { fill_oval(2, 2, 4, 4); }, {{2, 3, 3, 1}, {3, 2, 4, 1}, {4, 3, 3, 1}}},
        {"oval 3 x 3: four pixels",
         [] { draw_oval(2, 2, 4, 4); },
         {{2, 3, 3, 1}, {3, 2, 2, 1}, {3, 4, 4, 1}, {4, 3, 3, 1}}},
        {"ovalfill 2 x 8: whole box",
         [] { fill_oval(2, 2, 3, 9); },
         {{2, 2, 3, 1}, {3, 2, 3, 1}, {4, 2, 3, 1}, {5, 2, 3, 1}, {6, 2, 3, 1}, {7, 2, 3, 1}, {8, 2, 3, 1},
          {9, 2, 3, 1}}},
        {"oval 2 x 8: whole box",
         [] { draw_oval(3, 9, 2, 2); },
         {{2, 2, 3, 1}, {3, 2, 3, 1}, {4, 2, 3, 1}, {5, 2, 3, 1}, {6, 2, 3, 1}, {7, 2, 3, 1}, {8, 2, 3, 1},
          {9, 2, 3, 1}}},
        {"ovalfill 11 x 7",
         [] { fill_oval(2, 2, 12, 8); },
         {{2, 5, 9, 1}, {8, 5, 9, 1}, {3, 3, 11, 1}, {7, 3, 11, 1}, {4, 2, 12, 1}, {5, 2, 12, 1}, {6, 2, 12, 1}}},
        {"oval 11 x 7: the boundary of that set",
         [] { draw_oval(2, 2, 12, 8); },
         {{2, 5, 9, 1}, {8, 5, 9, 1}, {3, 3, 4, 1}, {3, 10, 11, 1}, {7, 3, 4, 1}, {7, 10, 11, 1}, {4, 2, 2, 1},
          {4, 12, 12, 1}, {5, 2, 2, 1}, {5, 12, 12, 1}, {6, 2, 2, 1}, {6, 12, 12, 1}}},
        {"trifill on one row", [] { fill_triangle(0, 5, 10, 5, 20, 5); }, {{5, 0, 20, 1}}},
        {"trifill of one point", [] { fill_triangle(4, 4, 4, 4, 4, 4); }, {{4, 4, 4, 1}}},
        {"line of one point", [] { draw_line(3, 3, 3, 3); }, {{3, 3, 3, 1}}},
        {"line x-major", [] { draw_line(0, 0, 5, 2); }, {{0, 0, 1, 1}, {1, 2, 3, 1}, {2, 4, 5, 1}}},
        {"line x-major reversed", [] { draw_line(5, 2, 0, 0); }, {{0, 0, 1, 1}, {1, 2, 3, 1}, {2, 4, 5, 1}}},
        {"line diagonal", [] { draw_line(3, 0, 0, 3); }, {{0, 3, 3, 1}, {1, 2, 2, 1}, {2, 1, 1, 1}, {3, 0, 0, 1}}},
    };
    for (const TableCase& c : cases) {
        clear();
        c.draw();
        // Compares with the hand-written runs and not with the reference, so an error shared by
        // the engine and the reference would still be noticed here.
        EXPECT_EQ(differences(counts_of(c.runs)), "") << c.what;
    }
}

// Vertices are (2, 2), (12, 5) and (2, 8). Row 6 shows column 2 of the vertical side and columns 7
// to 11 of the shallow lower side, which covers ten columns in three rows and so needs several
// pixels per row.
TEST_F(ShapeTest, OutlinedTriangleRows) {
    // Only the rows the example names: row 2, row 6 and row 8.
    draw_triangle(2, 2, 12, 5, 2, 8);
    const uint8_t* p = surface_pixels(canvas);
    // Turns the first 16 write counts of a row into digits, so a pixel written twice would read as
    // 2 and not pass as drawn.
    auto row = [&](int y) {
        std::string s;
        for (int x = 0; x < 16; ++x) s += char('0' + p[y * side + x]);
        return s;
    };
    EXPECT_EQ(row(2), "0011000000000000");
    EXPECT_EQ(row(6), "0010000111110000");
    EXPECT_EQ(row(8), "0011000000000000");
}

TEST_F(ShapeTest, ClipAndCameraLimitShapes) {
    set_clip(0, 8, side, 5, false);  // rows 8 to 12
    clear();
    // The rectangle's top row 5 and bottom row 15 both lie outside the clip, so only columns 5 and
    // 15 may appear.
    draw_rect(5, 5, 15, 15);
    std::vector<PixelRun> runs;
    for (int y = 8; y <= 12; ++y) {
        runs.push_back({y, 5, 5, 1});
        runs.push_back({y, 15, 15, 1});
    }
    EXPECT_EQ(differences(counts_of(runs)), "") << "side columns only, no top or bottom edge";
    reset_clip();

    // A negative width grows leftwards: columns -7 to 2, seen through a camera.
    set_camera(-10, 0);
    clear();
    fill_round_rect(2, 2, -10, 8, 2);
    reset_camera();
    ref::Canvas want = reference();
    // The reference knows no camera, so x is given as 2 + 10 = 12. With a width of -10 the columns
    // end at that x, giving 3 to 12 on the canvas.
    ref::fill_round_rect(want, 12, 2, -10, 8, 2);
    EXPECT_EQ(differences(want.count), "");
    // Both start values lie off the canvas, so an empty result fails the two checks below.
    int leftmost = side, rightmost = -1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (surface_pixels(canvas)[y * side + x]) {
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
    EXPECT_EQ(leftmost, 3) << "columns -7 to 2, moved right by the camera's 10";
    EXPECT_EQ(rightmost, 12);

    // Every shape kind moves with the camera exactly as its coordinates would.
    const std::function<void(int)> shapes[] = {
        [](int d) { fill_rect(3 + d, 4, 20 + d, 9); },         [](int d) { draw_rect(3 + d, 4, 20 + d, 9); },
        [](int d) { fill_circle(20 + d, 20, 7.5); },           [](int d) { draw_circle(20 + d, 20, 7); },
        [](int d) { fill_round_rect(5 + d, 5, 20, 15, 4); },   [](int d) { draw_round_rect(5 + d, 5, 20, 15, 4); },
        [](int d) { fill_oval(4 + d, 6, 30 + d, 22); },            [](int d) { draw_oval(4 + d, 6, 30 + d, 22); },
        [](int d) { fill_triangle(3 + d, 2, 40 + d, 17, 9 + d, 30); },
        [](int d) { draw_triangle(3 + d, 2, 40 + d, 17, 9 + d, 30); },
        [](int d) { draw_line(1 + d, 2, 50 + d, 33); },
    };
    // Draws each shape at offset 0 through a camera of -7, then at offset 7 without a camera, and
    // expects identical canvases.
    for (size_t i = 0; i < std::size(shapes); ++i) {
        clear();
        set_camera(-7, 0);
        shapes[i](0);
        reset_camera();
        // A copy is needed because the next clear wipes the same pixel memory.
        const std::vector<uint8_t> moved(surface_pixels(canvas), surface_pixels(canvas) + side * side);
        clear();
        shapes[i](7);
        EXPECT_EQ(std::vector<uint8_t>(surface_pixels(canvas), surface_pixels(canvas) + side * side), moved)
            << "shape " << i;
    }
}

// Clip rectangles that cut shapes on every side, and the whole canvas.
const int clips[][4] = {{0, 0, side, side}, {5, 7, 30, 20}, {0, 40, side, 3}, {33, 0, 1, side}, {20, 20, 0, 0}};

// Runs filled and outlined circles over all clips, the empty one included, with centres in the
// middle, near a corner and off the canvas.
TEST_F(ShapeTest, CirclesMatchTheReference) {
    const int centres[][2] = {{32, 32}, {3, 60}, {-4, 10}, {70, 70}};
    for (const auto& clip : clips) {
        set_clip(clip[0], clip[1], clip[2], clip[3], false);
        for (const auto& o : centres)
            for (int d = -3; d <= 160; ++d)
                for (double extra : {0.0, 0.3}) {
                    // Steps through whole and half radii and through values 0.3 further from zero,
                    // from -1.8 to 80.3. The exact halves sit on rounding borders such as -0.5,
                    // where the table above expects a filled circle to vanish; d = -1 gives that
                    // -0.5 and also -0.8.
                    const double r = d / 2.0 + (d >= 0 ? extra : -extra);
                    EXPECT_EQ(compare([&] { fill_circle(o[0], o[1], r); },
                                      [&](ref::Canvas& c) { ref::fill_circle(c, o[0], o[1], r); }),
                              "")
                        << "circfill " << o[0] << "," << o[1] << " r " << r;
                    EXPECT_EQ(compare([&] { draw_circle(o[0], o[1], r); },
                                      [&](ref::Canvas& c) { ref::draw_circle(c, o[0], o[1], r); }),
                              "")
                        << "circ " << o[0] << "," << o[1] << " r " << r;
                }
    }
}

TEST_F(ShapeTest, RoundedRectanglesMatchTheReference) {
    // A fixed seed and plain remainders, without a library distribution, give the same rectangles
    // on every platform, so a failure can be repeated. The generator isn't reseeded per clip, so
    // each clip gets different ones.
    std::mt19937 rng(7);
    for (const auto& clip : clips) {
        set_clip(clip[0], clip[1], clip[2], clip[3], false);
        for (int i = 0; i < 1500; ++i) {
            const int x = int(rng() % 80) - 8, y = int(rng() % 80) - 8;
            // Sizes run from -30 to 30 and radii from -4 to 17, so zero and negative sizes,
            // negative radii and radii larger than half the rectangle all fall in the range.
            const int w = int(rng() % 61) - 30, h = int(rng() % 61) - 30, r = int(rng() % 22) - 4;
            EXPECT_EQ(compare([&] { fill_round_rect(x, y, w, h, r); },
                              [&](ref::Canvas& c) { ref::fill_round_rect(c, x, y, w, h, r); }),
                      "")
                << "rrectfill " << x << "," << y << " " << w << "x" << h << " r " << r;
            EXPECT_EQ(compare([&] { draw_round_rect(x, y, w, h, r); },
                              [&](ref::Canvas& c) { ref::draw_round_rect(c, x, y, w, h, r); }),
                      "")
                << "rrect " << x << "," << y << " " << w << "x" << h << " r " << r;
        }
    }
}

// Covers each size from 1 x 1 to 48 x 48, so that odd and even widths and heights meet in all
// combinations.
TEST_F(ShapeTest, OvalsMatchTheReference) {
    const int corners[][2] = {{2, 3}, {-9, 30}, {20, -15}};
    for (const auto& clip : clips) {
        set_clip(clip[0], clip[1], clip[2], clip[3], false);
        for (const auto& o : corners)
            for (int w = 1; w <= 48; ++w)
                for (int h = 1; h <= 48; ++h) {
                    // The corners are inclusive, hence the - 1: a width of 1 gives x1 equal to x0.
                    const int x0 = o[0], y0 = o[1], x1 = o[0] + w - 1, y1 = o[1] + h - 1;
                    EXPECT_EQ(compare([&] { fill_oval(x0, y0, x1, y1); },
                                      [&](ref::Canvas& c) { ref::oval(c, x0, y0, x1, y1, false); }),
                              "")
                        << "ovalfill " << w << "x" << h << " at " << x0 << "," << y0;
                    // The engine gets the corners swapped while the reference gets them in order,
                    // so this also checks that corner order has no effect.
                    EXPECT_EQ(compare([&] { draw_oval(x1, y1, x0, y0); },
                                      [&](ref::Canvas& c) { ref::oval(c, x0, y0, x1, y1, true); }),
                              "")
                        << "oval " << w << "x" << h << " at " << x0 << "," << y0;
                }
    }
}

TEST_F(ShapeTest, TrianglesAndLinesMatchTheReference) {
    std::mt19937 rng(11);
    // Yields -23 to 86, so vertices fall on the canvas and beyond each of its sides.
    auto coord = [&] { return int(rng() % 110) - 23; };
    for (const auto& clip : clips) {
        set_clip(clip[0], clip[1], clip[2], clip[3], false);
        for (int i = 0; i < 3000; ++i) {
            int v[6];
            for (int& c : v) c = coord();
            // Shared rows and columns make the vertex-order tie-breaks matter.
            if (i % 3 == 0) v[3] = v[1];
            // The first and third vertex now share a column. When i is a multiple of 15 the first
            // two share a row as well, which makes a right-angled triangle.
            if (i % 5 == 0) v[4] = v[0];
            EXPECT_EQ(compare([&] { fill_triangle(v[0], v[1], v[2], v[3], v[4], v[5]); },
                              [&](ref::Canvas& c) { ref::triangle(c, v[0], v[1], v[2], v[3], v[4], v[5], false); }),
                      "")
                << "trifill " << v[0] << "," << v[1] << " " << v[2] << "," << v[3] << " " << v[4] << "," << v[5];
            EXPECT_EQ(compare([&] { draw_triangle(v[0], v[1], v[2], v[3], v[4], v[5]); },
                              [&](ref::Canvas& c) { ref::triangle(c, v[0], v[1], v[2], v[3], v[4], v[5], true); }),
                      "")
                << "tri " << v[0] << "," << v[1] << " " << v[2] << "," << v[3] << " " << v[4] << "," << v[5];
            // Reuses the first two vertices, so every third line is horizontal because of the
            // shared row set above.
            EXPECT_EQ(compare([&] { draw_line(v[0], v[1], v[2], v[3]); },
                              [&](ref::Canvas& c) { ref::line(c, v[0], v[1], v[2], v[3]); }),
                      "")
                << "line " << v[0] << "," << v[1] << " " << v[2] << "," << v[3];
        }
    }
}

TEST_F(ShapeTest, TriangleEdgesPickTheLinePixels) {
    // A triangle whose middle and bottom vertices coincide is one edge, walked
    // from the top: it must cover exactly the line between the same points,
    // steep or shallow, going left or right, with even and odd widths.
    std::mt19937 rng(5);
    for (int i = 0; i < 4000; ++i) {
        // The ranges keep both points on the canvas: x stays within 2 to 61 and y1 reaches at most
        // 31 + 30 = 61.
        const int x0 = int(rng() % 60) + 2, y0 = int(rng() % 30) + 2;
        // At least one row below y0, so the single vertex is the top one.
        const int x1 = int(rng() % 60) + 2, y1 = y0 + 1 + int(rng() % 30);
        clear();
        // Two of the triangle's sides join the same pair of points, yet the counts must equal
        // those of one line, so the shared pixels may be written only once.
        draw_triangle(x0, y0, x1, y1, x1, y1);
        ref::Canvas want = reference();
        ref::line(want, x0, y0, x1, y1);
        ASSERT_EQ(differences(want.count), "") << "edge " << x0 << "," << y0 << " to " << x1 << "," << y1;
    }
}

// Huge shapes seen through a small window: the engine jumps over the steps
// that cannot be visible, the reference takes every one of them.
TEST_F(ShapeTest, HugeShapesMatchTheReferenceThroughAWindow) {
    // The visible window is columns and rows 8 to 55.
    set_clip(8, 8, 48, 48, false);
    const int64_t R = 400000;
    // Centres that put the window at the top, on the diagonal and at the side.
    const int64_t places[][2] = {{30, R + 20}, {int64_t(-R * 0.7071) + 30, int64_t(R * 0.7071) + 30}, {-R + 30, 25}};
    for (const auto& o : places)
        for (double r : {double(R), R + 0.5, R + 1.0, R + 1.5}) {
            // With r = R the first place puts the circle's top at row R + 20 - R = 20, and the
            // third puts its right end at column -R + 30 + R = 30. Both lie in the window.
            const int32_t cx = int32_t(o[0]), cy = int32_t(o[1]);
            EXPECT_EQ(compare([&] { fill_circle(cx, cy, r); }, [&](ref::Canvas& c) { ref::fill_circle(c, cx, cy, r); }),
                      "")
                << "circfill at " << cx << "," << cy << " r " << r;
            EXPECT_EQ(compare([&] { draw_circle(cx, cy, r); }, [&](ref::Canvas& c) { ref::draw_circle(c, cx, cy, r); }),
                      "")
                << "circ at " << cx << "," << cy << " r " << r;
            // The fraction is cut off, so R and R + 0.5 give the same rounded rectangle.
            const int32_t rr = int32_t(r);
            // In the first place the top edge falls on row 400020 - 400000 = 20 and crosses the
            // window. In the other two the window lies deep inside the rectangle, so the fill must
            // cover it and the outline must leave it empty.
            EXPECT_EQ(compare([&] { fill_round_rect(cx - 2 * rr, cy - rr, 4 * rr, 2 * rr, rr - 1); },
                              [&](ref::Canvas& c) { ref::fill_round_rect(c, cx - 2 * rr, cy - rr, 4 * rr, 2 * rr, rr - 1); }),
                      "")
                << "rrectfill around " << cx << "," << cy;
            EXPECT_EQ(compare([&] { draw_round_rect(cx - 2 * rr, cy - rr, 4 * rr, 2 * rr, rr - 1); },
                              [&](ref::Canvas& c) { ref::draw_round_rect(c, cx - 2 * rr, cy - rr, 4 * rr, 2 * rr, rr - 1); }),
                      "")
                << "rrect around " << cx << "," << cy;
        }
    // Ovals of several proportions, with the window at the top, the side,
    // the flat and the steep parts of the curve.
    const int64_t boxes[][2] = {{300000, 300000}, {300001, 180000}, {120000, 400001}, {9, 500000}, {500000, 7}};
    for (const auto& wh : boxes) {
        const int64_t W = wh[0], H = wh[1];
        // Offsets from the oval's upper left corner that are to appear at canvas point (30, 30).
        // The last one brings the right end into view: x1 becomes 30 - (W - 20) + W - 1 = 49 for
        // every W.
        const int64_t spots[][2] = {{W / 2, 0}, {0, H / 2}, {W / 7, H / 8}, {W / 3, H / 40}, {W / 40, H / 3},
                                    {W - 20, H / 2 + 3}};
        for (const auto& spot : spots) {
            // For a width of 300000 and the first spot this gives x0 = 30 - 150000 = -149970 and
            // y0 = 30, so the top of the curve is at (30, 30).
            const int32_t x0 = int32_t(30 - spot[0]), y0 = int32_t(30 - spot[1]);
            const int32_t x1 = int32_t(x0 + W - 1), y1 = int32_t(y0 + H - 1);
            EXPECT_EQ(compare([&] { fill_oval(x0, y0, x1, y1); },
                              [&](ref::Canvas& c) { ref::oval(c, x0, y0, x1, y1, false); }),
                      "")
                << "ovalfill " << W << "x" << H << " seen at " << spot[0] << "," << spot[1];
            EXPECT_EQ(compare([&] { draw_oval(x0, y0, x1, y1); },
                              [&](ref::Canvas& c) { ref::oval(c, x0, y0, x1, y1, true); }),
                      "")
                << "oval " << W << "x" << H << " seen at " << spot[0] << "," << spot[1];
        }
    }
    std::mt19937 rng(3);
    // Yields -600000 to 600000, which is far off the canvas in nearly all draws.
    auto far = [&] { return int(rng() % 1200001) - 600000; };
    for (int i = 0; i < 40; ++i) {
        // Vertices far outside, arranged so that edges cross the window.
        int v[6] = {far(), far(), 32 + int(rng() % 40) - 20, 32 + int(rng() % 40) - 20, far(), far()};
        // The middle vertex lies within 12 to 51 on both axes and thus inside the window, so the
        // two sides that meet there must pass through it.
        EXPECT_EQ(compare([&] { fill_triangle(v[0], v[1], v[2], v[3], v[4], v[5]); },
                          [&](ref::Canvas& c) { ref::triangle(c, v[0], v[1], v[2], v[3], v[4], v[5], false); }),
                  "")
            << "trifill " << v[0] << "," << v[1] << " " << v[2] << "," << v[3] << " " << v[4] << "," << v[5];
        EXPECT_EQ(compare([&] { draw_triangle(v[0], v[1], v[2], v[3], v[4], v[5]); },
                          [&](ref::Canvas& c) { ref::triangle(c, v[0], v[1], v[2], v[3], v[4], v[5], true); }),
                  "")
            << "tri " << v[0] << "," << v[1] << " " << v[2] << "," << v[3] << " " << v[4] << "," << v[5];
        // The far end is the near end mirrored, so the line's midpoint is (30, 25) whatever a and
        // b are, and the line always crosses the window.
        const int a = far(), b = far();
        EXPECT_EQ(compare([&] { draw_line(a, b, 60 - a, 50 - b); }, [&](ref::Canvas& c) { ref::line(c, a, b, 60 - a, 50 - b); }),
                  "")
            << "line " << a << "," << b;
    }
}

TEST_F(ShapeTest, HugeShapesCostOnlyTheirVisiblePart) {
    // Step by step, each of these would take seconds, all of them minutes;
    // clipped first, all together take well under one second. The bound
    // leaves room for a sanitized build on a busy machine.
    const auto start = std::chrono::steady_clock::now();
    // Five rounds over shapes of up to billions of pixels across; i shifts two of them a little.
    // The pixels drawn here aren't examined, only the time.
    for (int i = 0; i < 5; ++i) {
        fill_circle(0, 0, 1e9);
        draw_circle(i, -700000000, 1e9);
        fill_circle(-700000000, 700000000, 1e9 + 0.5);
        // The centre is about 999999999.7 from the origin, so this outline passes within a pixel
        // of the canvas corner and the visible steps can't just be skipped.
        draw_circle(-707106781, 707106781, 1e9);
        fill_oval(-1000000000, -500000000, 1000000000, 500000000);
        draw_oval(-1000000000, -10, 1000000000, 2000000000);
        fill_oval(-1000000000, 0, 1000000000, 2000000000);
        draw_oval(-1000000000, -1000000000, 1000000000, 1000000000);
        fill_oval(-1000, -1000000000, 1000, 1000000000);
        draw_oval(-1000000000, -1000, 1000000000, 1000);
        fill_oval(-1000000000, 20, 1000000000, 500000000 + i);
        draw_oval(-3, -1000000000, 3, 1000000000);
        fill_round_rect(-2000000000, -2000000000, 2100000000, 2100000000, 2000000000);
        draw_round_rect(-2000000000, -2000000000, 2100000000, 2100000000, 1000000000);
        draw_line(-1000000000, -999999999, 1000000000, 1000000001);
        // The rows run from 1000000000 to -2000000000, a difference of 3000000000 that doesn't fit
        // a signed 32-bit integer. The triangles below span 4000000000 columns.
        draw_line(-1000000000, 1000000000, 1000000000, -2000000000);
        fill_triangle(-2000000000, -2000000000, 2000000000, 5, -5, 2000000000);
        draw_triangle(-2000000000, 7, 2000000000, 9, 30, 2000000000);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The limit is in seconds and is stretched by the build's slowdown factor.
    EXPECT_LT(seconds, 20 * build_slowdown);
    // The first circle covers the whole canvas: every pixel written once per round.
    clear();
    // The rounds above left their own counts behind, so this needs the fresh canvas to come out as
    // exactly 1 everywhere.
    fill_circle(0, 0, 1e9);
    EXPECT_EQ(differences(std::vector<int>(size_t(side) * side, 1)), "");
}

TEST_F(ShapeTest, ExtremeCoordinatesStayInside) {
    // Coordinates minus the camera lie about 2^32 off the canvas; wrapped to
    // 32 bits they would land on it at (1, 1).
    set_camera(INT32_MAX, INT32_MAX);
    clear();
    // Minus the camera this is -2147483648 - 2147483647 = -4294967295, which is 1 modulo 2^32. The
    // sums below only go up from the minimum, so the test's own arithmetic doesn't overflow.
    const int32_t m = INT32_MIN;
    fill_rect(m, m, m + 3, m + 3);
    draw_rect(m, m, m + 3, m + 3);
    fill_circle(m + 5, m + 5, 3);
    draw_circle(m + 5, m + 5, 3);
    fill_round_rect(m, m, 10, 10, 2);
    draw_round_rect(m, m, 10, 10, 2);
    fill_oval(m, m, m + 9, m + 9);
    draw_oval(m, m, m + 9, m + 9);
    fill_triangle(m, m, m + 9, m, m, m + 9);
    draw_triangle(m, m, m + 9, m, m, m + 9);
    draw_line(m, m, m + 9, m + 3);
    // The shapes that follow are given in plain canvas coordinates, as the reference expects them.
    reset_camera();
    EXPECT_EQ(differences(std::vector<int>(size_t(side) * side, 0)), "");
    // The triangle's orientation product exceeds 32 bits here.
    clear();
    fill_triangle(-300000, 0, 300000, 1, 10, 40);
    ref::Canvas want = reference();
    ref::triangle(want, -300000, 0, 300000, 1, 10, 40, false);
    EXPECT_EQ(differences(want.count), "");
    clear();
    fill_round_rect(0, 0, side, side, INT32_MAX);
    // Starts from a new reference canvas; otherwise the triangle's counts would stay in the
    // expectation.
    want = reference();
    ref::fill_round_rect(want, 0, 0, side, side, INT32_MAX);
    EXPECT_EQ(differences(want.count), "") << "r + 1 computed in 64 bits";
}

}  // namespace

// Without blending, rows that span the whole target are filled as one block;
// a patterned fill must still go row by row.
TEST_F(ShapeTest, LinesWithoutBlendingWriteTheirMappedInk) {
    // Without blending a plain line stores its mapped colour 1 directly and a
    // patterned one picks per pixel: the pixels must be the reference's,
    // each in the colour the pattern gives it.
    reset_blend();
    // Colour 9 is now stored as 17 while 4 keeps its own value, so the result tells a mapped
    // colour from an unmapped one. With blending off, the canvas bytes are colours and no longer
    // write counts.
    set_pal_entry(9, 17, false);
    set_colors(9, 4);
    std::mt19937 rng(5);
    auto coord = [&] { return int(rng() % 110) - 23; };
    // A fill pattern and what its set bits mean: with transparent they leave the pixel alone,
    // without it they take the second colour.
    struct Ink {
        uint16_t pattern;
        bool transparent;
    };
    for (const Ink ink : {Ink{0, false}, Ink{0xA5C3, true}, Ink{0xA5C3, false}})
        for (const auto& clip : clips) {
            set_fill_pattern(ink.pattern, ink.transparent);
            set_clip(clip[0], clip[1], clip[2], clip[3], false);
            for (int i = 0; i < 400; ++i) {
                const int x0 = coord(), y0 = coord(), x1 = coord(), y1 = coord();
                clear();
                draw_line(x0, y0, x1, y1);
                ref::Canvas want = reference();
                ref::line(want, x0, y0, x1, y1);
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x) {
                        // Reuses the reference's count as the expected colour: any pixel the line
                        // touches is replaced in place, and the rest keep 0, the cleared value.
                        int& w = want.count[size_t(y * side + x)];
                        if (!w) continue;
                        // The pattern is a 4 x 4 tile, one bit per pixel with x in the low two
                        // bits. For 0xA5C3, pixel (5, 2) uses bit 1 + 8 = 9, which is clear, so
                        // colour 17; pixel (4, 2) uses bit 8, which is set, so 4 or nothing.
                        const bool bit = (ink.pattern >> ((x & 3) | ((y & 3) << 2))) & 1;
                        w = !bit ? 17 : ink.transparent ? 0 : 4;
                    }
                ASSERT_EQ(differences(want.count), "") << "line " << x0 << "," << y0 << " " << x1 << "," << y1
                                                       << " pattern " << ink.pattern << " clip " << clip[0];
            }
        }
    // Undoes the mapping of 9 to 17.
    reset_pal();
}

TEST_F(ShapeTest, FullWidthFillsWithoutBlendingCoverExactlyTheirRows) {
    reset_blend();
    struct Case {
        uint16_t pattern;
        bool transparent;
        const char* rows;  // per row y % 4: 'a' colour 1, 'b' colour 2, '-' untouched
    };
    // 0xF0F0 sets bits 4 to 7 and 12 to 15, that is, the whole of tile rows 1 and 3. Each row is
    // therefore uniform, yet neighbouring rows differ, which a fill of the area as one block would
    // get wrong.
    for (const Case& c : {Case{0x0000, false, "aaaa"}, Case{0xF0F0, true, "a-a-"}, Case{0xF0F0, false, "abab"}}) {
        set_fill_pattern(c.pattern, c.transparent);
        set_colors(9, 4);
        clear();
        // Reaches past the canvas on both sides, so after clipping the rows are exactly side
        // pixels wide. Rows 2 to 6 are included, 5 * 64 = 320 bytes in all.
        fill_rect(-5, 2, side + 5, 6);
        const uint8_t* px = surface_pixels(canvas);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // The pattern follows the canvas row and not the rectangle's top: row 2 uses
                // rows[2], and row 4 starts again at rows[0]. For "abab" rows 2 to 6 are a, b, a,
                // b, a.
                const char kind = y >= 2 && y <= 6 ? c.rows[y & 3] : '-';
                const int want = kind == 'a' ? 9 : kind == 'b' ? 4 : 0;
                // The whole canvas is checked, so a block fill running into row 1 or row 7 would
                // fail too.
                ASSERT_EQ(px[y * side + x], want) << "(" << x << "," << y << ") pattern " << c.pattern;
            }
    }
}
