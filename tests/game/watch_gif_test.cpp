// The watch list and GIF recording as a game meets them: watch patterns
// with callbacks, a changed file reloaded once, unwatch, packed files never
// re-checked, a crashed game resumed after its script is fixed, recordings
// written and read back by Pillow.
#include "../unit/gif_decoders.h"
#include "game_harness.h"
#include "graphics/palettes.h"

namespace {

using WatchGifGame = GameTest;

// The game changes its files itself, a little after they were first seen,
// so that their modification times differ.
TEST_F(WatchGifGame, PatternsCallBackOnceForEachChangeUntilUnwatched) {
    write_disk_file("data/a.txt", "a");
    write_disk_file("data/b.txt", "b");
    write_main(R"lua(
local step, at = 0, 0
watch("data/<*.txt>", function(f, n) log("cb " .. f .. " " .. n) end)
function _update()
  if t() < at then return end
  step, at = step + 1, t() + 0.1
  if step == 1 then file("data/b.txt", "changed")
  elseif step == 2 then log("pass 1") watch()
  elseif step == 3 then log("pass 2") watch()
  elseif step == 4 then unwatch("data/<*.txt>") file("data/a.txt", "changed")
  elseif step == 5 then log("pass 3") watch() stop() end
end
)lua");
    const GameRun r = run();
    EXPECT_EQ(r.exit_status, 0) << r.log;
    const std::vector<std::string> lines = lines_of(r.log);
    EXPECT_TRUE(lines_in_order(lines, {"  . Watching data/<*.txt>", "  . cb data/a.txt a.txt", "  . cb data/b.txt b.txt",
                                       "  . pass 1", "  . Detected change on file data/b.txt",
                                       "  . Detected change on data/b.txt, reloading resource.",
                                       "  . cb data/b.txt b.txt", "  . pass 2", "  . pass 3"}))
        << r.log;
    EXPECT_EQ(count_of(lines, "  . cb data/b.txt b.txt"), 2) << r.log;
    EXPECT_EQ(count_of(lines, "  . cb data/a.txt a.txt"), 1) << "unwatched before it changed\n" << r.log;
}

TEST_F(WatchGifGame, PackedFilesAreNotRechecked) {
    write_packed_file("lvl/x.txt", "packed");
    write_disk_file("lvl/other.txt", "");  // the folder the game writes into
    write_main(R"lua(
local step, at = 0, 0
watch("lvl/x.txt", function(f) log("cb " .. f .. " " .. file(f)) end, 1)
function _update()
  if t() < at then return end
  step, at = step + 1, t() + 0.1
  if step == 1 then file("lvl/x.txt", "on disk")
  elseif step == 2 then log("pass") watch()
  elseif step == 3 then watch("lvl/x.txt", nil, 1) stop() end
end
)lua");
    const GameRun r = run();
    EXPECT_EQ(r.exit_status, 0) << r.log;
    const std::vector<std::string> lines = lines_of(r.log);
    EXPECT_EQ(count_of(lines, "  . cb lvl/x.txt packed"), 1) << r.log;
    EXPECT_TRUE(lines_in_order(lines, {"  . pass", "  . 'lvl/x.txt' was already loaded."})) << r.log;
    EXPECT_EQ(find_line(lines, "  . Detected change on file lvl/x.txt"), -1) << r.log;
}

// A restart registers the packed sound again; it finds it already loaded and
// leaves it unchecked as its first registration did, so a pass has nothing
// to reload.
TEST_F(WatchGifGame, PackedSoundsRegisteredAgainAfterARestartAreNotRechecked) {
    auto le = [](uint32_t n, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += char(n >> (8 * i));
        return out;
    };
    // 8-bit mono PCM at 48000 Hz, four samples.
    const std::string fmt = le(1, 2) + le(1, 2) + le(48000, 4) + le(48000, 4) + le(1, 2) + le(8, 2);
    const std::string body = "WAVEfmt " + le(16, 4) + fmt + "data" + le(4, 4) + "\x80\x90\x70\x80";
    write_packed_file("s.wav", "RIFF" + le(uint32_t(body.size()), 4) + body);
    // A memory chunk survives the restart and tells the runs apart.
    write_main(R"lua(
chunk('keep') if chkinfo() ~= 'keep' then newchk('keep', 1) poke(0, 0) end
newsfx('s', 's.wav')
function _update()
  if peek(0) == 0 then poke(0, 1) log('restart') run()
  else log('pass') watch() log('passed') stop() end
end
)lua");
    const GameRun r = run();
    EXPECT_EQ(r.exit_status, 0) << r.log;
    const std::vector<std::string> lines = lines_of(r.log);
    EXPECT_TRUE(lines_in_order(lines, {"  . restart", "  . 's.wav' was already loaded.", "  . pass", "  . passed"}))
        << r.log;
    EXPECT_EQ(find_line(lines, "  . Detected change on file s.wav"), -1) << r.log;
    EXPECT_EQ(find_line(lines, "  . Detected change on s.wav, reloading resource."), -1) << r.log;
}

// An engine error caught in the game's own coroutine still stops the game as
// crashed; the game then fixes its script and asks for a pass, as saving
// the file and switching back to the window would.
TEST_F(WatchGifGame, ACrashedGameResumesAfterItsScriptIsFixed) {
    write_main("require('game')\n");
    write_disk_file("game.lua", R"lua(
watch_me()
function _update()
  if t() < 0.2 then return end
  corout.resume(corout.create(function() window("missing") end))
  file("game.lua", "watch_me() function _update() log('fixed and running') stop() end")
  watch()
end
)lua");
    const GameRun r = run();
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0) << r.log;
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . Detected change on file game.lua",
                                                 "  . Detected change on game.lua, reloading resource.",
                                                 "  . fixed and running"}))
        << r.log;
}

TEST_F(WatchGifGame, ARecordingIsReplayedAndWrittenAsAGif) {
    write_main(R"lua(
local frame = 0
function _init()
  newwin("g", 16, 8)
  log("made " .. tostr(newgif(16, 8, 3, 0.1)))
end
function _update() frame = frame + 1 end
function _draw()
  cls(frame % 4 + 1)
  pset(frame, 0, 7)
  gifframe()
  if frame == 5 then
    log("held " .. giflen())
    cls(0)
    gifstream(0, 0, 0)
    log("oldest " .. pget(3, 0) .. " " .. pget(0, 1))
    gifstream(2, 0, 0, 32, 16)
    log("newest doubled " .. pget(10, 0) .. " " .. pget(11, 1) .. " " .. pget(12, 0))
    endgif("rec", 2)
    stop()
  end
end
)lua");
    const GameRun r = run();
    EXPECT_EQ(r.exit_status, 0) << r.log;
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . made true", "  . held 3", "  . oldest 7 4",
                                                 "  . newest doubled 7 7 2", "  . palette bit depth: 6"}))
        << r.log;
    const PillowFile gif = read_with_pillow((dir / "rec.gif").string());
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.width, 32);
    EXPECT_EQ(gif.height, 16);
    EXPECT_EQ(gif.loop, 0);
    ASSERT_EQ(gif.frames.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const int captured = k + 3;  // frames 3, 4 and 5 are held
        EXPECT_EQ(gif.frames[k].duration, 100);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                const int colour = (y / 2 == 0 && x / 2 == captured) ? 7 : captured % 4 + 1;
                ASSERT_EQ(gif.frames[k].rgb[size_t(y * 32 + x)], default_palette[colour] & 0xFFFFFF)
                    << "frame " << k << " at (" << x << ", " << y << ")";
            }
    }
}

// Under a palette of 256 colours every index is a colour: colour 255 is
// recorded and written like any other, in the first frame and in a change.
TEST_F(WatchGifGame, ColourTwoHundredFiftyFiveSurvivesA256ColourPalette) {
    write_main(R"lua(
local greys = {}
for i = 0, 255 do greys[i + 1] = rgb(i, i, i) end
log("colours " .. palette(greys))
newsrf("s", "2:00FF")
target("s")
log("made " .. tostr(newgif(2, 1, 2, 0.1)))
gifframe()
newsrf("s", "2:FF00")
target("s")
gifframe()
endgif("greys")
stop()
)lua");
    const GameRun r = run();
    EXPECT_EQ(r.exit_status, 0) << r.log;
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . colours 256", "  . made true", "  . palette bit depth: 8"}))
        << r.log;
    const PillowFile gif = read_with_pillow((dir / "greys.gif").string());
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_EQ(gif.frames[0].rgb, (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
    EXPECT_EQ(gif.frames[1].rgb, (std::vector<uint32_t>{0xFFFFFF, 0x000000}));
}

}  // namespace
