// Game time, the frame limiter, frame-rate rings, profiler sections and
// calendar time. Every clock runs on one millisecond tick counter (floored
// from SDL's performance counter), in unsigned 32-bit arithmetic.
#pragma once

#include <cstdint>
#include <optional>

void time_init();
void time_restart();
void end_frame();
void set_fps_limit(uint32_t frames_per_second);
uint32_t target_frame_length();

uint32_t get_ticks();
// Seconds since the time origin. Also read on the audio thread: it touches
// only the origin, which is atomic, and the counter, whose start is a
// thread-safe static.
double get_time();
double get_dt();
double get_frame_start();
// Negative once the frame's target length has passed; -999 without a limit.
double time_left_in_frame();

void sleep_seconds(double seconds);
void freeze_time(double seconds);

double average_fps();
double average_work_time();

int64_t raw_time();

struct CalendarParts {
    int second, minute, hour, day, month, year, weekday;
};
// Empty when the runtime library cannot convert the time.
std::optional<CalendarParts> local_time_parts(std::optional<int64_t> when);
std::optional<CalendarParts> utc_time_parts(std::optional<int64_t> when);

// Records the milliseconds since the previous mark under the section name; a
// null name only restarts the measurement.
void prof_mark(const char* section);
uint32_t prof_section(const char* section);
