// Making a text's units as a walk reaches them.
#include "text/print_text_units.h"

#include <algorithm>

#include "core/log.h"
#include "core/utf16.h"

namespace {

// Units made at a time: enough for a line of glyphs, few enough that a print
// stopping at the clip decodes little past it.
constexpr size_t piece_units = 256;
// Forgotten units are dropped once this many gather, so that dropping them
// costs no more than making them did.
constexpr size_t forget_units = 4096;

}  // namespace

TextUnits::TextUnits(std::string_view utf8, const char* use)
    : utf8_(utf8), is_utf8_(true), use_(use), borrowed_(false) {}

TextUnits::TextUnits(std::u16string_view utf16, const char* use)
    : utf16_(utf16), is_utf8_(false), use_(use), ended_(true), units_(utf16), borrowed_(true) {}

bool TextUnits::fill(size_t i) {
    while (i - base_ >= units_.size())
        if (!make_more(std::max(piece_units, i - base_ + 1 - window_.size()))) return false;
    return true;
}

bool TextUnits::reserve_counted(size_t units) {
    const size_t needed = window_.size() + units + 1;  // one more for a surrogate pair's second unit
    if (needed <= window_.capacity()) return true;
    const size_t capacity = std::max(needed, window_.capacity() * 2);
    const uint64_t bytes = uint64_t(capacity) * sizeof(char16_t);
    if (bytes > hold_.bytes && !hold_.take(bytes - hold_.bytes)) {
        log_warning("The text " + std::string(use_) + " ends after " + std::to_string(base_ + window_.size()) +
                    " units: " + std::to_string(bytes) + " bytes of its working units would be " +
                    over_budget_text() + ".");
        ended_ = true;
        return false;
    }
    window_.reserve(capacity);
    return true;
}

bool TextUnits::make_more(size_t units) {
    // Only UTF-8 is made here: borrowed units are all there from the start.
    if (ended_ || !reserve_counted(units)) return false;
    const size_t before = window_.size();
    if (!decode_utf8_units(utf8_, source_at_, window_, units) || source_at_ == utf8_.size()) ended_ = true;
    units_ = window_;
    return window_.size() > before;
}

void TextUnits::forget_before(size_t i) {
    if (borrowed_ || i - base_ < forget_units) return;
    window_.erase(0, i - base_);
    units_ = window_;
    base_ = i;
}

bool TextUnits::holds_at_least(uint64_t n) const {
    if (!is_utf8_) return utf16_.size() >= n;
    return count_utf16_units(utf8_, size_t(std::min<uint64_t>(n, SIZE_MAX))) >= n;
}

void TextUnits::take_tag(size_t pos) {
    // A piece ending inside the tag may cut it short: make more, doubling,
    // until the tag ends before the window does or the text ends.
    while (!ended_ && print_tag_end(units_, pos - base_) >= units_.size())
        if (!make_more(std::max(piece_units, window_.size()))) break;
}

void TextUnits::count_growth() {
    units_ = window_;
    const uint64_t bytes = uint64_t(window_.capacity()) * sizeof(char16_t);
    if (bytes > hold_.bytes) take_budget_anyway(bytes - hold_.bytes), hold_.bytes = bytes;
}

void TextUnits::own() {
    // The caller already holds the text in this form: the copy is not refused.
    window_.assign(units_);
    borrowed_ = false;
    count_growth();
}

size_t TextUnits::apply_effect(PrintEffect effect, size_t pos, int32_t& x, int32_t& y, const Font*& font) {
    take_tag(pos);
    if (borrowed_) own();
    const size_t next = apply_print_effect(effect, window_, pos - base_, x, y, font) + base_;
    count_growth();
    return next;
}

size_t TextUnits::measure_effect(PrintEffect effect, size_t pos, int64_t& width, int32_t& vertical,
                                 const Font*& font) {
    take_tag(pos);
    return measure_print_effect(effect, units_, pos - base_, width, vertical, font, false) + base_;
}
