// The ```lua blocks of a document, for the tests that run what the
// documents print.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

struct LuaBlock {
    std::string label;  // what the last line before it that `label_of` names gave, or ""
    std::string code;
};

// Every ```lua block of `text` in order. `label_of` gives a line's label, or
// "" for a line that gives none; a block takes the last label given.
inline std::vector<LuaBlock> lua_blocks(const std::string& text,
                                        const std::function<std::string(const std::string&)>& label_of) {
    std::vector<LuaBlock> blocks;
    std::istringstream in(text);
    std::string line, label;
    bool inside = false;
    while (std::getline(in, line)) {
        if (inside) {
            if (line == "```") inside = false;
            else blocks.back().code += line + "\n";
        } else if (line == "```lua") {
            blocks.push_back({label, ""});
            inside = true;
        } else if (const std::string given = label_of(line); !given.empty()) {
            label = given;
        }
    }
    return blocks;
}
