// The units of a printed or measured text, made a piece at a time as a walk
// reaches them from UTF-8 (UTF-16 is read where it lies until print carries
// out a tag, which may insert a button's label: then it is copied whole). A
// print that stops at the clip then decodes no more than it drew, and a walk
// that never looks back (forget_before) holds a piece of the text, not all
// of it, however long the text is. What the window holds counts against the
// memory budget: when the budget refuses more (a tag as long as the text), a
// warning says so and the text ends there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/memory_budget.h"
#include "text/print_effects.h"

struct Font;

class TextUnits {
public:
    // The views must outlive the walk. `use` names the walk in the warning:
    // "printed" or "measured".
    TextUnits(std::string_view utf8, const char* use);
    TextUnits(std::u16string_view utf16, const char* use);
    TextUnits(const TextUnits&) = delete;
    TextUnits& operator=(const TextUnits&) = delete;

    // Whether unit i exists, making the units up to it. i is never below a
    // position forgotten.
    bool has(size_t i) { return i - base_ < units_.size() || fill(i); }
    char16_t at(size_t i) const { return units_[i - base_]; }
    // The units made so far from i on.
    std::u16string_view from(size_t i) const { return units_.substr(i - base_); }
    // Lets the units before i go: the walk will not ask for them again.
    void forget_before(size_t i);
    // Whether the text holds at least n units, counted without keeping them.
    bool holds_at_least(uint64_t n) const;

    // The tag whose arguments start at pos, carried out or measured whole
    // (print_effects.h); they return the position after it.
    size_t apply_effect(PrintEffect effect, size_t pos, int32_t& x, int32_t& y, const Font*& font);
    size_t measure_effect(PrintEffect effect, size_t pos, int64_t& width, int32_t& vertical, const Font*& font);

    // The same text from its start again.
    std::string_view utf8() const { return utf8_; }
    std::u16string_view utf16() const { return utf16_; }
    bool from_utf8() const { return is_utf8_; }

private:
    bool fill(size_t i);
    // Makes at least `units` more units; false when none could be made.
    bool make_more(size_t units);
    // Makes the units until the tag starting at pos ends within the window.
    void take_tag(size_t pos);
    // Counts what the window grew by outside make_more (a button's label).
    void count_growth();
    bool reserve_counted(size_t units);
    // Copies borrowed UTF-16 units into the window, for a tag to edit.
    void own();

    std::string_view utf8_;
    std::u16string_view utf16_;
    bool is_utf8_;
    const char* use_;
    size_t source_at_ = 0;  // the next byte of the UTF-8 to decode
    bool ended_ = false;    // the source is used up, or cut
    std::u16string window_;   // the units made, base_ … base_ + size
    std::u16string_view units_; // the window, or the borrowed UTF-16 text
    bool borrowed_;
    size_t base_ = 0;
    BudgetHold hold_;       // the window's capacity
};
