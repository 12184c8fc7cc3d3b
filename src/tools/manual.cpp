// The manual's records and its markup parser. The markup comes from an
// archive on disk: every line is read within the text, and a line that
// needs a category, entry or version that doesn't exist yet is skipped.
#include "tools/manual.h"

#include "core/log.h"
#include "files/dat_archive.h"

namespace {

std::vector<std::unique_ptr<ManualCategory>> categories;
// Items point into what `categories` owns, kind 0 at a category and kind 1 at an entry, so the two
// must be emptied together.
std::unordered_map<std::string, ManualIndexItem> index;
std::vector<ChangelogVersion> versions;

struct ParseState {
    // Borrowed pointers: the objects are allocated singly, so they stay put while the vectors that
    // own them grow.
    ManualCategory* category = nullptr;
    ManualEntry* entry = nullptr;
    bool in_version = false;  // the last version is the current one
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Pieces between single spaces, empty ones included.
std::vector<std::string> split_at_spaces(std::string_view text) {
    std::vector<std::string> words;
    for (size_t start = 0;;) {
        const size_t space = text.find(' ', start);
        words.emplace_back(text.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
        if (space == std::string_view::npos) return words;
        start = space + 1;
    }
}

// "Added: New brush" has its colon at 5, so the change text starts at 7. Without a colon the whole
// text is taken as the type and the change text is empty; an unknown type is dropped with a
// warning.
void add_change(ChangelogVersion& version, std::string_view text) {
    static constexpr std::pair<std::string_view, ChangeType> types[] = {
        {"Added", ChangeType::added}, {"Changed", ChangeType::changed},
        {"Fixed", ChangeType::fixed}, {"Removed", ChangeType::removed}};
    const size_t colon = text.find(':');
    const std::string_view type = text.substr(0, colon);
    for (const auto& [name, value] : types) {
        if (type != name) continue;
        // The text starts after ": ".
        const size_t start = colon == std::string_view::npos ? text.size() : std::min(text.size(), colon + 2);
        version.changes.push_back({value, std::string(text.substr(start))});
        return;
    }
    log_warning("Not recognizing '" + std::string(type) + "' change type in changelog data.");
}

void parse_line(ParseState& state, char type, std::string_view text) {
    switch (type) {
    case '#': {
        auto category = std::make_unique<ManualCategory>();
        category->name = std::string(text);
        state.category = category.get();
        // Until the next '>' line, '^' lines describe the category and lines that need an entry
        // are skipped.
        state.entry = nullptr;
        index[category->name] = {0, category.get()};
        categories.push_back(std::move(category));
        break;
    }
    case '>': {
        if (!state.category) break;
        auto entry = std::make_unique<ManualEntry>();
        entry->category = state.category;
        state.entry = entry.get();
        state.category->entries.push_back(std::move(entry));
        // A later entry or category of the same name takes over the index slot, though the earlier
        // one stays in its category's list.
        index[parse_signature(*state.entry, text, 0, text.size())] = {1, state.entry};
        break;
    }
    case '|':
        // An alternative signature never displaces a name already in the index, but
        // parse_signature still adds it to the entry.
        if (state.entry) index.try_emplace(parse_signature(*state.entry, text, 0, text.size()), ManualIndexItem{1, state.entry});
        break;
    case '^':
        if (state.entry) state.entry->description.emplace_back(text);
        else if (state.category) state.category->description.emplace_back(text);
        break;
    case '-':
        if (state.entry) state.entry->details.emplace_back(text);
        break;
    case '&':
        if (state.entry)
            for (std::string& word : split_at_spaces(text)) state.entry->see_also.push_back(std::move(word));
        break;
    case '*':
        versions.push_back({std::string(text), {}});
        state.in_version = true;
        break;
    case '=':
        // The flag is set only after a version is pushed, so back() is valid here. Category and
        // entry lines don't reset it.
        if (state.in_version) add_change(versions.back(), text);
        break;
    default:
        break;
    }
}

}  // namespace

const std::vector<std::unique_ptr<ManualCategory>>& manual_categories() { return categories; }
const std::unordered_map<std::string, ManualIndexItem>& manual_index() { return index; }
const std::vector<ChangelogVersion>& changelog_versions() { return versions; }

std::string parse_signature(ManualEntry& entry, std::string_view text, size_t start, size_t end) {
    end = std::min(end, text.size());
    // Clamped after `end`, so that start <= end holds and the length below can't wrap.
    start = std::min(start, end);
    const std::string_view form = text.substr(start, end - start);
    ManualSignature signature;
    size_t at = 0;
    while (at < form.size() && !is_blank(form[at])) ++at;
    signature.name = std::string(form.substr(0, at));
    // Depth counts the optional brackets opened so far and never falls; closing brackets stay in
    // the word. "draw x [y [z]]" gives x at 0, y at 1 and "z]]" at 2.
    int32_t depth = 0;
    while (at < form.size()) {
        ++at;  // the space or tab before the word
        const size_t word_start = at;
        while (at < form.size() && !is_blank(form[at])) ++at;
        std::string_view word = form.substr(word_start, at - word_start);
        // Two blanks in a row, or one at the end, leave an empty word, which is no parameter.
        if (word.empty()) continue;
        if (word.front() == '[') {
            ++depth;
            word.remove_prefix(1);
        }
        signature.parameters.push_back({std::string(word), depth});
    }
    entry.signatures.push_back(std::move(signature));
    return entry.signatures.back().name;
}

void parse_manual(std::string_view text) {
    // Every parse starts from nothing, so pointers taken from the earlier categories or index are
    // dead afterwards. The versions are cleared apart because free_manual keeps them.
    free_manual();
    versions.clear();
    ParseState state;
    for (size_t at = 0; at < text.size();) {
        size_t line_end = text.find('\n', at);
        if (line_end == std::string_view::npos) line_end = text.size();
        size_t first = at;
        while (first < line_end && is_blank(text[first])) ++first;
        // Indentation is dropped, but the text after the type character is not trimmed: "> draw x"
        // would give an empty name with the parameters draw and x, where ">draw x" names draw.
        if (first < line_end) parse_line(state, text[first], text.substr(first + 1, line_end - first - 1));
        at = line_end + 1;
    }
}

void load_manual() {
    const std::string block = getdat("zelto", "manual");
    // Returning before parse_manual leaves any records loaded earlier in place.
    if (block.empty()) {
        log_error("Couldn't get manual data from zelto.zlt.");
        return;
    }
    parse_manual(block);
}

// The changelog versions survive this; they own their text and point at no category or entry.
void free_manual() {
    index.clear();
    categories.clear();
}
