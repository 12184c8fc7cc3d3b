// Sounds through the watch list: the volume taken from the key, a name that
// is registered again keeping its sound, a changed file replacing it in a
// pass, and packed sounds loading once.
#include <chrono>

#include "audio_fixture.h"
#include "current_test_folder.h"
#include "files/paths.h"
#include "files/watch.h"
#include "lua/host.h"

namespace audio_test {

namespace {

class WatchSounds : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        logged([] { watch_reset(); });
        // A pass that reloads something resumes a crashed game: one that an
        // earlier test left crashed would come back running and stay so.
        forget_run_state();
        // Files found by a pattern are named by their path from the current
        // folder, which other tests of the process may have moved.
        previous_dir = current_dir_to_restore();
        set_current_dir(dir.string());
    }
    void TearDown() override {
        logged([] { watch_reset(); });
        forget_run_state();
        set_current_dir(previous_dir);
        AudioTest::TearDown();
    }
    std::string previous_dir;
    int watch_quietly(const std::string& key, ResourceType type, int mode = 1) {
        int result = -1;
        logged([&] { result = watch_register(key, type, mode, true); });
        return result;
    }
};

TEST_F(WatchSounds, RegisteringKeepsANameAndAChangedFileReplacesIt) {
    const std::string four = write("four.wav", wav_16(2, 48000, {1, 1, 2, 2, 3, 3, 4, 4}));
    const std::string ten = write("ten.wav", wav_16(2, 48000, std::vector<int16_t>(20, 500)));
    EXPECT_EQ(watch_quietly(four + "|hit\"0.500000", 'w'), 1);
    ASSERT_NE(find_sfx("hit"), nullptr);
    EXPECT_EQ(find_sfx("hit")->volume, 64);
    EXPECT_EQ(find_sfx("hit")->frames, 4u);
    // The same name from another file: the sound loaded under it stays.
    watch_quietly(ten + "|hit", 'w');
    EXPECT_EQ(find_sfx("hit")->frames, 4u);

    // The first file changes on disk: the pass loads it over the old sound.
    write("four.wav", wav_16(2, 48000, std::vector<int16_t>(12, 7)));
    std::filesystem::last_write_time(four, std::filesystem::last_write_time(four) + std::chrono::seconds(2));
    const std::vector<std::string> lines = logged([] { watch_update(false); });
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  . Replacing previous 'hit' sfx."), lines.end());
    EXPECT_EQ(find_sfx("hit")->frames, 6u);
    EXPECT_EQ(find_sfx("hit")->volume, 64) << "the key's volume again";

    // Music by path: named by its path, full volume without a parameter.
    EXPECT_EQ(watch_quietly(ten, 'm'), 1);
    ASSERT_NE(find_music("ten.wav"), nullptr);
    EXPECT_EQ(find_music("ten.wav")->volume, 128);
}

TEST_F(WatchSounds, PackedSoundsLoadOnce) {
    pack({{"snd/jump.wav", wav_16(2, 48000, {5, 5, 6, 6}), false}});
    EXPECT_EQ(watch_quietly("snd/jump.wav\"0.250000", 'w'), 1);
    ASSERT_NE(find_sfx("snd/jump.wav"), nullptr);
    EXPECT_EQ(find_sfx("snd/jump.wav")->volume, 32);
    EXPECT_EQ(watch_quietly("snd/jump.wav\"0.250000", 'w'), 0);
}

}  // namespace

}  // namespace audio_test
