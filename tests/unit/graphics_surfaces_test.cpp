// Surfaces: records and their regions, data strings, replacement, deletion
// and the draw target.
#include "chunk_regions.h"
#include "graphics_fixture.h"

namespace {

// Lists the pixels row by row as decimal numbers with a space after each one, the last included,
// so expected texts end in a space too. Row breaks are not shown; the callers check width and
// height separately where they matter.
std::string pixels_text(const Surface* s) {
    std::string text;
    for (int i = 0; i < s->width * s->height; ++i) text += std::to_string(surface_pixels(s)[i]) + " ";
    return text;
}

// With an error given, the surface must be null and the sizes and pixels of the row are not looked
// at.
struct DataStringCase {
    const char* data;
    int width, height;    // 0 × 0: no surface
    const char* pixels;   // row-major, space-separated
    const char* error;    // the logged error, or null
};

TEST_F(GraphicsTest, SurfacesFromDataStrings) {
    // The number before the colon is the width. With h a pixel takes one hex digit, without it
    // two, in either case. The height is the count of whole pixels divided by the width, rounded
    // down: h3:0123 has 4 / 3 = 1 row and drops the last digit, while h3:01 has 2 / 3 = 0 rows and
    // fails for its size. A negative width gets that size error as well, whereas a width too large
    // for 32 bits counts as misformatted.
    const DataStringCase cases[] = {
        {"h3:012345", 3, 2, "0 1 2 3 4 5 ", nullptr},
        {"3:000102030405", 3, 2, "0 1 2 3 4 5 ", nullptr},
        {"h3:0123", 3, 1, "0 1 2 ", nullptr},
        {"2:0aFf10", 1 * 2, 1, "10 255 ", nullptr},
        {"h2:aBcD", 2, 2, "10 11 12 13 ", nullptr},
        {" +2:0102", 2, 1, "1 2 ", nullptr},
        {"h3:01", 0, 0, "", "ERR Cannot create a surface with width or height 0."},
        {"h0:0123", 0, 0, "", "ERR Cannot create a surface with width or height 0."},
        {"-2:0102", 0, 0, "", "ERR Cannot create a surface with width or height 0."},
        {"h3012345", 0, 0, "", "ERR Couldn't make surface 'ds': data string is misformatted."},
        {"h:0123", 0, 0, "", "ERR Couldn't make surface 'ds': data string is misformatted."},
        {"x2:0102", 0, 0, "", "ERR Couldn't make surface 'ds': data string is misformatted."},
        {"99999999999:00", 0, 0, "", "ERR Couldn't make surface 'ds': data string is misformatted."},
    };
    for (const DataStringCase& c : cases) {
        SCOPED_TRACE(c.data);
        Surface* s = nullptr;
        int32_t address = -1;
        const auto lines = logged([&] { s = surface_from_data_string(c.data, "ds", address); });
        if (!c.error) {
            // Stops this case before the null pointer is used, and shows the first logged line, if
            // there is one, as the reason.
            ASSERT_NE(s, nullptr) << (lines.empty() ? "" : lines[0]);
            made.push_back("ds");
            EXPECT_EQ(s->width, c.width);
            EXPECT_EQ(s->height, c.height);
            EXPECT_EQ(pixels_text(s), c.pixels);
            // Frees the name for the next case, which would otherwise find 'ds' taken and log the
            // replacement.
            logged([] { delete_surface("ds"); });
        } else {
            EXPECT_EQ(s, nullptr);
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0], c.error);
        }
    }
}

TEST_F(GraphicsTest, ExtraDigitsStayOutOfTheNextRegion) {
    // A 3-byte gap right before another surface's bytes.
    Surface* spacer = make("spacer", 3, 1);
    Surface* after = make("after", 2, 1, 0xEE);
    // The test depends on this layout: if the surfaces were not adjacent, a digit written too far
    // would land elsewhere and go unnoticed.
    ASSERT_EQ(after->address, spacer->address + 3) << regions_text();
    // Copied out now, because the record must not be read after its deletion.
    const uint32_t gap = spacer->address;
    logged([] { delete_surface("spacer"); });
    Surface* s = nullptr;
    int32_t address = -1;
    // Four digits for a width of 3 make one row of three pixels. The leftover digit 3, if stored,
    // would replace the first 238 of the following surface.
    logged([&] { s = surface_from_data_string("h3:0123", "short", address); });
    ASSERT_NE(s, nullptr);
    made.push_back("short");
    // The new surface has to fill the hole exactly, or the check on its neighbour would prove
    // nothing.
    ASSERT_EQ(s->address, gap) << regions_text();
    EXPECT_EQ(pixels_text(s), "0 1 2 ");
    EXPECT_EQ(pixels_text(after), "238 238 ") << "the digit past 3 × 1 must not reach the next surface";
}

TEST_F(GraphicsTest, ExportRoundTripsInBothDigitModes) {
    // One digit per pixel is used while the values stay at 15 or below; a single 16, even as the
    // last pixel, switches the whole string to two digits. Letters are written in upper case, and
    // the number in front is the width.
    const struct {
        std::vector<uint8_t> pixels;
        const char* text;
    } cases[] = {
        {{0, 15, 7, 1}, "h2:0F71"},
        {{0, 15, 7, 16}, "2:000F0710"},
        {{1, 2, 3, 16}, "2:01020310"},
        {{255, 0, 0, 9}, "2:FF000009"},
    };
    for (const auto& c : cases) {
        Surface* s = make("exported", 2, 2);
        std::memcpy(surface_pixels(s), c.pixels.data(), 4);
        // The export takes no surface as argument and writes out the current draw target.
        target(s);
        const std::string text = export_surface_string();
        EXPECT_EQ(text, c.text);
        Surface* back = nullptr;
        int32_t address = -1;
        logged([&] { back = surface_from_data_string(text, "reread", address); });
        made.push_back("reread");
        ASSERT_NE(back, nullptr) << text;
        // Comparing pixels and not strings shows that the reader picks the digit mode from the
        // prefix that the export wrote.
        EXPECT_EQ(pixels_text(back), pixels_text(s)) << text;
        // Both names are used again by the next case. 'exported' is still the draw target here, so
        // deleting it also moves the target off it.
        logged([] {
            delete_surface("reread");
            delete_surface("exported");
        });
    }
}

TEST_F(GraphicsTest, ReplacingMovesEveryUserToTheNewSurface) {
    Surface* old = make("a", 4, 3);
    target(old);
    // The surface is in use in two places, as draw target and as spritesheet, and both pointers
    // have to follow.
    current_state()->spritesheet = old;
    std::string result;
    const auto lines = logged([&] { result = replace_surface(8, 8, "a", -1); });
    EXPECT_EQ(result, "a");
    // The first and last lines must be different ones; what is logged between them is left open.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), " !! Surface 'a' already exists, deleting it.");
    EXPECT_EQ(lines.back(), "  . Created the 8 x 8 surface 'a'.");
    // Looked up again by name, since the replacement deletes the record that old points to.
    Surface* now = find_surface("a");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->width, 8);
    EXPECT_EQ(current_state()->target, now);
    EXPECT_EQ(current_state()->spritesheet, now);
    current_state()->spritesheet = nullptr;
}

TEST_F(GraphicsTest, ReplacingTheTargetKeepsItsClip) {
    // On the way the target passes through the one-pixel surface; the clip
    // must come out fitted to the new surface, not shrunk to that pixel.
    struct Case {
        int old_w, old_h, new_w, new_h;
        int x1, y1;  // the clip's far corner afterwards
    } cases[] = {{8, 6, 8, 6, 7, 5}, {8, 6, 20, 20, 7, 5}, {8, 6, 4, 3, 3, 2}};
    // The clip's far corner is inclusive, so an 8 x 6 surface ends at (7, 5). Going to 20 x 20
    // keeps that corner and does not grow to (19, 19); going to 4 x 3 cuts it to (3, 2).
    for (const Case& c : cases) {
        target(make("kept", c.old_w, c.old_h));
        std::string result;
        logged([&] { result = replace_surface(uint32_t(c.new_w), uint32_t(c.new_h), "kept", -1); });
        ASSERT_EQ(result, "kept");
        const DrawState& s = *current_state();
        EXPECT_EQ(s.target, find_surface("kept"));
        EXPECT_EQ(s.clip_x0, 0) << c.old_w << "x" << c.old_h << " to " << c.new_w << "x" << c.new_h;
        EXPECT_EQ(s.clip_y0, 0) << c.old_w << "x" << c.old_h << " to " << c.new_w << "x" << c.new_h;
        EXPECT_EQ(s.clip_x1, c.x1) << c.old_w << "x" << c.old_h << " to " << c.new_w << "x" << c.new_h;
        EXPECT_EQ(s.clip_y1, c.y1) << c.old_w << "x" << c.old_h << " to " << c.new_w << "x" << c.new_h;
        // Drawing reaches the far corner of the clip.
        set_colors(9, 0);
        set_pixel(c.x1, c.y1);
        EXPECT_EQ(get_pixel(c.x1, c.y1), 9);
        logged([] { delete_surface("kept"); });
    }
}

TEST_F(GraphicsTest, AFailedReplacementLeavesUsersOnThePixelSurface) {
    Surface* old = make("gone", 4, 3);
    target(old);
    std::string result = "unset";
    // Width 0 cannot be created, but the old surface is deleted before that is found out. So the
    // name is gone as well, and the users stay on the one-pixel surface that they were moved to in
    // between.
    logged([&] { result = replace_surface(0, 8, "gone", -1); });
    EXPECT_EQ(result, "");
    EXPECT_FALSE(surface_exists("gone"));
    EXPECT_EQ(current_state()->target, pixel_surface());
}

TEST_F(GraphicsTest, AWindowOverlayIsNeverReplacedUnderTheWindow) {
    Surface* overlay = make("overlay", 4, 4, 3);
    // The flag makes deletion refuse. Replacement starts by deleting, so it has to give up there,
    // before it creates a second surface of the same name.
    overlay->is_protected = 1;
    std::string result = "unset";
    const auto lines = logged([&] { result = replace_surface(2, 2, "overlay", -1); });
    EXPECT_EQ(result, "");
    // The single line shows that the refusal ended the call: no deletion and no creation was
    // logged after it.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], " !! Cannot delete protected surface 'overlay'.");
    EXPECT_EQ(find_surface("overlay"), overlay) << "the window's record is still the registered one";
    EXPECT_EQ(pixels_text(overlay), "3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 ");
    // Building a surface from a data string under the same name must meet the same refusal.
    logged([&] { result = new_surface_from_source("h1:5", "overlay", -1); });
    EXPECT_EQ(result, "");
    EXPECT_EQ(find_surface("overlay"), overlay);
}

TEST_F(GraphicsTest, DeletingTheTargetFallsBackToThePixelSurface) {
    Surface* s = make("doomed", 30, 20);
    target(s);
    current_state()->spritesheet = s;
    const auto lines = logged([] { delete_surface("doomed"); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "  . Deleted surface 'doomed'.");
    const DrawState& st = *current_state();
    EXPECT_EQ(st.target, pixel_surface());
    // The spritesheet falls back in the same way as the target, so neither pointer is left on a
    // deleted record.
    EXPECT_EQ(st.spritesheet, pixel_surface());
    // The clip shrinks with the target: a surface of one pixel has its far corner at (0, 0).
    EXPECT_EQ(st.clip_x1, 0);
    EXPECT_EQ(st.clip_y1, 0);
    current_state()->spritesheet = nullptr;
    // A second deletion finds nothing under the name and just warns.
    EXPECT_EQ(logged([] { delete_surface("doomed"); }),
              (std::vector<std::string>{" !! Could not delete inexistant surface 'doomed'."}));
}

TEST_F(GraphicsTest, SurfaceRegionsNeverCoverThePixelSurfaceByte) {
    ASSERT_EQ(chunk_info(), system_chunk_name);
    Surface* placed = nullptr;
    int32_t address = 0;
    // Asks for four bytes from address 0 on, where they would cover the byte of the pixel surface.
    // The request must fail with a null record and not be moved elsewhere.
    const auto lines = logged([&] { placed = make_surface_record(2, 2, "over_pixel", address); });
    EXPECT_EQ(placed, nullptr);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "ERR Could not create surface 'over_pixel': memory req failed.");
    // Without a fixed address the search has to pass over byte 0 too.
    Surface* first_fit = make("first_fit", 1, 1);
    EXPECT_GT(first_fit->address, 0u);
}

// A surface named like a window's screen has the screen's region name; its
// deletion must never free the screen's region, whichever comes first, and
// its own region goes no later than the screen's.
TEST_F(GraphicsTest, DeletionNeverFreesAScreensRegion) {
    for (bool screen_first : {true, false}) {
        SCOPED_TRACE(screen_first ? "screen first" : "surface first");
        Surface* look_alike = nullptr;
        if (!screen_first) look_alike = make("w_screen", 2, 2, 1);
        int32_t address = -1;
        Surface* screen = nullptr;
        // Makes a bare record that delete_surface does not find by name. It stands for a window's
        // screen and can therefore exist beside a surface called w_screen.
        logged([&] { screen = make_surface_record(3, 3, "w_screen", address); });
        ASSERT_NE(screen, nullptr);
        // 3 x 3 = 9 bytes of a known value, to show after the deletion that the memory was left
        // alone.
        std::memset(surface_pixels(screen), 6, 9);
        if (screen_first) look_alike = make("w_screen", 2, 2, 1);
        // A region is listed by name, address and size. The names are equal here, so address and
        // size, 4 bytes against 9, tell the two apart. The texts are built before the deletion
        // because look_alike must not be read after it.
        const std::string own = "w_screen_srf@" + std::to_string(look_alike->address) + "+4";
        const std::string screens = "w_screen_srf@" + std::to_string(screen->address) + "+9";
        logged([] { delete_surface("w_screen"); });
        EXPECT_NE(regions_text().find(screens), std::string::npos) << "the screen keeps its region: " << regions_text();
        EXPECT_EQ(pixels_text(screen), "6 6 6 6 6 6 6 6 6 ");
        // The surface's region must go at once in this order alone. When the screen came first it
        // may stay until the screen is destroyed, which the last check covers.
        if (!screen_first) {
            EXPECT_EQ(regions_text().find(own), std::string::npos) << "the surface's region is freed: " << regions_text();
        }
        logged([&] { destroy_surface_record(screen); });
        EXPECT_EQ(regions_text().find("w_screen_srf"), std::string::npos)
            << "both regions are gone once the screen is: " << regions_text();
    }
}

}  // namespace
