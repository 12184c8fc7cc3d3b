// Walking a folder tree over POSIX directory streams.
#include "platform/folder_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "platform/system_path.h"

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// False when the folder itself cannot be opened; unreadable folders below
// it are skipped.
bool collect_files(const std::string& folder, const std::string& prefix, std::vector<std::string>& names) {
    if (!path_reaches_system_whole(folder)) return false;
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) return false;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        // This also drops "." and "..", without which the recursion would re-enter the same folder
        // or climb out of it.
        if (name.starts_with('.')) continue;
        const std::string path = folder + "/" + name;
        struct stat link_info, info;
        // lstat describes the entry itself and stat what it leads to, so a link to a file is
        // listed while a link to a folder is not entered. A dangling link fails stat and is
        // skipped.
        if (lstat(path.c_str(), &link_info) != 0 || stat(path.c_str(), &info) != 0) continue;
        if (S_ISREG(info.st_mode)) {
            names.push_back(prefix + name);
        } else if (S_ISDIR(info.st_mode) && !S_ISLNK(link_info.st_mode)) {
            // With prefix "a/" and name "b", a file "c" inside is listed as "a/b/c".
            collect_files(path, prefix + name + "/", names);
        }
    }
    return true;
}

}  // namespace

bool list_folder_files(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    if (!collect_files(folder, "", names)) return false;
    // Sorted after the whole walk, since readdir promises no order.
    std::sort(names.begin(), names.end());
    return true;
}
