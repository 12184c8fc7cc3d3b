// Box printing and text height in "thin" (every advance 4): where lines
// break, how each is aligned, justified widths, the clip's bottom, and the
// height the same layout measures.
#include "graphics/sprites.h"
#include "text/print_box.h"
#include "text/print_text.h"
#include "text_fixture.h"

namespace {

// "b", "h" and "k" in thin all have ink in their first column.
const std::u16string four_words = u"bhk bhk bhk bhk";

class BoxTest : public FontWorldTest {
protected:
    Surface* thin_canvas(int width, int height) {
        Surface* s = make("canvas", width, height);
        target(s);
        quietly([] { select_font("thin"); });
        set_colors(1, 1);
        return s;
    }

    // The first column with ink in rows y to y + 6 at or after x, or -1.
    static int first_ink(const Surface* s, int y, int from = 0) {
        const uint8_t* p = surface_pixels(s);
        for (int x = from; x < s->width; ++x)
            for (int r = y; r < y + 7 && r < s->height; ++r)
                if (p[size_t(r) * s->width + x]) return x;
        return -1;
    }
};

TEST_F(BoxTest, BreaksAtTheSpaceThatOverflows) {
    Surface* s = thin_canvas(40, 30);
    // Two words and their space make 28 pixels; the second space makes 32.
    EXPECT_EQ(print_box(four_words, 2, 3, 30), 3 + 22);
    EXPECT_EQ(first_ink(s, 3), 2);
    EXPECT_EQ(first_ink(s, 3, 3 + 12), 18) << "the second word of the first line";
    EXPECT_EQ(first_ink(s, 3, 18 + 12), -1) << "nothing else on the first line";
    EXPECT_EQ(first_ink(s, 14), 2) << "the second line";
    EXPECT_EQ(text_height(four_words, 30), 22);
}

TEST_F(BoxTest, AlignTagsAlignEveryLine) {
    struct Case {
        const char16_t* tag;
        int first_line_x, second_word_x, second_line_x;
    };
    const Case cases[] = {
        {u"{0 ", 2, 18, 2},
        {u"{1 ", 3, 19, 3},   // (30 - 28) / 2
        {u"{2 ", 4, 20, 4},
        {u"{3 ", 2, 20, 2},   // the inner space gets 30 - 28 + 4 = 6; the last line is not justified
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(to_utf8(c.tag));
        Surface* s = thin_canvas(40, 30);
        EXPECT_EQ(print_box(c.tag + four_words, 2, 3, 30), 25);
        EXPECT_EQ(first_ink(s, 3), c.first_line_x);
        EXPECT_EQ(first_ink(s, 3, c.first_line_x + 12), c.second_word_x);
        EXPECT_EQ(first_ink(s, 14), c.second_line_x);
        EXPECT_EQ(first_ink(s, 14, c.second_line_x + 12), c.second_line_x + 16);
        quietly([] { delete_surface("canvas"); });
        made.clear();
    }
}

TEST_F(BoxTest, JustifiedLinesShareTheSpareWidthOverTheirSpaces) {
    Surface* s = thin_canvas(60, 30);
    // 3 words on the first line: 4 + 4 pixels of spaces and 3 spare pixels;
    // the earlier gap gets the smaller share: 5 and 6.
    EXPECT_EQ(print_box(u"{3 b h k bhkbh", 0, 0, 23), 22);
    EXPECT_EQ(first_ink(s, 0), 0);
    EXPECT_EQ(first_ink(s, 0, 3), 4 + 5);
    EXPECT_EQ(first_ink(s, 0, 12), 4 + 5 + 4 + 6);
}

TEST_F(BoxTest, LineFeedsAndLongWords) {
    Surface* s = thin_canvas(40, 60);
    EXPECT_EQ(print_box(u"bh\nk", 0, 0, 40), 22) << "a line feed inside a word";
    EXPECT_EQ(first_ink(s, 11), 0);
    EXPECT_EQ(print_box(u"b\n\nh", 0, 0, 40), 33) << "two line feeds: an empty line";
    EXPECT_EQ(print_box(u"bhkbhkbhk", 0, 0, 20), 22) << "5 letters fit in 20 pixels, the 6th starts a line";
    EXPECT_EQ(print_box(u"b", 0, 0, 2), 22) << "a unit wider than the box follows an empty line";
    EXPECT_EQ(text_height(u"bhkbhkbhk", 20), 22);
    EXPECT_EQ(text_height(u"b\n\nh", 40), 33);
    EXPECT_EQ(text_height(u"b\n", 40), 11) << "a final line feed adds no line";
}

TEST_F(BoxTest, TextHeightEdges) {
    thin_canvas(4, 4);
    EXPECT_EQ(text_height(u"bhk\nbhk", 0), 11) << "no width: one line";
    EXPECT_EQ(text_height(u"", 0), 11);
    EXPECT_EQ(text_height(u"", 10), 0);
    EXPECT_EQ(text_height(u"bhk\nbhk", 1000), 22);
    EXPECT_EQ(text_height(u"b\"0,5 h", 1000), 16) << "a vertical move counts";
    quietly([] { delete_all_fonts(true); });
    EXPECT_EQ(text_height(u"b", 10), 0);
}

TEST_F(BoxTest, TheClipEndsTheBox) {
    Surface* s = thin_canvas(20, 11);
    EXPECT_EQ(print_box(four_words, 0, 20, 30), 20 + 22) << "below the clip: measured only";
    EXPECT_EQ(first_ink(s, 0), -1);
    // The second line starts below the clip's bottom: printing stops there,
    // and the result still covers the rest of the text.
    EXPECT_EQ(print_box(four_words, 0, 0, 30), 22);
    EXPECT_EQ(first_ink(s, 0), 0);
    EXPECT_EQ(print_box(u"b\nh\nk", 0, -11, 30), 22) << "a line above the clip is laid out, not drawn";
    EXPECT_EQ(first_ink(s, 0), 0);
}

TEST_F(BoxTest, SpriteTagsCountTowardTheLineWidth) {
    thin_canvas(40, 40);
    make("sheet", 16, 8, 4);
    set_spritesheet("sheet");
    set_sheet_grid(8, 8, 0);
    EXPECT_EQ(text_height(u"@0 bh", 16), 11);
    EXPECT_EQ(text_height(u"@0 bhk", 16), 22) << "8 pixels of sprite and 12 of letters";
    EXPECT_EQ(print_box(u"@0 bhk", 0, 0, 16), 22);
}

TEST_F(BoxTest, ColourVersionAndNoFont) {
    Surface* s = thin_canvas(8, 8);
    EXPECT_EQ(print_box_col(u"b", 0, 0, 8, 9), 11);
    EXPECT_EQ(surface_pixels(s)[size_t(2) * 8], 9);
    quietly([] { delete_all_fonts(true); });
    int32_t y = 0;
    EXPECT_EQ(logged([&] { y = print_box(u"b", 0, 5, 8); }),
              std::vector<std::string>{"ERR Attempt to draw text but no font is set."});
    EXPECT_EQ(y, 5);
}

TEST_F(BoxTest, ByteBoxesBreakAtSpaces) {
    Surface* s = thin_canvas(20, 30);
    EXPECT_EQ(print_bytes_box("bhk bhk bhk", 0, 0, 30), 22);
    EXPECT_EQ(first_ink(s, 11), 0);
}

}  // namespace
