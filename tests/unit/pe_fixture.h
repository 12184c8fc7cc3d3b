// Small Windows executables made by hand for the resource editor's tests,
// and a reader of executables written here apart from the editor's own, so
// that a fault shared by the editor's reader and writer can't hide.
//
// The builder lays the resource tree out depth first with each datum right
// after its data entry (the editor writes level by level), so the editor's
// reader meets a layout other than its own.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "tools/le_bytes.h"

namespace pe_fixture {

inline void put16(std::string& b, size_t at, uint32_t v) { write_le16(b, at, v); }
inline void put32(std::string& b, size_t at, uint32_t v) { write_le32(b, at, v); }
// The reader's own: bounds-checked, so a wrong offset throws instead of reading past the end.
inline uint32_t get16(const std::string& b, size_t at) { return uint8_t(b.at(at)) | uint8_t(b.at(at + 1)) << 8; }
inline uint32_t get32(const std::string& b, size_t at) { return get16(b, at) | get16(b, at + 2) << 16; }

// A level of the tree: a number, or a name (ASCII here) when `name` is set.
struct Key {
    uint32_t id = 0;
    std::string name;
    bool operator<(const Key& o) const { return std::tie(id, name) < std::tie(o.id, o.name); }
    bool operator==(const Key& o) const { return id == o.id && name == o.name; }
};
inline Key id(uint32_t n) { return {n, ""}; }
inline Key named(const std::string& s) { return {0, s}; }

using ResourceMap = std::map<std::tuple<Key, Key, uint32_t>, std::string>;

enum class Placement { none, last, middle };
// Where the COFF header's symbol table pointer leads, as in unstripped
// executables: nowhere, to the overlay's first byte, or into the resource
// section's bytes.
enum class Symbols { none, at_overlay, in_resources };

struct ExeLayout {
    bool pe32plus = false;
    Placement resources_at = Placement::last;
    ResourceMap resources;
    std::string overlay;   // bytes after the last section
    bool checksum = false; // a non-zero header checksum that the editor must keep right
    int extra_sections = 0;  // filler sections, to leave no room for another header
    Symbols symbols = Symbols::none;
};

constexpr uint32_t file_alignment = 0x200, section_alignment = 0x1000, headers_size = 0x400;
constexpr uint32_t resource_directory_field = 2, reloc_directory_field = 5;

inline uint32_t align(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

// The resource section placed at `va`: depth first, each datum after its entry.
inline std::string build_tree(const ResourceMap& resources, uint32_t va) {
    std::map<Key, std::map<Key, std::map<uint32_t, std::string>>> tree;
    for (const auto& [k, data] : resources) tree[std::get<0>(k)][std::get<1>(k)][std::get<2>(k)] = data;
    std::string out;
    std::vector<std::pair<size_t, std::string>> names;  // fields to point at strings written last
    auto directory = [&out](size_t named_count, size_t id_count) {
        const size_t at = out.size();
        out.append(16 + 8 * (named_count + id_count), '\0');
        put16(out, at + 12, uint32_t(named_count));
        put16(out, at + 14, uint32_t(id_count));
        return at;
    };
    auto count_named = [](const auto& level) {
        size_t n = 0;
        for (const auto& [key, child] : level) n += !key.name.empty();
        return n;
    };
    // Named entries first: std::map orders Key by id then name, so put names (id 0) first.
    auto ordered = [](const auto& level) {
        std::vector<const std::pair<const Key, std::remove_cvref_t<decltype(level.begin()->second)>>*> v;
        for (const auto& e : level)
            if (!e.first.name.empty()) v.push_back(&e);
        for (const auto& e : level)
            if (e.first.name.empty()) v.push_back(&e);
        return v;
    };
    auto set_entry = [&](size_t field, const Key& key, uint32_t target) {
        if (key.name.empty()) put32(out, field, key.id);
        else names.push_back({field, key.name});
        put32(out, field + 4, target);
    };
    const size_t root = directory(count_named(tree), tree.size() - count_named(tree));
    size_t ti = 0;
    for (const auto* type : ordered(tree)) {
        const size_t type_dir = directory(count_named(type->second), type->second.size() - count_named(type->second));
        set_entry(root + 16 + 8 * ti++, type->first, uint32_t(type_dir) | 0x80000000u);
        size_t ni = 0;
        for (const auto* name : ordered(type->second)) {
            const size_t name_dir = directory(0, name->second.size());
            set_entry(type_dir + 16 + 8 * ni++, name->first, uint32_t(name_dir) | 0x80000000u);
            size_t li = 0;
            for (const auto& [language, data] : name->second) {
                const size_t entry = out.size();
                out.append(16, '\0');
                put32(out, name_dir + 16 + 8 * li, language);
                put32(out, name_dir + 20 + 8 * li++, uint32_t(entry));
                put32(out, entry, va + uint32_t(out.size()));
                put32(out, entry + 4, uint32_t(data.size()));
                out += data;
                out.resize(align(uint32_t(out.size()), 4), '\0');
            }
        }
    }
    for (const auto& [field, text] : names) {
        put32(out, field, uint32_t(out.size()) | 0x80000000u);
        out.push_back(char(text.size()));
        out.push_back('\0');
        for (char c : text) {
            out.push_back(c);
            out.push_back('\0');
        }
    }
    return out;
}

struct SectionSpec {
    std::string name;
    std::string bytes;
};

// The code bytes every fixture carries in its first section.
inline std::string code_bytes() {
    std::string code;
    for (int i = 0; i < 300; ++i) code.push_back(char(0x90 + i % 7));
    return code;
}

inline std::string build(const ExeLayout& layout) {
    const uint32_t optional_size = layout.pe32plus ? 240 : 224;
    std::vector<SectionSpec> sections{{".text", code_bytes()}};
    const uint32_t first_va = section_alignment;
    auto va_of = [&](size_t index) {
        uint32_t va = first_va;
        for (size_t i = 0; i < index; ++i) va += align(uint32_t(sections[i].bytes.size()), section_alignment);
        return va;
    };
    const bool with_resources = layout.resources_at != Placement::none;
    if (layout.resources_at == Placement::middle) sections.push_back({".rsrc", ""});
    sections.push_back({".reloc", std::string(12, '\x11')});
    for (int i = 0; i < layout.extra_sections; ++i) sections.push_back({".fill", std::string(8, char('a' + i))});
    if (layout.resources_at == Placement::last) sections.push_back({".rsrc", ""});
    size_t resource_index = 0, reloc_index = 0;
    for (size_t i = 0; i < sections.size(); ++i) {
        if (sections[i].name == ".rsrc") resource_index = i;
        if (sections[i].name == ".reloc") reloc_index = i;
    }
    // The tree's size doesn't depend on where it is placed: build it twice.
    if (with_resources) {
        sections[resource_index].bytes = build_tree(layout.resources, 0);
        sections[resource_index].bytes = build_tree(layout.resources, va_of(resource_index));
    }

    std::string file(headers_size, '\0');
    file[0] = 'M';
    file[1] = 'Z';
    const uint32_t pe = 0x80;
    put32(file, 0x3C, pe);
    file.replace(pe, 4, std::string("PE\0\0", 4));
    put16(file, pe + 4, layout.pe32plus ? 0x8664 : 0x14C);
    put16(file, pe + 6, uint32_t(sections.size()));
    put16(file, pe + 20, optional_size);
    put16(file, pe + 22, 0x0102);
    const uint32_t o = pe + 24;
    put16(file, o, layout.pe32plus ? 0x20B : 0x10B);
    put32(file, o + 32, section_alignment);
    put32(file, o + 36, file_alignment);
    put32(file, o + 60, headers_size);
    const uint32_t directories = o + (layout.pe32plus ? 112 : 96);
    put32(file, directories - 4, 16);
    const uint32_t table = o + optional_size;
    uint32_t initialised = 0, resource_raw = 0;
    for (size_t i = 0; i < sections.size(); ++i) {
        if (i == resource_index) resource_raw = uint32_t(file.size());
        const size_t h = table + 40 * i;
        if (h + 40 > headers_size) return "";  // the layout asks for more sections than the headers hold
        const std::string& bytes = sections[i].bytes;
        file.replace(h, sections[i].name.size(), sections[i].name);
        put32(file, h + 8, uint32_t(bytes.size()));
        put32(file, h + 12, va_of(i));
        put32(file, h + 16, align(uint32_t(bytes.size()), file_alignment));
        put32(file, h + 20, uint32_t(file.size()));
        put32(file, h + 36, i == 0 ? 0x60000020u : 0x40000040u);
        if (i != 0) initialised += align(uint32_t(bytes.size()), file_alignment);
        file += bytes;
        file.resize(align(uint32_t(file.size()), file_alignment), '\0');
    }
    put32(file, o + 8, initialised);
    put32(file, o + 56, va_of(sections.size()));
    if (with_resources) {
        put32(file, directories + 8 * resource_directory_field, va_of(resource_index));
        put32(file, directories + 8 * resource_directory_field + 4, uint32_t(sections[resource_index].bytes.size()));
    }
    put32(file, directories + 8 * reloc_directory_field, va_of(reloc_index));
    put32(file, directories + 8 * reloc_directory_field + 4, 12);
    const uint32_t overlay_at = uint32_t(file.size());
    file += layout.overlay;
    if (layout.symbols != Symbols::none) {
        put32(file, pe + 12, layout.symbols == Symbols::at_overlay ? overlay_at : resource_raw);
        put32(file, pe + 16, 1);
    }
    if (layout.checksum) put32(file, o + 64, 1);  // any non-zero value: the editor must recompute it
    return file;
}

// ---- reading an executable back ---------------------------------------------

struct Section {
    std::string name;
    uint32_t virtual_size, va, raw_size, raw_pointer;
};

struct Image {
    bool ok = false;
    uint32_t optional = 0, directories = 0, size_of_image = 0, checksum = 0, initialised = 0;
    uint32_t section_alignment = 0, file_alignment = 0;
    std::vector<Section> sections;
    ResourceMap resources;
    std::string error;
};

// The bytes at an RVA, from the section whose raw data hold them.
inline std::string at_rva(const std::string& file, const Image& image, uint32_t rva, uint32_t size) {
    for (const Section& s : image.sections)
        if (rva >= s.va && rva + size <= s.va + s.raw_size) return file.substr(s.raw_pointer + (rva - s.va), size);
    throw std::runtime_error("RVA outside every section");
}

inline Key read_key(const std::string& file, const Image& image, uint32_t root, uint32_t field) {
    if (!(field & 0x80000000u)) return id(field);
    const uint32_t offset = field & 0x7FFFFFFFu;
    const std::string length = at_rva(file, image, root + offset, 2);
    const uint32_t n = get16(length, 0);
    const std::string text = at_rva(file, image, root + offset + 2, 2 * n);
    std::string name;
    for (uint32_t i = 0; i < n; ++i) name.push_back(char(get16(text, 2 * i)));
    return named(name);
}

inline Image read_image(const std::string& file) {
    Image image;
    try {
        const uint32_t pe = get32(file, 0x3C);
        if (file.substr(0, 2) != "MZ" || file.substr(pe, 4) != std::string("PE\0\0", 4)) throw std::runtime_error("not PE");
        const uint32_t count = get16(file, pe + 6), optional_size = get16(file, pe + 20);
        const uint32_t o = image.optional = pe + 24;
        const bool plus = get16(file, o) == 0x20B;
        image.directories = o + (plus ? 112 : 96);
        image.initialised = get32(file, o + 8);
        image.section_alignment = get32(file, o + 32);
        image.file_alignment = get32(file, o + 36);
        image.size_of_image = get32(file, o + 56);
        image.checksum = get32(file, o + 64);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t h = o + optional_size + 40 * i;
            image.sections.push_back({file.substr(h, 8).c_str(), get32(file, h + 8), get32(file, h + 12),
                                      get32(file, h + 16), get32(file, h + 20)});
        }
        const uint32_t root = get32(file, image.directories + 8 * resource_directory_field);
        auto entries = [&](uint32_t offset, auto&& each) {
            const std::string header = at_rva(file, image, root + offset, 16);
            const uint32_t n = get16(header, 12) + get16(header, 14);
            const std::string list = at_rva(file, image, root + offset + 16, 8 * n);
            for (uint32_t i = 0; i < n; ++i) each(get32(list, 8 * i), get32(list, 8 * i + 4));
        };
        if (root != 0)
            entries(0, [&](uint32_t type_field, uint32_t type_dir) {
                const Key type = read_key(file, image, root, type_field);
                entries(type_dir & 0x7FFFFFFFu, [&](uint32_t name_field, uint32_t name_dir) {
                    const Key name = read_key(file, image, root, name_field);
                    entries(name_dir & 0x7FFFFFFFu, [&](uint32_t language, uint32_t data_entry) {
                        const std::string entry = at_rva(file, image, root + data_entry, 16);
                        image.resources[{type, name, language}] =
                            at_rva(file, image, get32(entry, 0), get32(entry, 4));
                    });
                });
            });
        image.ok = true;
    } catch (const std::exception& e) {
        image.error = e.what();
    }
    return image;
}

// The PE checksum as the Windows image helper computes it.
inline uint32_t checksum_of(std::string file, uint32_t optional) {
    put32(file, optional + 64, 0);
    const size_t size = file.size();
    uint64_t sum = 0;
    file.resize(align(uint32_t(file.size()), 2), '\0');
    for (size_t i = 0; i < file.size(); i += 2) {
        sum += get16(file, i);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return uint32_t(sum + size);
}

}  // namespace pe_fixture
