// Path text, the three process-wide folders and the search order.
#include "files/paths.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <system_error>

#include "core/log.h"
#include "files/packed_project.h"
#include "platform/desktop_folder.h"
#include "platform/executable_path.h"
#include "platform/system_path.h"

namespace {

std::string working_dir;    // the process working directory, with a trailing '/'
std::string current_dir;    // where a game's relative paths resolve, trailing '/'
std::string root_dir;       // the executable's folder, trailing '/'
std::string root_dir_bare;  // the same without it
std::string exe_name;
std::string pref_path_cache;

}  // namespace

std::string bounded_path(std::string_view path) {
    if (path.size() < PATH_MAX) return std::string(path);
    constexpr size_t kept = PATH_MAX / 2;
    std::string bounded(path.substr(0, kept));
    bounded += "\u2026";
    bounded.append(path.substr(path.size() - kept));
    return bounded;
}

namespace {

// A path holding a NUL byte names nothing: the system would see a shorter one.
bool stat_ok(const std::string& path) {
    struct stat st;
    return path_reaches_system_whole(path) && stat(path.c_str(), &st) == 0;
}

// A relative path, the empty one included, is taken from the current folder.
bool stat_from_current(const std::string& path_in, struct stat& st) {
    const std::string path = native_path(path_in);
    const std::string from_current = is_absolute_path(path) ? path : current_dir + path;
    return path_reaches_system_whole(from_current) && stat(from_current.c_str(), &st) == 0;
}

std::string with_trailing_separator(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder.push_back('/');
    return folder;
}

void set_working_dir(const std::string& folder) {
    // A failed change is ignored: relative paths then resolve against
    // wherever the process was started, and find_file still searches the
    // folders by their absolute names.
    if (path_reaches_system_whole(folder) && chdir(folder.c_str()) != 0) {}
    working_dir = with_trailing_separator(folder);
}

}  // namespace

// ---- path text --------------------------------------------------------------

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::string native_path(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

bool is_absolute_path(std::string_view path) { return !path.empty() && is_separator(path[0]); }

std::string full_path(std::string_view path) {
    namespace fs = std::filesystem;
    const std::string native = native_path(path);
    // Not folded: "x<NUL>/.." must stay a path the system calls refuse.
    if (!path_reaches_system_whole(native)) return is_absolute_path(native) ? native : working_dir + native;
    std::error_code ec;
    fs::path absolute = fs::absolute(native, ec);
    if (ec) return is_absolute_path(native) ? native : working_dir + native;
    return absolute.lexically_normal().string();
}

std::string normalize_path(std::string_view path) {
    // A path holding a NUL byte names nothing; folding "x<NUL>/.." away
    // would turn it into one that does. It stays as it is, for the system
    // calls to refuse.
    if (!path_reaches_system_whole(path)) return std::string(path);
    // In place over the characters: `w` is where the next character goes;
    // `kept` holds the output positions of the separators in front of the
    // components a later ".." may remove.
    std::string out(path);
    const size_t n = path.size();
    std::vector<size_t> kept;
    size_t r = 0, w = 0;
    auto is_dot_component = [&](size_t at, size_t dots) {
        if (at + dots > n) return false;
        for (size_t i = 0; i < dots; ++i)
            if (path[at + i] != '.') return false;
        return at + dots == n || is_separator(path[at + dots]);
    };
    while (r < n) {
        const char c = path[r];
        out[w] = c;
        if (!is_separator(c)) {
            ++w;
            ++r;
            continue;
        }
        size_t next = r + 1;
        while (next < n && is_separator(path[next])) ++next;
        if (is_dot_component(next, 1)) {
            // Drop the "."; the separator just written is overwritten by the
            // next one, or cut at the end.
            r = next + 1;
        } else if (is_dot_component(next, 2) && !kept.empty()) {
            w = kept.back();
            kept.pop_back();
            r = next + 2;
        } else {
            kept.push_back(w);
            ++w;
            r = next;
        }
    }
    // The root is a path's first component, which is never removed: a path
    // folded back to it keeps its separator (/tmp/.. and /. give /).
    if (w == 0 && n > 0 && is_separator(path[0])) w = 1;
    out.resize(w);
    return out;
}

std::string relative_path(std::string_view path_in, std::string_view base, bool normalise) {
    const std::string normalised = normalise ? normalize_path(path_in) : std::string();
    const std::string_view path = normalise ? std::string_view(normalised) : path_in;
    auto same = [](char a, char b) { return a == b || (is_separator(a) && is_separator(b)); };
    size_t common = 0;
    while (common < path.size() && common < base.size() && same(path[common], base[common])) ++common;
    // The shared part ends where a component ends in both texts. The root
    // is a component of its own, so two absolute paths always share it.
    constexpr size_t nothing = std::string_view::npos;
    size_t shared = nothing;
    for (size_t k = common; k > 0; --k) {
        const bool path_ends = k == path.size() || is_separator(path[k]);
        const bool base_ends = k == base.size() || is_separator(base[k]);
        if (path_ends && base_ends) {
            shared = k;
            break;
        }
    }
    if (shared == nothing && is_absolute_path(path) && is_absolute_path(base)) shared = 0;
    if (shared == nothing) return std::string(path);
    std::string result;
    bool in_component = false;
    for (size_t i = shared; i < base.size(); ++i) {
        if (is_separator(base[i])) {
            in_component = false;
        } else if (!in_component) {
            in_component = true;
            result += "../";
        }
    }
    size_t rest = shared;
    if (rest < path.size() && is_separator(path[rest])) ++rest;
    result.append(path.substr(rest));
    return result;
}

std::string relative_to_working_dir(std::string_view path, bool normalise) {
    return relative_path(path, working_dir, normalise);
}

std::string relative_to_current_dir(std::string_view path) {
    return relative_path(native_path(path), current_dir, false);
}

std::string resolve_path(std::string_view path) {
    if (path.empty() || is_absolute_path(path)) return std::string(path);
    return current_dir + std::string(path);
}

// ---- the three folders ------------------------------------------------------

std::string init_paths(const std::string& first_argument) {
    const size_t cut = first_argument.find_last_of("/\\");
    exe_name = cut == std::string::npos ? first_argument : first_argument.substr(cut + 1);
    // The running executable's own path: argv[0] may be a bare name found
    // through PATH, which says nothing about where the program lives.
    const std::string exe = executable_path(first_argument);
    const size_t exe_cut = exe.find_last_of('/');
    std::string folder = full_path(exe_cut == std::string::npos ? std::string(".") : exe.substr(0, exe_cut + 1));
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    root_dir_bare = folder;
    set_working_dir(folder);
    current_dir = with_trailing_separator(folder);
    root_dir = current_dir;
    pref_path_cache.clear();
    return current_dir;
}

std::string get_current_dir() { return current_dir; }

void set_current_dir(const std::string& folder) { current_dir = with_trailing_separator(folder); }

std::string get_pref_path() {
    if (pref_path_cache.empty()) {
        std::string title, developer;
        get_title_dev(&title, &developer);
        if (char* path = SDL_GetPrefPath(developer.c_str(), title.c_str())) {
            pref_path_cache = path;
            SDL_free(path);
        }
    }
    return pref_path_cache;
}

std::string get_desktop_path() { return desktop_folder(); }

std::string make_absolute_path(const std::string& path_in) {
    const std::string path = native_path(path_in);
    if (path.empty()) return current_dir;
    if (is_absolute_path(path)) return path;
    return normalize_path(current_dir + path);
}

// ---- finding files ----------------------------------------------------------

std::string search_file(const std::string& path_in) {
    const std::string path = native_path(path_in);
    for (const std::string& candidate : {resolve_path(path), root_dir + path, path})
        if (stat_ok(candidate)) return candidate;
    return "";
}

std::string find_file(const std::string& path_in, bool nocheck) {
    if (path_in.empty()) return current_dir;
    const std::string path = native_path(path_in);
    if (is_absolute_path(path)) {
        if (!nocheck && !stat_ok(path)) {
            log_error("Could not find '" + escape_log_text(path_in) + "'.");
            return "";
        }
        return path;
    }
    const std::string found = search_file(path);
    if (!found.empty()) return relative_to_working_dir(found, false);
    if (nocheck) return relative_to_working_dir(resolve_path(path), true);
    log_error("Could not find '" + escape_log_text(path_in) + "'.");
    return "";
}

std::string find_file_ext(std::string& path, std::string& ext, bool nocheck) {
    if (ext.empty() || ext[0] != '.') ext.insert(0, ".");
    if (!path.ends_with(ext)) path += ext;
    return find_file(path, nocheck);
}

bool path_exists(const std::string& path) { return stat_ok(native_path(path)); }

bool is_file(const std::string& path) {
    struct stat st;
    return stat_from_current(path, st) && S_ISREG(st.st_mode);
}

bool is_folder(const std::string& path) {
    struct stat st;
    return stat_from_current(path, st) && S_ISDIR(st.st_mode);
}

void noop_path_hook(const std::string&, bool) {}
