// The clocks, the frame limiter and its rings, the profiler sections and the
// calendar conversions, run against SDL's real tick counter. A sleep may last
// any time longer than asked on a busy machine: checks hold however long it
// lasts, or keep going until the short frame they wait for comes.
#include "core/time.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <numeric>
#include <vector>
#include "process_state.h"


namespace {

// Frames a test may run while it waits for one that shows what it looks for
// (a quiet machine shows it in the first few).
constexpr int patient_frames = 3000;

class FrameClockTest : public ProcessStateTest {
protected:
    void SetUp() override { time_init(); }
    void TearDown() override { set_fps_limit(60); }
};

uint32_t dt_ms() { return uint32_t(std::lround(get_dt() * 1000)); }
uint32_t frame_start_ms() { return uint32_t(std::lround(get_frame_start() * 1000)); }

}  // namespace

TEST(FpsLimit, TargetIsWholeMillisecondsOfOneSecond) {
    struct Case {
        uint32_t fps, target;
    } cases[] = {{60, 16}, {30, 33}, {1000, 1}, {1001, 0}, {1500, 0}, {0, 0}, {1, 1000}, {7, 142}};
    for (const Case& c : cases) {
        set_fps_limit(c.fps);
        EXPECT_EQ(target_frame_length(), c.target) << "set_fps_limit(" << c.fps << ")";
    }
}

// Game time starts at 0: no more has passed than the test saw pass.
TEST_F(FrameClockTest, InitialValues) {
    const uint32_t before = get_ticks();
    time_init();
    const double t = get_time();
    const uint32_t after = get_ticks();
    EXPECT_DOUBLE_EQ(get_dt(), 0.033);
    EXPECT_EQ(target_frame_length(), 16u);
    EXPECT_LE(t, (after - before) * 0.001);
}

// Each frame works 10 ms, then the limiter waits out the rest of its 16: no
// frame is shorter, and one shorter than 26 ms shows that the wait counts
// from the previous frame's end, not from the work's.
TEST_F(FrameClockTest, LimiterHoldsTheTargetLength) {
    set_fps_limit(60);
    end_frame();
    bool short_frame = false;
    for (int i = 0; i < patient_frames && (i < 12 || !short_frame); ++i) {
        SDL_Delay(10);
        const uint32_t before = get_ticks();
        end_frame();
        const uint32_t after = get_ticks();
        ASSERT_GE(get_dt(), 0.016) << "frame " << i << " ended early";
        short_frame = short_frame || dt_ms() < 26;
        // The frame start is the end of the last frame on the tick counter's scale.
        ASSERT_GE(frame_start_ms(), before);
        ASSERT_LE(frame_start_ms(), after);
    }
    EXPECT_TRUE(short_frame) << "every frame waited its whole target after its work";
}

TEST_F(FrameClockTest, OverrunIsNotMadeUp) {
    set_fps_limit(60);
    end_frame();
    SDL_Delay(30);
    end_frame();
    EXPECT_GE(get_dt(), 0.030);
    // The next frame counts from the actual end of the long one: it is not
    // cut short to make up for it, and it spans exactly from that end to its own.
    const uint32_t long_end = frame_start_ms();
    end_frame();
    EXPECT_GE(get_dt(), 0.016);
    EXPECT_EQ(dt_ms(), frame_start_ms() - long_end);
}

// Without a limit a frame that does nothing can last under a millisecond;
// the shortest limit, 1 ms, never lets one.
TEST_F(FrameClockTest, NoLimitNeverWaits) {
    set_fps_limit(0);
    EXPECT_EQ(time_left_in_frame(), -999);
    end_frame();
    bool instant = false;
    for (int i = 0; i < patient_frames * 100 && !instant; ++i) {
        end_frame();
        instant = dt_ms() == 0;
    }
    EXPECT_TRUE(instant) << "frames still wait";
}

TEST_F(FrameClockTest, TimeLeftGoesNegativeAfterTheFrame) {
    set_fps_limit(60);
    end_frame();
    const double left = time_left_in_frame();
    EXPECT_GT(left, 0.0);
    EXPECT_LE(left, 0.016);
    SDL_Delay(26);
    EXPECT_LE(time_left_in_frame(), -0.009) << "the budget must be signed once the frame has overrun";
    EXPECT_GT(time_left_in_frame(), -0.1);
}

TEST_F(FrameClockTest, FreezeIsLeftOutOfTheFrameButNotOutOfGameTime) {
    set_fps_limit(0);
    end_frame();
    const uint32_t frame_end = frame_start_ms();
    const double t0 = get_time();
    freeze_time(0.2);
    end_frame();
    EXPECT_EQ(dt_ms(), frame_start_ms() - frame_end - 200) << "the frozen time must not count in dt";
    EXPECT_GE(get_time() - t0, 0.2);

    sleep_seconds(0.1);
    end_frame();
    EXPECT_GE(get_dt(), 0.1) << "sleep is part of the frame";
}

TEST_F(FrameClockTest, WaitsBelowOneMillisecondOrOutOfRangeReturnAtOnce) {
    const double cases[] = {-1, 0, 0.0009, -1e12, 1e12, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
    const uint32_t start = get_ticks();
    for (double s : cases) {
        sleep_seconds(s);
        freeze_time(s);
    }
    // Any of them waiting as asked would wait days; a busy machine may
    // still hold this thread back for a while.
    EXPECT_LT(get_ticks() - start, 10000u);
}

// Seventy frames of about 2 ms with no limit: work and frame length are the
// same, and both averages come from the last 64 frames only.
TEST_F(FrameClockTest, AveragesUseTheLastSixtyFourFrames) {
    set_fps_limit(0);
    std::vector<uint32_t> lengths;
    for (int i = 0; i < 70; ++i) {
        SDL_Delay(i < 6 ? 20 : 2);  // the first frames fall out of the rings
        end_frame();
        lengths.push_back(dt_ms());
    }
    const uint32_t sum = std::accumulate(lengths.end() - 64, lengths.end(), 0u);
    EXPECT_DOUBLE_EQ(average_fps(), 64000.0 / (1 + sum));
    EXPECT_DOUBLE_EQ(average_work_time(), (sum >> 6) * 0.001);
}

// Frames that only wait have almost no work: once the last 64 frames ran on
// a calm moment of the machine, their average work is far below the 16 ms
// each frame lasts, which it could never be if the wait counted as work.
TEST_F(FrameClockTest, WorkExcludesTheLimiterWait) {
    set_fps_limit(60);
    std::vector<uint32_t> lengths;
    for (int i = 0; i < 64; ++i) {
        end_frame();
        lengths.push_back(dt_ms());
    }
    const uint32_t sum = std::accumulate(lengths.begin(), lengths.end(), 0u);
    EXPECT_GE(sum, 64u * 16);
    EXPECT_DOUBLE_EQ(average_fps(), 64000.0 / (1 + sum));
    for (int i = 0; i < patient_frames && average_work_time() > 0.003; ++i) end_frame();
    EXPECT_LE(average_work_time(), 0.003) << "the wait counts as work";
}

TEST_F(FrameClockTest, RestartMovesOnlyTheOriginAndTheTarget) {
    set_fps_limit(0);
    SDL_Delay(5);
    end_frame();
    const double dt = get_dt();
    const double fst = get_frame_start();
    SDL_Delay(20);
    ASSERT_GE(get_time(), 0.020);
    const uint32_t before = get_ticks();
    time_restart();
    EXPECT_LE(get_time(), (get_ticks() - before) * 0.001);
    EXPECT_EQ(get_dt(), dt);
    EXPECT_EQ(get_frame_start(), fst);
    EXPECT_EQ(target_frame_length(), 16u);
}

// Each section holds no less than the test waited and no more than it saw
// pass around the marks.
TEST(Profiler, SectionsHoldTheTimeSinceTheLastMark) {
    const uint32_t start = get_ticks();
    prof_mark(nullptr);
    SDL_Delay(20);
    prof_mark("unit_a");
    const uint32_t a = prof_section("unit_a");
    EXPECT_GE(a, 20u);
    EXPECT_LE(a, get_ticks() - start);
    SDL_Delay(30);
    const uint32_t restart = get_ticks();
    prof_mark(nullptr);  // restarts the measurement only
    prof_mark("unit_b");
    EXPECT_LE(prof_section("unit_b"), get_ticks() - restart) << "the restart must drop the 30 ms before it";
    EXPECT_EQ(prof_section("unit_a"), a) << "a later mark must not change another section";
    EXPECT_EQ(prof_section("never recorded"), 0u);
}

namespace {

struct ExpectedParts {
    int64_t when;
    CalendarParts parts;
};

void expect_parts(const std::optional<CalendarParts>& got, const CalendarParts& want, int64_t when) {
    ASSERT_TRUE(got.has_value()) << "time " << when;
    const CalendarParts& g = *got;
    EXPECT_EQ(g.second, want.second) << "time " << when;
    EXPECT_EQ(g.minute, want.minute) << "time " << when;
    EXPECT_EQ(g.hour, want.hour) << "time " << when;
    EXPECT_EQ(g.day, want.day) << "time " << when;
    EXPECT_EQ(g.month, want.month) << "time " << when;
    EXPECT_EQ(g.year, want.year) << "time " << when;
    EXPECT_EQ(g.weekday, want.weekday) << "time " << when;
}

// Sets TZ for one test and puts the old value back.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved = old, had = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (had) setenv("TZ", saved.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::string saved;
    bool had = false;
};

}  // namespace

TEST(Calendar, UtcParts) {
    const ExpectedParts rows[] = {
        {0, {0, 0, 0, 1, 1, 1970, 4}},           // a Thursday
        {951782400, {0, 0, 0, 29, 2, 2000, 2}},  // a leap day, Tuesday
        {-1, {59, 59, 23, 31, 12, 1969, 3}},
        {4102444799, {59, 59, 23, 31, 12, 2099, 4}},
    };
    for (const ExpectedParts& r : rows) expect_parts(utc_time_parts(r.when), r.parts, r.when);
}

TEST(Calendar, LocalPartsFollowTheZone) {
    ZoneScope zone("XYZ-5:30");  // half an hour off whole hours, no zone files needed
    expect_parts(local_time_parts(0), {0, 30, 5, 1, 1, 1970, 4}, 0);
    expect_parts(local_time_parts(-19800), {0, 0, 0, 1, 1, 1970, 4}, -19800);
}

TEST(Calendar, NowAndRejectedTimes) {
    const std::optional<CalendarParts> now = utc_time_parts(std::nullopt);
    ASSERT_TRUE(now.has_value());
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    EXPECT_EQ(now->year, tm.tm_year + 1900);
    EXPECT_NEAR(double(raw_time()), double(t), 2.0);
    EXPECT_FALSE(utc_time_parts(std::numeric_limits<int64_t>::max()).has_value());
    EXPECT_FALSE(local_time_parts(std::numeric_limits<int64_t>::min()).has_value());
}
