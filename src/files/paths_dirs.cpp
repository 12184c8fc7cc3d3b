// Folders and the directory commands: creating, wiping and listing folders,
// cd, rm, free names and opening the file browser.
#include "files/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/hooks.h"
#include "core/log.h"
#include "files/dat_archive.h"
#include "platform/glob.h"
#include "platform/opener.h"
#include "platform/system_path.h"

namespace {

bool names_folder(const std::string& path) {
    struct stat st;
    return path_reaches_system_whole(path) && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file name longer than this cannot exist, so no number field may be wider.
constexpr int max_name_digits = 255;

// After a start of the opener that did not happen.
void report_browser_failure(OpenerStart start, const std::string& shown) {
    if (start == OpenerStart::busy) log_warning(openers_busy_text);
    if (start == OpenerStart::failed)
        log_warning("Could not open folder '" + shown + "': System 'xdg-open' command failed.");
}

}  // namespace

// ---- folders ----------------------------------------------------------------

void create_dir(const std::string& path, bool wipe) { make_dir(native_path(path), wipe); }

void create_resolved_dir(const std::string& path, bool wipe) {
    make_dir(normalize_path(resolve_path(native_path(path))), wipe);
}

void make_dir(const std::string& folder, bool wipe) {
    // Neither made nor wiped: the system would take the path before the NUL.
    if (!path_reaches_system_whole(folder)) return;
    struct stat st;
    // A link in the folder's place is replaced, never followed: emptying
    // must not reach the folder it points to.
    if (wipe && lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(folder.c_str());
    if (names_folder(folder)) {
        if (wipe) wipe_dir(folder);
        return;
    }
    make_dirs(folder);
}

// Creates each missing folder of the path from the outermost in, in one
// loop over one copy of it: a game's path may have tens of thousands of
// components, too many for a call or a copy of the path per level.
void make_dirs(const std::string& folder) {
    if (!path_reaches_system_whole(folder)) return;
    std::string path = folder;
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/' && path[at] != '\\') continue;
        const char separator = at < path.size() ? path[at] : '\0';
        if (at < path.size() && (path[at - 1] == '/' || path[at - 1] == '\\')) continue;  // doubled separator
        path[at] = '\0';
        // Failures are not reported: the caller's next file operation says
        // what went wrong. Past the first folder that can't be made none
        // below it can be.
        struct stat st;
        const bool failed = mkdir(path.c_str(), 0777) != 0 && errno != EEXIST &&
                            !(stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
        if (at < path.size()) path[at] = separator;
        if (failed) return;
    }
}

void wipe_dir(const std::string& folder) {
    if (!names_folder(folder)) return;
    for (const std::string& name : list_dir(folder, true)) {
        if (name.starts_with('.')) continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        // lstat sees a link as a link: it is removed itself, never entered,
        // so a wipe cannot reach outside the folder.
        if (S_ISDIR(st.st_mode)) {
            wipe_dir(path);
            rmdir(path.c_str());
        } else {
            unlink(path.c_str());
        }
    }
}

std::vector<std::string> list_dir(const std::string& folder, bool quiet) {
    std::vector<std::string> names;
    if (!glob_folder(folder, "*", names)) {
        log_warning("Couldn't list files in directory.");
        console_out("Couldn't list files in directory.", false);
        return {};
    }
    if (!quiet) {
        std::string listing;
        for (const std::string& name : names) listing += name + "   ";
        console_out(listing, false);
    }
    return names;
}

// ---- directory commands -----------------------------------------------------

std::string current_dir_text() {
    const std::string text = relative_to_working_dir(get_current_dir(), false);
    console_out("Directory: " + text, false);
    return text;
}

std::string change_dir(const std::string& path) {
    const std::string target = normalize_path(resolve_path(native_path(path)));
    if (!names_folder(target)) {
        const std::string from = relative_to_working_dir(get_current_dir(), false);
        log_info("Directory '" + escape_log_text(path) + "' not found from " + from);
        console_out("Directory not found.", false);
        return from;
    }
    set_current_dir(target);
    const std::string text = current_dir_text();
    log_info("Moved to directory: " + text);
    // Remembered for the authoring side; the runtime opens no dat archive,
    // so this keeps nothing there.
    setdat("memory", "last_cd", text, true);
    return text;
}

std::vector<std::string> list_current_dir() {
    current_dir_text();
    return list_dir(get_current_dir(), false);
}

std::vector<std::string> list_path(const std::string& path_in, bool quiet) {
    const std::string path = native_path(path_in);
    const std::string folder = path.empty() || is_absolute_path(path) ? path : get_current_dir() + path;
    if (names_folder(folder)) {
        if (!quiet) console_out("Directory: " + relative_to_working_dir(folder, true), false);
        return list_dir(folder, quiet);
    }
    log_info("Directory '" + escape_log_text(path_in) + "' not found from " +
             relative_to_working_dir(get_current_dir(), false));
    if (!quiet) console_out("Directory not found.", false);
    return {};
}

void remove_file(const std::string& path) {
    const std::string found = find_file(path, true);
    if (path.empty()) {
        log_warning("Couldn't remove file '" + path + "': file wasn't found.");
        return;
    }
    const int failed = !path_reaches_system_whole(found) ? path_with_nul_error : unlink(found.c_str()) != 0 ? errno : 0;
    if (failed) {
        log_warning("Couldn't remove file '" + escape_log_text(path) + "': " + std::strerror(failed));
        return;
    }
    log_info("Removed file '" + escape_log_text(path) + "'.");
}

std::string find_free_name(const std::string& name, const std::string& ext, int digits) {
    if (!path_reaches_system_whole(name) || !path_reaches_system_whole(ext)) {
        log_warning("Could not find a free name for '" + escape_log_text(name) + "': " +
                    std::strerror(path_with_nul_error) + ".");
        return "";
    }
    const std::string taken = "Could not find a free name for '" + name + "': all " + std::to_string(digits) +
                              "-digit numbers are already taken.";
    if (digits <= 0) {
        log_warning(taken);
        return "";
    }
    if (digits > max_name_digits) {
        log_warning("Could not find a free name for '" + name + "': " + std::to_string(digits) +
                    " digits make too long a name.");
        return "";
    }
    const std::string base = normalize_path(resolve_path(native_path(name)));
    std::string candidate = base + std::string(size_t(digits), '0') + ext;
    for (long long n = 0;; ++n) {
        const std::string number = std::to_string(n);
        if (number.size() > size_t(digits)) break;
        candidate.replace(base.size() + size_t(digits) - number.size(), number.size(), number);
        struct stat st;
        if (stat(candidate.c_str(), &st) != 0) return candidate;
    }
    log_warning(taken);
    return "";
}

void open_current_folder() {
    const std::string folder = get_current_dir();
    report_browser_failure(open_with_desktop(folder), folder);
}

void open_folder(const std::string& path) {
    const std::string target = full_path(resolve_path(native_path(path)));
    struct stat st;
    if (!path_reaches_system_whole(target) || stat(target.c_str(), &st) != 0 ||
        !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) {
        log_warning("Could not open folder at '" + escape_log_text(path) + "': path doesn't exist.");
        return;
    }
    // The desktop's opener cannot select a file: a file opens its folder.
    std::string folder = target;
    if (S_ISREG(st.st_mode)) folder = target.substr(0, target.find_last_of('/') + 1);
    report_browser_failure(open_with_desktop(folder), path);
}
