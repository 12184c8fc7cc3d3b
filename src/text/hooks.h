// What text needs of the floors above it, installed by the program's top.
#pragma once

#include <cstdint>
#include <string>

// The button effect's prompt label: the text that shows a player which
// input a named button is on (input's button_label). Without a provider
// the effect shows nothing.
using ButtonLabelProvider = std::u16string (*)(const std::string& name, int32_t player, int32_t index,
                                               int32_t part, bool decorate);
void set_button_label_provider(ButtonLabelProvider provider);
std::u16string provided_button_label(const std::string& name, int32_t player, int32_t index, int32_t part,
                                     bool decorate);
