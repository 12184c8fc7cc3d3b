// The three packagers of export, one per platform. Each writes one target's
// package twice: as the zip archive package_path + ".zip" and as the staging
// folder package_path, which it empties first. None stops the export: each
// reports its own problems in the log. Given a `listing`, a packager writes
// nothing and appends there every entry it would write, in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/export_info.h"
#include "tools/package_entries.h"

// `image` is the decoded icon (RGBA rows top to bottom), null without one.
void export_windows(const std::string& package_path, const std::string& package, const std::string& data,
                    const std::vector<ExportInfoEntry>& packaged_files, const uint8_t* image, uint32_t width,
                    uint32_t height, bool steamless, std::vector<PackageEntry>* listing = nullptr);
void export_mac(const std::string& package_path, const std::string& package, const std::string& data,
                const std::vector<ExportInfoEntry>& packaged_files, const uint8_t* image, uint32_t width,
                uint32_t height, bool steamless, std::vector<PackageEntry>* listing = nullptr);
// `icon_path` is the resolved icon file, copied as it is; "" without one.
void export_linux(const std::string& package_path, const std::string& package, const std::string& data,
                  const std::vector<ExportInfoEntry>& packaged_files, const std::string& icon_path, bool steamless,
                  std::vector<PackageEntry>* listing = nullptr);
