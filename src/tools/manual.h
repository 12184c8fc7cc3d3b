// The engine's reference manual and version changelog: the block "manual"
// of the engine's dat archive ("zelto"), written in a line-based markup,
// parsed into categories of entries (call forms, description, details,
// related functions) and changelog versions; and the texts that the globals
// help, man, changelog and mantxt print from them.
//
// The runtime never loads the manual, so there it is empty: man lists no
// category and finds no function.
//
// Markup, one line each (leading spaces and tabs skipped; the first other
// character is the type, the rest of the line its text):
//   #name  a category          ^text a description line (entry or category)
//   >sig   an entry            -text a detail line of the entry
//   |sig   a further call form &a b  related functions, cut at single spaces
//   *name  a changelog version =Type: text  a change (Added, Changed, Fixed, Removed)
// A call form is the function name and its parameters, cut at spaces or
// tabs; a parameter starting with '[' opens one more optional bracket.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct ManualEntry;

struct ManualCategory {
    std::string name;
    std::vector<std::string> description;
    std::vector<std::unique_ptr<ManualEntry>> entries;
};

struct ManualParameter {
    std::string name;
    int32_t optional_depth = 0;  // optional brackets open at this parameter
};

struct ManualSignature {
    std::string name;
    std::vector<ManualParameter> parameters;
};

struct ManualEntry {
    ManualCategory* category = nullptr;
    std::vector<ManualSignature> signatures;
    std::vector<std::string> description;
    std::vector<std::string> details;
    std::vector<std::string> see_also;
};

enum class ChangeType : int32_t { added = 0, changed = 1, fixed = 2, removed = 3 };

struct ChangelogChange {
    ChangeType type = ChangeType::added;
    std::string text;
};

struct ChangelogVersion {
    std::string name;
    std::vector<ChangelogChange> changes;
};

// kind 0: a category, kind 1: an entry.
struct ManualIndexItem {
    int32_t kind = 0;
    void* record = nullptr;
};

const std::vector<std::unique_ptr<ManualCategory>>& manual_categories();
const std::unordered_map<std::string, ManualIndexItem>& manual_index();
// In the data's order; the first counts as the latest.
const std::vector<ChangelogVersion>& changelog_versions();

// Reads getdat("zelto", "manual") and replaces everything with what it
// holds; an empty block is the error "Couldn't get manual data from
// zelto.zlt." and keeps the old content.
void load_manual();
// Replaces the manual and changelog with those of the markup text.
void parse_manual(std::string_view text);
// Parses the call form at [start, end) of the text into a new signature of
// the entry; returns its function name.
std::string parse_signature(ManualEntry& entry, std::string_view text, size_t start, size_t end);
// Shutdown: empties the index and the categories (the changelog stays).
void free_manual();

// The texts (manual_text.cpp).
std::string print_help();
std::string print_man_welcome(bool print);
std::string print_man_entry(const std::string& name, bool print);
// The latest version's changes; "" when there is no version.
std::string print_changelog();
// "v" before the name is optional. An unknown name is an error listing the
// known ones, and gives "".
std::string print_changelog_version(std::string version);
// Writes "manual.txt": the whole manual and changelog.
void write_manual_txt();
std::string format_signatures(const ManualEntry& entry);
std::string format_changelog_version(const ChangelogVersion& version);
void append_manual_lines(std::string& out, const std::vector<std::string>& lines, std::string_view prefix,
                         std::string_view suffix);
