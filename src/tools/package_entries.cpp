#include "tools/package_entries.h"

namespace {

std::string compared(const std::string& name, bool fold_case) {
    std::string out = name;
    if (fold_case)
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// `a` is a file whose name is a folder of `b`'s.
bool file_holds(const std::string& a, bool a_folder, const std::string& b) {
    return !a_folder && b.size() > a.size() && b.compare(0, a.size(), a) == 0 && b[a.size()] == '/';
}

}  // namespace

std::optional<std::pair<PackageEntry, PackageEntry>> find_meeting_entries(const std::vector<PackageEntry>& entries,
                                                                          bool fold_case) {
    std::vector<std::string> names;
    std::vector<size_t> own;
    for (size_t i = 0; i < entries.size(); ++i) {
        names.push_back(compared(entries[i].name, fold_case));
        if (!entries[i].listed) own.push_back(i);
    }
    const auto meet = [&](size_t a, size_t b) {
        if (names[a] == names[b]) return !(entries[a].folder && entries[b].folder);
        return file_holds(names[a], entries[a].folder, names[b]) || file_holds(names[b], entries[b].folder, names[a]);
    };
    // The export's own among themselves first: only the package name can
    // make those meet. The export list's entries are many, the export's own
    // a handful: each entry is held against the own ones only.
    for (size_t a = 0; a < own.size(); ++a)
        for (size_t b = a + 1; b < own.size(); ++b)
            if (meet(own[a], own[b])) return std::make_pair(entries[own[a]], entries[own[b]]);
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].listed)
            for (const size_t j : own)
                if (meet(i, j)) return std::make_pair(entries[i], entries[j]);
    return std::nullopt;
}
