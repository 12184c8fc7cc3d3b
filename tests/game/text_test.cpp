// The text globals as a game uses them: printing through the prelude's
// wrappers with their replace substitution, measuring, fonts from glyph
// tables and their properties, print symbols, and the boot splash of the
// first window.
#include <lodepng.h>

#include <fstream>

#include "game_harness.h"

namespace {

// NewfntFormsByArgumentCountAndType skips itself when this font is not installed, so the path is
// no hard requirement.
const char* const dejavu_sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A strip of two glyphs, 2 and 3 pixels wide, over a connector row.
std::string two_glyph_strip() {
    // Seven columns by three rows: columns 0-1 are the first glyph, 3-5 the second, and the blank
    // columns 2 and 6 separate them. The widths 2 and 3 differ so that a test can tell which
    // character got which glyph.
    const std::string rows = ".#.###." "##..#.." ".......";
    std::vector<unsigned char> rgba;
    // Shape lives in the alpha channel alone: '#' is opaque black, '.' transparent black.
    for (char c : rows) rgba.insert(rgba.end(), {0, 0, 0, (unsigned char)(c == '#' ? 255 : 0)});
    std::vector<unsigned char> png;
    // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(lodepng::encode(png, rgba, 7, 3), 0u);
    return std::string(png.begin(), png.end());
}

// Only the lines the game logged with log(), in order.
std::vector<std::string> logged_values(const GameRun& r, const std::string& prefix) {
    std::vector<std::string> values;
    for (const std::string& line : game_lines(r))
        if (line.starts_with("  . " + prefix)) values.push_back(line.substr(4 + prefix.size()));
    return values;
}

TEST_F(GameTest, PrintAndMeasureThroughTheWrappers) {
    write_main(R"lua(
newsrf('s', 64, 16) target('s') cls(0)
log('v print ' .. print('abc', 1, 2))
log('v floored ' .. print('a', -0.5, 0))
log('v col ' .. print('abc', 0, 0, 7))
log('v boolean ' .. print(true, 0, 0))
log('v nil ' .. print(nil, 0, 0))
log('v number ' .. print(12.5, 0, 0))
log('v replace ' .. print('a&1&2', 0, 0, 7, 12345, false))
log('v no extras ' .. print('a&1', 0, 0, 7))
log('v bprint ' .. bprint('abc def ghi jkl', 0, 0, 30))
log('v bprint col ' .. bprint('abc', 0, 5, 30, 7))
log('v width ' .. strwidth('abcd') .. ' ' .. strwidth() .. ' ' .. strwidth(123) .. ' ' .. strwidth('a$$b'))
log('v height ' .. strheight('a\nb') .. ' ' .. strheight('a\nb', 1000) .. ' ' .. strheight(''))
log('v missing ' .. strwidth('\u{4E00}'))
cprint('to the console, which the runtime does not have')
)lua");
    GameRun r = run();
    ASSERT_EQ(r.exit_status, 0) << r.log;
    // A character here advances 4 pixels and print returns the x where the text ends: 1 + 3 * 4 =
    // 13, and x -0.5 floors to -1, giving 3. 'a&1&2' becomes "a12345false", 11 characters or 44,
    // while without extra arguments "&1" stays as text. bprint returns the y below its last line:
    // 30 pixels hold "abc def" (28), so two lines of 11 make 22. '$$' measures as one character,
    // and strheight counts the line break when it is given a width.
    EXPECT_EQ(logged_values(r, "v "),
              (std::vector<std::string>{"print 13", "floored 3", "col 12", "boolean 16", "nil 20", "number 16",
                                        "replace 44", "no extras 12", "bprint 22", "bprint col 16",
                                        "width 16 0 12 12", "height 11 22 11", "missing 4"}));
}

TEST_F(GameTest, PrintedPixelsAndColours) {
    write_main(std::string(rows_helper).append(R"lua(
newsrf('s', 8, 8) target('s') cls(0)
newfnt('box', '2|41=02028080830|0F')
font('box')
fillp(0x5A5A) print('A', 1, 1, 0x0807) log('two colours') rows(4, 4)
fillp() cls(0) print('A$3 A', 0, 0, 5) log('colour tag') rows(6, 2)
)lua"));
    GameRun r = run();
    ASSERT_EQ(r.exit_status, 0) << r.log;
    const auto lines = game_lines(r);
    const int two = find_line(lines, "  . two colours");
    ASSERT_GE(two, 0) << r.log;
    // The 2x2 glyph at (1, 1) alternates both bytes of 0x0807 under the checkered fill pattern: 7
    // and 8 in its first row, 8 and 7 in the next.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + two + 1, lines.begin() + two + 5),
              info_lines({"0000", "0780", "0870", "0000"}));
    const int tag = find_line(lines, "  . colour tag");
    ASSERT_GE(tag, 0);
    // The first A is drawn in 5 and the second in 3, one pixel apart: the tag "$3 ", its blank
    // included, takes up no width.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + tag + 1, lines.begin() + tag + 3), info_lines({"550330", "550330"}));
}

TEST_F(GameTest, FontsFromGlyphTablesAndTheirProperties) {
    write_main(R"lua(
log('v made ' .. newfnt('mine', '3|41=02028080830|0F'))
font('mine')
log('v name ' .. fntspec('name') .. ' ' .. fntspec('charcount') .. ' ' .. fntspec('h') .. ' ' .. fntspec('space'))
log('v fallback ' .. fntspec('fallback'))
fntspec('space', 300) fntspec('dy', -2.5) fntspec('h', 20)
log('v set ' .. fntspec('space') .. ' ' .. fntspec('dy') .. ' ' .. fntspec('h'))
log('v name with value ' .. tostr((fntspec('name', 'other'))) .. ' ' .. fntspec('name'))
log('v unknown key ' .. tostr((fntspec('colour'))))
log('v export ' .. expfnt())
font('t') log('v alias ' .. fntspec('name'))
fntalias('mine', 'm') font('m') log('v own alias ' .. fntspec('name'))
font() log('v default ' .. fntspec('name'))
log('v copy ' .. newfnt('copy', expfnt()))
font('copy') log('v copied ' .. fntspec('charcount') .. ' ' .. strwidth('Hello'))
delfnt('copy') log('v after delete ' .. fntspec('name'))
log('v psyms ' .. tostr(psyms(false)) .. ' ' .. strwidth('$1') .. ' ' .. tostr(psyms(true)) .. ' ' .. strwidth('$1'))
psyms('!>color') log('v own symbol ' .. strwidth('!1') .. ' ' .. strwidth('$1'))
psyms() log('v defaults ' .. strwidth('!1') .. ' ' .. strwidth('$1'))
log('v bad table ' .. newfnt('bad', 'not a table'))
)lua");
    GameRun r = run();
    // Space 300 is exported as 2C, its low byte (300 - 256 = 44), and dy -2.5 floors to -3; dy and
    // h leave the exported table unchanged. psyms(false) returns the earlier state, true, and
    // makes '$1' plain text 8 pixels wide. Deleting the current font falls back to thin. The list
    // ends at "defaults" because the bad table raises its error before log() is called.
    EXPECT_EQ(logged_values(r, "v "),
              (std::vector<std::string>{"made mine", "name mine 1 4 3", "fallback thin", "set 44 -3 20",
                                        "name with value nil mine", "unknown key nil", "export 2C|41=02028080830|0F",
                                        "alias thin", "own alias mine", "default thin", "copy copy",
                                        "copied 106 20", "after delete thin", "psyms true 8 false 0",
                                        "own symbol 0 8", "defaults 8 0"}));
    // The broken table is an error, which stops the game.
    const auto lines = game_lines(r);
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find("data format is wrong.") != std::string::npos; }),
              lines.end())
        << r.log;
}

TEST_F(GameTest, FntspecWithoutAKeyStopsTheGame) {
    // The error ends the game, so each call needs a run of its own.
    for (const char* call : {"fntspec('')", "fntspec()", "fntspec('', 3)"}) {
        SCOPED_TRACE(call);
        write_main(std::string(call) + "\nlog('after')\n");
        const GameRun r = run();
        const std::vector<std::string> lines = lines_of(r.log);
        EXPECT_TRUE(lines_in_order(lines, {"ERR Please use a valid specification for fntspec() call."})) << r.log;
        EXPECT_EQ(find_line(lines, "  . after"), -1);
    }
}

// '%', '.' and '(' are special in Lua patterns, so a symbol used unescaped in a pattern would
// match wrongly or fail.
TEST_F(GameTest, ReplaceSymbolsAreMatchedLiterally) {
    write_main(R"lua(
newsrf('s', 64, 8) target('s')
psyms('%>replace')
log('v percent ' .. print('a%1', 0, 0, 7, 'bcd') .. ' ' .. print('a%%1', 0, 0, 7, 'bcd'))
psyms('.>replace')
log('v dot ' .. print('a.1', 0, 0, 7, 'xy') .. ' ' .. print('abc1', 0, 0, 7, 'xyz'))
psyms('(>replace')
log('v bracket ' .. print('a(2', 0, 0, 7, 'x', 'yz'))
psyms(false)
log('v off ' .. print('a&1', 0, 0, 7, 'xyz'))
)lua");
    GameRun r = run();
    ASSERT_EQ(r.exit_status, 0) << r.log;
    // At 4 pixels a character, 'a%1' becomes "abcd" (16) and 'a%%1' becomes "a%bcd" (20). 'abc1'
    // keeps its 16: with '.' as a wildcard, "c1" would be replaced too, giving 20. With symbols
    // off, 'a&1' stays three characters, 12.
    EXPECT_EQ(logged_values(r, "v "),
              (std::vector<std::string>{"percent 16 20", "dot 12 16", "bracket 12", "off 12"}));
}

// The palette is set before the first window so that the log can show it outlasts the splash; game
// time must still read near 0 afterwards.
TEST_F(GameTest, TheFirstWindowPlaysTheSplashOnce) {
    write_main(R"lua(
function _init()
  palette({0x112233, 0x445566})
  log('made ' .. tostr(newwin('w', 160, 120)))
  log('time after ' .. (t() < 0.5 and 'about 0' or tostr(t())))
  local p = palette()
  log('palette ' .. #p .. ' ' .. format('%06x', p[1]) .. ' font ' .. fntspec('name'))
  newwin('second', 40, 30)
  log('second made')
  stop()
end
)lua");
    GameRun r = run();
    ASSERT_EQ(r.exit_status, 0) << r.log;
    const auto lines = lines_of(r.log);
    EXPECT_TRUE(lines_in_order(lines, {"  . Created new window 'w'.", "  . Deleted surface '__boot_sheet__'.",
                                       "  . made true", "  . time after about 0",
                                       "  . palette 2 112233 font big", "  . second made"}))
        << r.log;
    // The second newwin must not load the boot sheet again, which counting its "Created" lines
    // shows.
    int sheets = 0;
    for (const std::string& line : lines) sheets += line.find("'__boot_sheet__'") != std::string::npos &&
                                                   line.starts_with("  . Created");
    EXPECT_EQ(sheets, 1) << "one splash per process";
}

TEST_F(GameTest, NewfntFormsByArgumentCountAndType) {
    if (!std::filesystem::exists(dejavu_sans)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    write_packed_file("fonts/dv.ttf", read_source(dejavu_sans));  // from the packed project only
    write_disk_file("strip.png", two_glyph_strip());            // from the disk only
    write_main(R"lua(
log('v path ttf ' .. newfnt('fonts/dv.ttf', 12))
font('fonts/dv.ttf') log('v   h ' .. fntspec('h'))
log('v named ttf ' .. newfnt('dv', 'fonts/dv.ttf', 9.9))
font('dv') log('v   h ' .. fntspec('h'))
log('v named png ' .. newfnt('strip', 'strip.png', 'AB'))
font('strip') log('v   widths ' .. strwidth('A') .. ' ' .. strwidth('B') .. ' ' .. fntspec('space'))
log('v path png ' .. newfnt('strip.png', 'AB', 3))
font('strip.png') log('v   widths ' .. strwidth('A') .. ' ' .. strwidth('B'))
log('v four ' .. newfnt('four', 'strip.png', 'BA', 0))
font('four') log('v   widths ' .. strwidth('A') .. ' ' .. strwidth('B'))
log('v missing named ' .. newfnt('gone', 'nothing.png', 'AB', 1))
)lua");
    GameRun r = run();
    // strwidth adds the spacing to the glyph: 2 and 3 pixels give 3 and 4 with no spacing
    // argument, 5 and 6 with 3. 'BA' with 0 swaps the glyphs, so A is 3 and B is 2. Size 9.9 is
    // cut to 9. A font made from a path alone returns 1 and is selected by that path.
    EXPECT_EQ(logged_values(r, "v "),
              (std::vector<std::string>{"path ttf 1", "  h 12", "named ttf dv", "  h 9", "named png strip",
                                        "  widths 3 4 3", "path png 1", "  widths 5 6", "four four",
                                        "  widths 3 2"}))
        << r.log;
    // The missing image stops the script inside newfnt, so "missing named" is absent from the
    // values above.
    EXPECT_NE(r.log.find("ERR Could not find 'nothing.png'."), std::string::npos) << r.log;
}

TEST_F(GameTest, UpperCaseExtensionsChooseThePathForm) {
    write_disk_file("strip.png", two_glyph_strip());
    // ".PNG" is no PNG extension: the image path comes first, then the
    // characters ("STRIP.PNG") and the spacing ("AB" reads as 0); the font
    // takes its path for a name.
    write_main(R"lua(
log('v ' .. newfnt('strip.png', 'STRIP.PNG', 'AB'))
font('strip.png') log('v ' .. strwidth('S') .. ' ' .. strwidth('T'))
)lua");
    GameRun r = run();
    ASSERT_EQ(r.exit_status, 0) << r.log;
    // S and T, the first two characters of 'STRIP.PNG', take the glyphs of 2 and 3 pixels, and
    // spacing 0 adds nothing.
    EXPECT_EQ(logged_values(r, "v "), (std::vector<std::string>{"1", "2 3"}));
}

}  // namespace
