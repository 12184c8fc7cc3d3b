// The harness's own time limit: it bounds a game's run up to the end of its
// log, not the exit after it. A stand-in for the runtime (a shell script in
// its place) plays each part.
#include <filesystem>

#include "game_harness.h"

namespace {

TEST_F(GameTest, TheTimeLimitEndsAtTheLogsEndNotAtTheExit) {
    const struct Case {
        const char* name;
        const char* script;
        bool timed_out;
    } cases[] = {
        // Like a sanitizer's leak check on a busy machine: the log has
        // ended, the exit comes well after the limit.
        {"slow exit", "printf '  . Ending Log.\\n' > \"$(dirname \"$0\")/log.txt\"\nsleep 5\n", false},
        {"hang before the log's end", "printf '  . Running...\\n' > \"$(dirname \"$0\")/log.txt\"\nsleep 300\n", true},
    };
    pack_on_run = false;
    // Time enough for the shell to write its log line however busy the machine.
    time_limit_seconds = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_disk_file("zelto", std::string("#!/bin/sh\n") + c.script);
        std::filesystem::permissions(dir / "zelto", std::filesystem::perms::owner_all);
        const GameRun r = run();
        EXPECT_EQ(r.timed_out, c.timed_out);
        EXPECT_EQ(r.exit_status, c.timed_out ? -1 : 0);
    }
}

}  // namespace
