// The least of the path model that the core needs until paths land.
#include "files/paths.h"

#include <unistd.h>

#include <filesystem>

#include "core/log.h"
#include "platform/executable_path.h"
#include "platform/opener.h"

namespace fs = std::filesystem;

namespace {
// Ends in '/' once init_paths has run and is empty before that.
std::string root_dir;
}

std::string init_paths(const std::string& first_argument) {
    fs::path exe = executable_path(first_argument);
    root_dir = exe.parent_path().string() + "/";
    // If the executable's folder can't be entered, the root becomes the folder the process is
    // already in, so both still agree.
    if (chdir(root_dir.c_str()) != 0) root_dir = fs::current_path().string() + "/";
    return root_dir;
}

std::string get_pref_path() { return ""; }

std::string find_file(const std::string& path, bool nocheck) {
    std::error_code ec;
    if (path.empty()) return root_dir;
    // With nocheck a missing path comes back unchanged and without an error. The error code keeps
    // exists from throwing.
    if (fs::exists(path, ec) || nocheck) return path;
    log_error("Could not find '" + path + "'.");
    return "";
}

// Changes both arguments in place: "a" with "png" leaves ".png" in ext and "a.png" in path, while
// a path already ending in ".png" stays as it is.
std::string find_file_ext(std::string& path, std::string& ext, bool nocheck) {
    if (ext.empty() || ext[0] != '.') ext.insert(0, ".");
    if (!path.ends_with(ext)) path += ext;
    return find_file(path, nocheck);
}

std::string find_free_name(const std::string& name, const std::string& ext, int digits) {
    std::error_code ec;
    const std::string base = fs::absolute(name, ec).string();
    for (int n = 0;; ++n) {
        std::string number = std::to_string(n);
        // Must come before the padding below, where digits - number.size() would otherwise wrap.
        // With 2 digits, 00 to 99 are tried and 100 ends the search.
        if (digits <= 0 || int(number.size()) > digits) {
            log_warning("Could not find a free name for '" + name + "': all " + std::to_string(digits) +
                        "-digit numbers are already taken.");
            return "";
        }
        std::string candidate = base + std::string(digits - number.size(), '0') + number + ext;
        if (!fs::exists(candidate, ec)) return candidate;
    }
}

void open_folder(const std::string& path) {
    std::error_code ec;
    fs::path f = fs::absolute(path, ec);
    // A file is replaced by the folder that holds it.
    if (fs::is_regular_file(f, ec)) f = f.parent_path();
    else if (!fs::is_directory(f, ec)) {
        log_warning("Could not open folder at '" + path + "': path doesn't exist.");
        return;
    }
    if (!open_with_desktop(f.string()))
        log_warning("Could not open folder '" + path + "': System 'xdg-open' command failed.");
}
