/*
 * Writes package items to a staging folder and to a zip archive under the same cleaned name. Each
 * operation first folds the name and stops there when it doesn't lead inside the package, so
 * neither place gets the item. The caller's base is extended only after that check, then serves as
 * the staging path. Failures are logged rather than returned, so a caller goes on with its next
 * item.
 */
#include "tools/zip_staging.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "core/log.h"
#include "files/dat_archive.h"
#include "files/paths.h"
#include "platform/write_file.h"
#include "platform/zip_archive.h"

namespace {

const std::string engine_archive = "zelto";

void warn_refused(const std::string& name) {
    log_warning("Failed to write '" + escape_log_text(name) + "' into zip file.");
}

void log_done_writing(const std::string& staging_path) {
    log_info("Done writing '" + escape_log_text(staging_path) + "'.");
}

// Changes the string it is given, so a caller reusing one base for two items would nest them:
// "out" becomes "out/a", then "out/a/b".
void extend_base(std::string& base, const std::string& clean_name) { base += "/" + clean_name; }

// A staging copy that can't be written stays missing; the archive entry is
// unaffected.
void write_staging_file(const std::string& path, const std::string& content) {
    write_whole_file(native_path(path), content);
}

void archive_content(const std::string& content, const std::string& name, const std::string& clean, ZipWriter* zip) {
    if (!add_zip_entry(zip, clean, content, package_zip_level)) warn_refused(name);
}

}  // namespace

// Folds the name with a stack of parts: ".." removes the last one, and finding none to remove
// means the name leads out. So "a/../b" gives "b", "a/.." gives root, and "a/../../b" is outside
// even though a part follows. Only an inside result leaves text in clean.
PackageName fold_package_entry_name(const std::string& name, std::string& clean) {
    clean.clear();
    // A colon in second place counts as a drive, so "C:x" is absolute even without a separator.
    const bool absolute = !name.empty() && (is_separator(name[0]) || (name.size() > 1 && name[1] == ':'));
    if (absolute) return PackageName::outside;
    std::vector<std::string> parts;
    size_t start = 0;
    // Running up to and including size() handles an empty name or a trailing separator as one last
    // empty part, which is dropped; start then becomes size() + 1 and ends the loop.
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !is_separator(name[end])) ++end;
        const std::string part = name.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) return PackageName::outside;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    for (const std::string& part : parts) clean += (clean.empty() ? "" : "/") + part;
    return parts.empty() ? PackageName::root : PackageName::inside;
}

bool check_package_entry_name(const std::string& name, std::string& clean) {
    if (fold_package_entry_name(name, clean) == PackageName::inside) return true;
    log_warning("Won't write '" + escape_log_text(name) +
                "' into the package: an entry can't be absolute or climb out with '..'.");
    clean.clear();
    return false;
}

void zip_add_folder(const std::string& name, std::string& base, ZipWriter* zip) {
    std::string clean;
    if (!check_package_entry_name(name, clean)) return;
    extend_base(base, clean);
    create_dir(base, false);
    // The slash at the end is what marks a zip entry as a folder; folding removed any that the
    // name had.
    add_zip_folder(zip, clean + "/");
}

void zip_add_file(const std::string& name, std::string& base, ZipWriter* zip) {
    std::string clean;
    if (!check_package_entry_name(name, clean)) return;
    extend_base(base, clean);
    // Reads the staging path itself, so the file must already be there when this is called.
    if (add_zip_file(zip, clean, native_path(base), package_zip_level) != 0) warn_refused(name);
    log_done_writing(base);
}

void zip_add_copy(const std::string& source, const std::string& name, std::string& base, ZipWriter* zip) {
    std::string clean;
    if (!check_package_entry_name(name, clean)) return;
    extend_base(base, clean);
    // Archived from the project's file and copied to staging as a stream: a
    // file of any size costs no memory of its size. An unreadable source is
    // reported and left out, never shipped as an empty file.
    const int error = add_zip_file(zip, clean, native_path(source), package_zip_level);
    // A positive result is an errno value from reading the source, and nothing is staged then.
    // With any other failure the source still gets its staging copy, and only the archive entry is
    // reported as refused.
    if (error > 0) {
        log_warning("Couldn't read '" + escape_log_text(source) + "': " + std::strerror(error) + ".");
        warn_refused(name);
    } else {
        std::error_code ignored;  // a staging copy that can't be written stays missing
        std::filesystem::copy_file(native_path(source), native_path(base),
                                   std::filesystem::copy_options::overwrite_existing, ignored);
        if (error) warn_refused(name);
    }
    log_done_writing(base);
}

// The archive entry doesn't depend on staging: when the staging write fails, the content is added
// from memory instead.
void zip_add_buffer(const std::string& content, const std::string& name, std::string& base, ZipWriter* zip,
                    bool executable) {
    std::string clean;
    if (!check_package_entry_name(name, clean)) return;
    extend_base(base, clean);
    // Archived from the staging file once it is written, so that the bytes
    // are not held a second time until the archive is finished.
    const bool archived = write_whole_file(native_path(base), content) == 0
                              ? add_zip_file(zip, clean, native_path(base), package_zip_level, executable) == 0
                              : add_zip_entry(zip, clean, content, package_zip_level, executable);
    if (!archived) warn_refused(name);
    log_done_writing(base);
}

void write_template_file(const std::string& key, const std::string& name, const std::string& base) {
    std::string clean;
    if (!check_package_entry_name(name, clean)) return;
    write_staging_file(base + "/" + clean, getdat(engine_archive, key));
}

void zip_add_template(const std::string& key, const std::string& name, const std::string& base, ZipWriter* zip,
                      bool executable) {
    // zip_add_buffer extends the base it gets, so a local copy keeps the caller's unchanged.
    std::string staging = base;
    zip_add_buffer(getdat(engine_archive, key), name, staging, zip, executable);
}

void zip_add_archive_block(const std::string& key, const std::string& name, const std::string& base, ZipWriter* zip) {
    std::vector<ZipReadEntry> entries;
    if (!read_zip_entries(getdat(engine_archive, key), entries)) {
        log_warning("Couldn't read the engine archive's block '" + escape_log_text(key) + "' as a zip archive.");
        return;
    }
    // "data" becomes "data/" while "data/" stays as it is; an empty name adds no folder, which
    // puts the entries at the package root.
    const std::string folder = name.empty() || is_separator(name.back()) ? name : name + "/";
    for (const ZipReadEntry& entry : entries) {
        log_info(escape_log_text(entry.name));
        // Judged on its own first: an entry stays inside the block's folder.
        std::string own, clean;
        // Checking only the joined name would let "../x" under "data/" fold to "x", outside the
        // block's folder. The second check covers the folder name too. A refused entry is skipped
        // and the others still go in.
        if (!check_package_entry_name(entry.name, own) || !check_package_entry_name(folder + own, clean)) continue;
        const std::string path = base + "/" + clean;
        if (entry.folder) {
            create_dir(path, false);
            add_zip_folder(zip, clean + "/");
        } else {
            write_staging_file(path, entry.content);
            archive_content(entry.content, folder + entry.name, clean, zip);
        }
    }
}
