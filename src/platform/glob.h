// Directory globbing: the names in one folder that match a pattern of '*'
// (any run of characters) and '?' (any one character). Neither wildcard ever
// matches '/', and nothing below the folder is searched. SDL2 has no such
// call; the path listing, export and the watch list share this one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// True when `name` matches `pattern` as a whole.
bool glob_match(std::string_view pattern, std::string_view name);

// The names (not paths) of the folder's entries that match, "." and ".."
// left out, in byte order so that every listing of the same folder comes out
// the same. False, with `names` empty, when the folder cannot be read.
bool glob_folder(const std::string& folder, std::string_view pattern, std::vector<std::string>& names);
