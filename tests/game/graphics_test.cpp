// Draw states, palettes, surfaces and the pixel writers as a game uses them:
// small surfaces drawn with the globals and read back with pget.
#include <lodepng.h>

#include "game_harness.h"

namespace {

// The game's lines that follow the marker line, `count` of them.
std::vector<std::string> after(const std::vector<std::string>& lines, const std::string& marker, size_t count) {
    // Only a whole line equal to the marker counts, so "one dot" does not stop at "one dot
    // transparent". The first match wins, so a marker's text must not be logged as a line of its
    // own earlier in the run.
    const int at = find_line(lines, "  . " + marker);
    // The test for a missing marker comes first, as -1 must not reach the arithmetic. With the
    // marker at index 3 and a count of 2, the log needs at least 6 lines. Otherwise the single
    // placeholder line differs from the expected block, and the failed comparison names the
    // marker.
    if (at < 0 || at + 1 + count > lines.size()) return {"<no '" + marker + "' block>"};
    return {lines.begin() + at + 1, lines.begin() + at + 1 + long(count)};
}

// The bytes are red, green and blue for each pixel, row by row from the top, so `rgb` must hold
// width * height * 3 of them: 12 for a 4 x 1 image.
std::string png_rgb(unsigned width, unsigned height, const std::vector<unsigned char>& rgb) {
    std::vector<unsigned char> png;
    // An ASSERT cannot stand here, since it returns without a value and this function returns a
    // string. After a failed encode the test goes on with whatever bytes there are.
    EXPECT_EQ(lodepng::encode(png, rgb, width, height, LCT_RGB, 8), 0u);
    return std::string(png.begin(), png.end());
}

}  // namespace

// Bit (y % 4) * 4 + x % 4 of the pattern picks the pixel's colour: a clear bit takes the low byte
// of color(0x0201), 1, and a set bit the high byte, 2. The surface is one pixel larger each way
// than the 4 x 4 pattern, so column 4 and row 4 show it repeating.
TEST_F(GameTest, FillPatternBitOrderAndTheTwoColourFlag) {
    write_main(std::string(rows_helper).append(R"lua(
newsrf('s', 5, 5) target('s')
function fill(p, t) cls(7) if t == nil then fillp(p) else fillp(p, t) end for y = 0, 4 do for x = 0, 4 do pset(x, y) end end end
color(0x0201)
fill(0x0001) log('one dot') rows(5, 5)
fill(0x0001, true) log('one dot transparent') rows(5, 5)
fill(0x8421) log('diagonal') rows(5, 5)
fill(0x00F0) log('second row') rows(5, 2)
fill(-1) log('all colour 2') rows(5, 1)
fill(-1, true) log('nothing') rows(5, 1)
fill(1.9) log('truncated') rows(5, 1)
fillp() cls(7) pset(1, 1) log('reset') rows(3, 2)
)lua"));
    GameRun r = run();
    // A script that failed ends the test here with its whole log, instead of a string of missing
    // blocks below.
    ASSERT_EQ(r.exit_status, 0) << r.log;
    const auto lines = game_lines(r);
    EXPECT_EQ(after(lines, "one dot", 5), info_lines({"21112", "11111", "11111", "11111", "21112"}));
    // With the flag, set bits leave the pixel as it was, so the 7 from cls shows where colour 2
    // stood before.
    EXPECT_EQ(after(lines, "one dot transparent", 5), info_lines({"71117", "11111", "11111", "11111", "71117"}));
    // 0x8421 has bits 0, 5, 10 and 15 set, one in each row of four and each one column further
    // right. Row 4 is row 0 again.
    EXPECT_EQ(after(lines, "diagonal", 5), info_lines({"21112", "12111", "11211", "11121", "21112"}));
    // 0x00F0 sets bits 4 to 7, which are the whole of row 1.
    EXPECT_EQ(after(lines, "second row", 2), info_lines({"11111", "22222"}));
    EXPECT_EQ(after(lines, "all colour 2", 1), info_lines({"22222"}));
    EXPECT_EQ(after(lines, "nothing", 1), info_lines({"77777"}));
    // 1.9 becomes 1, the same pattern as the first block's 0x0001.
    EXPECT_EQ(after(lines, "truncated", 1), info_lines({"21112"}));
    EXPECT_EQ(after(lines, "reset", 2), info_lines({"777", "717"}));
}

// Fractions separate the two cameras: camera() rounds down, so -0.7 becomes -1, while tcamera()
// cuts towards zero, so it becomes 0. Each case puts the camera and clip back before reading or
// before the next one starts, because these settings carry over.
TEST_F(GameTest, CameraAndClip) {
    write_main(std::string(rows_helper).append(R"lua(
newsrf('s', 6, 6) target('s') cls(0)
camera(2, 1) pset(3, 2, 1)                 -- lands on (1, 1)
camera(0.7, -0.7) pset(0, 0, 2)            -- camera (0, -1): lands on (0, 1)
camera() tcamera(0.7, -0.7) pset(5, 0, 3)  -- truncated: the camera stays (0, 0)
camera() log('camera') rows(6, 2)
cls(0) clip(1.5, 1.5, 2.9, 2.9)            -- x and y 1 to 2
for y = 0, 5 do for x = 0, 5 do pset(x, y, 4) end end
log('clip') rows(6, 4)
log(pget(0, 0) .. ' ' .. pget(1, 1))
cls(0) camera(3, 0) clip(4, 0, 2, 6, true) -- target columns 1 and 2
for x = 0, 8 do pset(x, 0, 5) end
camera() clip() log('relative') rows(6, 1)
cls(0) clip(-2, -2, 4, 20) for y = 0, 5 do for x = 0, 5 do pset(x, y, 6) end end
clip() log('negative') rows(6, 1)
)lua"));
    GameRun r = run();
    ASSERT_EQ(r.exit_status, 0) << r.log;
    const auto lines = game_lines(r);
    EXPECT_EQ(after(lines, "camera", 2), info_lines({"000003", "210000"}));
    // The fifth line is not a row but the pair of pget results, logged while the clip is still
    // set: the point outside the clip kept the 0 from cls, the one inside took the 4.
    EXPECT_EQ(after(lines, "clip", 5), info_lines({"000000", "044000", "044000", "000000", "0 4"}));
    // The relative clip has the camera taken off its corner: 4 - 3 = 1, two columns wide. Of the
    // points drawn, x = 4 and x = 5 land in columns 1 and 2.
    EXPECT_EQ(after(lines, "relative", 1), info_lines({"055000"}));
    // A clip starting left of the surface loses the part outside: from -2, four columns reach up
    // to column 1. Moving the corner to 0 and keeping the width would give "666600".
    EXPECT_EQ(after(lines, "negative", 1), info_lines({"660000"}));
}

// blend() takes the source, the destination and the result, in that order. A drawn colour first
// goes through pal(), and the mapped index then meets the colour already on the surface in the
// blend table; pairs without an entry simply store the source.
TEST_F(GameTest, PaletteMapComesBeforeTheBlendTable) {
    write_main(std::string(rows_helper).append(R"lua(
newsrf('s', 4, 1) target('s')
cls(2) pal(3, 5) blend(5, 2, 9) blend(3, 2, 7)
pset(0, 0, 3)           -- 3 maps to 5; 5 over 2 gives 9 (the entry for 3 over 2 is never read)
log('map then blend') rows(4, 1)
pal() blend() cls(5) pset(0, 0, 3) -- blend(3, 5, 7) below only after drawing once
blend(3, 5, 7) cls(5) pset(0, 0, 3) pset(1, 0, 3)
pset(2, 0, 9) pset(2, 0, 5) -- 5 over 9: identity
log('destination x 256 + source') rows(4, 1)
cls(3) pset(0, 0, 5) log('reverse order untouched') rows(1, 1)
blend() cls(1) pal(4) pset(0, 0, 4) log('pal(c) maps to 0') rows(1, 1)
pal() for d = 0, 15 do blend(6, d, d) end cls(1) pset(0, 0, 6) log('keep destination') rows(1, 1)
blend() cls(4) pal(4, 9) log('pget reads the stored index ' .. pget(0, 0))
pal() pset(1, 0, 0) log('colour 0 is drawn ' .. pget(1, 0))
palt() palt(3, true) pset(2, 0, 3) log('palt leaves primitives alone ' .. pget(2, 0))
)lua"));
    GameRun r = run();
    ASSERT_EQ(r.exit_status, 0) << r.log;
    const auto lines = game_lines(r);
    // Had the table been read with the unmapped 3, the first pixel would be 7, from the entry for
    // 3 over 2.
    EXPECT_EQ(after(lines, "map then blend", 1), info_lines({"9222"}));
    // Columns 0 and 1 are 3 over 5, which the table turns into 7. Column 2 is 5 over 9, a pair
    // without an entry, so it stores 5, and column 3 still has the 5 from cls.
    EXPECT_EQ(after(lines, "destination x 256 + source", 1), info_lines({"7755"}));
    // The entry was made for 3 over 5. Here 5 is drawn over 3, so a table indexed the wrong way
    // round would give 7.
    EXPECT_EQ(after(lines, "reverse order untouched", 1), info_lines({"5"}));
    EXPECT_EQ(after(lines, "pal(c) maps to 0", 1), info_lines({"0"}));
    // Each of the 16 destinations maps to itself for source 6, so drawing 6 changes nothing and
    // the 1 from cls stays.
    EXPECT_EQ(after(lines, "keep destination", 1), info_lines({"1"}));
    EXPECT_GE(find_line(lines, "  . pget reads the stored index 4"), 0) << r.log;
    EXPECT_GE(find_line(lines, "  . colour 0 is drawn 0"), 0) << r.log;
    EXPECT_GE(find_line(lines, "  . palt leaves primitives alone 3"), 0) << r.log;
}

// Colours are rounded down and cut to their low byte: 300 gives 44 and -0.5 gives 255. 40000 and
// -40000 give 0 instead of their low bytes, 64 and 192. A single colour argument carries two
// colours, the second in its high byte: 300 is 0x012C, so colour 1 is 44 and colour 2 is 1.
TEST_F(GameTest, ColourArgumentsWiderThanAByte) {
    write_main(R"lua(
newsrf('s', 2, 1) target('s')
local out = {}
for _, c in ipairs({300, -1, 40000, -40000, 2.9, -0.5}) do cls(c) add(out, pget(0, 0)) end
log('cls ' .. concat(out, ' '))
fillp(0x5) -- pixel 0 colour 2, pixel 1 colour 1
color(300) pset(0, 0) pset(1, 0) log('color(300) ' .. pget(0, 0) .. ' ' .. pget(1, 0))
color(5, 300) pset(0, 0) pset(1, 0) log('color(5, 300) ' .. pget(0, 0) .. ' ' .. pget(1, 0))
pset(0, 0, 0x0403) pset(0, 0) pset(1, 0) log('pset keeps its colours ' .. pget(0, 0) .. ' ' .. pget(1, 0))
pset(1, 0, nil) log('explicit nil ' .. pget(1, 0))
color(0x10000 + 0x0806) pset(0, 0) pset(1, 0) log('color keeps 16 bits ' .. pget(0, 0) .. ' ' .. pget(1, 0))
color() pset(1, 0, 9) color() pset(1, 0) log('color() ' .. pget(1, 0))
log('rgb ' .. rgb(255, 0, 0) .. ' ' .. rgb(0, 0, 0) .. ' ' .. rgb(256, 0, 0) .. ' ' .. rgb(255.9, 0, 0) .. ' ' .. rgb(40000, 1, 2))
log('hsv ' .. hsv(0, 0, 255) .. ' ' .. hsv(0, 255, 255) .. ' ' .. format('%x', hsv(85, 255, 255) % 0x100000000))
)lua");
    GameRun r = run();
    ASSERT_EQ(r.exit_status, 0) << r.log;
    const auto lines = game_lines(r);
    // These are looked up one by one, so a failure names its line and the rest are still checked.
    // In the rgb line the top byte is always 255, which makes the numbers negative: -65536 is
    // 0xFFFF0000. A red of 256 wraps to 0, and one of 40000 also ends as 0, leaving 0xFF000102.
    for (const char* line : {"  . cls 44 255 0 0 2 255", "  . color(300) 1 44", "  . color(5, 300) 44 5",
                             "  . pset keeps its colours 4 3", "  . explicit nil 0", "  . color keeps 16 bits 8 6",
                             "  . color() 0", "  . rgb -65536 -16777216 -16777216 -65536 -16776958",
                             "  . hsv -1 -65536 ff01ff00"})
        EXPECT_GE(find_line(lines, line), 0) << "missing " << line << "\n" << r.log;
}

// A data string is the row width, a colon and the pixels, with an "h" in front when each pixel is
// one hex digit instead of two. The height follows from the number of digits. Surfaces made
// without a name get the lowest free number as theirs, so '1' comes back after its deletion.
TEST_F(GameTest, SurfacesFromSizesAndDataStrings) {
    write_main(std::string(rows_helper).append(R"lua(
log(newsrf('a', 4, 3))
log(concat({srfsize('a')}, ' '))
log(concat({srfmem('a')}, ' '))
target('a')
log(newsrf('a', 8, 8))
log('still the target: ' .. concat({srfsize()}, ' '))
log(newsrf(2, 2) .. ' ' .. newsrf(2, 2))
delsrf('1')
log('reused ' .. newsrf(2, 2))
newsrf('d', 'h3:012345') target('d') log('one digit') rows(3, 2)
newsrf('d', '3:000102030405') target('d') log('two digits') rows(3, 2)
newsrf('d', 'h3:0123') target('d') log('short') log(concat({srfsize()}, ' ')) rows(3, 1)
newsrf('d', 'h2:aBcD') target('d') log('lower case') rows(2, 2)
log(tostr(srfname('d')) .. ' ' .. tostr(srfname('zz')))
log('missing ' .. concat({srfsize('zz')}, ' ') .. ' ' .. concat({srfmem('zz')}, ' '))
)lua"));
    GameRun r = run();
    ASSERT_EQ(r.exit_status, 0) << r.log;
    const auto lines = game_lines(r);
    // Making 'a' again while it is the target must move the target to the new surface, which is
    // why srfsize() without a name then gives 8 8 and not 4 3.
    EXPECT_TRUE(lines_in_order(lines, {"  . Created the 4 x 3 surface 'a'.", "  . a", "  . 4 3", "  . 2581 12 _zelto_",
                                       " !! Surface 'a' already exists, deleting it.",
                                       "  . Created the 8 x 8 surface 'a'.", "  . a", "  . still the target: 8 8",
                                       "  . 1 2", "  . Deleted surface '1'.", "  . reused 1"}))
        << r.log;
    EXPECT_EQ(after(lines, "one digit", 2), info_lines({"012", "345"}));
    EXPECT_EQ(after(lines, "two digits", 2), info_lines({"012", "345"}));
    // Four digits at width 3 make one full row; the digit left over is dropped.
    EXPECT_EQ(after(lines, "short", 2), info_lines({"3 1", "012"}));
    EXPECT_EQ(after(lines, "lower case", 2), info_lines({"ab", "cd"}));
    EXPECT_GE(find_line(lines, "  . true false"), 0) << r.log;
    // The blank at the end belongs to the expected line, since find_line compares whole lines.
    EXPECT_GE(find_line(lines, "  . missing 0 0 0 0 "), 0) << r.log;
}

// One pixel above 15 is enough to switch the whole export to two digits: changing the last pixel
// from 1 to 16 turns "h2:0F71" into "2:000F0710". Building a surface from each string and
// exporting it again must give the same string.
TEST_F(GameTest, ExpsrfRoundTripsInBothDigitModes) {
    write_main(R"lua(
newsrf('a', 2, 2) target('a')
pset(0, 0, 0) pset(1, 0, 15) pset(0, 1, 7) pset(1, 1, 1)
local one = expsrf() log(one)
pset(1, 1, 16) local two = expsrf() log(two)
newsrf('b', one) target('b') log('b ' .. expsrf())
newsrf('c', two) target('c') log('c ' .. expsrf())
)lua");
    GameRun r = run();
    ASSERT_EQ(r.exit_status, 0) << r.log;
    EXPECT_TRUE(lines_in_order(game_lines(r), {"  . h2:0F71", "  . 2:000F0710", "  . b h2:0F71", "  . c 2:000F0710"}))
        << r.log;
}

// One image exists only on disk and the other only in the packed project, so both ways of finding
// a file are used. Expected row "0241": the second pixel equals entries 2 and 3 and takes the
// lower, 0x00F000 is nearest to entry 4, and 0x020000 is entry 1 exactly.
TEST_F(GameTest, SurfacesFromPngFilesMatchTheNearestPaletteEntry) {
    // Black, a red one step away, then one pure red twice.
    write_main(std::string(rows_helper).append(R"lua(
log(palette({0x000000, 0x020000, 0xFF0000, 0xFF0000, 0x00FF00}))
log(newsrf('disk', 'disk.png'))
target('disk') rows(4, 1)
log(newsrf('packed.png'))
target('packed.png') rows(2, 1)
)lua"));
    // 0x010000 lies as near black as the next red: the lower index wins.
    write_disk_file("disk.png", png_rgb(4, 1, {0x01, 0, 0, 0xFF, 0, 0, 0, 0xF0, 0, 0x02, 0, 0}));
    // 0xFE0000 has no exact entry and goes to the nearest, 2. The surface is registered under the
    // file's name, though the value newsrf returns is logged as 1.
    write_packed_file("packed.png", png_rgb(2, 1, {0, 0xFF, 0, 0xFE, 0, 0}));
    GameRun r = run();
    ASSERT_EQ(r.exit_status, 0) << r.log;
    EXPECT_TRUE(lines_in_order(game_lines(r), {"  . 5", "  . Created the 4 x 1 surface 'disk'.",
                                               "  . Correctly loaded 'disk.png' into 'disk' surface.", "  . disk",
                                               "  . 0241", "  . Created the 2 x 1 surface 'packed.png'.",
                                               "  . Correctly loaded 'packed.png' into 'packed.png' surface.",
                                               "  . 1", "  . 42"}))
        << r.log;
}

// Palette entries read back without the top byte that rgb() sets, so rgb(0, 255, 0) returns as
// 65280. In the line "16 2", palette(16) answers 16 while the list still has its two entries. A
// list of 300 colours is cut to 256.
TEST_F(GameTest, PalettesFromListsPresetsAndImages) {
    write_main(R"lua(
log(palette({0xFF0000, rgb(0, 255, 0)}))
log(concat(palette(), ' '))
log(palette(16) .. ' ' .. #palette())
log(palette('sweetie16') .. ' ' .. #palette())
log(palette('pal.png'))
log(concat(palette(), ' '))
local t = {} for i = 1, 300 do t[i] = i end
log(palette(t))
)lua");
    // The third pixel repeats the first, so four pixels give three entries, in the order they
    // first appear: 0x010203 is 66051.
    write_disk_file("pal.png", png_rgb(4, 1, {1, 2, 3, 4, 5, 6, 1, 2, 3, 7, 8, 9}));
    GameRun r = run();
    ASSERT_EQ(r.exit_status, 0) << r.log;
    EXPECT_TRUE(lines_in_order(game_lines(r), {"  . 2", "  . 16711680 65280", "  . 16 2", "  . 16 16", "  . 3",
                                               "  . 66051 263430 460809", "  . 256"}))
        << r.log;
}

// Without a window, both deleting the target and calling target() with no name lead to the 1 x 1
// surface 'pixel'. It reads 0 even after colour 4 was drawn at (0, 0). Deleting 'a' a second time
// only warns, so the script still ends with status 0.
TEST_F(GameTest, DeletingTheTargetFallsBackToThePixelSurface) {
    write_main(R"lua(
newsrf('a', 20, 20) target('a') clip(2, 2, 10, 10)
delsrf('a')
log(srfname() .. ' ' .. concat({srfsize()}, ' '))
pset(5, 5, 3) pset(0, 0, 4)
log('pixel ' .. pget(0, 0) .. ' ' .. pget(5, 5))
newsrf('b', 3, 3) target('b') target()
log(srfname() .. ' ' .. concat({srfsize()}, ' '))
delsrf('a')
)lua");
    GameRun r = run();
    ASSERT_EQ(r.exit_status, 0) << r.log;
    EXPECT_TRUE(lines_in_order(game_lines(r), {"  . Deleted surface 'a'.", "  . pixel 1 1", "  . pixel 0 0",
                                               "  . pixel 1 1", " !! Could not delete inexistant surface 'a'."}))
        << r.log;
}

// The script restarts itself with run() and tells the second pass from the first by 'kept', which
// was never a target. If the reset deleted 'kept' too, each pass would take the first branch again
// until the harness's time limit. In the second pass, a leftover pal(1, 2) would turn the probe's
// pixel into 2.
TEST_F(GameTest, ResetDeletesOnlySurfacesThatWereDrawTargets) {
    write_main(R"lua(
if not srfname('kept') then
  newsrf('kept', 2, 2)
  newsrf('drawn', 2, 2) target('drawn')
  newsrf('big', 9, 9) target('big') clip(1, 1, 3, 3) camera(4, 4) fillp(0x5A5A) pal(1, 2) blend(1, 1, 3)
  log('first run')
  run()
else
  log('second run ' .. tostr(srfname('kept')) .. ' ' .. tostr(srfname('drawn')) .. ' ' .. tostr(srfname('big')))
  log(srfname() .. ' ' .. concat({srfsize()}, ' '))
  newsrf('probe', 1, 1) target('probe') cls(0) pset(0, 0, 1)
  log('settings reset ' .. pget(0, 0))
  stop()
end
)lua");
    GameRun r = run();
    ASSERT_EQ(r.exit_status, 0) << r.log;
    const auto lines = game_lines(r);
    // game_lines() starts after the first "Running...", so the one found here and below belongs to
    // the second pass.
    EXPECT_TRUE(lines_in_order(lines, {"  . first run", "  . Deleted surface 'big'.", "  . Running...",
                                       "  . second run true false false", "  . pixel 1 1", "  . settings reset 1"}))
        << r.log;
    // This check has to stand beside the next one: a missing line gives -1, which would pass as
    // coming before "Running...". The order in which 'big' and 'drawn' are deleted is left open.
    EXPECT_GE(find_line(lines, "  . Deleted surface 'drawn'."), 0) << r.log;
    EXPECT_LT(find_line(lines, "  . Deleted surface 'drawn'."), find_line(lines, "  . Running...")) << r.log;
    EXPECT_LT(find_line(lines, "  . Running..."), find_line(lines, "  . Deleted surface 'kept'."))
        << "the untargeted surface lives until shutdown\n" << r.log;
}

TEST_F(GameTest, BadArgumentsReportTheirErrors) {
    const struct {
        const char* call;
        // Only the start of the log line, since messages such as "Can't load bad.png: " go on with
        // a reason that is not fixed here.
        const char* line;
        // Whether the call ends the script, judged by the missing "went on" line. Only the warning
        // of delsrf lets it go on.
        bool stops;
    } cases[] = {
        {"newsrf('a', 0, 3)", "ERR Cannot create a surface with width or height 0.", true},
        {"newsrf('', 2, 2)", "ERR Cannot create a surface with an empty name.", true},
        {"newsrf()", "ERR Cannot create a surface with width or height 0.", true},
        {"newsrf('a', -1, 2)", "ERR Could not create surface 'a': memory req failed.", true},
        {"newsrf('a', 'h3012')", "ERR Couldn't make surface 'a': data string is misformatted.", true},
        {"newsrf('a', 'h3:01')", "ERR Cannot create a surface with width or height 0.", true},
        {"newsrf('a', 'missing.png')", "ERR Could not find 'missing.png'.", true},
        {"newsrf('a', 'bad.png')", "ERR Can't load bad.png: ", true},
        {"target('nope')", "ERR Cannot target inexistant surface 'nope'.", true},
        {"palette({})", "ERR Cannot use an empty palette.", true},
        {"palette('SWEETIE16')", "ERR 'SWEETIE16' isn't a preset palette.", true},
        {"palette('broken.png')", "ERR Can't load broken.png for palette generation: ", true},
        {"delsrf('nope')", " !! Could not delete inexistant surface 'nope'.", false},
        {"newsrf('a', 2, 2, 0)", "ERR Could not create surface 'a': memory req failed.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Each case replaces main.lua in the same game folder, and run() packs it afresh. The name
        // is listed for packing only once, however often the file is written.
        write_main(std::string(c.call) + "\nlog('went on')\n");
        write_disk_file("bad.png", "not a png");
        // The first four bytes are those of a real PNG signature and the rest are not. The escape
        // ends after 89 because "P" is no hex digit.
        write_disk_file("broken.png", "\x89PNG broken");
        GameRun r = run();
        const auto lines = game_lines(r);
        bool found = false;
        for (const std::string& line : lines) found = found || line.starts_with(c.line);
        EXPECT_TRUE(found) << "no line starting with " << c.line << "\n" << r.log;
        EXPECT_EQ(find_line(lines, "  . went on") >= 0, !c.stops) << r.log;
    }
}

// A window's screen becomes the target without having a surface name, so srfname() gives nil
// there. A surface that happens to be called 'w_screen' is separate from it: filling that one with
// 5 and deleting it leaves the screen's 1s in place. Once the window is gone, the target is
// 'pixel'.
TEST_F(GameTest, WindowScreensAreTargetsButNotRegisteredSurfaces) {
    write_main(R"lua(
newwin('w', 8, 4)
log('screen ' .. tostr(srfname()) .. ' ' .. concat({srfsize()}, ' '))
newsrf('a', 2, 2) target('a') log(srfname())
target() log('back ' .. tostr(srfname()) .. ' ' .. concat({srfsize()}, ' '))
cls(1) pal(1, 2, true) pset(0, 0, 1) log('the screen map leaves drawing alone ' .. pget(0, 0))
newsrf('w_screen', 2, 2) target('w_screen') cls(5) delsrf('w_screen')
target() log('screen pixels kept ' .. pget(0, 0) .. pget(1, 0))
delwin('w')
log('after the window ' .. srfname())
target('w_screen')
)lua");
    GameRun r = run();
    // No exit status is checked, as the script's last call is meant to raise an error.
    const auto lines = game_lines(r);
    EXPECT_TRUE(lines_in_order(lines, {"  . screen nil 8 4", "  . a", "  . back nil 8 4",
                                       "  . the screen map leaves drawing alone 1", "  . Deleted surface 'w_screen'.",
                                       "  . screen pixels kept 11", "  . after the window pixel",
                                       "ERR Cannot target inexistant surface 'w_screen'."}))
        << r.log;
}

TEST_F(GameTest, TargetsFollowedToANewSurfaceKeepTheirClip) {
    // A replaced target surface and a resized window screen: the draw state
    // follows each to the new record with the clip it had, fitted to the new
    // size, never left at the one pixel of the fallback it passed through.
    write_main(std::string(rows_helper).append(R"lua(
newsrf('a', 4, 2) target('a')
newsrf('a', 4, 2) rectfill(0, 0, 9, 9, 3)
log('replaced') rows(4, 2)
newwin('w', 4, 2) target() clip(1, 0, 9, 9)
winspec('screen', 6, 3) cls() rectfill(0, 0, 9, 9, 5)
log('resized') rows(6, 3)
)lua"));
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0) << r.log;
    const auto lines = game_lines(r);
    // A clip left over from the one-pixel fallback would give "3000" and "0000".
    EXPECT_EQ(after(lines, "replaced", 2), info_lines({"3333", "3333"})) << r.log;
    // The clip was columns 1 to 3 and rows 0 to 1 of the 4 x 2 screen.
    EXPECT_EQ(after(lines, "resized", 3), info_lines({"055500", "055500", "000000"})) << r.log;
}
