// Putting each item of an export package in two places at once: the target's
// zip archive and its staging folder (a plain folder beside the archive).
// `base` is the staging folder; the operations that take it as a mutable
// text extend the caller's copy to the item's own path, base + "/" + name.
//
// Entry names come from the project's export list: "." and ".." parts are
// folded away first, and a name that is absolute or whose ".." parts still
// climb out of the package is refused with a warning, neither archived nor
// written. '\' in a name counts as '/'.
#pragma once

#include <string>

struct ZipWriter;

inline constexpr int package_zip_level = 9;

enum class PackageName { inside, root, outside };
// The name as it goes into the archive ('/' separated, "." and ".." folded
// away) and where it leads: a file or folder inside the package, the
// package's own root (nothing left after folding), or out of the package.
PackageName fold_package_entry_name(const std::string& name, std::string& clean);
// The folded name; false with a warning unless it leads inside the package.
bool check_package_entry_name(const std::string& name, std::string& clean);

void zip_add_folder(const std::string& name, std::string& base, ZipWriter* zip);
// Files are archived from disk as the archive is written, never held whole.
// The file at the extended base (a staging file written earlier).
void zip_add_file(const std::string& name, std::string& base, ZipWriter* zip);
// A project file: copied to the extended base and archived from the source.
void zip_add_copy(const std::string& source, const std::string& name, std::string& base, ZipWriter* zip);
// `executable` gives the entry the mode of a program (0755), which unzip
// tools apply to what they unpack: the runtime of a macOS or Linux package.
void zip_add_buffer(const std::string& content, const std::string& name, std::string& base, ZipWriter* zip,
                    bool executable = false);

// Block `key` of the engine archive "zelto" ("" when it is not open or has
// no such block) written to base + "/" + name; nothing is archived.
void write_template_file(const std::string& key, const std::string& name, const std::string& base);
void zip_add_template(const std::string& key, const std::string& name, const std::string& base, ZipWriter* zip,
                      bool executable = false);
// Every entry of a zip archive kept as block `key`, under the folder `name`.
// Nothing in the runtime calls it.
void zip_add_archive_block(const std::string& key, const std::string& name, const std::string& base, ZipWriter* zip);
