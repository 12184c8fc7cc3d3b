// Steam achievements and statistics: Steam's answers, the calls that store
// them, and the engine's log lines.
#include "online/steam_stats.h"
#include "online_fixture.h"

namespace {

using SteamStatsTest = OnlineTest;

// One row of the table below: change is the function under test, and lines and calls are compared
// whole, so an extra log line or Steam call fails the row too.
struct AchievementCase {
    const char* what;
    void (*change)(const char*);
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> calls;
};

}  // namespace

TEST_F(SteamStatsTest, AchievementChangesAreStoredOnlyWhenSteamAcceptsThem) {
    // The refused rows name achievements that are missing from the fake's map ("NOPE" and the
    // empty name), so Steam's answer is a refusal, one warning replaces the usual line, and no
    // StoreStats() follows.
    const AchievementCase cases[] = {
        {"set", steam_set_achievement, "ACH_WIN", {"  . Setting Steam achievement: ACH_WIN"},
         {"SetAchievement(ACH_WIN)", "StoreStats()"}},
        {"clear", steam_clear_achievement, "ACH_WIN", {"  . Clearing Steam achievement: ACH_WIN"},
         {"ClearAchievement(ACH_WIN)", "StoreStats()"}},
        {"set refused", steam_set_achievement, "NOPE", {" !! Could not set Steam achievement 'NOPE'."},
         {"SetAchievement(NOPE)"}},
        {"clear refused", steam_clear_achievement, "", {" !! Could not clear Steam achievement ''."},
         {"ClearAchievement()"}},
    };
    init_steam();
    for (const AchievementCase& c : cases) {
        // Reset for each row: otherwise the first row would leave ACH_WIN set for the second, and
        // its calls would be counted again.
        steam->achievements = {{"ACH_WIN", false}};
        steam->calls.clear();
        EXPECT_EQ(logged([&] { c.change(c.name); }), c.lines) << c.what;
        EXPECT_EQ(steam->calls, c.calls) << c.what;
    }
}

TEST_F(SteamStatsTest, StatisticSetsStoreAndLogEvenWhenRefused) {
    steam->int_stats = {{"kills", 0}};
    steam->float_stats = {{"speed", 0}};
    init_steam();
    EXPECT_EQ(logged([] { steam_set_stat_int("kills", -12); }),
              std::vector<std::string>{"  . Setting Steam stat kills to -12"});
    EXPECT_EQ(steam->int_stats["kills"], -12);
    // "deaths" is not in the map, so Steam refuses it. Unlike an achievement, the statistic still
    // gets its ordinary line after the warning.
    EXPECT_EQ(logged([] { steam_set_stat_int("deaths", 3); }),
              (std::vector<std::string>{" !! Could not set stat 'deaths' to int 3", "  . Setting Steam stat deaths to 3"}));
    // 1.5 and -0.25 are exact in binary, so the six printed decimals carry no rounding.
    EXPECT_EQ(logged([] { steam_set_stat_float("speed", 1.5f); }),
              std::vector<std::string>{"  . Setting Steam stat speed to 1.500000"});
    EXPECT_EQ(logged([] { steam_set_stat_float("height", -0.25f); }),
              (std::vector<std::string>{" !! Could not set stat 'height' to double -0.250000",
                                        "  . Setting Steam stat height to -0.250000"}));
    // Four sets, two of them refused, and still four stores.
    EXPECT_EQ(steam->calls_of("StoreStats").size(), 4u);
}

TEST_F(SteamStatsTest, ReadsGiveSteamsValueOrZeroWithAWarning) {
    steam->achievements = {{"ACH_ON", true}, {"ACH_OFF", false}};
    steam->int_stats = {{"kills", 41}};
    steam->float_stats = {{"speed", 2.75f}};
    // Before init: neutral values, no line.
    EXPECT_TRUE(logged([] {
                    EXPECT_FALSE(steam_get_achievement("ACH_ON"));
                    EXPECT_EQ(steam_get_stat_int("kills"), 0);
                    EXPECT_EQ(steam_get_stat_float("speed"), 0.0f);
                    steam_set_achievement("ACH_OFF");
                    steam_set_stat_int("kills", 1);
                }).empty());
    // The two early sets must not reach Steam either; the reads below, for instance 41 for
    // "kills", would show a value that had slipped through.
    EXPECT_TRUE(steam->calls.empty());

    init_steam();
    EXPECT_TRUE(steam_get_achievement("ACH_ON"));
    EXPECT_FALSE(steam_get_achievement("ACH_OFF"));
    EXPECT_EQ(steam_get_stat_int("kills"), 41);
    EXPECT_EQ(steam_get_stat_float("speed"), 2.75f);
    EXPECT_EQ(logged([] {
                  // A failed read returns the same false or zero as a real one, like ACH_OFF
                  // above; the warning alone tells them apart.
                  EXPECT_FALSE(steam_get_achievement("ACH_NONE"));
                  EXPECT_EQ(steam_get_stat_int("none"), 0);
                  EXPECT_EQ(steam_get_stat_float("speed2"), 0.0f);
              }),
              (std::vector<std::string>{" !! Could not get Steam achievement 'ACH_NONE'.", " !! Could not get stat 'none'.",
                                        " !! Could not get stat 'speed2'."}));
}
