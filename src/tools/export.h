// Export: the loaded project made into distributable packages. The files its
// export list includes are packed into a fresh "data.zlt", and each target
// (Windows, macOS, Linux, with or without the Steam library) is written as a
// zip archive and a staging folder in "<package>_exports".
//
// The package name comes only from the export list, which is read after the
// test for a package name, so in the runtime every export ends at that test.
#pragma once

#include <string>
#include <vector>

#include "files/export_info.h"

// The whole export, synchronously; errors go through log_error.
void export_project(std::vector<std::string> targets);
// The output folder, the icon and one packager call per target ("all" first
// means all six). Returns the output folder as resolved, or "" when a
// target's package would hold two items that meet (the same name, or a file
// where another has a folder): refused with an error before anything is
// written.
std::string export_targets(const std::string& package, const std::string& data,
                           const std::vector<ExportInfoEntry>& packaged_files, const std::string& icon,
                           std::vector<std::string> targets);
// Shorter paths first, equal lengths in byte order: parents come before
// their children.
bool folder_length_less(const std::string& a, const std::string& b);
// A u16 big-endian byte length and the bytes: the form of the texts at the
// head of "data.zlt". Nothing in the runtime calls it.
void write_packed_string(std::string& stream, const std::string& text);
