// Start-up, frame and shutdown sequences as the log shows them.
#include "game_harness.h"

TEST_F(GameTest, PlaceholderRuns) {
    write_main("function _update() stop() end\n");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
}
