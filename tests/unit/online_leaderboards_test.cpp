// Steam leaderboards: finding boards, scores waiting for their board,
// uploads and ranks, downloads collected by request id.
#include "online/leaderboards.h"
#include "online_fixture.h"

namespace {

// Drives the leaderboard module against the fake Steam client as a conversation of requests and
// answers. A request is recorded as text in steam->calls and as a handle in steam->last_call; a
// test completes that handle, and the module acts on the result when frame() dispatches it. The
// order is therefore request, answer, frame, check. The answer helpers complete the latest call,
// so a test with several requests outstanding saves the handles itself. Boards outlive a test,
// which is why names are made with board().
class LeaderboardTest : public OnlineTest {
protected:
    // Completes the last call as a find of the board with that handle.
    void answer_find(SteamLeaderboard_t handle, bool found = true, bool io_failure = false) {
        // The I/O failure is passed beside the result, not inside it, so a test can combine a
        // failed call with any result content.
        fake_steam_complete(steam->last_call, LeaderboardFindResult_t{handle, uint8_t(found)}, io_failure);
    }
    // The rank is sent even with success false, which lets a test show that the rank of a failed
    // upload is ignored.
    void answer_upload(bool success, int32_t rank, bool io_failure = false) {
        fake_steam_complete(steam->last_call, LeaderboardScoreUploaded_t{uint8_t(success), rank}, io_failure);
    }
    // Looks a board up and lets Steam find it.
    void found_board(const std::string& name, SteamLeaderboard_t handle) {
        // The frame is what makes the board ready. The recorded calls are cleared last, so the
        // caller's checks start from an empty list.
        leaderboard_find(name);
        answer_find(handle);
        frame();
        steam->calls.clear();
    }
};

// Holds the end of the recorded call, because the board name before it differs from run to run.
struct FindCase {
    const char* display;
    bool descending;
    const char* call_tail;  // sort method, display type
};

}  // namespace

TEST_F(LeaderboardTest, FindOrCreateChoosesSortAndDisplay) {
    // Descending order gives 2 as the first number and ascending gives 1. Display names are
    // matched by exact letter case: "time" gives 2, but "TIME" falls back to 1, the same as an
    // empty name.
    const FindCase cases[] = {
        {"time", false, ",1,2)"}, {"msec", true, ",2,3)"}, {"numeric", true, ",2,1)"}, {"", false, ",1,1)"},
        {"TIME", false, ",1,1)"},
    };
    init_steam();
    int i = 0;
    for (const FindCase& c : cases) {
        // Each case needs a new name, because a board whose find is outstanding sends nothing more
        // to Steam.
        const std::string name = board(std::to_string(i++));
        steam->calls.clear();
        leaderboard_find_or_create(name, c.display, c.descending);
        EXPECT_EQ(steam->calls, std::vector<std::string>{"FindOrCreateLeaderboard(" + name + c.call_tail})
            << c.display;
    }
}

TEST_F(LeaderboardTest, ABoardIsLookedUpOnceAndReadyWhenFound) {
    const std::string name = board("Scores");
    // The count is keyed by the board handle, the same 55 that the find is answered with below, so
    // the size can only be read once the handle is known.
    steam->entry_counts[55] = 1234;
    init_steam();
    leaderboard_find(name);
    EXPECT_EQ(steam->calls, std::vector<std::string>{"FindLeaderboard(" + name + ")"});
    // While the find is outstanding, nothing new goes to Steam, whatever the arguments.
    leaderboard_find(name);
    leaderboard_find_or_create(name, "time", true);
    EXPECT_EQ(steam->calls.size(), 1u);
    EXPECT_FALSE(leaderboard_ready(name));
    // Before the board is found, -1 stands for an unknown size and 0 for a download that was not
    // started.
    EXPECT_EQ(leaderboard_size(name), -1);
    EXPECT_EQ(leaderboard_download(name, "", 1, 10), 0u);

    answer_find(55);
    EXPECT_EQ(frame(), std::vector<std::string>{"  . Found leaderboard '" + name + "'."});
    EXPECT_TRUE(leaderboard_ready(name));
    EXPECT_EQ(leaderboard_rank(name), -1) << "no upload has succeeded yet";
    EXPECT_EQ(leaderboard_size(name), 1234);
    steam->calls.clear();
    leaderboard_find(name);
    EXPECT_TRUE(steam->calls.empty()) << "found is final";
}

TEST_F(LeaderboardTest, AFailedFindDropsTheRecordAndItsWaitingScore) {
    const std::string name = board("Missing");
    init_steam();
    for (const bool io_failure : {false, true}) {
        // In the second pass this upload has to start a new find, which works only because the
        // first failure removed the record.
        leaderboard_upload(name, 500);
        answer_find(0, false, io_failure);
        EXPECT_EQ(frame(), std::vector<std::string>{" !! Failed to load leaderboard '" + name + "'."});
        EXPECT_FALSE(leaderboard_ready(name));
    }
    // A later find starts afresh, and the lost score is not sent.
    steam->calls.clear();
    // The list was cleared first because both passes left finds in it. If the 500 had survived,
    // the frame below would send it.
    leaderboard_find(name);
    answer_find(8);
    frame();
    EXPECT_EQ(steam->calls_of("FindLeaderboard"), std::vector<std::string>{"FindLeaderboard(" + name + ")"});
    EXPECT_TRUE(steam->calls_of("Upload").empty());
}

TEST_F(LeaderboardTest, TheLastScoreSubmittedBeforeTheBoardIsFoundIsSentWhenItIs) {
    const std::string name = board("Waiting");
    init_steam();
    leaderboard_upload(name, 100);  // starts a plain find
    // Saved before the second upload, so that the answer goes to this find whatever that upload
    // does.
    const SteamAPICall_t find = steam->last_call;
    leaderboard_upload(name, 250);
    EXPECT_EQ(steam->calls, std::vector<std::string>{"FindLeaderboard(" + name + ")"});
    fake_steam_complete(find, LeaderboardFindResult_t{31, 1});
    frame();
    // The upload goes out in the frame that finds the board, and 250 has replaced 100 instead of
    // queueing behind it.
    EXPECT_EQ(steam->calls.back(), "UploadLeaderboardScore(31,1,250,0)");
    answer_upload(true, 17);
    frame();
    EXPECT_EQ(leaderboard_rank(name), 17);

    // A failed upload keeps the rank.
    leaderboard_upload(name, 300);
    answer_upload(false, 2);
    EXPECT_EQ(frame(), std::vector<std::string>{" !! Failed to submit score."});
    leaderboard_upload(name, 301);
    // The result claims success with rank 2, but the call itself failed, and that decides: the
    // rank stays 17.
    answer_upload(true, 2, true);
    EXPECT_EQ(frame(), std::vector<std::string>{" !! Failed to submit score."});
    EXPECT_EQ(leaderboard_rank(name), 17);
}

TEST_F(LeaderboardTest, WaitingScoresOfZeroOrBelowAreNeverSent) {
    init_steam();
    for (const int32_t score : {0, -5}) {
        const std::string name = board(std::to_string(score));
        leaderboard_upload(name, score);
        answer_find(9);
        // This frame is where a waiting score would be sent, so the check for no upload has to
        // come after it.
        frame();
        EXPECT_TRUE(leaderboard_ready(name));
        EXPECT_TRUE(steam->calls_of("Upload").empty()) << score;
        // Submitted for a found board, the same score goes at once.
        leaderboard_upload(name, score);
        EXPECT_EQ(steam->calls_of("Upload").size(), 1u) << score;
        // Without this the second pass would find the first pass's upload in the list and fail its
        // check for none.
        steam->calls.clear();
    }
}

TEST_F(LeaderboardTest, DownloadsAreCollectedOnceByTheirRequestId) {
    const std::string name = board("Top");
    // The own id decides which entry is marked as the player's. 7003 has no name here, so its
    // entry comes back with an empty username.
    steam->own_id = 7001;
    steam->friend_names = {{7001, "Me"}, {7002, "Ann"}};
    steam->downloaded[900] = {LeaderboardEntry_t{7002, 1, 9000}, std::nullopt, LeaderboardEntry_t{7001, 2, 8000},
                              LeaderboardEntry_t{7003, 3, 10}};
    init_steam();
    found_board(name, 66);

    const uint32_t first = leaderboard_download(name, "friends", 1, 10);
    // Each handle is kept at once, since the next request moves last_call on. The third request is
    // left unanswered, and TearDown ends it.
    const SteamAPICall_t first_call = steam->last_call;
    const uint32_t second = leaderboard_download(name, "relative", -2, 2);
    const SteamAPICall_t second_call = steam->last_call;
    const uint32_t third = leaderboard_download(name, "Global", 1, 3);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, first + 2);
    EXPECT_EQ(steam->calls, (std::vector<std::string>{"DownloadLeaderboardEntries(66,2,1,10)",
                                                      "DownloadLeaderboardEntries(66,1,-2,2)",
                                                      "DownloadLeaderboardEntries(66,0,1,3)"}));
    // Asking too early must not use up the id, because the same id yields its entries below.
    EXPECT_FALSE(leaderboard_take_entries(first)) << "not downloaded yet";

    // Of the five entries announced, the second slot is unreadable and the fifth does not exist,
    // which leaves three.
    fake_steam_complete(first_call, LeaderboardScoresDownloaded_t{900, 5});  // one more than there are
    // The call fails although its list is readable. The caller still gets a list, an empty one,
    // and can so tell a failure from a download that is still pending.
    fake_steam_complete(second_call, LeaderboardScoresDownloaded_t{900, 4}, true);
    frame();
    const auto entries = leaderboard_take_entries(first);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u) << "unreadable entries are left out";
    // The order of fields differs from Steam's entry: {7002, 1, 9000} is id, rank, score and
    // becomes {"Ann", 9000, 1, false}.
    const LeaderboardEntry expected[] = {{"Ann", 9000, 1, false}, {"Me", 8000, 2, true}, {"", 10, 3, false}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*entries)[i].username, expected[i].username) << i;
        EXPECT_EQ((*entries)[i].score, expected[i].score) << i;
        EXPECT_EQ((*entries)[i].rank, expected[i].rank) << i;
        EXPECT_EQ((*entries)[i].you, expected[i].you) << i;
    }
    EXPECT_FALSE(leaderboard_take_entries(first)) << "taken once";
    const auto failed = leaderboard_take_entries(second);
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->empty()) << "a failed download gives an empty list";
    EXPECT_FALSE(leaderboard_take_entries(0));
}

TEST_F(LeaderboardTest, WithoutSteamEveryOperationIsNeutral) {
    const std::string name = board("Offline");
    leaderboard_find(name);
    leaderboard_find_or_create(name, "time", true);
    leaderboard_upload(name, 5);
    EXPECT_EQ(leaderboard_download(name, "", 1, 2), 0u);
    EXPECT_FALSE(leaderboard_ready(name));
    EXPECT_EQ(leaderboard_rank(name), -1);
    EXPECT_EQ(leaderboard_size(name), -1);
    EXPECT_TRUE(steam->calls.empty());
    // No record was made: with Steam up, the first find goes out.
    init_steam();
    leaderboard_find(name);
    // An outstanding find would have suppressed this one, so a single call shows that the offline
    // calls left nothing behind.
    EXPECT_EQ(steam->calls.size(), 1u);
}
