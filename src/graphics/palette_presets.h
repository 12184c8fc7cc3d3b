// The preset palettes, built before the program starts and never changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The preset's colours (0x00RRGGBB), or null for a name that is no preset.
const std::vector<uint32_t>* find_preset_palette(const std::string& name);
