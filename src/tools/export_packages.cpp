/*
 * Builds one target's package per call, either for real or as a list of its entries. Each packager
 * starts a Package, adds the runtime, "data.zlt", the export list's files and the platform's
 * libraries to it, then finishes it. The add methods ask noted() first and go on to staging and
 * zip only when it answers false. The listing therefore comes from the same calls as the real
 * package.
 */
#include "tools/export_packages.h"

#include <cstdio>

#include "core/log.h"
#include "files/paths.h"
#include "platform/zip_archive.h"
#include "tools/exe_icon.h"
#include "tools/mac_bundle.h"
#include "tools/zip_staging.h"

namespace {

// One target's archive and staging folder while its packager runs. Every
// item gets a fresh copy of the staging base. With a listing, nothing is
// written: each item's name is noted there instead.
struct Package {
    std::string staging;
    std::string archive_path;
    std::string prefix;  // of every entry that sits beside the runtime
    // Null during a listing, and also when the archive could not be opened.
    ZipWriterPtr zip;
    std::vector<PackageEntry>* listing = nullptr;
    bool listed_part = false;  // while the export list's files are added

    // True when the item was only noted.
    bool noted(const std::string& name, bool folder) const {
        if (!listing) return false;
        std::string clean;
        if (fold_package_entry_name(name, clean) == PackageName::inside)
            listing->push_back({clean, folder, listed_part});
        // True even for a name left out of the list, or the add method would go on and write it.
        return true;
    }
    void add_folder(const std::string& name) const {
        if (noted(name, true)) return;
        std::string base = staging;
        zip_add_folder(name, base, zip.get());
    }
    void add_buffer(const std::string& content, const std::string& name) const {
        if (noted(name, false)) return;
        std::string base = staging;
        zip_add_buffer(content, name, base, zip.get());
    }
    void add_copy(const std::string& source, const std::string& name) const {
        if (noted(name, false)) return;
        std::string base = staging;
        zip_add_copy(source, name, base, zip.get());
    }
    void add_template(const std::string& key, const std::string& name, bool executable = false) const {
        if (noted(name, false)) return;
        zip_add_template(key, name, staging, zip.get(), executable);
    }
    // The Windows runtime carries the icon in its resources: it is patched
    // in staging and archived from there.
    void add_runtime_with_icon(const std::string& key, const std::string& name, const uint8_t* image, uint32_t width,
                               uint32_t height) const {
        if (noted(name, false)) return;
        write_template_file(key, name, staging);
        // Between the write and the archiving, so that the folder and the archive hold the same
        // patched runtime.
        set_exe_icon(staging + "/" + name, image, width, height);
        std::string base = staging;
        zip_add_file(name, base, zip.get());
    }
};

Package start_package(const std::string& package_path, const std::string& prefix,
                      std::vector<PackageEntry>* listing) {
    Package package{package_path, package_path + ".zip", prefix, nullptr, listing};
    // Ahead of the steps below, which clear the staging folder and delete the archive of an
    // earlier export.
    if (listing) return package;
    create_dir(package_path, true);
    if (path_exists(package.archive_path)) std::remove(native_path(package.archive_path).c_str());
    package.zip = open_zip_writer(native_path(package.archive_path));
    // Only a warning: the caller's adds still run with a null writer, and finish_package then has
    // nothing to close.
    if (!package.zip)
        log_warning("Could not open zip file '" + escape_log_text(package.archive_path) + "' for writing.");
    return package;
}

// The runtime's key in the engine archive, with or without Steam.
std::string runtime_key(const char* key, bool steamless) { return steamless ? std::string(key) + "_sl" : key; }

// Each name is checked on its own, before the platform's prefix: every
// package refuses the same names.
void add_packaged_files(Package& package, const std::vector<ExportInfoEntry>& packaged_files) {
    package.listed_part = true;
    for (const ExportInfoEntry& entry : packaged_files) {
        // Receives the folded name, used for the package side; the source is still looked up by
        // the entry's own text.
        std::string clean;
        const PackageName where = fold_package_entry_name(entry.text, clean);
        // A folder such as "." or "sub/.." is the package itself, made already.
        if (entry.action == export_action::make && where == PackageName::root) continue;
        // Refused with a warning when written; a listing leaves it out quietly.
        if (package.listing ? where != PackageName::inside : !check_package_entry_name(entry.text, clean)) continue;
        // The prefix goes on here: "Game.app/Contents/MacOS/" and a clean "sfx/hit" give
        // "Game.app/Contents/MacOS/sfx/hit", while an empty prefix leaves "sfx/hit".
        if (entry.action == export_action::make) {
            package.add_folder(package.prefix + clean);
            continue;
        }
        std::string source = entry.text;
        std::string extension = export_type_extension(entry.type);
        // A type without an extension of its own is searched by the plain text. The lookup runs
        // during a listing too, though its result is then unused.
        const std::string resolved = extension.empty() ? find_file(source, true) : find_file_ext(source, extension, true);
        package.add_copy(resolved, package.prefix + clean);
    }
    package.listed_part = false;
}

// Call it last: the writer is moved out, so nothing can be archived afterwards. A null writer
// returns quietly, as start_package has already logged the failure.
void finish_package(Package& package) {
    if (package.listing || !package.zip) return;
    if (!finish_zip_writer(std::move(package.zip)))
        log_warning("Could not write zip file '" + escape_log_text(package.archive_path) + "'.");
}

}  // namespace

void export_windows(const std::string& package_path, const std::string& package, const std::string& data,
                    const std::vector<ExportInfoEntry>& packaged_files, const uint8_t* image, uint32_t width,
                    uint32_t height, bool steamless, std::vector<PackageEntry>* listing) {
    Package p = start_package(package_path, "", listing);
    const std::string exe = package + ".exe";
    // With steamless set the key becomes "export_exe_sl", and steam_api.dll is left out below to
    // match.
    const std::string runtime = runtime_key("export_exe", steamless);
    if (image) p.add_runtime_with_icon(runtime, exe, image, width, height);
    else p.add_template(runtime, exe);
    p.add_buffer(data, "data.zlt");
    add_packaged_files(p, packaged_files);
    p.add_template("sdl3_dll", "SDL3.dll");
    p.add_template("discord_game_sdk_dll", "discord_game_sdk.dll");
    if (!steamless) p.add_template("steam_api_dll", "steam_api.dll");
    finish_package(p);
}

void export_mac(const std::string& package_path, const std::string& package, const std::string& data,
                const std::vector<ExportInfoEntry>& packaged_files, const uint8_t* image, uint32_t width,
                uint32_t height, bool steamless, std::vector<PackageEntry>* listing) {
    const std::string bundle = package + ".app";
    const std::string contents = bundle + "/Contents/";
    // For a package "Game" the prefix is "Game.app/Contents/MacOS/", so the runtime, the data, the
    // listed files and the libraries all land in one folder.
    Package p = start_package(package_path, contents + "MacOS/", listing);
    // Parents come before children, and all four before the files inside them; Resources is made
    // even when no icon follows.
    p.add_folder(bundle);
    p.add_folder(bundle + "/Contents");
    p.add_folder(bundle + "/Contents/MacOS");
    p.add_folder(bundle + "/Contents/Resources");
    const std::string executable = p.prefix + package;
    p.add_template(runtime_key("export_mac", steamless), executable, true);
    p.add_buffer(data, p.prefix + "data.zlt");
    add_packaged_files(p, packaged_files);
    p.add_template("sdl3_dylib", p.prefix + "libSDL3.0.dylib");
    p.add_template("freetype_dylib", p.prefix + "libfreetype.6.dylib");
    if (!steamless) p.add_template("steam_api_dylib", p.prefix + "libsteam_api.dylib");
    p.add_buffer(make_info_plist(package), contents + "info.plist");
    if (image) p.add_buffer(make_icns(image, width, height), contents + "Resources/" + package + ".icns");
    finish_package(p);
}

void export_linux(const std::string& package_path, const std::string& package, const std::string& data,
                  const std::vector<ExportInfoEntry>& packaged_files, const std::string& icon_path, bool steamless,
                  std::vector<PackageEntry>* listing) {
    Package p = start_package(package_path, "", listing);
    // The icon is a separate file beside the runtime: package "Game" gets "Game.png" next to the
    // executable "Game".
    if (!icon_path.empty()) p.add_copy(icon_path, package + ".png");
    // The last argument marks the runtime as executable, which the Windows packager leaves at its
    // default of false.
    p.add_template(runtime_key("export_linux", steamless), package, true);
    p.add_buffer(data, "data.zlt");
    add_packaged_files(p, packaged_files);
    p.add_template("sdl3_so", "libSDL3.so.0");
    if (!steamless) p.add_template("steam_api_so", "libsteam_api.so");
    finish_package(p);
}
