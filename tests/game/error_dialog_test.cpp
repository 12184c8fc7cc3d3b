// A game ended by an error on an X server of its own, its error dialog
// answered as a player would. SDL draws that dialog only where the X server
// has core fonts; without them the dialog cannot show, and that counts as
// "Terminate". A stand-in "xdg-open" records the folder it is asked to open.
//
// What "Copy & Open" copies cannot be read back here: SDL serves the
// clipboard only while the game pumps its events and drops it when the game
// ends, which it does right after the answer.
#include <filesystem>

#include "game_harness.h"

namespace {

class ErrorDialogGame : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (!xvfb_available()) GTEST_SKIP() << "Xvfb, xdotool or python3 is not installed";
        write_disk_file("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + dir.string() + "/opened.txt\"\n");
        std::filesystem::permissions(dir / "bin/xdg-open", std::filesystem::perms::owner_all);
    }
};

TEST_F(ErrorDialogGame, EachAnswerQuitsAndOpensTheLogsFolderOrNot) {
    const std::string error = "ERR Could not create window: width and height cannot be 0.";
    const struct Case {
        const char* name;
        ErrorDialogAnswer answer;
        bool opens;
    } cases[] = {{"Terminate", ErrorDialogAnswer::terminate_click, false},
                 {"Copy & Open", ErrorDialogAnswer::copy_and_open_key, true},
                 {"Open folder", ErrorDialogAnswer::open_folder_key, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir / "opened.txt");
        error_dialog_answer = c.answer;
        write_main("newwin('main', 8, 4)\nnewwin('other', 0, 4)\nlog('not reached')\n");
        const GameRun r = run_under_xvfb({{"PATH", (dir / "bin").string() + ":/usr/bin:/bin"}});
        ASSERT_FALSE(r.timed_out) << "the dialog was not answered";
        EXPECT_EQ(r.exit_status, 1) << "an error ends the game as a failure";
        const std::vector<std::string> lines = lines_of(r.log);
        EXPECT_TRUE(lines_in_order(lines, {error, "  . Quitting required.", "  . Ending Log."}));
        EXPECT_EQ(find_line(lines, "  . not reached"), -1);
        // The dialog names the log's copy beside the game; its folder opens.
        const bool opens = c.opens && r.error_dialog_shown;
        EXPECT_EQ(read_file("opened.txt"), opens ? dir.string() + "/\n" : "");
    }
}

}  // namespace
