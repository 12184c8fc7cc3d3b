// Patching one entry's central directory header in a finished zip archive:
// the host system and the Unix file mode that unzip tools apply on extraction.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Finds the entry whose name is exactly `name` by walking the central
// directory from its end record, then makes its host system Unix (3) and the
// high 16 bits of its external attributes `mode`; the low bytes of both
// fields stay. False, with the bytes unchanged, when the archive holds no
// such entry or its directory can't be read. Reads only inside `archive`.
bool set_zip_entry_unix_mode(std::string& archive, std::string_view name, uint16_t mode);
