// File dialogs below Lua: the dialog program's arguments and answers (a
// fake "zenity" on PATH records what it was given and prints what the test
// asks), the filter text, and the answer slot's newer-dialog rule.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "files/dialogs.h"
#include "platform/file_dialog.h"
#include "process_state.h"

namespace fs = std::filesystem;

namespace {

// A folder holding a fake "zenity" that is put first on PATH. Each run
// writes its arguments, NUL-separated, to "args-<title>" and answers with
// the contents of "answer-<title>" and the exit status in "status-<title>"
// (the title "none" when it was given none).
class FakeDialogProgram : public ProcessStateTest {
protected:
    // The process id and the test's name make the folder unique, so tests running side by side
    // don't meet. Clearing it first matters because a reused process id could otherwise bring back
    // an earlier run's answers.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zelto_dialog_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "bin");
        const std::string d = dir.string();
        // The script looks through its arguments for the title, since the title picks the three
        // files it uses. Without an answer file it prints nothing, and without a status file it
        // exits with 0, so a test writes only what it wants to differ. Each argument is ended by a
        // NUL, which can't occur inside one.
        write("bin/zenity",
              "#!/bin/sh\n"
              "title=none\n"
              "for a in \"$@\"; do case \"$a\" in --title=*) title=\"${a#--title=}\";; esac; done\n"
              "printf '%s\\0' \"$@\" > \"" + d + "/args-$title\"\n"
              "[ -f \"" + d + "/answer-$title\" ] && cat \"" + d + "/answer-$title\"\n"
              "exit $(cat \"" + d + "/status-$title\" 2>/dev/null || echo 0)\n");
        // A file made by a stream isn't executable, and the search along PATH needs it to be.
        fs::permissions(dir / "bin/zenity", fs::perms::owner_all);
        // The value is copied at once because the setenv below may invalidate the pointer that
        // getenv gave. The old folders stay behind the new one, as the script itself still needs
        // cat from them.
        const char* path = std::getenv("PATH");
        saved_path = path ? path : "";
        setenv("PATH", ((dir / "bin").string() + ":" + saved_path).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", saved_path.c_str(), 1);
        fs::remove_all(dir);
    }

    void write(const std::string& name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
    }

    // Splitting at NUL keeps arguments with spaces or line breaks whole, such as the separator
    // "\n" of a multiple selection. The list is empty when no dialog with this title has run.
    std::vector<std::string> recorded_args(const std::string& title) {
        std::ifstream in(dir / ("args-" + title), std::ios::binary);
        std::vector<std::string> args;
        std::string arg;
        while (std::getline(in, arg, '\0')) args.push_back(arg);
        return args;
    }

    // Runs one dialog to its end.
    FileDialogAnswer ask(const FileDialogRequest& request) {
        // The callback shares ownership of the promise, so an answer that comes after the wait
        // below has given up still finds it alive.
        auto promise = std::make_shared<std::promise<FileDialogAnswer>>();
        std::future<FileDialogAnswer> answer = promise->get_future();
        show_file_dialog(nullptr, request, [promise](FileDialogAnswer a) { promise->set_value(std::move(a)); });
        // The wait is bounded so that a dialog that never answers fails its test instead of
        // hanging the whole run.
        if (answer.wait_for(std::chrono::seconds(240)) != std::future_status::ready) {
            ADD_FAILURE() << "the dialog never answered";
            return {};
        }
        return answer.get();
    }

    fs::path dir;
    std::string saved_path;
};

// The brackets show where each item begins and ends: one item "a b" gives "[a b]", two items give
// "[a][b]". An empty list gives "", while a list with one empty item gives "[]".
std::string joined(const std::vector<std::string>& items) {
    std::ostringstream out;
    for (const std::string& item : items) out << "[" << item << "]";
    return out.str();
}

}  // namespace

TEST_F(FakeDialogProgram, OpenDialogPassesEachOptionAsOneArgument) {
    fs::create_directories(dir / "saves");
    // The program ends its answer with a line break; the path expected below has none, and its
    // space must survive.
    write("answer-Pick one", "/home/me/a picture.png\n");
    FileDialogRequest request;
    request.filters = parse_dialog_filters("Images=png;jpg|txt");
    request.location = (dir / "saves").string() + "/";
    request.title = "Pick one";
    request.accept = "Take it";
    // This text would be several shell commands if the arguments were ever joined into one command
    // line. It has to arrive as a single unchanged label.
    request.cancel = "Leave; rm -rf x";
    const FileDialogAnswer answer = ask(request);

    EXPECT_FALSE(answer.failed) << answer.error;
    EXPECT_EQ(joined(answer.paths), "[/home/me/a picture.png]");
    // The comparison covers the order as well as the contents. The group "png;jpg" turns into
    // "*.png *.jpg" under its own name, the nameless "txt" gets the name "Relevant Files", and a
    // pattern for all files closes the list.
    const std::vector<std::string> expected = {
        "--file-selection",
        "--title=Pick one",
        "--ok-label=Take it",
        "--cancel-label=Leave; rm -rf x",
        "--filename=" + (dir / "saves").string() + "/",
        "--file-filter=Images | *.png *.jpg",
        "--file-filter=Relevant Files | *.txt",
        "--file-filter=All Files | *",
    };
    EXPECT_EQ(joined(recorded_args("Pick one")), joined(expected));
}

TEST_F(FakeDialogProgram, RelativeStartFolderIsMadeAbsolute) {
    FileDialogRequest request;
    // The folder doesn't exist, yet it is still passed on, placed below the current folder and
    // with its closing slash kept.
    request.location = "some/folder/";
    ask(request);
    // The request has no title, so the script records its arguments under "none".
    const std::vector<std::string> args = recorded_args("none");
    const std::string expected = "--filename=" + (fs::current_path() / "some/folder/").string();
    EXPECT_NE(std::find(args.begin(), args.end(), expected), args.end()) << joined(args);
}

TEST_F(FakeDialogProgram, SaveAndMultipleSelection) {
    struct Case {
        bool save, multiple;
        const char* output;
        const char* expected_args;
        const char* expected_paths;
    };
    // Only a multiple selection asks for a separator. It is a line break, so "/b/two words.txt"
    // stays one path when the output is split.
    const Case cases[] = {
        {false, true, "/a/one.txt\n/b/two words.txt\n/c/three.txt\n",
         "[--file-selection][--multiple][--separator=\n][--title=t]",
         "[/a/one.txt][/b/two words.txt][/c/three.txt]"},
        {false, false, "/a/one.txt\n", "[--file-selection][--title=t]", "[/a/one.txt]"},
        // A save dialog picks one file even when many were asked for.
        {true, true, "/a/new.sav\n", "[--file-selection][--save][--title=t]", "[/a/new.sav]"},
    };
    for (const Case& c : cases) {
        // Both the answer and the recorded arguments are overwritten on each round, so no case
        // sees those of the one before.
        write("answer-t", c.output);
        FileDialogRequest request;
        request.save = c.save;
        request.multiple = c.multiple;
        request.title = "t";
        const FileDialogAnswer answer = ask(request);
        EXPECT_FALSE(answer.failed) << answer.error;
        EXPECT_EQ(joined(recorded_args("t")), c.expected_args) << "save " << c.save << " multiple " << c.multiple;
        EXPECT_EQ(joined(answer.paths), c.expected_paths) << "save " << c.save << " multiple " << c.multiple;
    }
}

TEST_F(FakeDialogProgram, CancelGivesNoPathsAndOtherStatusesFail) {
    struct Case {
        const char* status;
        const char* output;
        bool failed;
        const char* error_part;
    };
    // Status 1 is a cancel, and status 0 without output is treated the same way: no failure and no
    // paths. Any other status tested here is a failure, and what was printed with it is dropped,
    // as "/ignored" shows.
    const Case cases[] = {
        {"1", "", false, ""},
        {"0", "", false, ""},
        {"5", "/ignored\n", true, "status 5"},
        {"255", "", true, "status 255"},
    };
    for (const Case& c : cases) {
        write("status-none", c.status);
        write("answer-none", c.output);
        const FileDialogAnswer answer = ask(FileDialogRequest{});
        EXPECT_EQ(answer.failed, c.failed) << "status " << c.status << ": " << answer.error;
        EXPECT_TRUE(answer.paths.empty()) << "status " << c.status << ": " << joined(answer.paths);
        // An empty error part is found in any text, so the cases that don't fail leave the error
        // text open.
        EXPECT_NE(answer.error.find(c.error_part), std::string::npos) << "status " << c.status << ": " << answer.error;
    }
}

TEST_F(FakeDialogProgram, NoDialogProgramFailsAtOnce) {
    // The whole PATH is replaced, not extended, so a real dialog program on the machine can't be
    // found either. TearDown puts the old value back.
    setenv("PATH", (dir / "nothing here").string().c_str(), 1);
    bool called = false;
    FileDialogAnswer answer;
    // Nothing waits here: the flag is read right after the call, so it is set only if the callback
    // has already run.
    show_file_dialog(nullptr, FileDialogRequest{}, [&](FileDialogAnswer a) {
        called = true;
        answer = std::move(a);
    });
    ASSERT_TRUE(called) << "without a program the dialog ends before the call returns";
    EXPECT_TRUE(answer.failed);
    EXPECT_NE(answer.error.find("zenity"), std::string::npos) << answer.error;
    EXPECT_TRUE(answer.paths.empty());
}

TEST(DialogFilters, FilterTextBecomesNamedPatterns) {
    struct Case {
        const char* exts;
        const char* expected;
    };
    // The text is split at "|" into groups, and a group may carry a name before "=". A trailing
    // "|" adds a group with an empty pattern. An empty text and a lone "*" give no filters at all,
    // not even "All Files", whereas "**" is an ordinary pattern.
    const Case cases[] = {
        {"Images=png;jpg|txt", "[Images=png;jpg][Relevant Files=txt][All Files=*]"},
        {"a|b=c", "[Relevant Files=a][b=c][All Files=*]"},
        {"a=b=c", "[a=b=c][All Files=*]"},
        {"png|", "[Relevant Files=png][Relevant Files=][All Files=*]"},
        {"", ""},
        {"*", ""},
        {"**", "[Relevant Files=**][All Files=*]"},
    };
    for (const Case& c : cases) {
        std::string got;
        for (const FileDialogFilter& f : parse_dialog_filters(c.exts)) got += "[" + f.name + "=" + f.pattern + "]";
        EXPECT_EQ(got, c.expected) << "filter text '" << c.exts << "'";
    }
}

// The answer slot between the dialog threads and the main thread's hand-over.
class DialogAnswers : public ProcessStateTest {
protected:
    void SetUp() override {
        // Empty the slot of anything an earlier test left.
        std::vector<std::string> ignored;
        take_dialog_answer(&ignored);
    }

    // Opens `count` dialogs as far as the generation counter goes; returns
    // the first one's generation.
    uint32_t open_dialogs(int count) {
        // Each step raises the counter by one, so the generations are consecutive. With the
        // counter at 5, opening two dialogs returns 6 and leaves it at 7, and callers reach the
        // newer one as the first plus one.
        const uint32_t first = dialog_generation() + 1;
        for (int i = 0; i < count; ++i) next_dialog_generation();
        return first;
    }

    static FileDialogAnswer chose(std::vector<std::string> paths) { return {false, "", std::move(paths)}; }

    // What the hand-over gives the game: "-" when nothing.
    std::string hand_over() {
        // The dash keeps "no answer waiting" apart from "an answer without paths", which gives an
        // empty string.
        std::vector<std::string> paths;
        return take_dialog_answer(&paths) ? joined(paths) : "-";
    }
};

TEST_F(DialogAnswers, OnlyTheNewestDialogIsHeardWhicheverEndsFirst) {
    struct Case {
        const char* name;
        bool newer_first;
    };
    for (const Case c : {Case{"older ends first", false}, Case{"newer ends first", true}}) {
        // Each round opens two new generations, so the second round doesn't depend on what the
        // first left behind.
        const uint32_t older = open_dialogs(2), newer = older + 1;
        if (c.newer_first) {
            file_dialog_callback(newer, chose({"/new"}));
            file_dialog_callback(older, chose({"/old"}));
        } else {
            file_dialog_callback(older, chose({"/old"}));
            file_dialog_callback(newer, chose({"/new"}));
        }
        EXPECT_EQ(hand_over(), "[/new]") << c.name;
        EXPECT_EQ(hand_over(), "-") << c.name << ": an answer is handed over once";
    }
}

TEST_F(DialogAnswers, StaleAnswersAreDropped) {
    // The older dialog ends after the newer one's answer was delivered.
    const uint32_t older = open_dialogs(2);
    file_dialog_callback(older + 1, chose({"/new"}));
    EXPECT_EQ(hand_over(), "[/new]");
    // Taking an answer doesn't make room for an older dialog: the generation decides, not whether
    // the slot is empty.
    file_dialog_callback(older, chose({"/old"}));
    EXPECT_EQ(hand_over(), "-");

    // The callback was withdrawn (close_askfile) before the dialog ended.
    const uint32_t open = open_dialogs(1);
    // Raising the counter without opening a dialog is enough to make the open one stale.
    next_dialog_generation();
    file_dialog_callback(open, chose({"/late"}));
    EXPECT_EQ(hand_over(), "-");
}

TEST_F(DialogAnswers, CancelAndFailureReachTheGameWithoutPaths) {
    const uint32_t g = open_dialogs(1);
    file_dialog_callback(g, chose({}));
    EXPECT_EQ(hand_over(), "");

    // The generation is still the newest, so this second answer is accepted too. It carries a path
    // on purpose, to show that a failure discards its paths.
    file_dialog_callback(g, FileDialogAnswer{true, "no program", {"/not/a/choice"}});
    ::testing::internal::CaptureStdout();
    // The message is printed during the hand-over and not when the dialog ends, so the capture
    // encloses this call.
    const std::string given = hand_over();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(given, "") << "a failed dialog gives no paths";
    EXPECT_NE(out.find(" !! askfile() encountered an error: no program\n"), std::string::npos) << out;
}
