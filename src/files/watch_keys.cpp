// Reload keys, their parameter texts and packed listings.
#include "files/watch_keys.h"

#include "core/loose_numbers.h"
#include "files/watch.h"

// Cuts a reload key into path, name and parameters, and turns a matched path back into a name. The
// split records how many characters surround the bracketed part, and match_name drops that many
// from each end, so it needs the split of the key that matched.
ReloadKey split_reload_key(std::string_view key) {
    ReloadKey split;
    const size_t quote = key.size() > 1 ? key.find('"', 1) : std::string_view::npos;
    const std::string_view head = key.substr(0, quote);
    if (quote != std::string_view::npos) split.parameters = key.substr(quote + 1);

    // Only the last bar before the quote splits: a|b|c gives path a|b and name c.
    const size_t bar = head.rfind('|');
    split.named = bar != std::string_view::npos && bar != 0;
    const std::string_view path = split.named ? head.substr(0, bar) : head;
    if (split.named) split.name = std::string(head.substr(bar + 1));
    split.path_part = std::string(path);

    const size_t open = path.rfind('<');
    const size_t close = path.rfind('>');
    split.pattern = open != std::string_view::npos && close != std::string_view::npos && open < close;
    if (!split.pattern) {
        split.file = split.path_part;
        return split;
    }
    split.file = split.path_part;
    // The later bracket goes first, as erasing the earlier one would shift close.
    split.file.erase(close, 1);
    split.file.erase(open, 1);
    split.name_skip = open;
    // For a<*>.png, name_skip is 1 and name_trim 4, so abc.png is named bc.
    split.name_trim = path.size() - close - 1;
    return split;
}

std::string match_name(const ReloadKey& key, const std::string& path) {
    if (!key.pattern) return path;
    if (key.name_skip + key.name_trim >= path.size()) return "";
    return path.substr(key.name_skip, path.size() - key.name_skip - key.name_trim);
}

std::vector<std::string> split_packed_listing(std::string_view listing) {
    std::vector<std::string> paths;
    size_t start = 0;
    // Adding to start, not subtracting from size(), keeps an empty listing from wrapping around.
    while (start + 1 < listing.size()) {
        size_t end = listing.find('\0', start);
        if (end == std::string_view::npos) end = listing.size();
        paths.emplace_back(listing.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

int32_t parse_param_int(std::string_view text) { return parse_loose_int(text); }

double parse_param_number(std::string_view text) { return parse_loose_number(text); }
