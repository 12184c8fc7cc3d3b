// The Windows icon resource: the bitmap block of an image, and icon
// resource 1 written into executables made by hand and by MinGW, read back
// by a reader of the tests' own and by icoutils' wrestool.
#include <gtest/gtest.h>

#include "export_fixture.h"
#include "fuzz.h"
#include "log_capture.h"
#include "pe_fixture.h"
#include "tools/exe_icon.h"
#include "tools/pe_resources.h"

namespace {

using pe_fixture::Key;
using pe_fixture::Placement;

std::vector<uint8_t> solid_image(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::vector<uint8_t> image;
    for (uint32_t i = 0; i < w * h; ++i) image.insert(image.end(), {r, g, b, a});
    return image;
}

// ---- the bitmap block -------------------------------------------------------

TEST(IconResource, TwoByTwoImageIsBottomRowFirstWithItsMask) {
    // Top row: opaque red, green at alpha 128 (opaque). Bottom row: blue at
    // alpha 127 and white at alpha 0, both transparent: their colour must be
    // 0 or the screen behind would be XORed with it.
    const uint8_t image[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 127, 255, 255, 255, 0};
    const std::string expected = bytes({40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 24, 0}) + std::string(24, '\0') +
                                 std::string(8, '\0') +                          // bottom row: both transparent
                                 bytes({0, 0, 255, 0, 255, 0, 0, 0}) +           // top row: red, green, padding
                                 bytes({0xC0, 0, 0, 0}) + bytes({0, 0, 0, 0});  // masks, bottom row first
    EXPECT_EQ(make_icon_resource(image, 2, 2), expected);
}

TEST(IconResource, SizesAndMaskPadding) {
    struct Case {
        uint32_t w, h;
        size_t size;
    };
    for (const Case c : {Case{16, 16, 872}, Case{17, 17, 40 + (52 + 4) * 17}, Case{1, 1, 40 + 4 + 4},
                         Case{33, 2, 40 + (100 + 8) * 2}}) {
        const std::vector<uint8_t> image = solid_image(c.w, c.h, 10, 20, 30, 255);
        EXPECT_EQ(make_icon_resource(image.data(), c.w, c.h).size(), c.size) << c.w << "x" << c.h;
    }
    // Ten transparent pixels: the row's mask is 10 one bits, then zeros to 4 bytes.
    const std::vector<uint8_t> clear = solid_image(10, 1, 200, 100, 50, 0);
    const std::string block = make_icon_resource(clear.data(), 10, 1);
    ASSERT_EQ(block.size(), 40u + 32 + 4);
    EXPECT_EQ(block.substr(40, 32), std::string(32, '\0'));
    EXPECT_EQ(block.substr(72), bytes({0xFF, 0xC0, 0, 0}));
}

// ---- executables made by hand -----------------------------------------------

pe_fixture::ResourceMap sample_resources() {
    return {
        {{pe_fixture::id(14), pe_fixture::id(1), 0x409}, bytes({0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 24, 0})},
        {{pe_fixture::id(3), pe_fixture::id(1), 0x409}, std::string(100, '\x42')},
        {{pe_fixture::named("MYDATA"), pe_fixture::named("LEVELS"), 0}, "level bytes"},
        {{pe_fixture::id(16), pe_fixture::id(1), 0x409}, std::string(37, '\x07')},
    };
}

class ExeIcon : public ExportFolderTest {
protected:
    // Writes the executable, sets the icon, and returns the log lines.
    std::vector<std::string> set_icon(const std::string& exe, const std::vector<uint8_t>& image, uint32_t w,
                                      uint32_t h) {
        write("game.exe", exe);
        return logged([&] { set_exe_icon(path("game.exe"), image.data(), w, h); });
    }

    // Everything a correct edit keeps: the code, the other resources, the
    // bytes after the last section, the sizes and the checksum.
    void expect_sound(const pe_fixture::ExeLayout& layout, const std::string& after, const std::string& block) {
        const pe_fixture::Image image = pe_fixture::read_image(after);
        ASSERT_TRUE(image.ok) << image.error;
        pe_fixture::ResourceMap expected = layout.resources;
        expected[{pe_fixture::id(3), pe_fixture::id(1), 0}] = block;
        EXPECT_EQ(image.resources, expected);
        EXPECT_EQ(after.substr(image.sections[0].raw_pointer, 300), pe_fixture::code_bytes());
        EXPECT_EQ(after.substr(after.size() - layout.overlay.size()), layout.overlay);
        // The symbol table follows the overlay; one in the replaced section is gone.
        const size_t symbols = image.optional - 20 + 8;
        const bool follows = layout.symbols == pe_fixture::Symbols::at_overlay;
        EXPECT_EQ(pe_fixture::get32(after, symbols), follows ? uint32_t(after.size() - layout.overlay.size()) : 0u);
        EXPECT_EQ(pe_fixture::get32(after, symbols + 4), follows ? 1u : 0u);
        uint32_t image_end = 0, initialised = 0;
        for (size_t i = 0; i < image.sections.size(); ++i) {
            const pe_fixture::Section& s = image.sections[i];
            image_end = std::max(image_end, s.va + std::max(s.virtual_size, s.raw_size));
            if (i != 0) initialised += s.raw_size;
            EXPECT_EQ(s.raw_pointer % image.file_alignment, 0u) << s.name;
            EXPECT_EQ(s.va % image.section_alignment, 0u) << s.name;
            EXPECT_LE(uint64_t(s.raw_pointer) + s.raw_size, after.size()) << s.name;
        }
        EXPECT_EQ(image.size_of_image, pe_fixture::align(image_end, image.section_alignment));
        EXPECT_EQ(image.initialised, initialised);
        if (layout.checksum) EXPECT_EQ(image.checksum, pe_fixture::checksum_of(after, image.optional));
        else EXPECT_EQ(image.checksum, 0u);
    }
};

TEST_F(ExeIcon, WritesIconOneIntoExecutablesOfEveryLayout) {
    struct Case {
        const char* name;
        pe_fixture::ExeLayout layout;
    };
    pe_fixture::ExeLayout last{false, Placement::last, sample_resources(), "", false, 0};
    pe_fixture::ExeLayout middle{false, Placement::middle, sample_resources(), "", false, 0};
    pe_fixture::ExeLayout none{false, Placement::none, {}, "", false, 0};
    pe_fixture::ExeLayout plus{true, Placement::last, sample_resources(), "", false, 0};
    pe_fixture::ExeLayout overlay{false, Placement::middle, sample_resources(), "appended data", true, 0};
    pe_fixture::ExeLayout overlay_last{true, Placement::last, sample_resources(), std::string(700, 'z'), true, 0};
    pe_fixture::ExeLayout replacing = last;
    replacing.resources[{pe_fixture::id(3), pe_fixture::id(1), 0}] = std::string(5000, 'o');
    pe_fixture::ExeLayout symbols_middle = overlay, symbols_last = overlay_last, symbols_none = none,
                          symbols_dropped = last;
    symbols_middle.symbols = symbols_last.symbols = pe_fixture::Symbols::at_overlay;
    symbols_none.overlay = "symbols and their strings";
    symbols_none.symbols = pe_fixture::Symbols::at_overlay;
    symbols_dropped.symbols = pe_fixture::Symbols::in_resources;
    const Case cases[] = {{"resources last", last},   {"resources in the middle", middle},
                          {"no resources", none},     {"PE32+", plus},
                          {"overlay, checksum", overlay}, {"overlay after the last section", overlay_last},
                          {"an icon 1 to replace", replacing},
                          {"symbols after a middle resource section", symbols_middle},
                          {"symbols after the last resource section", symbols_last},
                          {"symbols after a file without resources", symbols_none},
                          {"symbols inside the replaced section", symbols_dropped}};
    const std::vector<uint8_t> image = solid_image(3, 5, 1, 2, 3, 255);
    const std::string block = make_icon_resource(image.data(), 3, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = pe_fixture::build(c.layout);
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(set_icon(before, image, 3, 5), std::vector<std::string>{});
        expect_sound(c.layout, read("game.exe"), block);
    }
}

TEST_F(ExeIcon, ASecondIconReplacesTheFirst) {
    pe_fixture::ExeLayout layout{false, Placement::middle, sample_resources(), "tail", true, 0};
    const std::vector<uint8_t> big = solid_image(40, 40, 9, 9, 9, 255), small = solid_image(2, 2, 5, 6, 7, 0);
    set_icon(pe_fixture::build(layout), big, 40, 40);
    EXPECT_EQ(logged([&] { set_exe_icon(path("game.exe"), small.data(), 2, 2); }), std::vector<std::string>{});
    expect_sound(layout, read("game.exe"), make_icon_resource(small.data(), 2, 2));
}

TEST_F(ExeIcon, FilesThatAreNoExecutableGetBothWarningsAndStayAsTheyWere) {
    const std::vector<uint8_t> image = solid_image(4, 4, 1, 1, 1, 255);
    std::string cut = pe_fixture::build({false, Placement::last, sample_resources(), "", false, 0});
    cut.resize(0x1A0);  // inside the section table
    std::string broken_tree = pe_fixture::build({false, Placement::last, sample_resources(), "", false, 0});
    const pe_fixture::Image parsed = pe_fixture::read_image(broken_tree);
    pe_fixture::put32(broken_tree, parsed.sections.back().raw_pointer + 12, 0xFFFF);  // 65535 named types
    for (const std::string& content : {std::string(), std::string("just some text, no executable"), cut, broken_tree}) {
        EXPECT_EQ(set_icon(content, image, 4, 4), (std::vector<std::string>{" !! Oops, failed.", " !! Failed to write."}));
        EXPECT_TRUE(read("game.exe") == content) << "the file was changed";
    }
    EXPECT_EQ(logged([&] { set_exe_icon(path("missing.exe"), image.data(), 4, 4); }),
              (std::vector<std::string>{" !! Oops, failed.", " !! Failed to write."}));
    EXPECT_FALSE(exists("missing.exe"));
}

TEST_F(ExeIcon, ExecutablesWithoutRoomForTheNewSectionFailTheWriteOnly) {
    // Sixteen section headers fill the headers' space to the last byte that could hold a seventeenth.
    const std::string full = pe_fixture::build({false, Placement::middle, sample_resources(), "", false, 13});
    // Three sections and no resources, the file cut right after its section
    // table: the headers it declares end at 0x400, the file at 0x1F0, where
    // the header of a fourth section would begin.
    std::string cut = pe_fixture::build({false, Placement::none, {}, "", false, 1});
    const pe_fixture::Image parsed = pe_fixture::read_image(cut);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    cut.resize(parsed.optional + 224 + 40 * parsed.sections.size());
    // Four sections, the file cut where the third one's bytes begin: the
    // third and fourth sections' bytes would be where the new one goes.
    std::string cut_sections = pe_fixture::build({false, Placement::middle, sample_resources(), "", false, 1});
    cut_sections.resize(pe_fixture::read_image(cut_sections).sections.at(2).raw_pointer);
    // The last section moved up in memory so that the image ends past 4 GiB,
    // or so that a new section would take the last page below 4 GiB and the
    // image's size would be 4 GiB, one more than its field holds.
    const auto ending_at = [](uint32_t va, uint32_t virtual_size) {
        std::string exe = pe_fixture::build({false, Placement::middle, sample_resources(), "", false, 0});
        const pe_fixture::Image image = pe_fixture::read_image(exe);
        const size_t last = image.optional + 224 + 40 * (image.sections.size() - 1);
        pe_fixture::put32(exe, last + 8, virtual_size);
        pe_fixture::put32(exe, last + 12, va);
        return exe;
    };
    const struct {
        const char* name;
        std::string exe;
    } cases[] = {{"no room for another section header", full},
                 {"cut short inside its headers", cut},
                 {"cut short inside its sections' bytes", cut_sections},
                 {"an image ending past 4 GiB", ending_at(0x80000000u, 0x80000010u)},
                 {"a new section in the last page below 4 GiB", ending_at(0xFFFFE000u, 0x10)}};
    const std::vector<uint8_t> image = solid_image(4, 4, 1, 1, 1, 255);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.exe.empty());
        EXPECT_EQ(set_icon(c.exe, image, 4, 4), std::vector<std::string>{" !! Failed to write."});
        EXPECT_TRUE(read("game.exe") == c.exe) << "the file was changed";
    }
}

TEST_F(ExeIcon, ALastSectionShortOfItsPaddingIsPaddedAndKept) {
    // Some linkers end the file with the last section's bytes, short of its
    // size in the file: the new section goes after that size, not over it.
    const pe_fixture::ExeLayout layout{false, Placement::middle, sample_resources(), "", false, 0};
    std::string exe = pe_fixture::build(layout);
    const pe_fixture::Section reloc = pe_fixture::read_image(exe).sections.back();
    ASSERT_EQ(reloc.raw_size, 0x200u);
    exe.resize(reloc.raw_pointer + 12);
    const std::vector<uint8_t> image = solid_image(4, 4, 1, 1, 1, 255);
    EXPECT_EQ(set_icon(exe, image, 4, 4), std::vector<std::string>{});
    const std::string after = read("game.exe");
    expect_sound(layout, after, make_icon_resource(image.data(), 4, 4));
    EXPECT_EQ(pe_fixture::read_image(after).sections.back().raw_pointer, reloc.raw_pointer + reloc.raw_size);
    EXPECT_EQ(after.substr(reloc.raw_pointer, reloc.raw_size), std::string(12, '\x11') + std::string(0x200 - 12, '\0'));
}

// The resource section the editor wrote lies past the section table and
// apart from every other section, in the file and in memory, inside the
// image's size.
void expect_resource_section_apart(const std::string& exe) {
    const pe_fixture::Image image = pe_fixture::read_image(exe);
    const uint32_t root = pe_fixture::get32(exe, image.directories + 8 * pe_fixture::resource_directory_field);
    const uint64_t table_end = image.optional + pe_fixture::get16(exe, image.optional - 4) + 40 * image.sections.size();
    const pe_fixture::Section* own = nullptr;
    for (const pe_fixture::Section& s : image.sections)
        if (s.va == root) own = &s;
    ASSERT_NE(own, nullptr);
    EXPECT_GE(own->raw_pointer, table_end);
    EXPECT_LE(uint64_t(own->va) + own->virtual_size, image.size_of_image);
    const auto memory_end = [](const pe_fixture::Section& s) {
        return uint64_t(s.va) + std::max(s.virtual_size, s.raw_size);
    };
    const auto file_end = [](const pe_fixture::Section& s) { return uint64_t(s.raw_pointer) + s.raw_size; };
    for (const pe_fixture::Section& s : image.sections) {
        if (&s == own) continue;
        EXPECT_TRUE(memory_end(s) <= own->va || memory_end(*own) <= s.va) << "overlaps " << s.name << " in memory";
        EXPECT_TRUE(s.raw_size == 0 || file_end(s) <= own->raw_pointer || file_end(*own) <= s.raw_pointer)
            << "overlaps " << s.name << " in the file";
    }
}

TEST(PeResources, MutatedExecutablesAreReadWithinTheirBytes) {
    const std::vector<std::string> samples = {
        pe_fixture::build({false, Placement::last, sample_resources(), "", false, 0}),
        pe_fixture::build({true, Placement::middle, sample_resources(), "xy", true, 0}),
        pe_fixture::build({false, Placement::none, {}, "", false, 0}),
    };
    const std::vector<uint8_t> image = solid_image(2, 3, 1, 2, 3, 255);
    const std::string block = make_icon_resource(image.data(), 2, 3);
    int rebuilt_count = 0;
    fuzz_loop(samples, [&](const std::string& input) {
        std::vector<PeResource> resources;
        if (!read_pe_resources(input, resources)) return;
        resources.push_back({resource_id(3), resource_id(1), resource_id(0), 0, block});
        std::string out;
        if (!rebuild_pe_resources(input, resources, out)) return;
        ++rebuilt_count;
        // What the editor wrote, it must read back whole, the new icon included.
        std::vector<PeResource> again;
        ASSERT_TRUE(read_pe_resources(out, again));
        bool found = false;
        for (const PeResource& r : again) found |= r.type == resource_id(3) && r.name == resource_id(1) &&
                                                   r.language == resource_id(0) && r.data == block;
        EXPECT_TRUE(found);
        expect_resource_section_apart(out);
    });
    EXPECT_GT(rebuilt_count, 0);
}

// ---- executables made by MinGW ----------------------------------------------

class MingwExeIcon : public ExeIcon {
protected:
    // A tiny program, with a windres icon resource when asked, stripped or
    // keeping its COFF symbol table after the sections; "" with a failed
    // test when the toolchain can't build it.
    std::string build_exe(bool with_icon, bool stripped) {
        write("main.c", "int main(void) { return 0; }\n");
        std::string objects;
        if (with_icon) {
            // A 1 x 1 icon file: its directory, one entry, and the bitmap.
            const std::string bitmap = bytes({40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0}) +
                                       std::string(24, '\0') + bytes({1, 2, 3, 0, 0, 0, 0, 0});
            write("icon.ico", bytes({0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 24, 0, 48, 0, 0, 0, 22, 0, 0, 0}) + bitmap);
            write("icon.rc", "1 ICON \"icon.ico\"\n");
            const CommandResult rc = run_command("cd " + shell_quoted(dir.string()) +
                                                 " && i686-w64-mingw32-windres icon.rc -O coff -o icon.o 2>&1");
            EXPECT_EQ(rc.status, 0) << rc.out;
            objects = " icon.o";
        }
        const CommandResult cc = run_command("cd " + shell_quoted(dir.string()) +
                                             " && i686-w64-mingw32-gcc -Os" + (stripped ? " -s" : "") +
                                             " -o built.exe main.c" + objects + " 2>&1");
        EXPECT_EQ(cc.status, 0) << cc.out << "(scripts/setup.sh installs MinGW)";
        return cc.status == 0 ? read("built.exe") : "";
    }

    // wrestool's listing line of icon 1 in the neutral language.
    std::string wrestool_icon_line() {
        const CommandResult r = run_command("wrestool -l " + shell_quoted(path("game.exe")) + " 2>&1");
        EXPECT_EQ(r.status, 0) << r.out;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            if (line.find("--type=3 ") != std::string::npos && line.find("--name=1 ") != std::string::npos &&
                line.find("--language=0 ") != std::string::npos)
                return line;
        return "";
    }

    std::string wrestool_icon_bytes() {
        return run_command("wrestool -x --raw --type=3 --name=1 --language=0 " + shell_quoted(path("game.exe")))
            .out;
    }
};

TEST_F(MingwExeIcon, IconIsReadBackByWrestoolAndTheExecutableStaysValid) {
    const std::vector<uint8_t> image = solid_image(16, 16, 200, 30, 40, 255);
    const std::string block = make_icon_resource(image.data(), 16, 16);
    const struct {
        bool with_icon, stripped;
        const char* trace;
    } builds[] = {{false, true, "stripped, without resources"},
                  {true, true, "stripped, with an icon"},
                  {false, false, "unstripped, without resources"},
                  {true, false, "unstripped, with an icon"}};
    for (const auto& b : builds) {
        SCOPED_TRACE(b.trace);
        const std::string exe = build_exe(b.with_icon, b.stripped);
        ASSERT_FALSE(exe.empty());
        const CommandResult symbols_before =
            run_command("i686-w64-mingw32-objdump -t " + shell_quoted(path("built.exe")) + " 2>&1");
        EXPECT_EQ(set_icon(exe, image, 16, 16), std::vector<std::string>{});
        EXPECT_NE(wrestool_icon_line().find("size=872"), std::string::npos) << wrestool_icon_line();
        EXPECT_EQ(wrestool_icon_bytes(), block);
        const pe_fixture::Image before = pe_fixture::read_image(exe), after = pe_fixture::read_image(read("game.exe"));
        ASSERT_TRUE(after.ok) << after.error;
        // The icon windres wrote stays under its own language; everything else is kept.
        for (const auto& [key, data] : before.resources) EXPECT_EQ(after.resources.at(key), data);
        EXPECT_EQ(after.resources.size(), before.resources.size() + 1);
        // The linker's own tool still reads every header, the import table
        // and, where there is one, the symbol table the moved bytes carry.
        const CommandResult dump =
            run_command("i686-w64-mingw32-objdump -x " + shell_quoted(path("game.exe")) + " 2>&1");
        EXPECT_EQ(dump.status, 0) << dump.out;
        EXPECT_NE(dump.out.find("msvcrt.dll"), std::string::npos) << dump.out;
        EXPECT_EQ(dump.out.find("objdump:"), std::string::npos) << dump.out;  // its warnings and errors
        EXPECT_NE(dump.out.find("Type Table"), std::string::npos) << dump.out;
        const CommandResult symbols =
            run_command("i686-w64-mingw32-objdump -t " + shell_quoted(path("game.exe")) + " 2>&1");
        EXPECT_EQ(symbols.status, 0) << symbols.out;
        EXPECT_EQ(symbols.out.find("_main") != std::string::npos, !b.stripped) << symbols.out;
        // The same symbols, once the file names in the listings are set aside.
        const auto body = [](const std::string& listing) { return listing.substr(listing.find("SYMBOL TABLE")); };
        ASSERT_EQ(symbols_before.status, 0) << symbols_before.out;
        EXPECT_EQ(body(symbols.out), body(symbols_before.out));
    }
}

}  // namespace
