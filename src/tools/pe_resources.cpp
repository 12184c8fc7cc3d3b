/*
 * Lists the resources of a Windows PE executable held in a string, and builds the executable anew
 * around a changed list. The headers are checked first and yield the offsets that later steps rely
 * on; the tree is then walked from type over name and language to the data. Rebuilding lays out a
 * fresh tree, puts it in place of a resource section that ends the image or into an added section,
 * and corrects the header fields that depend on it. An update runs through begin, update and end
 * in that order; changes stay in memory until the last one writes the file.
 */
#include "tools/pe_resources.h"

#include <algorithm>

#include "files/paths.h"
#include "platform/read_file.h"
#include "platform/write_file.h"
#include "tools/le_bytes.h"

namespace {

// ---- reading the headers ----------------------------------------------------

constexpr size_t section_header_size = 40;
constexpr size_t resource_directory = 2;
constexpr size_t certificate_directory = 4;  // a file offset, not an RVA
// The same high bit has two uses: in an entry's name field it marks the offset of a string, in its
// target field the offset of a subdirectory. Offsets therefore have 31 bits.
constexpr uint32_t subdirectory_flag = 0x80000000u;
// A tree larger than this is not a resource tree of any real executable.
constexpr size_t entry_budget = 1 << 16;

// Works in 64 bits so that a 32-bit address near the top does not wrap. 0x1234 aligned to 0x200
// gives 0x1400; a multiple stays as it is. The alignment must not be zero, which read_layout
// ensures for the header's values.
uint64_t align_up(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }
bool is_power_of_two(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

struct Section {
    size_t header;  // file offset of its header
    uint32_t virtual_size, va, raw_size, raw_pointer;

    // The larger size counts, so that a section placed behind this one clears both: at va 0x3000
    // with sizes 0x10 and 0x200 the end is 0x3200.
    uint64_t virtual_end() const { return uint64_t(va) + std::max(virtual_size, raw_size); }
};

// Filled by read_layout. The offsets hold for the rebuilt file too, because its headers stay where
// they were, so rebuild_pe_resources patches the copy through them. The directory accessors do not
// check the index, which must be below directory_count.
struct PeLayout {
    size_t optional = 0;      // file offset of the optional header
    size_t directories = 0;   // file offset of the data directories
    uint32_t directory_count = 0;
    size_t section_table = 0;
    uint32_t section_alignment = 0, file_alignment = 0, size_of_headers = 0;
    std::vector<Section> sections;

    uint32_t directory_rva(size_t index, const std::string& file) const { return read_le32(file, directories + 8 * index); }
    uint32_t directory_size(size_t index, const std::string& file) const {
        return read_le32(file, directories + 8 * index + 4);
    }
};

// Each check covers the reads after it, so the order matters. A false result can leave the layout
// partly filled.
bool read_layout(const std::string& file, PeLayout& layout) {
    const size_t size = file.size();
    if (size < 64 || file[0] != 'M' || file[1] != 'Z') return false;
    const size_t pe = read_le32(file, 0x3C);
    // The 24 bytes are the signature's 4 and the COFF header's 20. Subtracting after the first
    // test avoids a sum that could wrap.
    if (pe > size || size - pe < 24 || file.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return false;
    const size_t section_count = read_le16(file, pe + 6);
    const size_t optional_size = read_le16(file, pe + 20);
    layout.optional = pe + 24;
    if (size - layout.optional < optional_size || optional_size < 2) return false;
    const uint16_t magic = read_le16(file, layout.optional);
    // The directory count lies at 92 in the 32-bit format (0x10b) and at 108 in the 64-bit one
    // (0x20b). The fields read at 32, 36 and 60 have the same place in both.
    const size_t count_field = magic == 0x10b ? 92 : magic == 0x20b ? 108 : 0;
    if (count_field == 0 || optional_size < count_field + 4) return false;
    layout.directory_count = read_le32(file, layout.optional + count_field);
    layout.directories = layout.optional + count_field + 4;
    // The resource directory must be one of the directories the header holds.
    if (layout.directory_count <= resource_directory ||
        (optional_size - count_field - 4) / 8 < std::min<uint64_t>(layout.directory_count, 16))
        return false;
    layout.directory_count = std::min<uint32_t>(layout.directory_count, 16);
    layout.section_alignment = read_le32(file, layout.optional + 32);
    layout.file_alignment = read_le32(file, layout.optional + 36);
    layout.size_of_headers = read_le32(file, layout.optional + 60);
    if (!is_power_of_two(layout.section_alignment) || !is_power_of_two(layout.file_alignment) ||
        layout.section_alignment > (1u << 28) || layout.file_alignment > (1u << 28))
        return false;
    layout.section_table = layout.optional + optional_size;
    if ((size - layout.section_table) / section_header_size < section_count) return false;
    layout.sections.clear();
    for (size_t i = 0; i < section_count; ++i) {
        const size_t h = layout.section_table + i * section_header_size;
        layout.sections.push_back({h, read_le32(file, h + 8), read_le32(file, h + 12), read_le32(file, h + 16), read_le32(file, h + 20)});
    }
    return true;
}

// The file offset of `length` bytes at `rva`, when a section's bytes in the
// file hold all of them; npos otherwise.
size_t file_offset_of(const PeLayout& layout, const std::string& file, uint64_t rva, uint64_t length) {
    // The first section holding the whole range wins; a range that runs over into another section
    // is not pieced together. With va 0x1000, virtual size 0x180 and raw size 0x200, rva 0x1170
    // has 0x10 bytes left: a length of 0x10 is found, 0x11 is not.
    for (const Section& s : layout.sections) {
        if (s.raw_pointer >= file.size() || rva < s.va) continue;
        uint64_t available = std::min<uint64_t>(s.raw_size, file.size() - s.raw_pointer);
        if (s.virtual_size != 0) available = std::min<uint64_t>(available, s.virtual_size);
        const uint64_t into = rva - s.va;
        if (into <= available && length <= available - into) return size_t(s.raw_pointer + into);
    }
    return std::string::npos;
}

// ---- reading the tree -------------------------------------------------------

struct TreeReader {
    const std::string& file;
    const PeLayout& layout;
    uint32_t root;  // RVA of the root directory; tree offsets count from it
    std::vector<PeResource>& resources;
    // Shared by the whole walk, not counted per directory: entries that lead to one directory
    // again and again use it up, and the tree is refused.
    size_t entries_left = entry_budget;
    size_t data_left;  // resources sharing data could otherwise copy it without end

    size_t at(uint64_t offset, uint64_t length) const { return file_offset_of(layout, file, uint64_t(root) + offset, length); }

    // The key is reset first because read_directory reuses one path for siblings, and an old name
    // would otherwise stay in it. A field without the flag is the number itself; with it, it leads
    // to a 16-bit length and that many 16-bit characters.
    bool read_key(uint32_t field, ResourceKey& key) const {
        key = {};
        if (!(field & subdirectory_flag)) {
            key.id = field;
            return true;
        }
        key.named = true;
        const uint32_t offset = field & ~subdirectory_flag;
        const size_t length_at = at(offset, 2);
        if (length_at == std::string::npos) return false;
        const size_t length = read_le16(file, length_at);
        const size_t text_at = at(uint64_t(offset) + 2, 2 * uint64_t(length));
        if (text_at == std::string::npos) return false;
        for (size_t i = 0; i < length; ++i) key.name.push_back(char16_t(read_le16(file, text_at + 2 * i)));
        return true;
    }

    // The entry is found by its tree offset, but the address inside it is an RVA of the image, so
    // the data goes straight through file_offset_of and may lie in another section.
    bool read_data(uint32_t offset, PeResource& resource) {
        const size_t entry = at(offset, 16);
        if (entry == std::string::npos) return false;
        const uint32_t size = read_le32(file, entry + 4);
        const size_t data = file_offset_of(layout, file, read_le32(file, entry), size);
        if (data == std::string::npos || size > data_left) return false;
        data_left -= size;
        resource.data.assign(file, data, size);
        resource.codepage = read_le32(file, entry + 8);
        return true;
    }

    // Level 0 holds types, 1 names, 2 languages, whose entries lead to data.
    bool read_directory(uint32_t offset, int level, PeResource& path) {
        const size_t header = at(offset, 16);
        if (header == std::string::npos) return false;
        const size_t count = size_t(read_le16(file, header + 12)) + read_le16(file, header + 14);
        if (count > entries_left) return false;
        entries_left -= count;
        const size_t entries = at(uint64_t(offset) + 16, 8 * uint64_t(count));
        if (entries == std::string::npos) return false;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t name_field = read_le32(file, entries + 8 * i);
            const uint32_t target = read_le32(file, entries + 8 * i + 4);
            // The path collects keys on the way down: each level overwrites its own key, and a
            // leaf copies the whole path into the list.
            ResourceKey& key = level == 0 ? path.type : level == 1 ? path.name : path.language;
            if (!read_key(name_field, key)) return false;
            const bool subdirectory = target & subdirectory_flag;
            // Types and names must lead to directories and languages to data. Refusing other
            // shapes also limits the recursion to three levels.
            if (subdirectory != (level < 2)) return false;
            if (subdirectory) {
                if (!read_directory(target & ~subdirectory_flag, level + 1, path)) return false;
            } else {
                if (!read_data(target, path)) return false;
                resources.push_back(path);
            }
        }
        return true;
    }
};

// After a failure the list may hold the resources read up to that point.
bool read_tree(const std::string& file, const PeLayout& layout, std::vector<PeResource>& resources) {
    resources.clear();
    const uint32_t root = layout.directory_rva(resource_directory, file);
    if (root == 0) return true;  // an executable without resources
    TreeReader reader{file, layout, root, resources, entry_budget, file.size()};
    PeResource path;
    return reader.read_directory(0, 0, path);
}

// ---- writing the tree -------------------------------------------------------

// Named entries first, by name; then numbered ones, ascending: the order the
// loader's searches expect.
bool key_less(const ResourceKey& a, const ResourceKey& b) {
    if (a.named != b.named) return a.named;
    return a.named ? a.name < b.name : a.id < b.id;
}

// A null resource marks a directory, a set one a data entry. It points into the caller's list,
// which must stay unchanged until the tree is written.
struct Node {
    ResourceKey key;
    std::vector<Node> children;
    const PeResource* resource = nullptr;  // languages only
    size_t offset = 0;                     // of its directory, or of its data entry
};

// Sorting brings equal keys together, so comparing with the last child is enough to group them:
// (3, 1), (16, 1), (3, 2) give type 3 with names 1 and 2, then type 16 with name 1. The sort is
// stable so that the later of two duplicates comes last and wins.
Node build_tree(const std::vector<PeResource>& resources) {
    std::vector<const PeResource*> sorted;
    for (const PeResource& r : resources) sorted.push_back(&r);
    std::stable_sort(sorted.begin(), sorted.end(), [](const PeResource* a, const PeResource* b) {
        if (!(a->type == b->type)) return key_less(a->type, b->type);
        if (!(a->name == b->name)) return key_less(a->name, b->name);
        return key_less(a->language, b->language);
    });
    Node root;
    for (const PeResource* r : sorted) {
        if (root.children.empty() || !(root.children.back().key == r->type)) root.children.push_back({r->type, {}});
        Node& type = root.children.back();
        if (type.children.empty() || !(type.children.back().key == r->name)) type.children.push_back({r->name, {}});
        Node& name = type.children.back();
        // One resource per (type, name, language): a later one replaces an earlier one.
        if (!name.children.empty() && name.children.back().key == r->language) name.children.back().resource = r;
        else name.children.push_back({r->language, {}, r});
    }
    return root;
}

size_t directory_size(const Node& node) { return 16 + 8 * node.children.size(); }

// The section's bytes for a section placed at `va`: directories level by
// level, then the data entries, the names, and the data, each 8-aligned.
std::string write_tree(const std::vector<PeResource>& resources, uint32_t va) {
    // Offsets are assigned before anything is written, since a directory stores those of its
    // children. One resource with numbered keys gives directories at 0, 24 and 48, its data entry
    // at 72 and its data at 88. The node pointers stay valid because the tree gains no nodes after
    // build_tree.
    Node root = build_tree(resources);
    std::vector<Node*> directories{&root}, leaves;
    for (Node& type : root.children) directories.push_back(&type);
    for (Node& type : root.children)
        for (Node& name : type.children) {
            directories.push_back(&name);
            for (Node& language : name.children) leaves.push_back(&language);
        }
    size_t end = 0;
    for (Node* d : directories) {
        d->offset = end;
        end += directory_size(*d);
    }
    for (Node* leaf : leaves) {
        leaf->offset = end;
        end += 16;
    }
    std::string out(end, '\0');
    auto put_name = [&out](const ResourceKey& key) -> uint32_t {
        if (!key.named) return key.id & ~subdirectory_flag;
        const size_t at = out.size();
        out.append(2 + 2 * key.name.size(), '\0');
        write_le16(out, at, uint32_t(key.name.size()));
        for (size_t i = 0; i < key.name.size(); ++i) write_le16(out, at + 2 + 2 * i, key.name[i]);
        return uint32_t(at) | subdirectory_flag;
    };
    for (Node* d : directories) {
        // Both kinds share one array and are told apart by these counts, which fit only because
        // key_less sorts the named entries to the front.
        size_t named = 0;
        for (const Node& child : d->children) named += child.key.named;
        write_le16(out, d->offset + 12, uint32_t(named));
        write_le16(out, d->offset + 14, uint32_t(d->children.size() - named));
        for (size_t i = 0; i < d->children.size(); ++i) {
            const Node& child = d->children[i];
            const uint32_t name_field = put_name(child.key);
            write_le32(out, d->offset + 16 + 8 * i, name_field);
            write_le32(out, d->offset + 20 + 8 * i, uint32_t(child.offset) | (child.resource ? 0 : subdirectory_flag));
        }
    }
    for (Node* leaf : leaves) {
        out.resize(align_up(out.size(), 8), '\0');
        // A data entry holds an RVA, unlike the offsets in the directories, so the bytes are right
        // only for a section placed at va.
        write_le32(out, leaf->offset, va + uint32_t(out.size()));
        write_le32(out, leaf->offset + 4, uint32_t(leaf->resource->data.size()));
        write_le32(out, leaf->offset + 8, leaf->resource->codepage);
        out += leaf->resource->data;
    }
    return out;
}

// ---- placing the section ----------------------------------------------------

// The index of the section that holds the resource tree and nothing else and
// ends the image both in memory and in the file, so that it can grow in
// place; -1 when there is none.
int replaceable_section(const PeLayout& layout, const std::string& file) {
    const uint32_t root = layout.directory_rva(resource_directory, file);
    int found = -1;
    for (size_t i = 0; i < layout.sections.size(); ++i)
        if (layout.sections[i].va == root && root != 0 && layout.sections[i].raw_pointer != 0) found = int(i);
    if (found < 0) return -1;
    const Section& r = layout.sections[size_t(found)];
    for (const Section& s : layout.sections) {
        if (&s == &r) continue;
        // A section reaching past the start of this one, in memory or in the file, would be in the
        // way when the tree grows.
        if (s.virtual_end() > r.va || uint64_t(s.raw_pointer) + s.raw_size > r.raw_pointer) return -1;
    }
    // Another directory pointing into the section means that it holds more than resources, which
    // replacing it would destroy.
    for (size_t d = 0; d < layout.directory_count; ++d) {
        if (d == resource_directory || d == certificate_directory) continue;
        const uint32_t rva = layout.directory_rva(d, file);
        if (rva != 0 && rva >= r.va && rva < r.virtual_end()) return -1;
    }
    return found;
}

// Adds up 16-bit little-endian words, folding each carry back in, then adds the file length; an
// odd last byte counts as a low byte. FF FF 02 00 gives 0xFFFF, then 0x10001 folded to 2, and 2 +
// 4 = 6. The checksum field has to be zero at this point.
uint32_t pe_checksum(const std::string& file) {
    uint64_t sum = 0;
    for (size_t i = 0; i < file.size(); i += 2) {
        sum += uint8_t(file[i]) | (i + 1 < file.size() ? uint32_t(uint8_t(file[i + 1])) << 8 : 0u);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return uint32_t(sum + file.size());
}

}  // namespace

bool read_pe_resources(const std::string& file, std::vector<PeResource>& resources) {
    PeLayout layout;
    return read_layout(file, layout) && read_tree(file, layout, resources);
}

// file and out must be different strings, since file is still read after out is overwritten. When
// the result is false, out is untouched.
bool rebuild_pe_resources(const std::string& file, const std::vector<PeResource>& resources, std::string& out) {
    PeLayout layout;
    if (!read_layout(file, layout)) return false;
    const int reused = replaceable_section(layout, file);
    // raw_end is where section data ends in the file, cut at the file's real length. image_end is
    // the end in memory, leaving out a reused section so that the image can also shrink.
    uint64_t raw_end = std::min<uint64_t>(layout.size_of_headers, file.size()), image_end = layout.size_of_headers;
    for (size_t i = 0; i < layout.sections.size(); ++i) {
        const Section& s = layout.sections[i];
        if (s.raw_size != 0) raw_end = std::max(raw_end, std::min<uint64_t>(uint64_t(s.raw_pointer) + s.raw_size, file.size()));
        if (int(i) != reused) image_end = std::max(image_end, s.virtual_end());
    }

    Section target{};
    size_t section_count = layout.sections.size();
    uint64_t kept_end;  // the file's bytes kept before the new section
    if (reused >= 0) {
        target = layout.sections[size_t(reused)];
        kept_end = target.raw_pointer;
    } else {
        // The new header goes right behind the last one and needs 40 bytes in front of the first
        // section data. With the table at 0x1F8 and 5 sections it takes 0x2C0 to 0x2E8, which fits
        // before data at 0x400.
        const uint64_t header = layout.section_table + section_count * section_header_size;
        uint64_t first_raw = layout.size_of_headers, declared_end = layout.size_of_headers;
        for (const Section& s : layout.sections)
            if (s.raw_size != 0) {
                first_raw = std::min<uint64_t>(first_raw, s.raw_pointer);
                declared_end = std::max(declared_end, uint64_t(s.raw_pointer) + s.raw_size);
            }
        if (header + section_header_size > first_raw || section_count >= 0xFFFF) return false;
        const uint64_t va = align_up(image_end, layout.section_alignment);
        const uint64_t raw_pointer = align_up(raw_end, layout.file_alignment);
        // An image that ends past 4 GiB, in memory or in the file, leaves no
        // place for another section.
        if (va > 0xFFFFFFFFu || raw_pointer > 0xFFFFFFFFu) return false;
        // A file cut short by more than its last padding would get the new
        // section among bytes its headers give to a section or to the
        // headers themselves, where the new section's header goes.
        if (raw_pointer < declared_end) return false;
        target.header = size_t(header);
        target.va = uint32_t(va);
        target.raw_pointer = uint32_t(raw_pointer);
        kept_end = raw_end;
        ++section_count;
    }
    const std::string section = write_tree(resources, target.va);
    const uint64_t raw_size = align_up(section.size(), layout.file_alignment);
    const uint64_t section_end = uint64_t(target.va) + section.size();
    // The image's size is a 32-bit field too: a section in the last page
    // below 4 GiB would make it 4 GiB.
    const uint64_t image_size = align_up(std::max(image_end, section_end), layout.section_alignment);
    if (uint64_t(target.raw_pointer) + raw_size > 0xFFFFFFFFu || image_size > 0xFFFFFFFFu) return false;
    // Bytes after the last section (an overlay, a signature) move behind the new one.
    const uint64_t overlay = reused >= 0 ? std::min<uint64_t>(uint64_t(target.raw_pointer) + target.raw_size, file.size())
                                         : raw_end;

    // Joins the kept bytes, zeros up to the section's start, the section, zeros up to its aligned
    // size, and the old file's tail. The header fields are patched in this copy afterwards.
    out.assign(file, 0, size_t(kept_end));
    out.resize(target.raw_pointer, '\0');
    out += section;
    out.resize(size_t(target.raw_pointer + raw_size), '\0');
    out.append(file, size_t(overlay));

    const size_t h = target.header;
    // A reused section keeps its name, address and flags; only its sizes change below. The section
    // count lies 2 bytes into the COFF header, which starts 20 bytes before the optional header.
    if (reused < 0) {
        out.replace(h, 8, std::string(".rsrc\0\0\0", 8));
        write_le32(out, h + 12, target.va);
        write_le32(out, h + 20, target.raw_pointer);
        write_le32(out, h + 36, 0x40000040u);  // initialised data, readable
        write_le16(out, layout.optional - 20 + 2, uint32_t(section_count));
    }
    write_le32(out, h + 8, uint32_t(section.size()));
    write_le32(out, h + 16, uint32_t(raw_size));

    const size_t o = layout.optional;
    // In the total of initialised data the new section's size replaces the old one's: 0x5000 with
    // 0x600 replaced by 0x400 gives 0x4E00.
    write_le32(out, o + 8, read_le32(out, o + 8) + uint32_t(raw_size) - (reused >= 0 ? target.raw_size : 0u));
    write_le32(out, o + 56, uint32_t(image_size));
    write_le32(out, layout.directories + 8 * resource_directory, target.va);
    write_le32(out, layout.directories + 8 * resource_directory + 4, uint32_t(section.size()));
    if (layout.directory_count > certificate_directory) {
        const size_t field = layout.directories + 8 * certificate_directory;
        const uint32_t certificate = read_le32(out, field);
        // The table moved with the tail, by the distance from the old tail's start to the new
        // one's. With the tail moving from 0x2400 to 0x2A00, an offset of 0x2400 becomes 0x2A00;
        // the cast to 32 bits makes a move backwards come out right too.
        if (certificate != 0 && certificate >= overlay)
            write_le32(out, field, uint32_t(certificate + (target.raw_pointer + raw_size - overlay)));
    }
    // The COFF symbol table of an unstripped executable sits after the
    // sections: its pointer follows the bytes that moved, and a table that
    // lay in the dropped section is gone.
    const size_t symbols = o - 20 + 8;
    // With an added section kept_end equals overlay, so the clearing below happens only for a
    // reused one. A table in front of kept_end has not moved.
    if (const uint32_t pointer = read_le32(out, symbols); pointer != 0 && pointer >= kept_end) {
        if (pointer >= overlay) {
            write_le32(out, symbols, uint32_t(pointer + (target.raw_pointer + raw_size - overlay)));
        } else {
            write_le32(out, symbols, 0);
            write_le32(out, symbols + 4, 0);
        }
    }
    // A zero field stays zero. This has to be the last change to out, as the sum covers the whole
    // file, and the field is cleared first so that its old value does not count.
    if (read_le32(out, o + 64) != 0) {
        write_le32(out, o + 64, 0);
        write_le32(out, o + 64, pe_checksum(out));
    }
    return true;
}

// Gives null when the file cannot be read or its headers or tree are refused. An executable
// without resources is accepted and starts with an empty list.
std::unique_ptr<PeResourceUpdate> begin_update_resource(const std::string& path) {
    auto update = std::make_unique<PeResourceUpdate>();
    update->path = path;
    if (read_whole_file(native_path(path), update->file) != 0 || !read_pe_resources(update->file, update->resources))
        return nullptr;
    return update;
}

// Copies the data, so the caller's buffer is not needed afterwards. A replaced resource keeps its
// code page; a new one gets 0.
bool update_resource(PeResourceUpdate* update, const ResourceKey& type, const ResourceKey& name, uint32_t language,
                     std::string_view data) {
    if (!update) return false;
    const ResourceKey lang = resource_id(language);
    for (PeResource& r : update->resources)
        if (r.type == type && r.name == name && r.language == lang) {
            r.data.assign(data);
            return true;
        }
    update->resources.push_back({type, name, lang, 0, std::string(data)});
    return true;
}

// Writes to disk only after the rebuild has succeeded, so a refused layout leaves the file alone.
// The update is not freed here, and null gives false.
bool end_update_resource(const PeResourceUpdate* update) {
    std::string rebuilt;
    return update && rebuild_pe_resources(update->file, update->resources, rebuilt) &&
           write_whole_file(native_path(update->path), rebuilt) == 0;
}
