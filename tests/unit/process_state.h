// What the unit tests share in one process, given back after each test: a
// test that changes it and forgets to give it back would make a later test
// pass or fail by which tests ran before it (the sanitizer build's shards
// and the shuffled run change that order).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "chunk_regions.h"
#include "core/memory_chunks.h"
#include "current_test_folder.h"
#include "files/paths.h"
#include "files/watch.h"
#include "input/input.h"
#include "log_capture.h"
#include "lua/host.h"
#include "text/fonts.h"

// Ends the game a test ran: stops it, closes its Lua state and forgets the
// host's run state (main script, running, crashed). Logs: call it inside
// logged().
inline void end_test_run() {
    stop_program(false);
    close_lua_state();
    forget_run_state();
}

// end_test_run, and the input reset as a new game finds it (players, mouse,
// text input, a quit asked for), for tests whose game had input.
inline void end_test_game() {
    end_test_run();
    input_reset();
}

// The base of the unit tests' fixtures. Made before the test's own set-up
// and gone after its own tear-down, it gives back the engine's current
// folder, empties the watch list (a watched file of a removed test folder
// would fail to reload in a later test's watch pass and stop its game), ends
// a game left running or crashed, and brings back the built-in fonts if they
// were deleted (the console and the print tests draw with them). The regions
// of the chunk the test started in are not given back, since what a test
// made there may still be in use: a test that leaves them changed fails.
class ProcessStateTest : public ::testing::Test {
protected:
    ProcessStateTest() : folder_before_(current_dir_to_restore()), chunk_before_(chunk_info()) {
        if (!chunk_before_.empty()) regions_before_ = regions_text();
    }

    ~ProcessStateTest() override {
        logged([this] {
            end_test_run();
            watch_reset();
            set_current_dir(folder_before_);
            if (!find_registered_font("console")) {
                delete_all_fonts(false);
                select_default_font();
            }
        });
        if (!chunk_before_.empty() && chunk_info() == chunk_before_) {
            EXPECT_EQ(regions_text(), regions_before_) << "the test left the regions of chunk '" << chunk_before_
                                                       << "' changed";
        }
    }

private:
    std::string folder_before_;
    std::string chunk_before_;
    std::string regions_before_;
};
