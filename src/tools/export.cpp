#include "tools/export.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <set>
#include <string_view>

#include "core/log.h"
#include "core/utf16.h"
#include "display/present.h"
#include "files/packed_project.h"
#include "files/packed_project_format.h"
#include "files/paths.h"
#include "graphics/png_image.h"
#include "platform/glob.h"
#include "platform/read_file.h"
#include "tools/console.h"
#include "tools/export_packages.h"
#include "tools/zip_staging.h"

namespace {

struct FolderOrder {
    bool operator()(const std::string& a, const std::string& b) const { return folder_length_less(a, b); }
};
using FolderSet = std::set<std::string, FolderOrder>;

// What the walk over the export list gathers.
struct ExportWalk {
    std::vector<ExportInfoEntry> work;  // the list; glob matches are appended and walked too
    std::vector<PackedRecordSource> records;
    FolderSet folders;
    std::vector<ExportInfoEntry> packaged;
};

void walk_glob(const ExportInfoEntry& entry, ExportWalk& walk) {
    const std::string joined = normalize_path_utf8(get_current_dir() + entry.text);
    const size_t cut = joined.find_last_of("/\\");
    const std::string folder = joined.substr(0, cut + 1);
    const std::string pattern = joined.substr(cut + 1);
    std::vector<std::string> names;
    if (!glob_folder(native_path(folder), pattern, names)) {
        log_warning("Couldn't search for '" + escape_log_text(entry.text) + "': " + std::strerror(errno));
        return;
    }
    // A pattern that only matches its own text is a plain entry.
    if (names.size() == 1 && names[0] == entry.text) {
        walk.work.push_back({relative_to_current_dir(folder + names[0]), entry.action, entry.type, false});
        return;
    }
    std::string matches;
    for (const std::string& name : names) {
        const std::string path = relative_to_current_dir(folder + name);
        walk.work.push_back({path, entry.action, entry.type, false});
        matches += path;
        matches.push_back('\0');
    }
    if (entry.action == export_action::copy) return;  // the matches are copied one by one
    walk.records.push_back({entry.text, std::move(matches), true});
}

void walk_file(const ExportInfoEntry& entry, ExportWalk& walk) {
    std::string path = entry.text;
    std::string extension = export_type_extension(entry.type);
    const std::string resolved = extension.empty() ? find_file(path, true) : find_file_ext(path, extension, true);
    if (!path_exists(resolved)) {
        log_warning("Couldn't find '" + escape_log_text(entry.text) + "'.");
        return;
    }
    if (entry.action == export_action::copy) {
        // The folders of the name as it goes into the package: "sub/../a"
        // needs none, and a name the packagers refuse needs none either.
        std::string clean;
        const size_t cut = fold_package_entry_name(entry.text, clean) == PackageName::inside ? clean.rfind('/')
                                                                                            : std::string::npos;
        if (cut != std::string::npos) walk.folders.insert(clean.substr(0, cut));
        walk.packaged.push_back(entry);
        return;
    }
    if (entry.action == export_action::make) {
        walk.packaged.push_back(entry);
        return;
    }
    PackedRecordSource record{entry.text, "", false};
    // A file that can't be read is reported and left out, never packed empty.
    if (const int error = read_whole_file(native_path(resolved), record.content)) {
        log_warning("Couldn't read '" + escape_log_text(entry.text) + "': " + std::strerror(error) + ".");
        return;
    }
    walk.records.push_back(std::move(record));
}

void walk_export_list(ExportWalk& walk) {
    walk.work = export_info();
    for (size_t i = 0; i < walk.work.size(); ++i) {
        const ExportInfoEntry entry = walk.work[i];  // a copy: the walk appends to the list
        if (entry.action == export_action::comment || entry.action == export_action::info) continue;
        log_info("treating " + escape_log_text(entry.text));
        if (entry.action == export_action::ignore) {
            log_info("excluding " + escape_log_text(entry.text));
            continue;
        }
        if (entry.glob) walk_glob(entry, walk);
        else walk_file(entry, walk);
    }
}

// Every ancestor of the copied files' folders, then one make-folder entry
// per folder in front of the packaged files, parents first.
void add_folder_entries(ExportWalk& walk) {
    const std::vector<std::string> members(walk.folders.begin(), walk.folders.end());
    for (const std::string& folder : members)
        for (size_t i = 1; i < folder.size(); ++i)
            if (is_separator(folder[i])) walk.folders.insert(folder.substr(0, i));
    std::vector<ExportInfoEntry> packaged;
    for (const std::string& folder : walk.folders) packaged.push_back({folder, export_action::make, 'd', false});
    packaged.insert(packaged.end(), walk.packaged.begin(), walk.packaged.end());
    walk.packaged = std::move(packaged);
}

struct IconImage {
    std::vector<unsigned char> rgba;
    unsigned width = 0, height = 0;
    std::string path;  // resolved; "" without an icon or when it is missing

    const uint8_t* pixels() const { return rgba.empty() ? nullptr : rgba.data(); }
};

IconImage load_icon(const std::string& icon) {
    IconImage image;
    if (icon.empty()) {
        console_write("No icon set for export.", false);
        return image;
    }
    image.path = find_file(icon, false);
    // Through the engine's decoder: the header's size is held to the memory
    // budget before anything is decoded.
    RgbImage decoded;
    if (image.path.empty() || decode_png_rgba_file(native_path(image.path), decoded) != 0 || decoded.width == 0 ||
        decoded.height == 0) {
        console_write("Couldn't load icon from '" + icon + "' for export.", false);
        return image;
    }
    image.rgba = std::move(decoded.rgb);
    image.width = decoded.width;
    image.height = decoded.height;
    return image;
}

enum class Platform { windows_package, mac_package, linux_package };

struct Target {
    const char* name;
    const char* other_name;  // nullptr when it has one name only
    Platform platform;
    const char* suffix;
    bool steamless;
};

constexpr Target target_table[] = {
    {"win", "windows", Platform::windows_package, "_windows", false},
    {"win_sl", "windows_sl", Platform::windows_package, "_windows_steamless", true},
    {"mac", nullptr, Platform::mac_package, "_mac", false},
    {"mac_sl", nullptr, Platform::mac_package, "_mac_steamless", true},
    {"linux", nullptr, Platform::linux_package, "_linux", false},
    {"linux_sl", nullptr, Platform::linux_package, "_linux_steamless", true},
};

const Target* find_target(const std::string& name) {
    for (const Target& t : target_table)
        if (name == t.name || (t.other_name && name == t.other_name)) return &t;
    return nullptr;
}

// The longest name made from the package: its archive, while libzip writes
// it under a temporary name of its own (archive + ".XXXXXX") beside it. A
// name longer than a file name may be would leave that archive unwritten.
constexpr size_t max_file_name_bytes = 255;
constexpr size_t longest_package_suffix() {
    size_t longest = 0;
    for (const Target& t : target_table) longest = std::max(longest, std::string_view(t.suffix).size());
    return longest + std::string_view(".zip").size() + std::string_view(".XXXXXX").size();
}
constexpr size_t max_package_name_bytes = max_file_name_bytes - longest_package_suffix();

// The package name as a message quotes it: control bytes escaped as every
// quoted text has them, and so is each byte that begins no valid UTF-8
// sequence, which would otherwise reach the log and the terminal raw.
std::string shown_package_name(const std::string& package) {
    std::string shown;
    size_t at = 0;
    while (at < package.size()) {
        const size_t start = at;
        std::u16string ignored;
        const bool valid = decode_utf8_units(package, at, ignored, package.size());
        shown += escape_log_text(std::string_view(package).substr(start, at - start));
        if (valid) break;
        shown += "\\x";
        shown += "0123456789ABCDEF"[static_cast<unsigned char>(package[at]) >> 4];
        shown += "0123456789ABCDEF"[static_cast<unsigned char>(package[at]) & 15];
        ++at;
    }
    return shown;
}

// Why the package name can't name the export's folders and files, or "".
// The name reaches the system as part of every path: a NUL byte would cut
// it short there, and a folder part, "." or ".." would lead elsewhere.
std::string package_name_fault(const std::string& package) {
    if (package.find_first_of("/\\") != std::string::npos || package == "." || package == "..")
        return "must be a plain file name, without folders.";
    for (const char c : package)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "must not hold control characters.";
    std::u16string units;
    if (!utf8_to_utf16(package, units)) return "must be valid UTF-8.";
    if (package.size() > max_package_name_bytes)
        return "must be at most " + std::to_string(max_package_name_bytes) + " bytes long.";
    return "";
}

// Writes one target's package, or with a listing only lists it.
void run_packager(const Target& target, const std::string& package_path, const std::string& package,
                  const std::string& data, const std::vector<ExportInfoEntry>& packaged_files, const IconImage& image,
                  std::vector<PackageEntry>* listing = nullptr) {
    switch (target.platform) {
    case Platform::windows_package:
        export_windows(package_path, package, data, packaged_files, image.pixels(), image.width, image.height,
                       target.steamless, listing);
        break;
    case Platform::mac_package:
        export_mac(package_path, package, data, packaged_files, image.pixels(), image.width, image.height,
                   target.steamless, listing);
        break;
    case Platform::linux_package:
        export_linux(package_path, package, data, packaged_files, image.path, target.steamless, listing);
        break;
    }
}

std::string quoted_entry(const PackageEntry& entry) {
    return "'" + escape_log_text(entry.name) + (entry.folder ? "/'" : "'");
}

// Why a target's package would hold two items where one replaces the other
// or neither unpacks, or "": the package name or a file of the export list
// meeting what the export writes itself (its runtime, "data.zlt", a library).
std::string meeting_fault(const std::string& package, const std::string& data,
                          const std::vector<ExportInfoEntry>& packaged_files, const IconImage& image,
                          const std::vector<std::string>& targets) {
    for (const std::string& name : targets) {
        const Target* target = find_target(name);
        if (!target) continue;
        std::vector<PackageEntry> entries;
        run_packager(*target, "", package, data, packaged_files, image, &entries);
        const auto meeting = find_meeting_entries(entries, target->platform != Platform::linux_package);
        if (!meeting) continue;
        const std::string cause = meeting->first.listed ? "the export list"
                                                        : "the package name '" + shown_package_name(package) + "'";
        return cause + " puts " + quoted_entry(meeting->first) + " into the " + escape_log_text(name) +
               " package, where it meets " + quoted_entry(meeting->second) + " that the export writes itself.";
    }
    return "";
}

}  // namespace

bool folder_length_less(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

void write_packed_string(std::string& stream, const std::string& text) {
    stream.push_back(char(text.size() >> 8));
    stream.push_back(char(text.size()));
    stream += text;
}

std::string export_targets(const std::string& package, const std::string& data,
                           const std::vector<ExportInfoEntry>& packaged_files, const std::string& icon,
                           std::vector<std::string> targets) {
    if (targets.empty()) targets = {"win"};
    if (targets[0] == "all") {
        targets.clear();
        for (const Target& t : target_table) targets.push_back(t.name);
    }
    const IconImage image = load_icon(icon);
    // Checked before anything is written or emptied.
    if (const std::string fault = meeting_fault(package, data, packaged_files, image, targets); !fault.empty()) {
        log_error("Can't export: " + fault);
        return "";
    }
    const std::string folder = find_file(package + "_exports", true);
    create_dir(folder, false);

    for (const std::string& name : targets) {
        log_info("Exporting " + escape_log_text(name));
        const Target* target = find_target(name);
        if (!target) continue;
        run_packager(*target, folder + "/" + package + target->suffix, package, data, packaged_files, image);
        log_info(name + " export done.");
        console_write(name + " export done.", false);
        present_current_window();
    }
    return folder;
}

void export_project(std::vector<std::string> targets) {
    if (main_script_path().empty()) {
        log_error("No loaded project to export.");
        return;
    }
    if (project_package().empty()) {
        log_error("Can't export without a package name in export info.");
        return;
    }
    if (targets.empty()) targets.push_back("win");
    console_write("This may take a minute or two...", false);
    present_current_window();
    parse_export_info();

    const std::string package = project_package();
    // Checked before anything is written or emptied.
    if (const std::string fault = package_name_fault(package); !fault.empty()) {
        log_error("Can't export: the package name '" + shown_package_name(package) + "' " + fault);
        return;
    }
    ExportWalk walk;
    std::string data, error;
    int status = 0;
    bool packed = false;
    // Every file is held whole in memory; running out is reported, not a crash.
    try {
        PackedProjectSource project;
        get_title_dev(&project.title, &project.developer);
        project.main_script = main_script_path();
        walk_export_list(walk);
        add_folder_entries(walk);
        project.records = std::move(walk.records);
        packed = encode_packed_project(std::move(project), packed_body_seed(package), data, error, &status);
    } catch (const std::bad_alloc&) {
        log_error("Export failed: not enough memory.");
        return;
    }
    if (!packed) {
        if (status != 0)
            log_error("Export failed when trying to compress final data file, with error code " + std::to_string(status));
        else
            log_error("Export failed: " + error);
        return;
    }
    const std::string folder = export_targets(package, data, walk.packaged, project_icon(), std::move(targets));
    if (folder.empty()) return;
    log_info("Done exporting!");
    console_write("Exported to " + folder + "!", false);
}
