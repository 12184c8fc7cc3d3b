/*
 * Keeps one program-wide callback for button labels; while it is null, a request gets an empty
 * string.
 */
#include "text/hooks.h"

namespace {
ButtonLabelProvider label_provider = nullptr;
}

void set_button_label_provider(ButtonLabelProvider provider) { label_provider = provider; }

std::u16string provided_button_label(const std::string& name, int32_t player, int32_t index, int32_t part,
                                     bool decorate) {
    return label_provider ? label_provider(name, player, index, part, decorate) : std::u16string();
}
