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
// item gets a fresh copy of the staging base.
struct Package {
    std::string staging;
    std::string archive_path;
    std::string prefix;  // of every entry that sits beside the runtime
    ZipWriterPtr zip;

    void add_folder(const std::string& name) const {
        std::string base = staging;
        zip_add_folder(name, base, zip.get());
    }
    void add_buffer(const std::string& content, const std::string& name) const {
        std::string base = staging;
        zip_add_buffer(content, name, base, zip.get());
    }
    void add_copy(const std::string& source, const std::string& name) const {
        std::string base = staging;
        zip_add_copy(source, name, base, zip.get());
    }
    void add_file(const std::string& name) const {
        std::string base = staging;
        zip_add_file(name, base, zip.get());
    }
    void add_template(const std::string& key, const std::string& name) const {
        zip_add_template(key, name, staging, zip.get());
    }
};

Package start_package(const std::string& package_path, const std::string& prefix) {
    Package package{package_path, package_path + ".zip", prefix, nullptr};
    create_dir(package_path, true);
    if (path_exists(package.archive_path)) std::remove(native_path(package.archive_path).c_str());
    package.zip = open_zip_writer(native_path(package.archive_path));
    if (!package.zip)
        log_warning("Could not open zip file '" + escape_log_text(package.archive_path) + "' for writing.");
    return package;
}

// The runtime's key in the engine archive, with or without Steam.
std::string runtime_key(const char* key, bool steamless) { return steamless ? std::string(key) + "_sl" : key; }

// Each name is checked on its own, before the platform's prefix: every
// package refuses the same names.
void add_packaged_files(const Package& package, const std::vector<ExportInfoEntry>& packaged_files) {
    for (const ExportInfoEntry& entry : packaged_files) {
        std::string clean;
        const PackageName where = fold_package_entry_name(entry.text, clean);
        // A folder such as "." or "sub/.." is the package itself, made already.
        if (entry.action == export_action::make && where == PackageName::root) continue;
        if (!check_package_entry_name(entry.text, clean)) continue;
        if (entry.action == export_action::make) {
            package.add_folder(package.prefix + clean);
            continue;
        }
        std::string source = entry.text;
        std::string extension = export_type_extension(entry.type);
        const std::string resolved = extension.empty() ? find_file(source, true) : find_file_ext(source, extension, true);
        package.add_copy(resolved, package.prefix + clean);
    }
}

// Writes the archive, then marks the runtime's entry as executable.
void finish_package(Package& package, const std::string& executable_entry) {
    const bool opened = package.zip != nullptr;
    if (opened && !finish_zip_writer(std::move(package.zip)))
        log_warning("Could not write zip file '" + escape_log_text(package.archive_path) + "'.");
    if (!executable_entry.empty()) zip_mark_executable(package.archive_path, executable_entry);
}

}  // namespace

void export_windows(const std::string& package_path, const std::string& package, const std::string& data,
                    const std::vector<ExportInfoEntry>& packaged_files, const uint8_t* image, uint32_t width,
                    uint32_t height, bool steamless) {
    Package p = start_package(package_path, "");
    const std::string exe = package + ".exe";
    const std::string runtime = runtime_key("export_exe", steamless);
    if (image) {
        write_template_file(runtime, exe, p.staging);
        set_exe_icon(p.staging + "/" + exe, image, width, height);
        p.add_file(exe);
    } else {
        p.add_template(runtime, exe);
    }
    p.add_buffer(data, "data.zlt");
    add_packaged_files(p, packaged_files);
    p.add_template("sdl3_dll", "SDL3.dll");
    p.add_template("discord_game_sdk_dll", "discord_game_sdk.dll");
    if (!steamless) p.add_template("steam_api_dll", "steam_api.dll");
    finish_package(p, "");
}

void export_mac(const std::string& package_path, const std::string& package, const std::string& data,
                const std::vector<ExportInfoEntry>& packaged_files, const uint8_t* image, uint32_t width,
                uint32_t height, bool steamless) {
    const std::string bundle = package + ".app";
    const std::string contents = bundle + "/Contents/";
    Package p = start_package(package_path, contents + "MacOS/");
    p.add_folder(bundle);
    p.add_folder(bundle + "/Contents");
    p.add_folder(bundle + "/Contents/MacOS");
    p.add_folder(bundle + "/Contents/Resources");
    const std::string executable = p.prefix + package;
    p.add_template(runtime_key("export_mac", steamless), executable);
    p.add_buffer(data, p.prefix + "data.zlt");
    add_packaged_files(p, packaged_files);
    p.add_template("sdl3_dylib", p.prefix + "libSDL3.0.dylib");
    p.add_template("freetype_dylib", p.prefix + "libfreetype.6.dylib");
    if (!steamless) p.add_template("steam_api_dylib", p.prefix + "libsteam_api.dylib");
    p.add_buffer(make_info_plist(package), contents + "info.plist");
    if (image) p.add_buffer(make_icns(image, width, height), contents + "Resources/" + package + ".icns");
    finish_package(p, executable);
}

void export_linux(const std::string& package_path, const std::string& package, const std::string& data,
                  const std::vector<ExportInfoEntry>& packaged_files, const std::string& icon_path, bool steamless) {
    Package p = start_package(package_path, "");
    if (!icon_path.empty()) p.add_copy(icon_path, package + ".png");
    p.add_template(runtime_key("export_linux", steamless), package);
    p.add_buffer(data, "data.zlt");
    add_packaged_files(p, packaged_files);
    p.add_template("sdl3_so", "libSDL3.so.0");
    if (!steamless) p.add_template("steam_api_so", "libsteam_api.so");
    finish_package(p, package);
}
