// Reading and writing glyph-table texts.
#include "text/glyph_table.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "text/fonts.h"

namespace {

// Gives -1 for anything that is not a hex digit; parse_hex and is_table_char both rely on that
// sign.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A non-empty run of hex digits; the value saturates far above anything a
// field can hold, and `low` keeps its low 32 bits for codes that wrap.
bool parse_hex(std::string_view digits, uint64_t& value, uint32_t* low = nullptr) {
    if (digits.empty()) return false;
    value = 0;
    uint32_t wrapped = 0;
    for (char c : digits) {
        const int d = hex_digit(c);
        if (d < 0) return false;
        // The cap of 2^40 leaves room for the next multiplication by 16, so a run of any length
        // cannot overflow 64 bits, yet it stays above UINT32_MAX and still fails the offset check
        // in parse_entry.
        value = std::min<uint64_t>(value * 16 + uint64_t(d), uint64_t(1) << 40);
        wrapped = wrapped * 16 + uint32_t(d);
    }
    if (low) *low = wrapped;
    return true;
}

struct TableEntry {
    uint16_t code;
    Glyph glyph;
};

// One entry "<code>=<w><h><x><y><advance><offset>"; false when malformed.
bool parse_entry(std::string_view entry, TableEntry& out) {
    const size_t equals = entry.find('=');
    if (equals == std::string_view::npos) return false;
    uint64_t value = 0;
    uint32_t code = 0;
    // The capped value is not used for the code; only the wrapped low bits matter, and the cast
    // below keeps 16 of them, so 10041 names the code 0041.
    if (!parse_hex(entry.substr(0, equals), value, &code)) return false;
    const std::string_view fields = entry.substr(equals + 1);
    if (fields.size() < 11) return false;  // five two-digit fields and an offset
    uint64_t bytes[5] = {};
    for (int i = 0; i < 5; ++i)
        if (!parse_hex(fields.substr(size_t(i) * 2, 2), bytes[i])) return false;
    uint64_t offset = 0;
    // The offset takes every digit after the five fields. One too large for 32 bits is refused
    // here, not wrapped as a code is.
    if (!parse_hex(fields.substr(10), offset) || offset > UINT32_MAX) return false;
    out.code = uint16_t(code);
    out.glyph.w = uint8_t(bytes[0]);
    out.glyph.h = uint8_t(bytes[1]);
    // Signed fields are stored with 128 added: 80 reads as 0, 7F as -1, 00 as -128 and FF as 127.
    out.glyph.x_offset = int8_t(int(bytes[2]) - 128);
    out.glyph.y_offset = int8_t(int(bytes[3]) - 128);
    out.glyph.advance = int8_t(int(bytes[4]) - 128);
    out.glyph.offset = uint32_t(offset);
    return true;
}

bool is_table_char(char c) { return hex_digit(c) >= 0 || c == '|' || c == '='; }

// The entries and the bit block of a glyph table; false for a text that is
// not one, including glyphs whose bits would lie outside the bit block.
bool parse_glyph_table(std::string_view text, uint8_t& space, std::vector<TableEntry>& entries,
                       std::string_view& bits) {
    // Blanks and line breaks are not table characters, so a text wrapped over several lines is
    // refused as a whole.
    if (!std::all_of(text.begin(), text.end(), is_table_char)) return false;
    const size_t first_bar = text.find('|');
    const size_t last_bar = text.rfind('|');
    if (first_bar == std::string_view::npos) return false;
    uint64_t value = 0;
    if (!parse_hex(text.substr(0, first_bar), value)) return false;
    space = uint8_t(value);
    // As long as start is not past last_bar the search for a bar succeeds. With a single bar in
    // the text the loop does not run and the table has no entries; two bars in a row give an empty
    // entry, which parse_entry refuses.
    for (size_t start = first_bar + 1; start <= last_bar;) {
        const size_t bar = text.find('|', start);
        TableEntry entry;
        if (!parse_entry(text.substr(start, bar - start), entry)) return false;
        entries.push_back(entry);
        start = bar + 1;
    }
    bits = text.substr(last_bar + 1);
    // The character check lets '=' through and no bar can follow last_bar, so after this test the
    // block holds hex digits only.
    if (bits.find('=') != std::string_view::npos) return false;
    const uint64_t byte_count = bits.size() / 2;
    // Checked once the bit block is known, since entries come before it. The sum is made in 64
    // bits, so an offset near UINT32_MAX cannot wrap round to a small one.
    for (const TableEntry& entry : entries)
        if (uint64_t(entry.glyph.offset) + glyph_byte_count(entry.glyph) > byte_count) return false;
    return true;
}

}  // namespace

std::string create_font_from_glyph_table(const std::string& name, const std::string& text, int32_t address) {
    replace_existing_font(name);
    uint8_t space = 0;
    std::vector<TableEntry> entries;
    std::string_view bits;
    // Parsing is finished before any region is requested, so a malformed text leaves no region
    // behind.
    if (!parse_glyph_table(text, space, entries, bits)) {
        log_error("data format is wrong.");
        return "";
    }
    auto font = std::make_unique<Font>();
    uint8_t widest = 0;
    uint8_t bottom = 0;
    for (const TableEntry& entry : entries) {
        font->add_glyph(entry.code, entry.glyph);
        widest = std::max(widest, entry.glyph.w);
        bottom = std::max(bottom, uint8_t(entry.glyph.y_offset + entry.glyph.h));
    }
    uint32_t offset = 0;
    RegionCell* region = request_font_region(name, uint32_t(bits.size() / 2), address, offset);
    if (!region) return "";
    // The bits go to the offset that the request returned, before the font is finished and
    // registered. Registering moves the font away, so it has to come last.
    write_hex(offset, std::string(bits), false);
    finish_bitmap_font(*font, name, space, widest, bottom, region, offset);
    register_font(name, std::move(font), nullptr);
    return name;
}

std::string export_font() {
    if (require_current_font()) return "";
    const Font* font = current_font();
    std::string text = to_hex(font->space_width, false, false) + "|";
    // Grows to the end of the furthest glyph: glyphs of 8 bytes at offset 0 and 5 bytes at offset
    // 8 give 13, so 13 bytes are read as the bit block.
    uint32_t end = 0;
    for (const auto& [code, glyph] : font->glyphs) {
        text += to_hex(code, false, false) + "=";
        for (int field : {int(glyph.w), int(glyph.h), glyph.x_offset + 128, glyph.y_offset + 128, glyph.advance + 128})
            text += to_hex(uint8_t(field), true, false);
        text += to_hex(glyph.offset, false, false) + "|";
        end = std::max(end, glyph.offset + glyph_byte_count(glyph));
    }
    // The font's bits lie in its own chunk, which may not be the selected one; it is selected for
    // the read and the caller's chunk is put back afterwards.
    const std::string current = chunk_info();
    select_chunk(font->chunk_name);
    text += read_hex(font->region_offset, end, false);
    select_chunk(current);
    return text;
}
