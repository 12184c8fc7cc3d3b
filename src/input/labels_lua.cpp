// Lua bindings of prompt labels. Which arguments are read depends on the
// count given, not on their values.
#include "input/labels_lua.h"

#include "core/utf16.h"
#include "input/labels.h"
#include "lua/args.h"

// Reads a button name and optional settings from Lua, asks the label functions for UTF-16 text and
// pushes it back as UTF-8, one string or a list.
int l_btnlbl(lua_State* L) {
    const int n = arg_count(L);
    const int32_t player = n >= 2 ? arg_trunc32(L, 2) : 0;
    const int32_t index = n >= 3 ? arg_trunc32(L, 3) : -1;
    // The default is -1, not 0, so that a button without inputs for the last used device still
    // gets a label.
    const int32_t part = n >= 4 ? arg_trunc32(L, 4) : -1;
    const bool decorate = n >= 5 ? arg_bool(L, 5) : true;
    push_text(L, to_utf8(button_label(arg_string(L, 1), player, index, part, decorate)));
    return 1;
}

int l_btnlbls(lua_State* L) {
    const int n = arg_count(L);
    const int32_t player = n >= 2 ? arg_trunc32(L, 2) : 0;
    // There is no index here, so part and decorate sit one argument earlier than in l_btnlbl.
    const int32_t part = n >= 3 ? arg_trunc32(L, 3) : -1;
    const bool decorate = n >= 4 ? arg_bool(L, 4) : true;
    std::vector<std::string> texts;
    for (const std::u16string& label : button_labels(arg_string(L, 1), player, part, decorate))
        texts.push_back(to_utf8(label));
    push_text_list(L, texts);
    return 1;
}
