// What the export tests share: a fresh folder that is the current folder
// while a test runs, outside programs run through the shell (Python's
// zipfile and plistlib, the MinGW tools, icoutils), and a zip archive read
// back by Python rather than by our own code.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "current_test_folder.h"
#include "files/paths.h"
#include "lua/host.h"
#include "process_state.h"

namespace fs = std::filesystem;

class ExportFolderTest : public ProcessStateTest {
protected:
    void SetUp() override {
        // An error stops a running game as crashed, which writes a crash log
        // into the current folder: no game an earlier test left running may
        // add files to the folders these tests compare.
        forget_run_state();
    }

    // Paths are under the test's folder.
    void write(const std::string& name, const std::string& content) const {
        const fs::path path = dir / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& name) const { return fs::exists(dir / name); }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    CurrentTestFolder folder;
    const fs::path& dir = folder.path();
};

// True when `expected` appear in `lines` in this order, others between them.
inline ::testing::AssertionResult appear_in_order(const std::vector<std::string>& lines,
                                                  const std::vector<std::string>& expected) {
    size_t at = 0;
    for (const std::string& line : expected) {
        while (at < lines.size() && lines[at] != line) ++at;
        if (at == lines.size())
            return ::testing::AssertionFailure() << "missing or out of order: \"" << line << "\" in "
                                                 << ::testing::PrintToString(lines);
        ++at;
    }
    return ::testing::AssertionSuccess();
}

struct CommandResult {
    int status = -1;
    std::string out;
};

// Runs a shell command (arguments quoted by the caller); standard output only.
inline CommandResult run_command(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, got);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Bytes written as numbers, zeros included.
inline std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(char(v));
    return out;
}

inline std::string from_hex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// One entry as Python's zipfile sees it.
struct ZipListing {
    std::string name;
    int host_system = -1;  // 3 for Unix
    unsigned mode = 0;     // the high 16 bits of the external attributes
    int method = -1;       // 8 for deflate
    std::string content;
};

// Every entry in the archive's order; fails the test when the archive
// doesn't open or an entry's CRC is wrong.
inline std::vector<ZipListing> list_zip(const std::string& archive) {
    static const char* script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "print('OK' if z.testzip() is None else 'BAD')\n"
        "for i in z.infolist():\n"
        "    print(i.filename.encode().hex(), i.create_system, i.external_attr >> 16, i.compress_type,"
        " z.read(i).hex() or '-')\n";
    const CommandResult r = run_command("/usr/bin/python3 -c " + shell_quoted(script) + " " + shell_quoted(archive));
    std::vector<ZipListing> entries;
    std::istringstream lines(r.out);
    std::string verdict;
    lines >> verdict;
    EXPECT_EQ(r.status, 0) << "python could not read " << archive;
    EXPECT_EQ(verdict, "OK") << archive;
    std::string name, content;
    ZipListing e;
    while (lines >> name >> e.host_system >> e.mode >> e.method >> content) {
        e.name = from_hex(name);
        e.content = content == "-" ? "" : from_hex(content);
        entries.push_back(e);
    }
    return entries;
}

inline std::vector<std::string> zip_names(const std::vector<ZipListing>& entries) {
    std::vector<std::string> names;
    for (const ZipListing& e : entries) names.push_back(e.name);
    return names;
}

inline const ZipListing* find_entry(const std::vector<ZipListing>& entries, const std::string& name) {
    for (const ZipListing& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}
