// The font registry: aliases, the default font, fallbacks and their lookup,
// replacing and deleting fonts with the draw states that use them, and the
// current font's properties.
#include "text_fixture.h"

namespace {

// A glyph table of one 1 × 1 glyph of the code, w wide in total.
std::string one_glyph_font(const std::string& code, int width) {
    // Each field is two hex digits: width, height 01, both offsets stored plus 128 (80 is 0), then
    // the advance stored the same way (84 is 4). Width 7 gives "0701808084"; the "0" appended
    // below is the glyph's offset into the bits.
    char fields[32];
    std::snprintf(fields, sizeof fields, "%02X01808084", width);
    // A single row of width bits rounds up to whole bytes, two digits each: width 7 needs one
    // byte, "FF", and width 9 would need two. Every pixel is set.
    return "4|" + code + "=" + fields + "0|" + std::string(size_t((width + 7) / 8) * 2, 'F');
}

class FontRegistryTest : public FontWorldTest {};

TEST_F(FontRegistryTest, TheBuiltInsAliasesAndTheDefaultFont) {
    for (const char* name : {"big", "console", "icons", "old_console", "thin"})
        EXPECT_NE(find_registered_font(name), nullptr) << name;
    const std::pair<const char*, const char*> aliases[] = {{"t", "thin"}, {"c", "console"}, {"b", "big"}, {"i", "icons"}};
    // find_font resolves aliases, while find_registered_font knows full names only, so comparing
    // their pointers shows which font an alias leads to.
    for (const auto& [alias, name] : aliases) EXPECT_EQ(find_font(alias), find_registered_font(name)) << alias;
    EXPECT_EQ(find_registered_font("t"), nullptr) << "aliases are not names";
    EXPECT_EQ(get_default_font(), find_registered_font("thin"));
    EXPECT_EQ(current_font(), find_registered_font("thin"));

    // Selecting goes through aliases too: "b" ends at the font registered as "big".
    quietly([] { select_font("b"); });
    EXPECT_EQ(current_font(), find_registered_font("big"));
    select_default_font();
    EXPECT_EQ(current_font(), find_registered_font("thin"));

    // A font has one alias: a new one replaces the old.
    set_font_alias("thin", "x");
    EXPECT_EQ(find_font("x"), find_registered_font("thin"));
    EXPECT_EQ(find_font("t"), nullptr);
    set_font_alias("thin", "");
    EXPECT_EQ(find_font("x"), nullptr);
}

TEST_F(FontRegistryTest, UnknownNamesAreErrorsThatChangeNothing) {
    // Comparing the whole list also proves that exactly one line was logged.
    EXPECT_EQ(logged([] { select_font("nope"); }), std::vector<std::string>{"ERR Cannot use inexistant font 'nope'."});
    EXPECT_EQ(current_font(), find_registered_font("thin"));
    EXPECT_EQ(logged([] { set_font_alias("nope", "n"); }), std::vector<std::string>{"ERR Couldn't find font 'nope'."});
    EXPECT_EQ(logged([] { delete_font("nope"); }),
              std::vector<std::string>{"ERR Could not delete inexistant font 'nope'."});
    // "t" works for select_font, but a fallback has to be given by its registered name.
    EXPECT_EQ(logged([] { set_current_font_fallback("t"); }),
              std::vector<std::string>{"ERR Cannot use inexistant font 't' as fallback."})
        << "aliases do not count for fallbacks";
}

// The widest glyph picks the fallback: up to 3 takes thin, 4 and 5 take console, 6 and more take
// icono. The candidate must already be registered when the font is made, so icono comes first.
TEST_F(FontRegistryTest, DefaultFallbackByWidth) {
    make_font("icono", one_glyph_font("41", 1));
    const std::pair<int, const char*> cases[] = {{1, "thin"}, {3, "thin"}, {4, "console"}, {5, "console"},
                                                 {6, "icono"}, {7, "icono"}};
    for (const auto& [width, fallback] : cases) {
        // Each round replaces the previous "f", so its fallback is chosen afresh for the new
        // width.
        make_font("f", one_glyph_font("41", width));
        ASSERT_NE(find_registered_font("f"), nullptr);
        const Font* got = find_registered_font("f")->fallback;
        EXPECT_EQ(got ? got->name : "none", fallback) << "widest glyph " << width;
    }
    quietly([] {
        delete_font("icono");
        delete_font("thin");
    });
    // With icono gone a wide font gets no fallback at all; it does not settle for the narrower
    // console. A narrow font that misses thin does move on to console, as the 2 wide one below
    // shows.
    make_font("f", one_glyph_font("41", 7));
    EXPECT_EQ(find_registered_font("f")->fallback, nullptr);
    make_font("f", one_glyph_font("41", 2));
    EXPECT_EQ(find_registered_font("f")->fallback, find_registered_font("console")) << "without thin";
}

TEST_F(FontRegistryTest, FallbackLookupCarriesTheHoldingFontsDy) {
    make_font("tiny", tiny_font_table);
    Font* tiny = find_registered_font("tiny");
    Font* thin = find_registered_font("thin");
    // The lookups below depend on this link, which the default choice made without any call here.
    ASSERT_EQ(tiny->fallback, thin);
    tiny->dy = 5;
    thin->dy = 2;
    int32_t correction = 0;
    const Font* holder = nullptr;
    const Glyph* glyph = find_glyph(tiny, 'Z', &correction, &holder);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(holder, thin);
    // The holder's dy minus the first font's: 2 - 5 = -3. A line already moved down by tiny's 5
    // thus ends at thin's 2.
    EXPECT_EQ(correction, -3);
    correction = 0;
    EXPECT_EQ(find_glyph(tiny, 0x4E00, &correction), nullptr);
    // No font holds the character, so nothing is added back: 0 - 5 = -5. A caller should use the
    // correction only when a glyph was returned.
    EXPECT_EQ(correction, -5) << "after a failed lookup: minus the first font's dy";
    EXPECT_EQ(find_glyph(tiny, ' '), nullptr) << "the space never has a glyph";
    correction = 0;
    // tiny holds "A" itself, so its own dy cancels out (5 - 5 = 0) and the glyph is the entry in
    // its byte table.
    EXPECT_EQ(find_glyph_byte(tiny, 'A', &correction, &holder), &tiny->byte_glyphs['A']);
    EXPECT_EQ(correction, 0);
    // thin is a built-in font, so its changed dy is put back.
    thin->dy = 0;
}

TEST_F(FontRegistryTest, LoopsOfFallbacksEndTheLookup) {
    make_font("a", one_glyph_font("41", 2));
    make_font("b", one_glyph_font("42", 2));
    quietly([] { select_font("a"); });
    // The setter works on the current font, so each font is selected before its link is set: first
    // a to b, then b to a.
    set_current_font_fallback("b");
    quietly([] { select_font("b"); });
    set_current_font_fallback("a");
    const Font* a = find_registered_font("a");
    // "B" is only in b, so the loop must not stop the lookup from reaching the second font.
    EXPECT_NE(find_glyph(a, 'B'), nullptr);
    int32_t correction = 0;
    EXPECT_EQ(find_glyph(a, 'Z', &correction), nullptr) << "a loop is not walked for ever";
    // b is still current, so it now points to itself, while a still points to b.
    set_current_font_fallback("b");
    EXPECT_EQ(find_glyph(find_registered_font("b"), 'Z'), nullptr) << "nor a font that is its own fallback";
}

TEST_F(FontRegistryTest, AFontThatIsItsOwnFallbackCanGoAway) {
    make_font("self", one_glyph_font("41", 2));
    quietly([] { select_font("self"); });
    set_current_font_fallback("self");
    // At 6 wide and with no icono registered, "other" starts without a fallback; the link to
    // "self" is set by hand.
    make_font("other", one_glyph_font("42", 6));
    quietly([] { select_font("other"); });
    set_current_font_fallback("self");
    quietly([] { delete_font("self"); });
    EXPECT_EQ(find_registered_font("other")->fallback, nullptr);
    // The next "self" takes the fallback field of "other" only; writing into
    // the deleted font's own field would touch freed memory (ASan sees it).
    make_font("self", one_glyph_font("41", 6));
    // The link was remembered by name: "other" gets the new font, though the old one was freed.
    EXPECT_EQ(find_registered_font("other")->fallback, find_registered_font("self"));
    // The new "self" is 6 wide so that it has no default fallback. Null then shows that the old
    // font's link to itself was not passed on; at 2 wide, thin would stand here.
    EXPECT_EQ(find_registered_font("self")->fallback, nullptr);
}

TEST_F(FontRegistryTest, DeletedFallbacksReturnWithTheNextFontOfTheirName) {
    make_font("a", one_glyph_font("41", 6));
    make_font("b", one_glyph_font("42", 6));
    quietly([] { select_font("a"); });
    set_current_font_fallback("b");
    quietly([] { delete_font("b"); });
    // Deleting b clears the pointer in a but keeps the name, which the next b picks up.
    EXPECT_EQ(find_registered_font("a")->fallback, nullptr);
    make_font("b", one_glyph_font("42", 6));
    EXPECT_EQ(find_registered_font("a")->fallback, find_registered_font("b"));
    // Choosing another fallback forgets the wait.
    quietly([] { delete_font("b"); });
    // a is still the current font, so this replaces the fallback it was waiting for.
    set_current_font_fallback("thin");
    make_font("b", one_glyph_font("42", 6));
    EXPECT_EQ(find_registered_font("a")->fallback, find_registered_font("thin"));
}

TEST_F(FontRegistryTest, ReplacingAndDeletingMoveTheDrawStatesOn) {
    make_font("f", one_glyph_font("41", 2));
    quietly([] { select_font("f"); });
    // A table without entries makes a font of 0 glyphs and 0 bytes, hence the numbers in the log.
    const std::vector<std::string> lines = logged([] { create_font_from_glyph_table("f", "4|", -1); });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "  . Replacing previous 'f' font.");
    // The line ends in an address that varies between runs, so only its start is compared.
    EXPECT_TRUE(lines[1].starts_with("  . Correctly requested 'f_font' 0x00 bytes at ")) << lines[1];
    EXPECT_EQ(lines[2], "  . The 0 glyphs font 'f' was created.");
    EXPECT_EQ(current_font(), find_registered_font("f")) << "the replacement takes over";
    quietly([] { delete_font("f"); });
    EXPECT_EQ(current_font(), find_registered_font("thin")) << "the default font";
    make_font("f", one_glyph_font("41", 2));
    // Unlike a fallback, a draw state moved to the default font keeps no memory of the deleted
    // name.
    EXPECT_EQ(current_font(), find_registered_font("thin")) << "a later font of the name does not return";
}

TEST_F(FontRegistryTest, DeletingAllFontsKeepsOrRemakesTheBuiltIns) {
    make_font("extra", one_glyph_font("41", 2));
    quietly([] { delete_all_fonts(false); });
    EXPECT_EQ(find_registered_font("extra"), nullptr);
    EXPECT_EQ(current_font(), find_registered_font("thin"));
    // The aliases of the built-ins must work after this call too.
    EXPECT_EQ(find_font("i"), find_registered_font("icons"));
    quietly([] { delete_all_fonts(true); });
    EXPECT_EQ(current_font(), nullptr);
    EXPECT_EQ(get_default_font(), nullptr);
    // With no font left, a property call logs an error instead of reading through the null current
    // font.
    EXPECT_EQ(logged([] { current_font_charcount(); }), std::vector<std::string>{"ERR No font is set."});
    make_font("first", one_glyph_font("41", 2));
    EXPECT_EQ(get_default_font(), find_registered_font("first")) << "the first font while there is no default";
    EXPECT_EQ(current_font(), find_registered_font("first"));
}

TEST_F(FontRegistryTest, CurrentFontProperties) {
    EXPECT_EQ(current_font_name(), "thin");
    EXPECT_EQ(current_font_charcount(), 106u);
    EXPECT_EQ(current_font_height(), 11);
    EXPECT_EQ(current_font_space(), 4);
    // Its width would choose thin, but thin is not registered while it is being made, so the
    // choice moves on to console.
    EXPECT_EQ(current_font_fallback_name(), "console") << "thin is made after console, and is 3 wide";
    set_current_font_space(300);
    // The space is kept modulo 256: 300 - 256 = 44. The dy below is signed and keeps -3.
    EXPECT_EQ(current_font_space(), 44) << "one byte";
    set_current_font_dy(-3);
    set_current_font_height(20);
    EXPECT_EQ(current_font_dy(), -3);
    EXPECT_EQ(current_font_height(), 20);
    set_current_font_fallback("big");
    EXPECT_EQ(current_font_fallback_name(), "big");
    EXPECT_EQ(unique_font_name(), "1");
    make_font("1", "4|");
    // Once "1" is registered, the next free number is given.
    EXPECT_EQ(unique_font_name(), "2");
}

}  // namespace
