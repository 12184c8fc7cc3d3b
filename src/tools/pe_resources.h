// Editing the resources of a Windows executable (PE32 or PE32+) in its bytes,
// as the Win32 resource-update calls do, without them: the resource tree is
// read whole, changed, and written back as a fresh resource section, which
// replaces the old one when it ends the image and is appended after the last
// section otherwise. Every read stays inside the file's bytes; a file that
// isn't an executable with a readable tree is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One level of the tree (type, name or language): a number or a name.
struct ResourceKey {
    bool named = false;
    uint32_t id = 0;
    std::u16string name;

    bool operator==(const ResourceKey&) const = default;
};

inline ResourceKey resource_id(uint32_t id) { return {false, id, {}}; }

struct PeResource {
    ResourceKey type, name, language;
    uint32_t codepage = 0;
    std::string data;
};

inline constexpr uint32_t resource_type_icon = 3;  // RT_ICON
inline constexpr uint32_t language_neutral = 0;

// Every resource of the executable, in tree order. False when the bytes are
// not an executable or its tree can't be read whole.
bool read_pe_resources(const std::string& file, std::vector<PeResource>& resources);
// The executable with its resource section rebuilt from `resources`. False
// when the file can't be read as an executable or a new section can't be
// placed: no room for its header, no address for it below 4 GiB, or a file
// cut short, where it would start inside the headers' or a section's bytes.
bool rebuild_pe_resources(const std::string& file, const std::vector<PeResource>& resources, std::string& out);

// The steps of an update: begin reads the file (null when it can't be read
// or isn't an executable with a readable tree), update replaces or adds one
// resource (false without an update), end writes the file back (false
// without an update, when the section can't be placed, or when writing fails).
struct PeResourceUpdate {
    std::string path;
    std::string file;
    std::vector<PeResource> resources;
};
std::unique_ptr<PeResourceUpdate> begin_update_resource(const std::string& path);
bool update_resource(PeResourceUpdate* update, const ResourceKey& type, const ResourceKey& name, uint32_t language,
                     std::string_view data);
bool end_update_resource(const PeResourceUpdate* update);
