// Printing one line into small surfaces read back pixel by pixel: glyph
// placement, camera, clipping and culling, the replacement glyph, fallbacks,
// fill patterns and blending, and the print effects with their parsing.
#include "graphics/sprites.h"
#include "text/hooks.h"
#include "text/print_text.h"
#include "text_fixture.h"

namespace {

// Adds nothing to its base but a suite name. The expected pixels rest on the tiny font: A is a 2 ×
// 2 block with advance 3, B is one row "#.#" with advance 4, C is a single pixel at (1, 1) with
// advance 3, and a space is 2 wide.
class PrintTest : public FontWorldTest {};

TEST_F(PrintTest, GlyphsLandAtThePenWithTheirOffsets) {
    Surface* s = canvas(10, 4);
    // The pen goes 1, 4, 8, 11. C starts at 8, and its offset of (1, 1) puts its pixel in column 9
    // of row 1.
    EXPECT_EQ(print_text_col(u"ABC", 1, 0, 7), 11);
    EXPECT_EQ(rows(s), (Rows{".77.7.7...", ".77......7", "..........", ".........."}));
    EXPECT_EQ(current_state()->color1, 7) << "the colour stays set";
}

TEST_F(PrintTest, TheCameraMovesTheTextAndNotTheResult) {
    Surface* s = canvas(6, 3);
    set_camera(-2, 1);
    // The camera is subtracted: (0, 1) lands at 0 + 2 = 2 and 1 - 1 = 0 on the surface, while the
    // returned pen is still 0 + 3.
    EXPECT_EQ(print_text_col(u"A", 0, 1, 5), 3) << "caller coordinates in and out";
    EXPECT_EQ(rows(s), (Rows{"..55..", "..55..", "......"}));
}

TEST_F(PrintTest, ClippingCullingAndTheRightEdge) {
    Surface* s = canvas(5, 3);
    struct Case {
        const char* what;
        std::u16string text;
        int x, y;
        int result;
        Rows pixels;
    };
    // The result is the pen after the last glyph handled, drawn or not. Text above, below or left
    // of the clip is still walked to its end, but past the right edge printing stops: four A would
    // end at 12, yet the second takes the pen to 6 on a surface 5 wide.
    const Case cases[] = {
        {"empty", u"", 2, 0, 2, {".....", ".....", "....."}},
        {"below the clip: measured", u"AB", 0, 3, 7, {".....", ".....", "....."}},
        {"above the clip", u"AB", 0, -2, 7, {".....", ".....", "....."}},
        {"left of the clip", u"AB", -8, 0, -1, {".....", ".....", "....."}},
        {"cut on the left", u"A", -1, 0, 2, {"1....", "1....", "....."}},
        {"cut at the bottom", u"A", 3, 2, 6, {".....", ".....", "...11"}},
        {"stops past the right edge", u"AAAA", 0, 0, 6, {"11.11", "11.11", "....."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(surface_pixels(s), 0, 15);
        EXPECT_EQ(print_text_col(c.text, c.x, c.y, 1), c.result);
        EXPECT_EQ(rows(s), c.pixels);
    }
    // The clip covers columns 1 and 2. The first A fills columns 0 and 1 and the second 3 and 4,
    // so only column 1 gets ink.
    set_clip(1, 0, 2, 3, false);
    std::memset(surface_pixels(s), 0, 15);
    print_text_col(u"AA", 0, 0, 1);
    EXPECT_EQ(rows(s), (Rows{".1...", ".1...", "....."})) << "a clip rectangle inside the target";
}

TEST_F(PrintTest, MissingCharactersFallBackThenBecomeTheReplacementBox) {
    Surface* s = canvas(12, 7);
    // Set on the fallback font alone, to show that the shift applies to glyphs taken from it and
    // not to the box drawn from tiny in the same call.
    find_registered_font("thin")->dy = 2;
    // 'l' comes from thin, 2 rows lower; U+4E00 is nowhere: tiny's own box,
    // at tiny's own height.
    EXPECT_EQ(print_text_col(u"l\u4E00", 0, 0, 1), 7);
    // Put back before the checks, so that the rest of the test sees thin unshifted.
    find_registered_font("thin")->dy = 0;
    EXPECT_EQ(rows(s), (Rows{"....11......", "....11......", "....11......", "1...........", "1...........",
                             "1...........", "1..........."}));
    EXPECT_EQ(text_width(u"\u4E00"), 3) << "the box's advance";

    Font* bare = find_registered_font("tiny");
    // Both sources have to go. With only the fallback removed, tiny would still supply its own
    // box. What remains is a blank of 2 and then A's 3, ending at 5.
    bare->fallback = nullptr;
    bare->glyphs.erase(replacement_char);
    EXPECT_EQ(print_text(u"\u4E00A", 0, 0), 5) << "no box either: a blank space width";
    EXPECT_EQ(text_width(u"\u4E00"), 2);
}

TEST_F(PrintTest, SpacesAndTabsAdvanceOneSpaceWidth) {
    canvas(12, 4);
    EXPECT_EQ(print_text(u"A A", 0, 0), 8);
    EXPECT_EQ(print_text(u"A\tA", 0, 0), 8);
    EXPECT_EQ(text_width(u" \t"), 4);
}

TEST_F(PrintTest, FillPatternsAndBlending) {
    Surface* s = canvas(3, 2);
    // Each hex digit is one row of four pixels, highest bit on the left. Row 0 is 5, or 0101, so
    // its second pixel is skipped; row 1 is A, or 1010, so its first is.
    set_fill_pattern(0x5A5A, true);  // transparent: set bits skip the pixel
    print_text_col(u"A", 0, 0, 7);
    EXPECT_EQ(rows(s), (Rows{"7..", ".7."}));
    set_fill_pattern(0x5A5A, false);  // two colours: set bits take colour 2
    // The low byte is colour 1 and the high byte colour 2, so 0x0807 prints 7 with 8 as the second
    // colour.
    print_text_col(u"A", 0, 0, 0x0807);
    EXPECT_EQ(rows(s), (Rows{"78.", "87."}));
    set_fill_pattern(0, false);
    // The surface is not cleared, because this step needs the 7s and 8s of the print before: 7
    // over 8 becomes 9, and 7 over 7 stays.
    set_blend_entry(7, 8, 9);  // source 7 over 8 stores 9
    print_text_col(u"A", 0, 0, 7);
    EXPECT_EQ(rows(s), (Rows{"79.", "97."}));
    reset_blend();
    set_pal_entry(7, 3, false);
    print_text_col(u"A", 0, 0, 7);
    EXPECT_EQ(rows(s), (Rows{"33.", "33."})) << "through the palette map";
}

TEST_F(PrintTest, WithoutAFontNothingIsDrawn) {
    canvas(2, 2);
    quietly([] { delete_all_fonts(true); });
    int32_t x = 0;
    EXPECT_EQ(logged([&] { x = print_text(u"A", 5, 0); }),
              std::vector<std::string>{"ERR Attempt to draw text but no font is set."});
    // The pen comes back where it started, so a caller that chains prints is not moved.
    EXPECT_EQ(x, 5);
    EXPECT_EQ(text_width(u"A"), 0);
}

TEST_F(PrintTest, DoubledAndLastSymbolsAreOrdinaryCharacters) {
    canvas(20, 11);
    quietly([] { select_font("thin"); });
    // A doubled symbol prints once: three characters of 4 columns give 12.
    EXPECT_EQ(text_width(u"a$$b"), text_width(u"a") + text_width(u"$") + text_width(u"b"));
    EXPECT_EQ(text_width(u"ab$"), 12);
    EXPECT_EQ(print_text(u"a$$b", 0, 0), 12);
    EXPECT_EQ(print_text(u"ab$", 0, 0), 12);
    EXPECT_EQ(print_text(u"$$", 0, 0), 4);
}

TEST_F(PrintTest, ColourAndMoveTags) {
    Surface* s = canvas(12, 4);
    // The space after a tag belongs to it; the colour stays after the call.
    EXPECT_EQ(print_text_col(u"A$8 A", 0, 2, 1), 6);
    EXPECT_EQ(current_state()->color1, 8);
    EXPECT_EQ(rows(s), (Rows{"............", "............", "11.88.......", "11.88......."}));
    std::memset(surface_pixels(s), 0, 48);
    // The first A leaves the pen at 3. The move adds 4 across and -2 down, so the second A is
    // drawn at (7, 0) and ends at 10.
    EXPECT_EQ(print_text_col(u"A\"4,-2 A", 0, 2, 1), 10);
    EXPECT_EQ(rows(s), (Rows{".......11...", ".......11...", "11..........", "11.........."}));
    EXPECT_EQ(text_width(u"A\"4,-2 A"), 10) << "the move counts in the width";
    // The comma keeps the tag open, so A is read as an argument and nothing is printed.
    EXPECT_EQ(print_text_col(u"$3,A", 0, 0, 1), 0) << "after a comma the word is a second argument";
}

TEST_F(PrintTest, ButtonTagsPrintTheirLabelsWhereTheyStand) {
    // The label goes into the printed text after the tag, the caller's text
    // stays as it was, and a second tag still finds the rest of the text
    // after the first label (a long one moves the text's storage).
    Surface* s = canvas(60, 3);
    // The provider is set globally, so it has to be taken out again at the end for the tests that
    // follow.
    set_button_label_provider([](const std::string& name, int32_t, int32_t, int32_t, bool) {
        return name == "long" ? std::u16string(20, u'B') : std::u16string(u"AB");
    });
    const std::u16string text = u"C%jump A%long C";
    const int32_t tagged_end = print_text_col(text, 0, 0, 1);
    const Rows tagged = rows(s);
    std::memset(surface_pixels(s), 0, 180);
    // The same text written out by hand must give the same end and pixels. 13 columns come before
    // the long label, and its twelfth B takes the pen to 61, past the 60 columns, so the print
    // stops inside the label.
    EXPECT_EQ(tagged_end, print_text_col(u"CABA" + std::u16string(20, u'B') + u"C", 0, 0, 1));
    set_button_label_provider(nullptr);
    EXPECT_EQ(tagged, rows(s));
    EXPECT_EQ(text, u"C%jump A%long C");
}

TEST_F(PrintTest, TheSixthCommaEndsATagInPrintingAndMeasuring) {
    Surface* s = canvas(8, 2);
    // Six commas separate seven arguments. The sixth closes the tag together with the one
    // character after it, the 7, so A and B are printed: 3 + 4 = 7.
    const std::u16string text = u"$1,2,3,4,5,6,7AB";
    EXPECT_EQ(print_text_col(text, 0, 0, 1), 7) << "the seventh argument's letter is swallowed";
    EXPECT_EQ(rows(s), (Rows{"11.1.1..", "11......"}));
    EXPECT_EQ(text_width(text), 7) << "measuring ends the tag where printing does";
    // Only the two results are compared, so the surface needs no clearing. The text ends at 7 on 8
    // columns, so printing is not cut short at the edge, which would make it differ from
    // measuring.
    for (const char16_t* tagged : {u"~1,2,3,4,5,6,7AB", u"#9,9,9,9,9,9,9AB", u"`0,0,0,0,0,0,0AB", u"{0,0,0,0,0,0,0AB"})
        EXPECT_EQ(text_width(tagged), print_text(tagged, 0, 0)) << to_utf8(tagged);
}

TEST_F(PrintTest, ALineFeedEndingATagIsConsumedInBothWays) {
    canvas(8, 2);
    // Just A's 3 columns: the line feed closes the tag as a space would and leaves no character
    // behind.
    EXPECT_EQ(print_text(u"$1\nA", 0, 0), 3);
    EXPECT_EQ(text_width(u"$1\nA"), 3);
}

TEST_F(PrintTest, BackgroundTagFillsTheCellsAndALeftMargin) {
    Surface* s = canvas(6, 6);
    // The background is as high as the font, 5 rows, and starts one row above the text, so it
    // covers rows 0 to 4. Across it takes A's advance, columns 2 to 4, and one more column on the
    // left.
    print_text_col(u"|1 A", 2, 1, 7);
    EXPECT_EQ(rows(s), (Rows{".1111.", ".1771.", ".1771.", ".1111.", ".1111.", "......"}));
    EXPECT_FALSE(print_effect_state.bg_on) << "every print ends with the effects off";

    std::memset(surface_pixels(s), 0, 36);
    set_fill_pattern(0x5A5A, true);
    // The pattern is tied to surface columns and repeats after four, so column 4 follows the bit
    // of column 0. In row 0, 0101 leaves out columns 1 and 3.
    print_text_col(u"|0x0201 A", 2, 1, 7);
    EXPECT_EQ(rows(s), (Rows{"..1.1.", ".1.7..", "..7.1.", ".1.1..", "..1.1.", "......"}))
        << "background and ink only where the pattern bit is 0";
    std::memset(surface_pixels(s), 0, 36);
    set_fill_pattern(0x5A5A, false);
    // Ink and background each have a colour pair but share the pattern bit. In row 1, column 2 has
    // a set bit and shows the ink's second colour, 8; column 3 has a clear bit and shows 7.
    print_text_col(u"|0x0201 A", 2, 1, 0x0807);
    EXPECT_EQ(rows(s), (Rows{".2121.", ".1872.", ".2781.", ".1212.", ".2121.", "......"}))
        << "two-colour background: colour 2 where the bit is 1";
}

TEST_F(PrintTest, DripDrawsThatManyGlyphsAndStillMovesThePen) {
    Surface* s = canvas(16, 2);
    // Five advances of 3 end at 15, inside the 16 columns, so it is the count and not the edge
    // that stops the drawing after three.
    EXPECT_EQ(print_text_col(u"#3 AAAAA", 0, 0, 1), 15);
    EXPECT_EQ(rows(s), (Rows{"11.11.11........", "11.11.11........"}));
    EXPECT_EQ(print_effect_state.drip, -1);
}

TEST_F(PrintTest, WaveOffsetsAreTruncatedTowardZero) {
    Surface* s = canvas(8, 6);
    // Speed 0, so the offset is 2 × cos(x × 0.35 turns): about -1.18 at
    // x = 1, which moves the glyph up by 1; 2 at x = 0.
    print_text_col(u"~2,0,0.35 A", 1, 2, 1);
    EXPECT_EQ(rows(s), (Rows{"........", ".11.....", ".11.....", "........", "........", "........"}));
    std::memset(surface_pixels(s), 0, 48);
    // At x = 0 the cosine is 1, so the first A moves down by the full 2 rows. The second comes
    // after the wave is switched off and stays in row 2.
    print_text_col(u"~2,0,0.35 A~0 A", 0, 2, 1);
    EXPECT_EQ(rows(s), (Rows{"........", "........", "...11...", "...11...", "11......", "11......"}))
        << "an amplitude of 0 turns the wave off";
}

TEST_F(PrintTest, SpriteTagsNeedASpritesheet) {
    Surface* s = canvas(20, 8);
    // Without a sheet the tag is still read and swallowed, but takes no width.
    current_state()->spritesheet = nullptr;
    EXPECT_EQ(print_text_col(u"@1 A", 0, 0, 1), 3);
    EXPECT_EQ(text_width(u"@1 A"), 3);
    EXPECT_EQ(rows(s)[0], "11..................");

    make("sheet", 16, 8, 4);
    set_spritesheet("sheet");
    set_sheet_grid(8, 8, 0);
    std::memset(surface_pixels(s), 0, 160);
    // A's 3, the cell's 8 and A's 3 again make 14. The sheet is filled with colour 4, so the cell
    // shows as a run of eight 4s.
    EXPECT_EQ(print_text_col(u"A@1 A", 0, 0, 1), 14);
    EXPECT_EQ(text_width(u"A@1 A"), 14) << "a cell is 8 wide";
    EXPECT_EQ(rows(s)[0], "11.4444444411.......");
    EXPECT_EQ(text_width(u"@0,2 "), 16) << "two cells wide";
    EXPECT_EQ(text_width(u"@0,0,5,8 "), 5) << "a sheet rectangle 5 wide";
    current_state()->spritesheet = nullptr;
}

TEST_F(PrintTest, FontTagsSwitchFontAndDy) {
    Surface* s = canvas(8, 6);
    // Its A is a single pixel with advance 2, easy to tell from tiny's 2 × 2 block.
    make_font("low", "3|41=01018080820|01");
    find_registered_font("low")->dy = 3;
    // tiny's A ends at 3, then low's A is drawn three rows down and ends at 5. The unknown name
    // keeps low selected, so the last A ends at 7.
    EXPECT_EQ(print_text_col(u"A*low A*nope A", 0, 0, 1), 7);
    EXPECT_EQ(rows(s), (Rows{"11......", "11......", "........", "...1.1..", "........", "........"}))
        << "an unknown font changes nothing";
    EXPECT_EQ(text_width(u"A*low A"), 5);
}

TEST_F(PrintTest, ParsingEffectNumbers) {
    // A minus counts wherever it stands, hex digits need an x before them, and reading ends at the
    // first character that does not fit.
    const std::pair<const char16_t*, int32_t> ints[] = {{u"", 0},   {u"12", 12},  {u"0x1F", 31}, {u"x1f", 31},
                                                         {u"-7", -7}, {u"7-", -7},  {u"12a", 12},  {u"1F", 1}};
    for (const auto& [text, want] : ints) EXPECT_EQ(parse_effect_int(text), want) << to_utf8(text);
    // With two points the last one sets the fraction: the digits 125 with one digit after it give
    // 12.5.
    const std::pair<const char16_t*, double> numbers[] = {{u"1.25", 1.25}, {u"5.", 5.0},  {u"-.5", -0.5},
                                                          {u"", 0.0},      {u"3x4", 3.0}, {u"1.2.5", 12.5}};
    for (const auto& [text, want] : numbers) EXPECT_DOUBLE_EQ(parse_effect_number(text), want) << to_utf8(text);
}

TEST_F(PrintTest, PrintSymbolTables) {
    canvas(4, 4);
    EXPECT_EQ(print_symbol(u'$'), PrintEffect::color);
    EXPECT_EQ(print_symbol(u'&'), PrintEffect::none) << "replace is handled by the Lua wrappers";
    parse_psyms(u"!>color\t^> wave \r\n");
    // Parsing replaces the whole table instead of adding to it; entries may be separated by
    // spaces, tabs or line ends.
    EXPECT_EQ(print_symbol(u'!'), PrintEffect::color);
    EXPECT_EQ(print_symbol(u'^'), PrintEffect::wave) << "a space may follow the sign";
    EXPECT_EQ(print_symbol(u'$'), PrintEffect::none) << "the defaults are gone";
    // An unknown effect is only a warning, and its symbol stays an ordinary character.
    EXPECT_EQ(logged([] { parse_psyms(u"?>glow"); }),
              std::vector<std::string>{" !! Print effect 'glow' does not exist."});
    EXPECT_EQ(print_symbol(u'?'), PrintEffect::none);
    set_psym(u'\u263A', u"bg");
    EXPECT_EQ(print_symbol(u'\u263A'), PrintEffect::bg);
    // Returns the state from before the call: true here, as symbols were on, and false when they
    // are switched on again below.
    EXPECT_TRUE(enable_psyms(false));
    EXPECT_EQ(print_symbol(u'\u263A'), PrintEffect::none);
    EXPECT_EQ(text_width(u"$1A"), text_width(u"$1") + 3) << "symbols off: ordinary characters";
    EXPECT_FALSE(enable_psyms(true));
    set_default_psyms();
    EXPECT_EQ(print_symbol(u'"'), PrintEffect::move);
}

TEST_F(PrintTest, ShakeOffsetsStayUntilRemoved) {
    canvas(8, 8);
    const int32_t plain = print_text(u"AA", 0, 0);
    const int32_t shaken = print_text(u"`3 AA", 0, 0);
    // Half of 3, cut to a whole number, is 1. The shift may go either way, so only its size is
    // checked.
    EXPECT_EQ(std::abs(shaken - plain), 1) << "x moves by half the vertical shake, the other way";
    EXPECT_EQ(print_text(u"`3 A` A", 0, 0), plain) << "a bare shake tag removes the offsets";
}

TEST_F(PrintTest, ByteStringsAndSingleCharacters) {
    Surface* s = canvas(8, 2);
    // 3 for A and 4 each for '$' and '1' end at 11, past the 8 columns, so the last A is not
    // drawn.
    EXPECT_EQ(print_bytes_col("A$1A", 0, 0, 1), 11) << "no print effects; thin's '$' and '1'; stops past the edge";
    EXPECT_EQ(byte_text_width("A\xE4"), 5) << "a byte without glyph is a space width";
    std::memset(surface_pixels(s), 0, 16);
    EXPECT_EQ(print_char_col(u'A', 1, 0, 2), 4);
    EXPECT_EQ(print_byte_char_col('A', 4, 0, 3), 7);
    EXPECT_EQ(print_char(u'\u4E00', 0, 0), 3) << "the replacement box";
    // A byte without a glyph gives a blank of 2, where a 16-bit character gets the box and its
    // advance of 3.
    EXPECT_EQ(print_byte_char(0xE4, 0, 0), 2);
    // The A in colour 2 filled columns 1 and 2 and the byte's A in colour 3 columns 4 and 5. The
    // box was then drawn at 0 in the colour still set, 3, and covered column 1.
    EXPECT_EQ(rows(s)[1], "332.33..");
}

}  // namespace
