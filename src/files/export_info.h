// The export info file "<project name>_export_info": the list of files a
// project uses with what export does with each, and the project information
// export needs (title, developer, package name, icon).
#pragma once

#include <string>
#include <vector>

// What export does with a file, or the kind of a line that is not a file.
namespace export_action {
inline constexpr char include = 'i';
inline constexpr char ignore = 'e';
inline constexpr char copy = 'c';
inline constexpr char make = 'm';
inline constexpr char info = '>';
inline constexpr char comment = '#';
}  // namespace export_action

// The type of a file line ('l' lua, 'p' png, ... 'd' dir); ' ' for the others.
inline constexpr char export_no_type = ' ';

struct ExportInfoEntry {
    // A file's path or glob pattern (without its '|'), "key: value" for a
    // project-info line, the text after '#' for a comment.
    std::string text;
    char action = export_action::comment;
    char type = export_no_type;
    bool glob = false;

    bool operator==(const ExportInfoEntry&) const = default;
};

// Rebuilds the list and the project strings from the project's file, with
// defaults for what it lacks. Sets the project's title and developer.
void parse_export_info();
// Writes the list to the project's file; nothing without a project name.
void write_export_info();
// Appends a newly used file unless it is excluded or listed already, and
// rewrites the file.
void add_export_info_entry(const std::string& name, char type, char action, bool glob);
void exclude_from_export_info(const std::string& name);

const std::vector<ExportInfoEntry>& export_info();
const std::string& project_package();
const std::string& project_icon();

// The entry as one line of the file, with its line end.
std::string export_info_line(const ExportInfoEntry& entry);
// The extension a file of this type has when its name is written without
// one (".lua" for 'l', ...); "" for the types that have none.
const char* export_type_extension(char type);
// The word of a type letter in the file ("lua", "png", ...), "" for none.
const char* export_type_word(char type);
