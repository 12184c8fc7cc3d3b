// Printing and measuring make a text's units a piece at a time: whatever
// lies in the pieces' seams (a tag, a surrogate pair, a button's label, a
// bad byte), a long text prints and measures as the same text made whole,
// and a tag that would need more than the memory budget ends the text with
// a warning.
#include <cstring>

#include "core/memory_budget.h"
#include "text/hooks.h"
#include "text/print_box.h"
#include "text/print_text.h"
#include "fuzz.h"
#include "text_fixture.h"

namespace {

std::string repeated(const std::string& part, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += part;
    return out;
}

TEST(Utf8Pieces, DecodedInPiecesAsInOneGo) {
    // Each text decoded a few units at a time gives what it gives at once,
    // and is counted as long, however the pieces fall.
    const std::string texts[] = {
        "",
        "plain ascii",
        "caf\xC3\xA9 \xE2\xAC\x9C \xF0\x9F\x98\x80!",  // two-, three- and four-byte forms
        "ab\xFF" "cd",                                   // a bad byte cuts it
        "ab\xE2\x82",                                    // a sequence cut off at the end
        "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::u16string whole;
        const bool whole_valid = utf8_to_utf16(text, whole);
        for (size_t piece : {1, 2, 3, 7}) {
            std::u16string out;
            size_t at = 0;
            bool valid = true;
            while (valid && at < text.size()) {
                const size_t before = out.size();
                valid = decode_utf8_units(text, at, out, piece);
                EXPECT_LE(out.size(), before + piece + 1) << "at most one unit past the piece";
            }
            EXPECT_EQ(out, whole) << "pieces of " << piece;
            EXPECT_EQ(valid, whole_valid);
        }
        for (size_t limit : {size_t(0), size_t(1), size_t(4), SIZE_MAX}) {
            const size_t counted = count_utf16_units(text, limit);
            EXPECT_GE(counted, std::min(limit, whole.size()));
            EXPECT_LE(counted, std::min(limit == SIZE_MAX ? limit : limit + 1, whole.size()));
        }
    }
}

class PrintPiecesTest : public FontWorldTest {
protected:
    // The pixels and the result of printing the text at (x, 0) in colour 1.
    std::pair<int32_t, Rows> printed(Surface* s, const std::string& text, int32_t x) {
        std::memset(surface_pixels(s), 0, size_t(s->width) * s->height);
        const int32_t end = print_utf8_col(text, x, 0, 1);
        return {end, rows(s)};
    }
};

TEST_F(PrintPiecesTest, ALongTailLeavesTheDrawnPartAsItWas) {
    // Eight A carry the pen past the right edge; what follows them is neither
    // drawn nor read: 200,000 more units change neither pixels nor result.
    Surface* s = canvas(16, 4);
    const std::string tails[] = {
        repeated("A", 200000),
        repeated("B$2 \"1 ", 40000),
        repeated("\xF0\x9F\x98\x80", 100000),
        "$" + repeated("7", 200000) + " A",
        "%" + repeated("j", 200000),
    };
    const std::string fronts[] = {"", "AB", "$3A\"2 BA\xE2\xAC\x9C", "A~2,0,0 B|7 "};
    for (const std::string& front : fronts) {
        const auto expected = printed(s, front + repeated("A", 8), 0);
        for (const std::string& tail : tails) {
            SCOPED_TRACE(front + " then " + tail.substr(0, 8));
            EXPECT_EQ(printed(s, front + repeated("A", 8) + tail, 0), expected);
        }
    }
}

TEST_F(PrintPiecesTest, UnitsInThePiecesSeamsPrintAsInOneString) {
    // The pen starts far enough left that the text's last units land on the
    // canvas after many pieces were made and let go; each ends as its own
    // short text printed where those units land.
    Surface* s = canvas(16, 4);
    set_button_label_provider([](const std::string&, int32_t, int32_t, int32_t, bool) {
        return std::u16string(u"AB");
    });
    struct Case {
        const char* what;
        std::string lead;   // moves the pen left by its width, drawing nothing on the canvas
        int32_t lead_width;
        std::string shown;  // what lands on the canvas
    };
    const Case cases[] = {
        {"plain glyphs", repeated("A", 9000), 27000, "ABAC"},
        {"tags across seams", repeated("B$2 \"1 ", 3000), 15000, "$1 A$3BA"},
        {"surrogate pairs", repeated("\xF0\x9F\x98\x80", 4500), 27000, "AB\xF0\x9F\x98\x80" "A"},
        {"a button's label", repeated("A", 5000), 15000, "%jump C"},
        {"a tag longer than a piece", repeated("A", 300), 900, "\"" + repeated("0", 9000) + "2 AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf8_text_width(c.lead), c.lead_width);
        const auto expected = printed(s, c.shown, 0);
        EXPECT_EQ(printed(s, c.lead + c.shown, -c.lead_width), expected);
        EXPECT_EQ(utf8_text_width(c.lead + c.shown), c.lead_width + utf8_text_width(c.shown));
    }
    set_button_label_provider(nullptr);
}

TEST_F(PrintPiecesTest, MeasuringReadsTheWholeTextAndStopsAtABadByte) {
    canvas(4, 4);
    EXPECT_EQ(utf8_text_width(repeated("AB", 100000)), 700000);
    EXPECT_EQ(utf8_text_width(repeated("AB", 100000) + "\xFF" + repeated("AB", 100)), 700000);
    EXPECT_EQ(utf8_text_width(repeated("A\"-1 ", 100000)), 200000) << "moves back count against the width";
    EXPECT_EQ(utf8_text_width(repeated("A", 5000) + "$"), utf8_text_width(repeated("A", 5000) + "$$"))
        << "a symbol as the last unit is a character";
}

TEST_F(PrintPiecesTest, ATagBeyondTheBudgetEndsTheTextWithAWarning) {
    Surface* s = canvas(16, 4);
    const uint64_t saved = memory_budget();
    set_memory_budget(memory_budget() - memory_budget_left() + 64 * 1024);
    // A move tag of 100,000 digits needs its whole argument at once.
    const std::string text = "AB\"" + repeated("0", 100000) + "1 A";
    int32_t printed_end = 0, width = 0;
    const auto print_log = logged([&] { printed_end = print_utf8_col(text, 0, 0, 1); });
    const auto measure_log = logged([&] { width = utf8_text_width(text); });
    const uint64_t left = memory_budget_left();
    set_memory_budget(saved);
    EXPECT_EQ(left, 64u * 1024) << "the working units were given back";
    EXPECT_EQ(printed_end, 7) << "the text ended before the tag";
    EXPECT_EQ(width, 7);
    EXPECT_EQ(rows(s), (Rows{"11.1.1..........", "11..............", "................", "................"}));
    for (const auto& log : {print_log, measure_log}) {
        ASSERT_EQ(log.size(), 1u);
        EXPECT_TRUE(log[0].starts_with(" !! The text ")) << log[0];
        EXPECT_NE(log[0].find(" bytes of its working units would be over the memory budget ("), std::string::npos)
            << log[0];
    }
    EXPECT_TRUE(print_log[0].starts_with(" !! The text printed ends after ")) << print_log[0];
    EXPECT_TRUE(measure_log[0].starts_with(" !! The text measured ends after ")) << measure_log[0];
}

TEST_F(PrintPiecesTest, FuzzedTextsPrintAndMeasureAsTheirWholeUnits) {
    // Game text is outside bytes: whatever they are, printing and measuring
    // them a piece at a time matches doing it over their units made whole.
    Surface* s = canvas(24, 6);
    const std::vector<std::string> samples = {
        repeated("AB$3 C\"-2,1 ", 60) + repeated("\xF0\x9F\x98\x80\xC3\xA9", 50),
        "$" + repeated("1,", 200) + "A|5 B~1 " + repeated("C", 300),
        repeated("A", 500) + "\xE2\xAC\x9C%x AB##2 A",
        repeated("AB$3 C\"1 ", 1000),  // past the units a walk lets go of at once
    };
    std::vector<uint8_t> whole_pixels(size_t(s->width) * s->height);
    fuzz_loop(samples, [&](const std::string& input) {
        std::u16string units;
        utf8_to_utf16(input, units);
        std::u16string pieces;
        size_t at = 0;
        while (at < input.size() && decode_utf8_units(input, at, pieces, 1 + input.size() % 5)) {
        }
        ASSERT_EQ(pieces, units);
        for (const int32_t x : {0, 5, -int32_t(input.size()) * 2}) {
            std::memset(surface_pixels(s), 0, whole_pixels.size());
            const int32_t whole_end = print_text_col(units, x, 1, 1);
            std::memcpy(whole_pixels.data(), surface_pixels(s), whole_pixels.size());
            std::memset(surface_pixels(s), 0, whole_pixels.size());
            ASSERT_EQ(print_utf8_col(input, x, 1, 1), whole_end) << "at x " << x;
            ASSERT_EQ(std::memcmp(whole_pixels.data(), surface_pixels(s), whole_pixels.size()), 0) << "at x " << x;
        }
        ASSERT_EQ(utf8_text_width(input), text_width(units));
    });
}

}  // namespace
