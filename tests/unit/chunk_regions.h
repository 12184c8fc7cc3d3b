// The memory chunks' regions as one text, for comparing what a test did to
// them: "name@offset+size " for each region in the chunks' order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/memory_chunks.h"

inline std::string regions_text() {
    std::vector<std::string> names;
    std::vector<uint32_t> offsets, sizes;
    list_regions(names, offsets, sizes);
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += names[i] + "@" + std::to_string(offsets[i]) + "+" + std::to_string(sizes[i]) + " ";
    return text;
}
