// Directory globbing over POSIX directory streams.
#include "platform/glob.h"

#include <dirent.h>

#include <algorithm>
#include <memory>

#include "platform/system_path.h"

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

bool glob_match(std::string_view pattern, std::string_view name) {
    // Iterative matcher with one backtrack point: the last '*' seen. A '*'
    // may swallow any character except '/'.
    size_t p = 0, n = 0;
    // star_n is where the name's text after the last '*' is currently assumed to begin.
    size_t star = std::string_view::npos, star_n = 0;
    while (n < name.size()) {
        // Tested before the literal comparison, so a '*' in the pattern is a wildcard even where
        // the name holds a '*' too.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_n = n;
        } else if (p < pattern.size() && name[n] != '/' && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos && name[star_n] != '/') {
            // The '*' swallows one more character and the rest of the pattern is retried. For
            // "*ab" against "aab", 'b' fails on the second 'a', star_n becomes 1, and "ab" then
            // matches from there.
            p = star + 1;
            n = ++star_n;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // "a*" matches "a", but "a?" doesn't, as its '?' is left over.
    return p == pattern.size();
}

bool glob_folder(const std::string& folder, std::string_view pattern, std::vector<std::string>& names) {
    names.clear();
    if (!path_reaches_system_whole(folder)) return false;
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) return false;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        // The view points into the directory entry, which the next readdir may overwrite, so the
        // name is copied.
        if (glob_match(pattern, name)) names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    return true;
}
