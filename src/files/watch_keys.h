// Reading reload keys and packed listings: pure text work, no state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ReloadKey {
    std::string path_part;   // the text before the name and parameters
    std::string file;        // the path to look up: path_part without a pattern's '<' and '>'
    std::string name;        // after '|'; empty for an unnamed key
    // After the first quote character not at offset 0: a view into the key,
    // which may hold a long text of the game's (a PNG font's characters).
    std::string_view parameters;
    bool named = false;
    bool pattern = false;  // '<' then '>' inside path_part
    size_t name_skip = 0;  // characters cut from the front of a match's path to name it
    size_t name_trim = 0;  // characters cut from its end
};

// Never fails: every text is some key. A '|' or quote character at offset 0
// is part of the path. Brackets that are not both in the path part, or not
// in the order '<' then '>', make no pattern and stay in the path. The
// split's parameters are valid while the key is.
ReloadKey split_reload_key(std::string_view key);

// A match's name under a pattern key (the bracketed part of its path), or
// the path itself for any other key. Empty when the path is too short.
std::string match_name(const ReloadKey& key, const std::string& path);

// A packed listing: paths each ended by a zero byte. Paths are taken while
// the next one would begin before the listing's last byte; a last path
// without its zero byte runs to the end.
std::vector<std::string> split_packed_listing(std::string_view listing);
