// The audio globals' argument forms, called from Lua: which operation each
// form reaches, how channels, flags and numbers convert, and what comes back.
#include <gtest/gtest.h>

#include "audio/playback.h"
#include "audio_fixture.h"
#include "current_test_folder.h"
#include "files/paths.h"
#include "lua/host.h"

namespace audio_test {

namespace {

class AudioGlobals : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        logged([] { create_lua_state(); });
        L = lua_host_state();
        ASSERT_NE(L, nullptr);
        // A sound loaded by a path alone is named by its path from the
        // current folder: the fixture's folder is the current one.
        four = write("four.wav", wav_16(2, 48000, {100, 100, 101, 101, 102, 102, 103, 103}));
        ten = write("ten.wav", wav_16(2, 48000, std::vector<int16_t>(20, 500)));
        run("FOUR, TEN = '" + four + "', '" + ten + "'\n"
            "newsfx('four', FOUR) newmus('ten', TEN) newmus('ten2', TEN)");
    }
    void TearDown() override {
        logged([] { end_test_run(); });
        AudioTest::TearDown();
    }

    // Runs Lua code quietly; its log lines without the project's.
    std::vector<std::string> run(const std::string& code) {
        return without_loading(logged([&] { EXPECT_EQ(run_lua_string(code), 0) << code; }));
    }

    // Runs Lua code that fails; its log lines.
    std::vector<std::string> failing(const std::string& code) {
        return without_loading(logged([&] { EXPECT_NE(run_lua_string(code), 0) << code; }));
    }

    // The value of a Lua expression as text.
    std::string eval(const std::string& expression) {
        run("RESULT = tostr(" + expression + ")");
        lua_getglobal(L, "RESULT");
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }

    static Channel& channel(int number) { return mixer().channels[number]; }

    lua_State* L = nullptr;
    std::string four, ten;
};

bool lines_contain(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    ADD_FAILURE() << "no line holds: " << text;
    return false;
}

}  // namespace

TEST_F(AudioGlobals, SfxChannelForms) {
    const struct {
        const char* call;
        const char* result;
    } cases[] = {
        {"sfx('four')", "0"},       {"sfx('four', nil)", "0"},  {"sfx('four', -1)", "0"},
        {"sfx('four', 255)", "0"},  {"sfx('four', 256)", "0"},  {"sfx('four', 5.9)", "5"},
        {"sfx('four', -0.5)", "0"}, {"sfx('four', 16)", "255"}, {"sfx('four', 127)", "255"},
        {"sfx('four', 2, nil)", "255"},  // a nil volume is 0: refused
        {"sfx('nope')", "255"},
    };
    for (const auto& c : cases) {
        for (Channel& ch : mixer().channels) ch = Channel{};
        EXPECT_EQ(eval(c.call), c.result) << c.call;
    }
}

TEST_F(AudioGlobals, SfxVolumePanAndSpeedForms) {
    EXPECT_EQ(eval("sfx('four', 3, 0.5)"), "3");
    EXPECT_EQ(channel(3).volume, 64);
    EXPECT_EQ(channel(3).pan, 0);
    EXPECT_EQ(channel(3).speed, normal_step);
    EXPECT_EQ(eval("sfx('four', 3, 1, -0.5)"), "3");
    EXPECT_EQ(channel(3).pan, -63);
    EXPECT_EQ(eval("sfx('four', nil, 1, 0, 2)"), "0");
    EXPECT_EQ(channel(0).speed, 0x20000u);
    EXPECT_EQ(eval("sfx('four', 4, 1, 0, 0)"), "255");
    // A number names the sound by its Lua text.
    run("newsfx(3, FOUR)");
    EXPECT_EQ(eval("sfx(3, 9)"), "9");
    EXPECT_EQ(channel(9).current, find_sfx("3"));
}

TEST_F(AudioGlobals, NewsfxAndNewmusForms) {
    EXPECT_EQ(eval("newsfx(FOUR, 0.5)"), "1");
    ASSERT_NE(find_sfx("four.wav"), nullptr);
    EXPECT_EQ(find_sfx("four.wav")->volume, 64);
    EXPECT_EQ(eval("newsfx('named', FOUR, 0.25)"), "named");
    EXPECT_EQ(find_sfx("named")->volume, 32);
    EXPECT_EQ(eval("newsfx('n2', FOUR)"), "n2");
    EXPECT_EQ(find_sfx("n2")->volume, 128);
    // Registering a name again keeps the sound that is there.
    EXPECT_EQ(eval("newsfx('named', TEN, 1)"), "named");
    EXPECT_EQ(find_sfx("named")->frames, 4u);
    EXPECT_EQ(eval("newmus(TEN)"), "1");
    EXPECT_NE(find_music("ten.wav"), nullptr);
    EXPECT_EQ(eval("newmus('m', TEN, 0.5)"), "m");
    EXPECT_EQ(find_music("m")->volume, 64);
    // newsfx picks its form by the second argument's type: a string that
    // reads as a number is a path, not a volume.
    EXPECT_TRUE(lines_contain(failing("newsfx('n3', '0.5')"), "Could not find '0.5'."));
    // newmus with a name and a number takes the number as the path.
    EXPECT_TRUE(lines_contain(failing("newmus('m2', 0.5)"), "Could not find '0.5'."));
    EXPECT_EQ(find_music("m2"), nullptr);
    // A path that matches nothing gives 0.
    EXPECT_EQ(eval("newsfx(FOUR .. '.none')"), "0");
}

TEST_F(AudioGlobals, MusicForms) {
    EXPECT_EQ(eval("sfx('four', 0)"), "0");
    EXPECT_EQ(eval("music('ten', nil)"), "1");
    EXPECT_FALSE(channel(1).loop);
    EXPECT_EQ(eval("music('ten', 1, true)"), "1");
    EXPECT_TRUE(channel(1).loop);
    EXPECT_EQ(eval("music('ten2', 1, false, 0.5)"), "1");
    EXPECT_EQ(channel(1).fade, 500u);
    EXPECT_EQ(channel(1).next, find_music("ten2"));
    // Sync -1 is the channel itself; nil is no sync.
    channel(1) = Channel{find_music("ten"), true, uint64_t(3) << 32};
    EXPECT_EQ(eval("music('ten2', 1, false, 0, -1)"), "1");
    EXPECT_EQ(channel(1).position, uint64_t(3) << 32);
    EXPECT_EQ(eval("music('ten2', 1, false, 0, nil, 2 / 48000)"), "1");
    EXPECT_EQ(channel(1).position >> 32, 2u);
    // nxtmusic with nil names channel 0, where no music plays: it plays at once.
    EXPECT_EQ(eval("nxtmusic('ten', nil)"), "0");
    EXPECT_TRUE(channel(0).music);
    EXPECT_EQ(eval("nxtmusic('ten2', 0, true)"), "0");
    EXPECT_EQ(channel(0).queued, find_music("ten2"));
    EXPECT_TRUE(channel(0).loop);
    EXPECT_EQ(eval("nxtmusic('ten2')"), "0");  // the lowest music channel
    EXPECT_FALSE(channel(0).loop);
    EXPECT_EQ(eval("music('', nil)"), "2");
    EXPECT_TRUE(channel(2).music);
    EXPECT_EQ(channel(2).current, nullptr);
    EXPECT_EQ(eval("#{music()}"), "0");  // no result
    for (const int i : {0, 1, 2}) EXPECT_FALSE(channel(i).music) << i;
}

TEST_F(AudioGlobals, VolumesLengthsAndProgress) {
    run("sfxvol(0.5)");
    EXPECT_EQ(eval("sfxvol()"), "0.5");
    run("sfxvol(0.3)");
    EXPECT_EQ(eval("sfxvol() == 38 / 128"), "true");
    run("musvol(2) sfxvol(0.5, 'four') musvol(0.25, 'ten')");
    EXPECT_EQ(eval("musvol()"), "1");
    EXPECT_EQ(find_sfx("four")->volume, 64);
    EXPECT_EQ(find_music("ten")->volume, 32);
    EXPECT_EQ(eval("sfxlen('four') * 48000"), "4");
    EXPECT_EQ(eval("muslen('ten') * 48000"), "10");
    EXPECT_EQ(eval("chnlprog(16)"), "0");
    EXPECT_EQ(eval("chnlprog(-1)"), "0");
    EXPECT_EQ(eval("chnlprog(5)"), "0");
}

TEST_F(AudioGlobals, ChannelEffectForms) {
    run("chnlfx({0, 3, 20}, 'pan', -1)");
    EXPECT_EQ(channel(0).pan, -127);
    EXPECT_EQ(channel(3).pan, -127);
    run("chnlfx(7, 'speed', 0.5) chnlfx(7.9, 'volume', 0.5) chnlfx(16, 'volume', 1)");
    EXPECT_EQ(channel(7).speed, 0x8000u);
    EXPECT_EQ(channel(7).volume, 64);
    run("chnlfx({'x', 2}, 'volume', 1)");  // a non-number entry is channel 0
    EXPECT_EQ(channel(0).volume, 128);
    EXPECT_EQ(channel(2).volume, 128);
    EXPECT_TRUE(run("chnlfx({}, 'Volume', 1)").empty());
    EXPECT_TRUE(lines_contain(failing("chnlfx(0, 'Volume', 1)"), "Volume is not a valid parameter for chnlfx."));
}

TEST_F(AudioGlobals, DeletingAndLockingWithoutAnOutput) {
    EXPECT_EQ(run("delsfx('four') delmus('nope') lockaudio() lockaudio() unlockaudio()"),
              (std::vector<std::string>{" !! Tried to unload inexistant music 'nope'."}));
    EXPECT_EQ(find_sfx("four"), nullptr);
    EXPECT_EQ(eval("sfx('four')"), "255");
}

}  // namespace audio_test
