// The export info file: its reader, its writer, the in-memory list that
// export walks and the project strings it fills.
#include "files/export_info.h"

#include <string_view>
#include <unordered_set>

#include "core/hooks.h"
#include "core/log.h"
#include "files/file_io.h"
#include "files/packed_project.h"

namespace {

// Kept in file order, comments and info lines included, because write_export_info rebuilds the
// whole file from this list.
std::vector<ExportInfoEntry> entries;
std::string package_name;
std::string icon_path;
// parse_export_info does not clear this set, so exclusions outlast a reload of the info file.
std::unordered_set<std::string> excluded;

struct TypeWord {
    char type;
    const char* word;
};
// Type letters are case-sensitive: 'm' is "mp3" but 'M' is "mus", and 'w' is "wav" but 'W' is
// "sfx". The table serves both directions, reading through type_of_word and writing through
// export_type_word.
constexpr TypeWord type_words[] = {
    {'l', "lua"}, {'p', "png"}, {'a', "ttf"}, {'w', "wav"}, {'m', "mp3"}, {'o', "ogg"}, {'M', "mus"},
    {'W', "sfx"}, {'s', "shd"}, {'b', "bnk"}, {'t', "txt"}, {'e', "enc"}, {'f', "fil"}, {'d', "dir"},
};

// Needs an exact lowercase match. The result 0 means unknown, and read_file_line then adds no
// entry.
char type_of_word(std::string_view word) {
    for (const TypeWord& t : type_words)
        if (word == t.word) return t.type;
    return 0;
}

char action_of_word(std::string_view word) {
    if (word == "include") return export_action::include;
    if (word == "ignore") return export_action::ignore;
    if (word == "copy") return export_action::copy;
    if (word == "make") return export_action::make;
    return 0;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
// A colon ends a word too, so "copy:png:a.png" reads the same as the padded form that
// export_info_line writes.
bool ends_word(char c) { return is_blank(c) || c == ':'; }

size_t skip_blanks(std::string_view line, size_t pos) {
    while (pos < line.size() && is_blank(line[pos])) ++pos;
    return pos;
}

size_t word_end(std::string_view line, size_t pos) {
    while (pos < line.size() && !ends_word(line[pos])) ++pos;
    return pos;
}

std::string_view trim_end(std::string_view text) {
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// The text after the first ':' at or after `pos`, blanks trimmed at both
// ends; false when the line has no such ':'.
bool value_after_colon(std::string_view line, size_t pos, std::string_view* value, size_t* start) {
    // Anything between pos and the colon is skipped without complaint. A colon with nothing after
    // it still counts as found, with an empty value.
    const size_t colon = line.find(':', pos);
    if (colon == std::string_view::npos) return false;
    *start = skip_blanks(line, colon + 1);
    *value = trim_end(line.substr(*start));
    return true;
}

void read_info_line(std::string_view line) {
    // Starts at 1 to step over the '>'. For ">  title : My Game " the key is "title" and the value
    // "My Game".
    const size_t key_start = skip_blanks(line, 1);
    const std::string key(line.substr(key_start, word_end(line, key_start) - key_start));
    std::string_view value;
    size_t value_start = 0;
    // A line without ':' gives its key an empty value, as if the key were absent.
    if (!value_after_colon(line, key_start + key.size(), &value, &value_start)) value = {};
    const std::string text(value);
    if (key == "title") set_title_dev(&text, nullptr);
    else if (key == "dev") set_title_dev(nullptr, &text);
    else if (key == "package") package_name = text;
    else if (key == "icon") icon_path = text;
    else console_out("Unrecognized info in export info: " + key + " (did you mean title, dev, package or icon?)", false);
    // Stored even for an unrecognized key, so the line survives the next write. The spacing is
    // normalized: the example above is written back as ">title: My Game".
    entries.push_back({key + ": " + text, export_action::info, export_no_type, false});
}

void read_file_line(std::string_view line) {
    // Blanks alone make no line.
    if (skip_blanks(line, 0) == line.size()) return;
    const size_t action_start = skip_blanks(line, 0);
    const size_t action_end = word_end(line, action_start);
    std::string_view type_rest, file_text;
    size_t type_start = 0, file_start = 0;
    bool complete = value_after_colon(line, action_end, &type_rest, &type_start);
    size_t type_end = complete ? word_end(line, type_start) : 0;
    // The search for the second colon starts after the type word. The file text is the rest of the
    // line, so it may itself contain colons and inner blanks.
    complete = complete && value_after_colon(line, type_end, &file_text, &file_start) && !file_text.empty();
    if (!complete) {
        log_warning("export info line '" + escape_log_text(line) + "' wasn't recognized.");
        return;
    }
    const std::string_view action_word = line.substr(action_start, action_end - action_start);
    const std::string_view type_word = line.substr(type_start, type_end - type_start);

    ExportInfoEntry entry;
    // A leading '|' marks a glob and is not part of the text; export_info_line puts it back.
    entry.glob = file_text[0] == '|';
    if (entry.glob) file_text.remove_prefix(1);
    entry.text = std::string(file_text);
    entry.action = action_of_word(action_word);
    if (!entry.action) {
        log_warning("export info '" + escape_log_text(action_word) + "' wasn't recognized for file '" +
                    escape_log_text(entry.text) + "'.");
        // The entry is kept under the comment action, so export_info_line writes it behind a '#'
        // and later reads take it as a comment.
        entry.action = export_action::comment;
    }
    entry.type = type_of_word(type_word);
    if (!entry.type) return;
    entries.push_back(std::move(entry));
}

void read_export_info_text(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        // Either character ends a line, so "\r\n" yields an extra empty line, which is skipped
        // below. The last line needs no line break.
        const size_t end = text.find_first_of("\r\n", pos);
        const std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (!line.empty()) {
            // The '#' must be the very first character; after a blank the line is read as a file
            // line. The text keeps its leading space, so comments are written back unchanged.
            if (line[0] == '#') entries.push_back({std::string(line.substr(1)), export_action::comment, export_no_type, false});
            else if (line[0] == '>') read_info_line(line);
            else read_file_line(line);
        }
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
}

// Callers pass text with a leading space, so the written line reads "> dev: zelto".
ExportInfoEntry info_entry(const std::string& text) {
    return {text, export_action::info, export_no_type, false};
}

// Runs after the file is read, so only values that are still empty get a default. Each line goes
// to the front, so the last insertion comes first: title, then package, then dev.
void fill_missing_project_info() {
    std::string title, dev;
    get_title_dev(&title, &dev);
    if (dev.empty()) {
        dev = "zelto";
        set_title_dev(nullptr, &dev);
        entries.insert(entries.begin(), info_entry(" dev: " + dev));
    }
    if (package_name.empty()) {
        package_name = "project";
        entries.insert(entries.begin(), info_entry(" package: " + package_name));
    }
    if (title.empty()) {
        title = "Zelto";
        set_title_dev(&title, nullptr);
        entries.insert(entries.begin(), info_entry(" title: " + title));
    }
}

// Fills the list in memory only; the file appears with the next write_export_info.
void build_default_export_info() {
    log_info("No export info file was found for project " + project_name());
    const char* const comments[] = {
        " These are the files used by the project and what should be done with them when exporting the project. "
        "Some of these files may not be used anymore, in which case you can safely remove their lines in this file.",
        " Files set as 'include' will effectively be read-only in the export. Change to 'copy' if you wish the "
        "export to be able to write to them.",
        " Set files to 'ignore' if you don't want them to be added to the export at all.",
        " You can add comments like these to this file by starting a new line with '#'.",
        " Lines starting with '>' define project info used by the engine. Recognized keys are 'title', 'dev', "
        "'package', and 'icon'.",
    };
    for (const char* text : comments) entries.push_back({text, export_action::comment, export_no_type, false});
    const std::string dev = "zelto", title = "Zelto";
    set_title_dev(&title, &dev);
    package_name = "project";
    icon_path.clear();
    entries.push_back(info_entry(" dev: " + dev));
    entries.push_back(info_entry(" title: " + title));
    entries.push_back(info_entry(" package: " + package_name));
    // A comment entry, so it is written as "#> icon: path/to/icon.png". Deleting the '#' turns it
    // into a working info line.
    entries.push_back({"> icon: path/to/icon.png", export_action::comment, export_no_type, false});
    entries.push_back({main_script_path(), export_action::include, 'l', false});
    log_info("Added to export info: " + main_script_path());
}

}  // namespace

void parse_export_info() {
    // Everything from the previously read project must go first, title and dev included, because
    // fill_missing_project_info treats any non-empty value as set by this file.
    entries.clear();
    package_name.clear();
    icon_path.clear();
    const std::string none;
    set_title_dev(&none, &none);

    const std::string text = read_text_file(project_name() + "_export_info");
    // An existing but empty info file is treated like a missing one and gets the default list.
    if (text.empty()) {
        build_default_export_info();
        return;
    }
    read_export_info_text(text);
    fill_missing_project_info();
}

void write_export_info() {
    // Without a project name the file would be called just "_export_info".
    if (project_name().empty()) return;
    std::string content;
    for (const ExportInfoEntry& entry : entries) content += export_info_line(entry);
    save_text_file(project_name() + "_export_info", content);
}

void add_export_info_entry(const std::string& name, char type, char action, bool glob) {
    if (excluded.contains(name)) return;
    // The list may name a file with or without its extension: adding "hero" as type 'p' is skipped
    // when "hero" or "hero.png" is listed, under any action. An 'ignore' line therefore keeps its
    // effect. Globs are compared as plain text, not expanded.
    const std::string with_extension = name + export_type_extension(type);
    for (const ExportInfoEntry& entry : entries)
        if (entry.text == name || entry.text == with_extension) return;
    entries.push_back({name, action, type, glob});
    // Each new entry rewrites the whole info file at once.
    write_export_info();
}

// Blocks later additions only; an entry already in the list stays. The name must match the one
// passed to add_export_info_entry exactly, without an added extension.
void exclude_from_export_info(const std::string& name) { excluded.insert(name); }

// This is the live list, so adding an entry or parsing again can invalidate iterators and element
// references taken from it.
const std::vector<ExportInfoEntry>& export_info() { return entries; }
const std::string& project_package() { return package_name; }
const std::string& project_icon() { return icon_path; }

// Not the same as the type word: 's' is written "shd" in the info file but its extension is
// ".shader". Types without a case here give "", which makes both names compared in
// add_export_info_entry equal.
const char* export_type_extension(char type) {
    switch (type) {
    case 'a': return ".ttf";
    case 'b': return ".bnk";
    case 'l': return ".lua";
    case 'm': return ".mp3";
    case 'o': return ".ogg";
    case 'p': return ".png";
    case 's': return ".shader";
    case 'w': return ".wav";
    default: return "";
    }
}

const char* export_type_word(char type) {
    for (const TypeWord& t : type_words)
        if (t.type == type) return t.word;
    return "";
}

std::string export_info_line(const ExportInfoEntry& entry) {
    std::string line;
    // Action words are padded to seven characters so the colons line up; the reader skips the
    // blanks. Info and comment lines get only their marker here.
    switch (entry.action) {
    case export_action::info: line = ">"; break;
    case export_action::copy: line = "   copy : "; break;
    case export_action::ignore: line = " ignore : "; break;
    case export_action::include: line = "include : "; break;
    case export_action::make: line = "   make : "; break;
    default: line = "#"; break;
    }
    // Untyped entries skip this part, so their text follows the marker directly.
    if (entry.type != export_no_type) {
        line += export_type_word(entry.type);
        line += " : ";
    }
    if (entry.glob) line += '|';
    line += entry.text;
    line += '\n';
    return line;
}
