// The path model: the working, current and root folders, path arithmetic,
// the search order by which every loader finds a file on disk, and the
// directory commands games call.
//
// Every path is UTF-8. '/' and '\' are equivalent in any path a game gives;
// each function here turns '\' into '/' before the path reaches the system,
// and paths built here use '/'. Messages quote the game's path as given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// ---- path text --------------------------------------------------------------

// A path as long as the system's limit (PATH_MAX) or longer names nothing,
// however long: such a path is carried as its head and its tail around
// "…", still too long to name anything, short enough to copy and to quote,
// its ending kept for the checks of a file's kind. A shorter path as it is.
std::string bounded_path(std::string_view path);

bool is_separator(char c);
// The path with every '\' turned into '/', the form the system takes.
std::string native_path(std::string_view path);
// Absolute when it begins with a separator (there are no drive letters here).
bool is_absolute_path(std::string_view path);
// The system's absolute form: joined to the process working directory and
// folded lexically (no links resolved).
std::string full_path(std::string_view path);
// Folds runs of separators, "." and ".." (a ".." with nothing before it to
// remove stays; a trailing separator stays).
std::string normalize_path(std::string_view path);
inline std::string normalize_path_utf8(std::string_view path) { return normalize_path(path); }
// The path relative to the base, whole components compared with '/' and '\'
// alike; the path unchanged when they share nothing.
std::string relative_path(std::string_view path, std::string_view base, bool normalise);
inline std::string relative_path_utf8(std::string_view path, std::string_view base) {
    return relative_path(path, base, false);
}
std::string relative_to_working_dir(std::string_view path, bool normalise);
std::string relative_to_current_dir(std::string_view path);
// current folder + path for a non-empty relative path, else the path.
std::string resolve_path(std::string_view path);

// ---- the three folders ------------------------------------------------------

// Makes the executable's folder the working, current and root folder;
// returns it with a trailing separator. Called first of all at start-up.
std::string init_paths(const std::string& first_argument);
// The current folder, with its trailing separator.
std::string get_current_dir();
// Makes an existing folder (a full path) the current one.
void set_current_dir(const std::string& folder);
std::string get_pref_path();
std::string get_desktop_path();
// "" for the empty path, current folder + path for a relative one, an
// absolute path unchanged.
std::string make_absolute_path(const std::string& path);

// ---- finding files ----------------------------------------------------------

// The first of current folder + path, root folder + path, path as given that
// exists, or "".
std::string search_file(const std::string& path);
// The path by which a game's file can be opened, relative to the working
// directory for a relative path. A file that exists nowhere is the error
// "Could not find '<p>'." and gives "", unless nocheck, which gives the
// path where it would be created in the current folder.
std::string find_file(const std::string& path, bool nocheck);
// Puts '.' in front of ext when missing and appends ext to path unless the
// path ends with it (both stay edited), then find_file.
std::string find_file_ext(std::string& path, std::string& ext, bool nocheck);
// The path exactly as given (not resolved) exists.
bool path_exists(const std::string& path);
// A relative path taken from the current folder names a file / a folder.
bool is_file(const std::string& path);
bool is_folder(const std::string& path);

// ---- folders ----------------------------------------------------------------

// make_dir on the path as given (relative to the working directory).
void create_dir(const std::string& path, bool wipe);
// make_dir on the path resolved against the current folder.
void create_resolved_dir(const std::string& path, bool wipe);
// Wipes an existing folder when asked; creates a missing one with its parents.
void make_dir(const std::string& folder, bool wipe);
void make_dirs(const std::string& folder);
// Deletes the folder's contents except names beginning with '.'. Links are
// removed, never followed.
void wipe_dir(const std::string& folder);
// The names in the folder in a fixed order; unless quiet, also written to
// the console as one line.
std::vector<std::string> list_dir(const std::string& folder, bool quiet);
// Called by the watch code around its checks; does nothing.
void noop_path_hook(const std::string& path, bool flag);

// ---- directory commands -----------------------------------------------------

// The current folder relative to the working directory ("" at the root);
// also writes "Directory: <r>" to the console.
std::string current_dir_text();
// cd: moves to an existing folder; returns the current folder's text.
std::string change_dir(const std::string& path);
std::vector<std::string> list_current_dir();
std::vector<std::string> list_path(const std::string& path, bool quiet);
void remove_file(const std::string& path);
// The first free name + zero-padded number + ext, as an absolute path; ""
// with a warning when every number of that many digits is taken.
std::string find_free_name(const std::string& name, const std::string& ext, int digits);
void open_current_folder();
void open_folder(const std::string& path);
