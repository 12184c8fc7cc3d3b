// Discord rich presence: the connection, the activity record and its
// updates, the SDK's callbacks and log messages.
#include <ctime>

#include "online/discord.h"
#include "online_fixture.h"

namespace {

using DiscordTest = OnlineTest;

// Exercises the Discord module through its public functions and reads what the fake client
// recorded: creation arguments, sent activities, callback runs and destroys. Setters change a
// stored activity that reaches the client with discord_update_activity, so a check sets values,
// updates and then reads the newest sent record. The connection and the activity belong to the
// module rather than to the fixture, which is why calls made before a shutdown can affect later
// ones. Log output is compared line by line through logged.
struct TextCase {
    std::string given;
    std::string kept;
};

}  // namespace

TEST_F(DiscordTest, InitConnectsOnceWithTheRequiredFlag) {
    // The id needs more than 32 bits, so narrowing it anywhere on the way to the client would fail
    // the comparison below.
    EXPECT_EQ(logged([] { EXPECT_TRUE(discord_init(123456789012345678, false)); }), std::vector<std::string>{"  . OK"});
    EXPECT_EQ(discord->created_with_id, 123456789012345678);
    EXPECT_EQ(discord->created_with_flags, DiscordCreateFlags_NoRequireDiscord);
    EXPECT_EQ(discord->log_hook_level, discord_log_level_debug);
    EXPECT_TRUE(discord_is_initialized());
    discord_set_name("first");
    // A second init while connected returns false without a log line. The name set before it must
    // survive, which shows that the refused call didn't reset the activity.
    EXPECT_TRUE(logged([] { EXPECT_FALSE(discord_init(5, true)); }).empty());
    EXPECT_EQ(discord->creates, 1);
    discord_update_activity();
    ASSERT_EQ(discord->sent.size(), 1u);
    EXPECT_STREQ(discord->sent[0].name, "first") << "the first connection and its activity stay";

    discord_shutdown();
    EXPECT_FALSE(discord_is_initialized());
    EXPECT_EQ(discord->destroys, 1);
    EXPECT_EQ(logged([] { EXPECT_TRUE(discord_init(5, true)); }), std::vector<std::string>{"  . OK"});
    EXPECT_EQ(discord->created_with_flags, DiscordCreateFlags_Default);
    discord_update_activity();
    // The fake's list still holds the record sent before the shutdown, so the newest entry is the
    // one to read.
    EXPECT_STREQ(discord->sent.back().name, "") << "a new connection starts from an empty activity";
}

TEST_F(DiscordTest, AFailedInitWarnsAndDestroysALeftoverCore) {
    discord->create_result = discord_result_not_running;
    // The order of the passes matters because destroys is a running count: 0 after the pass
    // without a leftover core, 1 after the pass with one.
    for (const bool leftover : {false, true}) {
        discord->leave_core_on_failure = leftover;
        EXPECT_EQ(logged([] { EXPECT_FALSE(discord_init(1, true)); }),
                  std::vector<std::string>{" !! Could not initialize Discord API."});
        EXPECT_FALSE(discord_is_initialized());
        EXPECT_EQ(discord->destroys, leftover ? 1 : 0);
    }
    // Nothing works without a connection; no callbacks run.
    discord_set_name("x");
    discord_set_start_now();
    discord_update_activity();
    discord_frame();
    EXPECT_TRUE(discord->sent.empty());
    EXPECT_EQ(discord->callback_runs, 0);
    discord->create_result = discord_result_ok;
    EXPECT_EQ(logged([] { discord_init(1, true); }), std::vector<std::string>{"  . OK"});
    EXPECT_TRUE(discord_is_initialized());
}

TEST_F(DiscordTest, SettersFillTheActivityThatIsSent) {
    logged([] { discord_init(1, false); });
    discord_set_app_id(-42);
    discord_set_type("Watching");
    discord_set_type("playing");  // other letter case: no change
    discord_set_name("Name");
    discord_set_details("Details");
    discord_set_state("State");
    discord_set_large_image("big");
    discord_set_large_text("Big text");
    discord_set_small_image("small");
    discord_set_small_text("Small text");
    // The clock is read on both sides of the setter, so the test also holds when the second
    // changes in between.
    const int64_t before = std::time(nullptr);
    discord_set_start_now();
    discord_update_activity();
    ASSERT_EQ(discord->sent.size(), 1u);
    const DiscordActivity& a = discord->sent[0];
    EXPECT_EQ(a.application_id, -42);
    EXPECT_EQ(a.type, discord_activity_watching);
    EXPECT_STREQ(a.name, "Name");
    EXPECT_STREQ(a.details, "Details");
    EXPECT_STREQ(a.state, "State");
    EXPECT_STREQ(a.assets.large_image, "big");
    EXPECT_STREQ(a.assets.large_text, "Big text");
    EXPECT_STREQ(a.assets.small_image, "small");
    EXPECT_STREQ(a.assets.small_text, "Small text");
    EXPECT_GE(a.timestamps.start, before);
    EXPECT_LE(a.timestamps.start, int64_t(std::time(nullptr)));
    // No update is sent between the three types, so only the last one, Listening, is seen by the
    // client.
    for (const char* type : {"Playing", "Streaming", "Listening"}) discord_set_type(type);
    discord_update_activity();
    EXPECT_EQ(discord->sent.back().type, discord_activity_listening);
}

TEST_F(DiscordTest, TextsKeepAtMost127BytesOfWholeCharacters) {
    // With the limit at 127 bytes, 125 + 2 just fits and the "f" is dropped, while 124 + 4 makes
    // 128, so the whole four-byte character goes.
    const TextCase cases[] = {
        {std::string(127, 'a'), std::string(127, 'a')},
        {std::string(200, 'b'), std::string(127, 'b')},
        // "é" is two bytes: at byte 126 it would be cut in half, so it goes.
        {std::string(126, 'c') + "\xC3\xA9" + "d", std::string(126, 'c')},
        {std::string(125, 'e') + "\xC3\xA9" + "f", std::string(125, 'e') + "\xC3\xA9"},
        {std::string(124, 'g') + "\xF0\x9F\x98\x80", std::string(124, 'g')},
        {"", ""},
    };
    logged([] { discord_init(1, false); });
    for (const TextCase& c : cases) {
        // The same activity serves the whole list, so a shorter text must fully replace a longer
        // one; the empty case follows 124 bytes of "g".
        discord_set_state(c.given);
        discord_update_activity();
        EXPECT_EQ(std::string(discord->sent.back().state), c.kept) << c.given.size();
    }
}

TEST_F(DiscordTest, CallbacksRunEachFrameAndLogMessagesBecomeWarnings) {
    logged([] { discord_init(1, false); });
    // The client's text can't write lines of its own.
    discord->log_messages = {"socket closed", "", "lost\nERR forged\r\x01"};
    // An empty message still gets its own warning, and control characters come out as visible
    // escapes, so three messages make exactly three lines.
    EXPECT_EQ(logged([] { discord_frame(); }), (std::vector<std::string>{" !! Discord: socket closed", " !! Discord: ",
                                                                         " !! Discord: lost\\nERR forged\\r\\x01"}));
    discord_frame();
    EXPECT_EQ(discord->callback_runs, 2);
    EXPECT_TRUE(logged([] { discord_shutdown(); }).empty()) << "shutdown writes no line";
    discord_frame();
    EXPECT_EQ(discord->callback_runs, 2);
    discord_set_name("after");
    discord_update_activity();
    EXPECT_TRUE(discord->sent.empty());
}
