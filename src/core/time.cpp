// Clocks and the frame limiter.
#include "core/time.h"

#include <SDL.h>

#include <atomic>
#include <ctime>
#include <string>
#include <unordered_map>

#include "core/log.h"
#include "core/math.h"

namespace {

constexpr uint32_t default_frame_length = 16;
constexpr int ring_size = 64;

struct FrameClock {
    uint32_t ring_index = 0;
    uint32_t target_frame_length = 0;
    double dt = 0;
    uint32_t last_frame_length = 0;
    double frame_start = 0;
    uint32_t previous_frame_end = 0;
    uint32_t work_ring[ring_size] = {};
    uint32_t frame_ring[ring_size] = {};
};

FrameClock clock_state;
std::atomic<uint32_t> time_origin{0};

std::unordered_map<std::string, uint32_t> profiler_sections;
uint32_t last_mark = 0;

// A wait in whole milliseconds, truncated like every time argument: a
// duration too long for 32 bits (or NaN) becomes the most negative value and
// so does not wait at all.
int32_t wait_milliseconds(double seconds) { return math_trunc32(seconds * 1000); }

std::optional<CalendarParts> parts_of(const std::tm* tm) {
    if (!tm) return std::nullopt;
    return CalendarParts{tm->tm_sec,  tm->tm_min,         tm->tm_hour, tm->tm_mday,
                         tm->tm_mon + 1, tm->tm_year + 1900, tm->tm_wday};
}

}  // namespace

// Milliseconds floored from SDL's performance counter. SDL2's own tick count
// truncates the nanosecond part of a difference toward zero, so it can run a
// millisecond ahead and a limited frame would measure 15 ms for a 16 ms wait.
uint32_t get_ticks() {
    static const uint64_t start = SDL_GetPerformanceCounter();
    static const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t elapsed = SDL_GetPerformanceCounter() - start;
    return uint32_t(uint64_t((unsigned __int128)elapsed * 1000 / frequency));
}

void time_init() {
    clock_state.last_frame_length = 33;
    clock_state.dt = 0.033;
    clock_state.previous_frame_end = get_ticks();
    time_restart();
    log_info("Time system initialized.");
}

void time_restart() {
    time_origin.store(get_ticks(), std::memory_order_relaxed);
    clock_state.target_frame_length = default_frame_length;
}

void end_frame() {
    FrameClock& c = clock_state;
    uint32_t now = get_ticks();
    c.ring_index = (c.ring_index + 1) % ring_size;
    const uint32_t work = now - c.previous_frame_end;
    c.last_frame_length = work;
    c.work_ring[c.ring_index] = work;
    if (work < c.target_frame_length) {
        SDL_Delay(c.previous_frame_end + c.target_frame_length - now);
        now = get_ticks();
        c.last_frame_length = now - c.previous_frame_end;
    }
    c.previous_frame_end = now;
    c.frame_ring[c.ring_index] = c.last_frame_length;
    c.dt = c.last_frame_length * 0.001;
    c.frame_start = now * 0.001;
}

void set_fps_limit(uint32_t frames_per_second) {
    clock_state.target_frame_length = frames_per_second == 0 ? 0 : 1000 / frames_per_second;
}

uint32_t target_frame_length() { return clock_state.target_frame_length; }

double get_time() { return uint32_t(get_ticks() - time_origin.load(std::memory_order_relaxed)) * 0.001; }

double get_dt() { return clock_state.dt; }

double get_frame_start() { return clock_state.frame_start; }

double time_left_in_frame() {
    if (clock_state.target_frame_length == 0) return -999;
    const int64_t deadline = int64_t(clock_state.previous_frame_end) + clock_state.target_frame_length;
    // Signed: the budget goes negative once the frame has overrun, even
    // across a wrap of the 32-bit tick counter.
    const int32_t left = int32_t(uint32_t(deadline) - get_ticks());
    return left * 0.001;
}

void sleep_seconds(double seconds) {
    const int32_t ms = wait_milliseconds(seconds);
    if (ms >= 1) SDL_Delay(uint32_t(ms));
}

void freeze_time(double seconds) {
    const int32_t ms = wait_milliseconds(seconds);
    if (ms < 1) return;
    SDL_Delay(uint32_t(ms));
    // The frozen time counts neither in the next dt nor in the rings.
    clock_state.previous_frame_end += uint32_t(ms);
}

double average_fps() {
    uint32_t sum = 0;
    for (uint32_t v : clock_state.frame_ring) sum += v;
    return 64000.0 / (1.0 + double(sum));
}

double average_work_time() {
    uint32_t sum = 0;
    for (uint32_t v : clock_state.work_ring) sum += v;
    return (sum >> 6) * 0.001;
}

int64_t raw_time() { return int64_t(std::time(nullptr)); }

std::optional<CalendarParts> local_time_parts(std::optional<int64_t> when) {
    const std::time_t t = when ? std::time_t(*when) : std::time(nullptr);
    std::tm tm{};
    return parts_of(localtime_r(&t, &tm));
}

std::optional<CalendarParts> utc_time_parts(std::optional<int64_t> when) {
    const std::time_t t = when ? std::time_t(*when) : std::time(nullptr);
    std::tm tm{};
    return parts_of(gmtime_r(&t, &tm));
}

void prof_mark(const char* section) {
    const uint32_t now = get_ticks();
    if (section) profiler_sections[section] = now - last_mark;
    last_mark = now;
}

uint32_t prof_section(const char* section) {
    auto it = profiler_sections.find(section);
    return it == profiler_sections.end() ? 0 : it->second;
}
