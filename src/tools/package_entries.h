// The names a package would hold, and where two of them meet: the same name
// twice, or a file where the other has a folder ("Pk" and "Pk/data"). One
// item would replace the other when the archive is unpacked, or unpacking
// would fail; either way the package would lose what it was made for.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct PackageEntry {
    std::string name;     // as it goes into the archive, '/' separated, folded
    bool folder = false;
    bool listed = false;  // from the export list, not one of the export's own
};

// The first pair that meets where one of the two is the export's own, the
// export's own second; pairs of the export's own come before the others.
// `fold_case` compares ASCII letters without case, as the file systems of
// Windows and macOS do by default.
std::optional<std::pair<PackageEntry, PackageEntry>> find_meeting_entries(const std::vector<PackageEntry>& entries,
                                                                          bool fold_case);
