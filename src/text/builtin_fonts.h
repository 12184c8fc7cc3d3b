// The glyph-table texts of the five built-in fonts. They are kept as data
// files (src/text/fonts/*.fnt), made from the drawings beside them by
// scripts/font_tables.py, and compiled in by the build.
#pragma once

struct BuiltinFontText {
    const char* name;
    const char* text;
};

// "big", "console", "icons", "old_console" and "thin", in that order.
extern const BuiltinFontText builtin_font_texts[5];
