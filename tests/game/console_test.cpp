// The console and the manual as a game meets them in the runtime, which
// never opens the console and never loads the manual: text for the console
// is dropped, man finds nothing, changelog knows no version, and mantxt
// writes only the fixed texts.
#include <algorithm>

#include "../unit/manual_check.h"
#include "game_harness.h"

namespace {

const std::string& welcome = manual_welcome;

TEST_F(GameTest, DormantConsoleAndEmptyManual) {
    write_main(R"lua(
local function oneline(s) return (sbs(s, "\n", "|")) end
cprint("to the console")
cprint(nil)
print("without coordinates, to the console")
print("&1 substituted for the console", nil, nil, nil, "x")
help()
log("v man " .. oneline(man()))
log("v circ " .. man("circ"))
log("v number " .. man(12))
log("v changelog [" .. changelog() .. "]")
mantxt()
log("v after")
changelog("v0.0.8")
log("v not reached")
)lua");
    GameRun r = run();
    EXPECT_FALSE(r.timed_out);
    std::vector<std::string> values;
    for (const std::string& line : lines_of(r.log))
        if (line.starts_with("  . v ")) values.push_back(line.substr(6));
    std::string welcome_line = welcome;
    std::replace(welcome_line.begin(), welcome_line.end(), '\n', '|');
    EXPECT_EQ(values, (std::vector<std::string>{"man " + welcome_line, "circ circ is not a known function or category.",
                                                "number 12 is not a known function or category.",
                                                "changelog []", "after"}));

    // Nothing written for the console reaches the log or the output.
    for (const char* dropped : {"to the console", "[nil]", "substituted", "Commands:", "Saved manual"}) {
        EXPECT_EQ(r.log.find(dropped), std::string::npos) << dropped;
        EXPECT_EQ(r.out.find(dropped), std::string::npos) << dropped;
    }
    EXPECT_NE(r.log.find("  . Successfully wrote 'manual.txt'."), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("0.0.8 version could not be found in the changelog. Known versions are:"), std::string::npos)
        << r.log;

    // The manual file holds the title, the notice and the library list, the
    // welcome with no category, the line on making it anew and the
    // changelog's heading with no version.
    EXPECT_EQ(manual_txt_from_welcome(read_file("manual.txt")),
              welcome + "\n\nGenerate this manual anew by using the command 'mantxt' in ZELTO.\n\n"
                        "\n\n-------------------------------\n\tVersion Changelog\n- - - - - - - - - - - - - - - -\n\n");
}

}  // namespace
