// The texts of help, man, changelog and mantxt.
#include "tools/manual.h"

#include "core/log.h"
#include "core/version.h"
#include "files/file_io.h"
#include "tools/console.h"

namespace {

// Held as one literal because print_help both writes it to the console and returns it.
constexpr const char* help_text =
    "Commands:\nman - access manual.\ncd  ls - browse files\nload [filename]\nrun  stop  resume\nshutdown\n\n"
    "You can also use this console while your program runs.\nTry loading 'example.lua' and running it!\n";

// Ends in a newline, so the category names that print_man_welcome adds start on a line of their
// own.
constexpr const char* welcome_text =
    "  Welcome to ZELTO!\n  ZELTO is a 2D game engine designed for making small neo-retro games and programs."
    "\n  Use 'man [category]' to list functions of that category.\n  Use 'man [function]' to get the description "
    "of that function.\n  Use 'mantxt' to print the complete manual to manual.txt.\n\nThese are the existing "
    "categories:\n";

// What the engine is built with, as linked here.
constexpr const char* library_list =
    "  SDL2 - https://www.libsdl.org\n"
    "  LuaJIT - https://luajit.org\n"
    "  GLEW - https://glew.sourceforge.net\n"
    "  FreeType - https://freetype.org\n"
    "  zlib - https://zlib.net\n"
    "  libzip - https://libzip.org\n"
    "  LodePNG - https://lodev.org/lodepng\n"
    "  libvorbisfile - https://xiph.org/vorbis\n"
    "  mpg123 - https://www.mpg123.de\n";

constexpr const char* rule_line = "-------------------------------";
constexpr const char* dashed_line = "- - - - - - - - - - - - - - - -";

std::string_view change_prefix(ChangeType type) {
    switch (type) {
    case ChangeType::added: return "Added: ";
    case ChangeType::changed: return "Changed: ";
    case ChangeType::fixed: return "Fixed: ";
    case ChangeType::removed: return "Removed: ";
    }
    return "";
}

// Builds the page of one entry. format_signatures ends without a newline, so each later part
// brings its own leading one; two spaces of indent mark description lines, four mark details.
// entry.category must be set, since its name closes the text.
void append_entry_text(std::string& out, const ManualEntry& entry) {
    out += format_signatures(entry);
    append_manual_lines(out, entry.description, "\n  ", "");
    append_manual_lines(out, entry.details, "\n    ", "");
    if (!entry.see_also.empty()) {
        out += "\n\nSee also:";
        for (const std::string& word : entry.see_also) out += " " + word;
    }
    out += "\n\nCategory: " + entry.category->name;
}

void append_category_text(std::string& out, const ManualCategory& category) {
    out += "Category: " + category.name + "\n";
    append_manual_lines(out, category.description, "\n  ", "");
    out += "\n\n";
    for (const auto& entry : category.entries) {
        // Starts anew for each entry, so only neighbouring call forms of one entry are merged:
        // forms named a, a, b list a once and then b, while a, b, a would list a twice.
        const std::string* previous = nullptr;
        for (const ManualSignature& signature : entry->signatures) {
            if (!previous || signature.name != *previous) out += "  " + signature.name;
            previous = &signature.name;
        }
    }
}

// The manual.txt form of a category: indented with tabs instead of spaces, and with each entry's
// forms, description and details instead of just its name.
void append_manual_txt_category(std::string& out, const ManualCategory& category) {
    out += "\n" + std::string(rule_line) + "\n\t" + category.name + "\n" + dashed_line + "\n";
    if (!category.description.empty()) {
        append_manual_lines(out, category.description, "\n\t", "");
        out += "\n";
    }
    out += "\n\n";
    for (const auto& entry : category.entries) {
        out += format_signatures(*entry);
        append_manual_lines(out, entry->description, "\n\t", "");
        append_manual_lines(out, entry->details, "\n\t\t", "");
        out += "\n\n";
    }
}

}  // namespace

// The callers here put the line break into the prefix, so an empty list adds nothing, not even a
// blank line.
void append_manual_lines(std::string& out, const std::vector<std::string>& lines, std::string_view prefix,
                         std::string_view suffix) {
    for (const std::string& line : lines) {
        out += prefix;
        out += line;
        out += suffix;
    }
}

// Gives one line per call form. A form f with the parameters a, b and c at depths 0, 1 and 2
// becomes "f(", a tab and "a, [b, [c]] )"; without parameters it is "f( )".
std::string format_signatures(const ManualEntry& entry) {
    std::string out;
    for (const ManualSignature& signature : entry.signatures) {
        out += signature.name + "(\t";
        int32_t opened = 0;
        for (const ManualParameter& parameter : signature.parameters) {
            // At most one bracket opens per parameter and none closes before the end of the form,
            // so opened is also the number of ']' to append.
            if (parameter.optional_depth > opened) {
                out += '[';
                ++opened;
            }
            out += parameter.name + ", ";
        }
        // Drop the last ", ", or the tab when there is no parameter.
        out.resize(out.size() - (signature.parameters.empty() ? 1 : 2));
        out.append(size_t(opened), ']');
        out += " )\n";
    }
    // The last newline goes, so that callers choose what follows. An entry without call forms
    // leaves out empty, where pop_back would be undefined.
    if (!out.empty()) out.pop_back();
    return out;
}

std::string format_changelog_version(const ChangelogVersion& version) {
    std::string out = "v" + version.name + ":";
    for (const ChangelogChange& change : version.changes) {
        out += "\n  ";
        out += change_prefix(change.type);
        out += change.text;
    }
    return out;
}

std::string print_help() {
    console_write(help_text, false);
    return help_text;
}

// The returned text has no final newline; only the console copy gets one. write_manual_txt passes
// false to take the text without showing it.
std::string print_man_welcome(bool print) {
    std::string text = welcome_text;
    for (const auto& category : manual_categories()) text += "  " + category->name;
    if (print) console_write(text + "\n", true);
    return text;
}

// The lookup is exact, including case. An unknown name is not logged as an error, unlike in
// print_changelog_version: the message is printed and returned like a page.
std::string print_man_entry(const std::string& name, bool print) {
    std::string text;
    // The record is an untyped pointer, so kind has to match what it points to; a kind other than
    // 1 is read as a category.
    const auto found = manual_index().find(name);
    if (found == manual_index().end()) text = name + " is not a known function or category.";
    else if (found->second.kind == 1) append_entry_text(text, *static_cast<const ManualEntry*>(found->second.record));
    else append_category_text(text, *static_cast<const ManualCategory*>(found->second.record));
    if (print) console_write(text + "\n", true);
    return text;
}

std::string print_changelog() {
    // With no version loaded there is nothing to show.
    if (changelog_versions().empty()) return "";
    const std::string text = format_changelog_version(changelog_versions().front());
    console_write(text, false);
    return text;
}

std::string print_changelog_version(std::string version) {
    // Only one leading v goes: "v1.2" and "1.2" both look for "1.2", and the error message below
    // shows the shortened name.
    if (!version.empty() && version.front() == 'v') version.erase(0, 1);
    for (const ChangelogVersion& known : changelog_versions()) {
        if (known.name != version) continue;
        const std::string text = format_changelog_version(known);
        console_write(text, false);
        return text;
    }
    std::string message = version + " version could not be found in the changelog. Known versions are:\n";
    for (size_t i = 0; i < changelog_versions().size(); ++i) {
        if (i) message += '\n';
        message += changelog_versions()[i].name;
    }
    log_error(message);
    return "";
}

// Collects the whole text in memory and saves it in one call: heading, libraries, welcome with the
// category names, categories in full, then the versions in stored order.
void write_manual_txt() {
    std::string text = "ZELTO " + engine_version_text() + "\n" + zelto_notice;
    text += "\n\nZELTO is built with:\n";
    text += library_list;
    text += print_man_welcome(false);
    text += "\n\nGenerate this manual anew by using the command 'mantxt' in ZELTO.\n\n";
    for (const auto& category : manual_categories()) append_manual_txt_category(text, *category);
    text += "\n\n" + std::string(rule_line) + "\n\tVersion Changelog\n" + dashed_line + "\n\n";
    for (const ChangelogVersion& version : changelog_versions()) {
        text += "v" + version.name;
        for (const ChangelogChange& change : version.changes) {
            text += "\n\t";
            text += change_prefix(change.type);
            text += change.text;
        }
        text += "\n\n";
    }
    save_text_file("manual.txt", text);
    console_write("Saved manual to 'manual.txt'.", false);
}
