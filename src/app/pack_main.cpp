// zelto-pack: makes a packed project "data.zlt" from files on disk, with the
// same writer that export uses.
//
//   zelto-pack --output FILE --title TITLE --developer DEV --main MAIN
//              [--dir DIR] [NAME...]
//
// Each NAME is read from DIR/NAME and stored under NAME exactly as given, in
// the order given (the same name twice gives two records). A NAME that
// begins with '|' is a glob pattern, as in a project's export info: it
// becomes a glob record listing the files it matches in its folder ('*' and
// '?'), and those files get records of their own after all named ones.
// With --dir and no NAME, every file under DIR is packed.
#include <sys/stat.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "files/packed_project_format.h"
#include "files/paths.h"
#include "platform/folder_files.h"
#include "platform/glob.h"
#include "platform/read_file.h"
#include "platform/write_file.h"

namespace {

struct Options {
    std::string output, title, developer, main_script, dir = ".";
    bool has_output = false, has_title = false, has_developer = false, has_main = false, has_dir = false;
    bool help = false;
    std::vector<std::string> names;
};

constexpr const char* usage =
    "usage: zelto-pack --output FILE --title TITLE --developer DEV --main MAIN [--dir DIR] [NAME...]\n";

constexpr const char* help_text =
    "\n"
    "Packs a game's files into one packed project for the runtime: name it\n"
    "\"data.zlt\" and put it beside the zelto executable.\n"
    "\n"
    "  --output FILE    the packed project to write\n"
    "                   (--output my_run/data.zlt)\n"
    "  --title TITLE    the game's title (--title \"My Game\")\n"
    "  --developer DEV  the developer's name; with the title, it names the\n"
    "                   game's folder for saves, pref_path() (--developer Me)\n"
    "  --main MAIN      the main script, by its packed name; it must be one of\n"
    "                   the packed files (--main main.lua)\n"
    "  --dir DIR        the folder the files are read from, default .\n"
    "                   (--dir my_game)\n"
    "  NAME...          the files to pack, by their names under DIR, which\n"
    "                   are also their names in the game (main.lua\n"
    "                   sprites/hero.png); a NAME beginning with '|' is a\n"
    "                   pattern of '*' and '?' in one folder ('|levels/*.txt').\n"
    "                   With --dir and no NAME, every file under DIR is\n"
    "                   packed (names beginning with '.' are skipped).\n"
    "  --help, -h       prints this and exits (zelto-pack --help)\n"
    "\n"
    "examples:\n"
    "  every file of my_game:\n"
    "    zelto-pack --output data.zlt --title \"My Game\" --developer Me \\\n"
    "               --main main.lua --dir my_game\n"
    "  two scripts and the levels a pattern matches:\n"
    "    zelto-pack --output data.zlt --title \"My Game\" --developer Me \\\n"
    "               --main main.lua --dir my_game main.lua lib.lua '|levels/*.txt'\n";

bool parse_options(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& into, bool& seen) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            seen = true;
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return true;
        } else if (arg == "--output") {
            if (!value(options.output, options.has_output)) return false;
        } else if (arg == "--title") {
            if (!value(options.title, options.has_title)) return false;
        } else if (arg == "--developer") {
            if (!value(options.developer, options.has_developer)) return false;
        } else if (arg == "--main") {
            if (!value(options.main_script, options.has_main)) return false;
        } else if (arg == "--dir") {
            if (!value(options.dir, options.has_dir)) return false;
        } else if (arg == "--") {
            for (++i; i < argc; ++i) options.names.emplace_back(argv[i]);
        } else if (arg.starts_with("--")) {
            std::cerr << "zelto-pack: unknown option '" << arg << "'\n";
            return false;
        } else {
            options.names.push_back(arg);
        }
    }
    return options.has_output && options.has_title && options.has_developer && options.has_main;
}

std::string source_path(const Options& options, const std::string& name) {
    return options.dir + "/" + native_path(name);
}

bool read_source(const Options& options, const std::string& name, std::string& content) {
    const std::string path = source_path(options, name);
    // A folder or an unreadable file is an error, never an empty record.
    if (const int error = read_whole_file(path, content)) {
        std::cerr << "zelto-pack: cannot read '" << path << "': " << std::strerror(error) << "\n";
        return false;
    }
    return true;
}

bool is_regular_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The files a pattern matches, each with the pattern's folder part in front.
std::vector<std::string> glob_matches(const Options& options, const std::string& pattern) {
    const size_t cut = pattern.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
    const std::string file_pattern = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    std::vector<std::string> found, matches;
    glob_folder(folder.empty() ? options.dir : source_path(options, folder), file_pattern, found);
    for (const std::string& name : found)
        if (is_regular_file(source_path(options, folder + name))) matches.push_back(folder + name);
    return matches;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Every file under the folder, but the packed project being replaced: an
// old data.zlt in the game's folder must not be packed into the new one.
bool list_whole_folder(Options& options) {
    std::vector<std::string> names;
    if (!list_folder_files(options.dir, names)) {
        std::cerr << "zelto-pack: cannot read the folder '" << options.dir << "'\n";
        return false;
    }
    for (const std::string& name : names)
        if (!same_file(source_path(options, name), options.output)) options.names.push_back(name);
    return true;
}

bool collect_records(const Options& options, PackedProjectSource& project) {
    std::vector<std::string> matched_files;
    for (const std::string& name : options.names) {
        if (!name.starts_with('|')) {
            PackedRecordSource record{name, "", false};
            if (!read_source(options, name, record.content)) return false;
            project.records.push_back(std::move(record));
            continue;
        }
        const std::string pattern = name.substr(1);
        const std::vector<std::string> matches = glob_matches(options, pattern);
        // A pattern that only matches its own text is a plain file.
        if (matches.size() == 1 && matches[0] == pattern) {
            matched_files.push_back(pattern);
            continue;
        }
        PackedRecordSource record{pattern, "", true};
        for (const std::string& match : matches) {
            record.content += match;
            record.content.push_back('\0');
            matched_files.push_back(match);
        }
        project.records.push_back(std::move(record));
    }
    for (const std::string& name : matched_files) {
        PackedRecordSource record{name, "", false};
        if (!read_source(options, name, record.content)) return false;
        project.records.push_back(std::move(record));
    }
    return true;
}

// "12,345": digits in groups of three.
std::string with_thousands(size_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// The runtime adds ".lua" to a main script's name that lacks it, so "game"
// is found as the record "game.lua".
bool main_script_is_packed(const PackedProjectSource& project) {
    std::string name = project.main_script;
    if (!name.ends_with(".lua")) name += ".lua";
    for (const PackedRecordSource& record : project.records)
        if (!record.glob && record.name == name) return true;
    return false;
}

size_t count_files(const PackedProjectSource& project) {
    size_t files = 0;
    for (const PackedRecordSource& record : project.records) files += record.glob ? 0 : 1;
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::cerr << usage;
        return 2;
    }
    if (options.help) {
        std::cout << usage << help_text;
        return 0;
    }
    if (options.has_dir && options.names.empty() && !list_whole_folder(options)) return 1;
    PackedProjectSource project{options.title, options.developer, options.main_script, {}};
    if (!collect_records(options, project)) return 1;
    // A project whose main script is missing packs fine but cannot start.
    if (!main_script_is_packed(project)) {
        std::cerr << "zelto-pack: the main script '" << options.main_script << "' is not among the packed files\n";
        return 1;
    }

    const size_t files = count_files(project);  // counted first: the encoding takes the records
    std::string file, error;
    if (!encode_packed_project(std::move(project), packed_body_seed(options.title), file, error)) {
        std::cerr << "zelto-pack: " << error << "\n";
        return 1;
    }
    if (const int error = write_whole_file(options.output, file)) {
        std::cerr << "zelto-pack: cannot write '" << options.output << "': " << std::strerror(error) << "\n";
        return 1;
    }
    std::cout << "Packed " << with_thousands(files) << (files == 1 ? " file (" : " files (") << with_thousands(file.size())
              << (file.size() == 1 ? " byte) into " : " bytes) into ") << options.output << "\n";
    return 0;
}
