// The packed project's state: the payload, the registry of its records and
// the project strings.
#include "files/packed_project.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/log.h"
#include "files/packed_project_format.h"
#include "files/paths.h"
#include "platform/read_file.h"
#include "platform/system_path.h"
#include "platform/write_file.h"

namespace {

struct PackedFile {
    uint32_t offset = 0;
    uint32_t length = 0;  // content + trailer
    bool glob = false;
};

std::unordered_map<std::string, PackedFile> packed_file_registry;
// The decompressed payload; null while no project is loaded.
std::unique_ptr<std::string> packed_payload;
std::string packed_data_path;
// Why the last load found no project ("" after a successful load).
std::string load_problem;

std::string project_title;
std::string project_dev;
std::string main_script;
std::string name_of_project;

[[noreturn]] void fail_loading(const std::string& message) {
    // The log is not open yet: the line reaches standard output, which is
    // where a player without the dialog (or a bug report) still sees why.
    // The message may quote a damaged record's name.
    const std::string shown = escape_log_text(message);
    log_warning("Could not load project '" + packed_data_path + "': " + shown);
    error_dialog("Error while loading project", shown);
    abort_exit();
}

// The output name is a path below the current folder: not absolute, no "..".
bool stays_below_current_folder(const std::string& name) {
    if (name.empty() || is_absolute_path(name)) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !is_separator(name[end])) ++end;
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::string load_packed_data(std::string& path) {
    unload_packed_data();
    packed_data_path = path;
    load_problem.clear();
    path = find_file(path, true);
    std::string bytes;
    if (const int failure = read_whole_file(path, bytes)) {
        load_problem = "Could not load project '" + packed_data_path + "': " + std::strerror(failure) + ".";
        return "";
    }
    PackedProject project;
    std::string error;
    if (!decode_packed_project(bytes, project, error)) fail_loading(error);
    bytes = std::string();

    project_title = project.title;
    project_dev = project.developer;
    main_script = project.main_script;
    for (const PackedEntry& entry : project.entries) {
        log_info(escape_log_text(entry.name) + " " + std::to_string(entry.length));
        packed_file_registry[entry.name] = PackedFile{entry.offset, entry.length, entry.glob};
    }
    packed_payload = std::make_unique<std::string>(std::move(project.payload));
    return main_script;
}

void unload_packed_data() {
    packed_payload.reset();
    packed_file_registry.clear();
}

bool project_loaded() { return packed_payload != nullptr; }

void log_loaded_project() {
    if (!packed_payload) {
        if (!load_problem.empty()) log_warning(load_problem);
        return;
    }
    log_info("Successfully loaded " + packed_data_path + ".");
    log_info(escape_log_text(project_title) + " :: by " + escape_log_text(project_dev));
    // Joined by position, not by what came before: an empty name still gets
    // its separator.
    std::string names;
    bool first = true;
    for (const auto& [name, file] : packed_file_registry) {
        if (!first) names += ", ";
        names += escape_log_text(name);
        first = false;
    }
    log_info("Found " + std::to_string(packed_file_registry.size()) + " files: " + names);
}

std::string read_project_file(const std::string& name) {
    if (!packed_payload) {
        log_error("Could not load project file '" + escape_log_text(name) +
                  "' because no project is loaded at the moment.");
        return "";
    }
    log_info("Loading " + escape_log_text(name));
    if (!path_reaches_system_whole(name)) return "";
    const auto found = packed_file_registry.find(name);
    if (found == packed_file_registry.end()) return "";
    const PackedFile& file = found->second;
    return unscramble_record(*packed_payload, PackedEntry{name, file.offset, file.length, file.glob});
}

bool is_packed(const std::string& name, bool* glob) {
    if (!packed_payload || !path_reaches_system_whole(name)) return false;
    const auto found = packed_file_registry.find(name);
    if (found == packed_file_registry.end()) return false;
    if (glob) *glob = found->second.glob;
    return true;
}

void get_title_dev(std::string* title, std::string* developer) {
    if (title) *title = project_title;
    if (developer) *developer = project_dev;
}

void set_title_dev(const std::string* title, const std::string* developer) {
    if (title) project_title = *title;
    if (developer) project_dev = *developer;
}

void set_project(const std::string& path) {
    main_script = path;
    const size_t dot = path.find_last_of('.');
    name_of_project = dot == std::string::npos ? path : path.substr(0, dot);
    const size_t cut = name_of_project.find_last_of("/\\");
    if (cut != std::string::npos) name_of_project = name_of_project.substr(cut + 1);
}

const std::string& main_script_path() { return main_script; }
const std::string& project_name() { return name_of_project; }

void extract_packed_files() {
    log_info("Scavenging...");
    // Collect the names first: reading logs, and the registry must not be
    // walked while anything else may look at it.
    std::vector<std::string> names;
    for (const auto& entry : packed_file_registry) names.push_back(entry.first);
    for (const std::string& name : names) {
        log_info("Scavenging " + escape_log_text(name));
        if (!stays_below_current_folder(name)) {
            log_warning("Refused to extract '" + escape_log_text(name) +
                        "': it would be written outside the current folder.");
            continue;
        }
        const std::string content = read_project_file(name);
        const std::string output = name == "code" ? "code.lua" : name;
        const size_t cut = output.find_last_of("/\\");
        if (cut != std::string::npos) {
            const std::string folder = output.substr(0, cut);
            if (!is_folder(folder)) create_resolved_dir(folder, false);
        }
        if (write_whole_file(resolve_path(native_path(output)), content) != 0)
            log_warning("Could not extract '" + escape_log_text(name) + "'.");
    }
    log_info("All done!");
}
