// The Steam connection: initialisation and shutdown, the queries, and the
// dispatch of callbacks and call results once a frame.
#include <random>

#include "fuzz.h"
#include "online/leaderboards.h"
#include "online/steam_stats.h"
#include "online_fixture.h"

namespace {

using SteamConnectionTest = OnlineTest;

// What the test handler saw, in order.
struct HandledResult {
    SteamAPICall_t call;
    bool io_failure;
    std::string record;  // the first bytes of the record
};
// Kept outside the tests because a handler gets just its three arguments and has no way to carry a
// pointer to its test. It outlives a test, so each test that uses it clears it first.
std::vector<HandledResult> handled;

void record_result(const void* data, bool io_failure, SteamAPICall_t call) {
    // Every handler may read any call-result record's size.
    handled.push_back({call, io_failure, bytes_of(data, sizeof(CreateItemResult_t))});
}

}  // namespace

TEST_F(SteamConnectionTest, InitHandsOverTheInterfaceListAndReadsThePlayer) {
    // The id needs more than 32 bits, so a shortened copy would not compare equal.
    steam->own_id = 76561198012345678ull;
    std::vector<std::string> lines = logged([] { EXPECT_TRUE(steam_init(480)); });
    EXPECT_EQ(lines, std::vector<std::string>{"  . Steam API initialized."});
    // Must stop the test when it fails, because the lines below index three calls. Their order is
    // checked as well: Init first, then the statistics request, then manual dispatch.
    ASSERT_EQ(steam->calls.size(), 3u);
    EXPECT_EQ(steam->calls[0],
              "Init(SteamUtils010,SteamNetworkingUtils004,STEAMAPPS_INTERFACE_VERSION008,SteamController008,"
              "SteamFriends017,SteamMatchGameSearch001,STEAMHTMLSURFACE_INTERFACE_VERSION_005,"
              "STEAMHTTP_INTERFACE_VERSION003,SteamInput006,STEAMINVENTORY_INTERFACE_V003,"
              "SteamMatchMakingServers002,SteamMatchMaking009,STEAMMUSICREMOTE_INTERFACE_VERSION001,"
              "STEAMMUSIC_INTERFACE_VERSION001,SteamNetworkingMessages002,SteamNetworkingSockets012,"
              "SteamNetworking006,STEAMPARENTALSETTINGS_INTERFACE_VERSION001,SteamParties002,"
              "STEAMREMOTEPLAY_INTERFACE_VERSION002,STEAMREMOTESTORAGE_INTERFACE_VERSION016,"
              "STEAMSCREENSHOTS_INTERFACE_VERSION003,STEAMUGC_INTERFACE_VERSION020,"
              "STEAMUSERSTATS_INTERFACE_VERSION012,SteamUser023,STEAMVIDEO_INTERFACE_V007,)");
    EXPECT_EQ(steam->calls[1], "RequestCurrentStats()");
    EXPECT_EQ(steam->calls[2], "ManualDispatch_Init()");
    EXPECT_TRUE(steam_is_initialized());
    EXPECT_EQ(steam_app_id(), 480u);
    EXPECT_EQ(steam_own_id(), 76561198012345678ull);
}

TEST_F(SteamConnectionTest, QueriesAnswerFromSteamOnlyWhileInitialised) {
    steam->server_time = 1234567890;
    steam->persona_name = "Zed";
    // Not initialised: neutral answers, no call reaches Steam, no line is written.
    EXPECT_TRUE(logged([] {
                    EXPECT_EQ(steam_server_time(), 0u);
                    EXPECT_EQ(steam_persona_name(), "");
                    steam_open_web_page("https://example.com/");
                    // A frame or a shutdown without a connection must do nothing; the fake's call
                    // list and its run_frames count are both checked afterwards.
                    steam_frame();
                    steam_shutdown();
                }).empty());
    EXPECT_TRUE(steam->calls.empty());
    EXPECT_EQ(steam->run_frames, 0);

    init_steam();
    EXPECT_EQ(steam_server_time(), 1234567890u);
    EXPECT_EQ(steam_persona_name(), "Zed");
    steam_open_web_page("https://example.com/");
    // The list holds this call alone, so the calls made during init_steam() are no longer in it.
    EXPECT_EQ(steam->calls, std::vector<std::string>{"ActivateGameOverlayToWebPage(https://example.com/,0)"});
}

TEST_F(SteamConnectionTest, AFailedInitAfterASuccessfulOneLeavesSteamDown) {
    // The two attempts use different app ids, 77 and 99, so the check further down shows which one
    // was kept.
    init_steam(77);
    // A nonzero result makes the fake's Init fail.
    steam->init_result = 1;
    EXPECT_EQ(logged([] { EXPECT_FALSE(steam_init(99)); }),
              std::vector<std::string>{" !! Could not initialize Steam API."});
    EXPECT_FALSE(steam_is_initialized());
    EXPECT_EQ(steam_app_id(), 77u);  // kept from the last success
    // A successful start makes three calls; here the list ends with the refused Init, so neither
    // the statistics request nor manual dispatch followed it.
    EXPECT_EQ(steam->calls.size(), 1u) << "nothing after the failed Init";
    steam->calls.clear();
    EXPECT_TRUE(frame().empty());
    EXPECT_EQ(steam->run_frames, 0) << "steam_frame returns at once";
    EXPECT_TRUE(logged([] { steam_shutdown(); }).empty());
    EXPECT_TRUE(steam->calls.empty());
}

TEST_F(SteamConnectionTest, ShutdownClosesAnInitialisedConnection) {
    init_steam();
    EXPECT_EQ(logged([] { steam_shutdown(); }), std::vector<std::string>{"  . Steam API shut down."});
    EXPECT_EQ(steam->calls, std::vector<std::string>{"Shutdown()"});
}

TEST_F(SteamConnectionTest, CallResultsReachTheirHandlersOnceInSteamsOrder) {
    init_steam();
    handled.clear();
    // Registered as 11, 12, 13 but completed as 12, then 11, so the order of the handled list
    // shows that Steam's order counts and not that of registration.
    steam_store_call_result(11, record_result);
    steam_store_call_result(12, record_result);
    steam_store_call_result(13, record_result);
    fake_steam_complete(12, std::string("\x02\x00\x00\x00", 4), true);
    // One byte, while record_result reads a whole CreateItemResult_t. The rest of what the handler
    // sees must therefore be zeros and not stray memory.
    fake_steam_complete(11, std::string("\x01", 1));
    fake_steam_complete(99, std::string("x"));        // nobody registered it: read and dropped
    fake_steam_post(steam_callback_call_completed,    // completed, but its result cannot be fetched
                    bytes_of(SteamAPICallCompleted_t{13, 1, 4}));
    fake_steam_post(12345, "other");                  // an id nobody handles
    EXPECT_TRUE(frame().empty());
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[0].call, 12u);
    EXPECT_TRUE(handled[0].io_failure);
    EXPECT_EQ(handled[1].call, 11u);
    EXPECT_FALSE(handled[1].io_failure);
    // Past what Steam sent, the record reads as zeros.
    EXPECT_EQ(handled[1].record, std::string("\x01") + std::string(sizeof(CreateItemResult_t) - 1, '\0'));
    // Five messages: the completions of 12, 11 and 99, the bare notice for 13 and the unknown id
    // 12345.
    EXPECT_EQ(steam->frees, 5) << "every message is freed";
    EXPECT_EQ(steam->run_frames, 1) << "one RunFrame on Steam's pipe";

    // Handled entries are gone; the one that could not be fetched stays.
    fake_steam_complete(11, std::string("again"));
    // Call 13 is still registered after its failed fetch, so this second completion reaches the
    // handler. Call 11 was removed when it was delivered, so "again" goes nowhere and the count
    // rises from two to three.
    fake_steam_complete(13, std::string("late"));
    frame();
    ASSERT_EQ(handled.size(), 3u);
    EXPECT_EQ(handled[2].call, 13u);
    EXPECT_EQ(handled[2].record.substr(0, 4), "late");
}

TEST_F(SteamConnectionTest, ATruncatedOrOversizedNotificationIsSkipped) {
    init_steam();
    handled.clear();
    steam_store_call_result(21, record_result);
    // Put in place without a notification, so just the two damaged notices posted below could lead
    // to it.
    steam->results[21] = {"r", false};
    const SteamAPICallCompleted_t completed{21, 1, 1};
    // One byte short of the struct, so the notice cannot be read whole and must be dropped.
    fake_steam_post(steam_callback_call_completed, bytes_of(&completed, sizeof completed - 1));
    // A result claiming two gigabytes is not fetched, so no such buffer is made.
    fake_steam_post(steam_callback_call_completed, bytes_of(SteamAPICallCompleted_t{21, 1, 0x7fffffff}));
    fake_steam_post(steam_callback_overlay_activated, "");
    // The hook would turn the global into text, so "nil" at the end means it was not called. The
    // program has to be running, or the hook would stay silent for that reason and the check would
    // prove nothing.
    run("function _overlay(a) overlay = tostr(a) end");
    resume_program();
    frame();
    EXPECT_TRUE(handled.empty());
    EXPECT_TRUE(steam->results.contains(21)) << "the result was not fetched";
    EXPECT_EQ(global_text("overlay"), "nil");
    EXPECT_EQ(steam->frees, 3);
}

TEST_F(SteamConnectionTest, TheOverlayBecomesTheGamesEvent) {
    init_steam();
    // Both hooks append to one string, so it also records that the game's own function runs before
    // the library's.
    run("calls = ''\n"
        "function _overlay(a) calls = calls .. 'overlay:' .. tostr(a) .. ' ' end\n"
        "_lib_overlay = { x = function(a) calls = calls .. 'lib:' .. tostr(a) .. ' ' end }");
    fake_steam_post(steam_callback_overlay_activated, bytes_of(GameOverlayActivated_t{1}));
    frame();  // no game running: nothing is called
    // This activation is used up, not kept for later: the final string holds calls for the two
    // posts made after the program resumed.
    EXPECT_EQ(global_text("calls"), "");

    resume_program();
    fake_steam_post(steam_callback_overlay_activated, bytes_of(GameOverlayActivated_t{1}));
    fake_steam_post(steam_callback_overlay_activated, bytes_of(GameOverlayActivated_t{0}));
    // Closing the overlay hands the hooks nil instead of false and writes no line, so two
    // notifications give one log line.
    EXPECT_EQ(frame(), std::vector<std::string>{"  . true"});
    EXPECT_EQ(global_text("calls"), "overlay:true lib:true overlay:nil lib:nil ");
}

TEST_F(SteamConnectionTest, InstalledItemsReachTheInstallHook) {
    // Static so that a lambda without captures can reach it, and set to zero by hand because a
    // static keeps its value if the test runs again in the same process.
    static int installs;
    installs = 0;
    workshop_set_install_hook([] { ++installs; });  // set before Steam starts: kept
    init_steam();
    // One post has 16 zero bytes and the other has none, yet both count: the hook does not depend
    // on the notification's content.
    fake_steam_post(steam_callback_item_installed, std::string(16, '\0'));
    fake_steam_post(steam_callback_item_installed, "");
    frame();
    EXPECT_EQ(installs, 2);
    workshop_set_install_hook(nullptr);
    fake_steam_post(steam_callback_item_installed, "");
    frame();
    EXPECT_EQ(installs, 2);
}

// Random notifications and random result records for the handlers of
// leaderboard finds and uploads and of workshop requests: nothing may read
// outside the bytes Steam handed over (run under ASan to see it).
TEST_F(SteamConnectionTest, FuzzedNotificationsAndResultsAreReadWithinBounds) {
    init_steam();
    resume_program();
    run("function _overlay() end");
    const std::vector<std::string> samples = {
        bytes_of(SteamAPICallCompleted_t{1, 1, 16}), bytes_of(GameOverlayActivated_t{1}),
        bytes_of(LeaderboardFindResult_t{5, 1}),     bytes_of(LeaderboardScoreUploaded_t{1, 3}),
        bytes_of(CreateItemResult_t{1, 42, 1}),      bytes_of(SubmitItemUpdateResult_t{8, 0}),
    };
    // The fixed seed makes the sequence of choices below the same in each run.
    std::mt19937 random(7);
    int round = 0;
    fuzz_loop(samples, [&](const std::string& bytes) {
        logged([&] {
            switch (random() % 4) {
            // About one post in three gets an arbitrary id; the others get 331 or 331 + 372 = 703.
            case 0: fake_steam_post(int32_t(random() % 3 == 0 ? random() : 331 + random() % 2 * 372), bytes); break;
            // The round number makes a new board name each time, whereas the uploads below share
            // five names through round % 5, so they also meet boards that were asked for before.
            case 1: leaderboard_find(board("fuzz" + std::to_string(round))); break;
            case 2: leaderboard_upload(board("fuzz" + std::to_string(round % 5)), int32_t(random() % 100)); break;
            default: workshop_create_item("t", "d", "p.png", "c", nullptr); break;
            }
            // A round that merely posts a message leaves last_call as it was, so a call whose
            // result is still waiting is not completed twice. About one completion in eight is
            // marked as an input/output failure.
            if (steam->last_call && !steam->results.contains(steam->last_call))
                fake_steam_complete(steam->last_call, bytes, random() % 8 == 0);
            steam_frame();
        });
        // A failed ASSERT leaves just this lambda, so the loop may go on to its next input.
        ASSERT_TRUE(steam->messages.empty());
        ASSERT_EQ(steam->frees, steam->posts) << "every message is freed";
        ++round;
    });
}
