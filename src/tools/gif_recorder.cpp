// The GIF recorder's ring, captures and replays.
#include "tools/gif_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/log.h"
#include "core/memory_budget.h"
#include "graphics/draw_state.h"
#include "graphics/surfaces.h"

namespace {

struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
};

struct GifRecorder {
    std::unique_ptr<uint8_t, FreeBytes> ring;  // max frames of frame_size bytes
    BudgetHold ring_hold;                      // the ring's bytes, from the memory budget
    uint32_t count = 0;                        // captures since the allocation; grows past max
    size_t frame_size = 0;                     // width × height
    uint32_t height = 0;
    uint32_t width = 0;
    uint32_t max = 1;
    uint32_t delay = 3;
};

GifRecorder recorder;

// Frame i of the recording, 0 the oldest; an index past the frames held
// still selects a slot of the ring.
const uint8_t* frame_at(uint64_t index) {
    const uint64_t slot = recorder.count <= recorder.max ? index % recorder.max
                                                          : (recorder.count + index) % recorder.max;
    return recorder.ring.get() + slot * recorder.frame_size;
}

bool has_frames() { return recorder.ring && recorder.max > 0 && recorder.frame_size > 0; }

// The delay in hundredths, rounded half away from zero; what no 32-bit
// count can hold (or not-a-number) gives 0.
uint32_t delay_of(double frame_time) {
    const double hundredths = std::round(frame_time * 100.0);
    if (!(std::fabs(hundredths) < 4294967296.0)) return 0;
    return uint32_t(int64_t(hundredths));
}

// The clip rectangle of the current draw state, kept inside its target.
struct ClipBox {
    int64_t x0, y0, x1, y1;  // inclusive
};

ClipBox target_clip(const DrawState& state) {
    return {std::max<int64_t>(state.clip_x0, 0), std::max<int64_t>(state.clip_y0, 0),
            std::min<int64_t>(state.clip_x1, state.target->width - 1),
            std::min<int64_t>(state.clip_y1, state.target->height - 1)};
}

// One axis of a source rectangle reaching past the frame (start s, size n,
// frame size limit): cut it, and the destination (start d, size dn) by the
// same share.
void fit_source_axis(int64_t& s, int64_t& n, int64_t limit, int64_t& d, int64_t& dn) {
    const int64_t end = s + n;
    if (s < 0) {
        const int64_t t = dn * s / n;
        s = 0;
        n = end;
        d -= t;
        dn += t;
    }
    if (end > limit) {
        const int64_t over = end - limit;
        dn -= dn * over / n;
        n -= over;
    }
}

}  // namespace

bool gif_new(int32_t w, int32_t h, int32_t max, double frame_time) {
    if (int64_t(w) + h + max == 0) {
        recorder.ring.reset();
        recorder.ring_hold.release();
        return true;
    }
    recorder.delay = delay_of(frame_time);
    recorder.height = uint32_t(h);
    recorder.max = uint32_t(max);
    recorder.width = uint32_t(w);
    recorder.count = 0;
    recorder.ring.reset();
    recorder.ring_hold.release();
    // Sizes multiply in 64 bits: a product that wraps would allocate a ring
    // far smaller than the frames written into it.
    uint8_t* ring = nullptr;
    if (w >= 0 && h >= 0 && max >= 0) {
        const uint64_t frame_size = uint64_t(w) * uint64_t(h);
        if (max == 0 || frame_size <= SIZE_MAX / uint64_t(max)) {
            recorder.frame_size = size_t(frame_size);
            const uint64_t ring_size = std::max<uint64_t>(frame_size * uint64_t(max), 1);
            if (!recorder.ring_hold.take(ring_size)) {
                recorder.frame_size = 0;
                log_warning("Could not allocate memory for " + std::to_string(max) + " frames of size " +
                            std::to_string(w) + " x " + std::to_string(h) + ": " + std::to_string(ring_size) +
                            " bytes would be " + over_budget_text() + ".");
                return false;
            }
            // Cleared, so that a slot never captured replays as colour 0;
            // at least one byte, so that an empty ring is still a ring.
            ring = static_cast<uint8_t*>(std::calloc(std::max<size_t>(size_t(frame_size) * size_t(max), 1), 1));
        }
    }
    if (!ring) {
        recorder.ring_hold.release();
        recorder.frame_size = 0;
        log_warning("Could not allocate memory for " + std::to_string(max) + " frames of size " + std::to_string(w) +
                    " x " + std::to_string(h) + ". Maybe try with a lower max frame count.");
        return false;
    }
    recorder.ring.reset(ring);
    return true;
}

void gif_capture(int32_t x_in, int32_t y_in) {
    const DrawState* state = current_state();
    const Surface* target = state ? state->target : nullptr;
    if (!recorder.ring || !target || recorder.max == 0) return;
    uint8_t* frame = recorder.ring.get() + size_t(recorder.count % recorder.max) * recorder.frame_size;
    std::memset(frame, 0, recorder.frame_size);

    int64_t x = x_in, y = y_in;
    int64_t cw = std::min<int64_t>(target->width - x, recorder.width);
    int64_t ch = std::min<int64_t>(target->height - y, recorder.height);
    int64_t column = 0, row = 0;
    if (x < 0) {
        cw += x;
        column = -x;
        x = 0;
    }
    if (y < 0) {
        ch += y;
        row = -y;
        y = 0;
    }
    if (cw > 0 && ch > 0) {
        const uint8_t* pixels = surface_pixels(target);
        for (int64_t r = 0; r < ch; ++r)
            std::memcpy(frame + (row + r) * recorder.width + column, pixels + (y + r) * target->width + x, size_t(cw));
    }
    ++recorder.count;
}

int32_t gif_frame_count() {
    if (!recorder.ring) return 0;
    return int32_t(std::min(recorder.count, recorder.max));
}

void gif_replay(uint32_t index, int32_t x, int32_t y) {
    const DrawState* state = current_state();
    if (!has_frames() || !state || !state->target) return;
    const ClipBox clip = target_clip(*state);
    const int64_t dx = int64_t(x) - state->camera_x;
    const int64_t dy = int64_t(y) - state->camera_y;
    const int64_t c0 = std::max<int64_t>(clip.x0 - dx, 0);
    const int64_t c1 = std::min<int64_t>(clip.x1 - dx + 1, recorder.width);
    const int64_t r0 = std::max<int64_t>(clip.y0 - dy, 0);
    const int64_t r1 = std::min<int64_t>(clip.y1 - dy + 1, recorder.height);
    if (c0 >= c1 || r0 >= r1) return;
    const uint8_t* frame = frame_at(index);
    uint8_t* pixels = surface_pixels(state->target);
    const int64_t pitch = state->target->width;
    for (int64_t r = r0; r < r1; ++r)
        std::memcpy(pixels + (dy + r) * pitch + dx + c0, frame + r * recorder.width + c0, size_t(c1 - c0));
}

void gif_replay_scaled(uint32_t index, int32_t x, int32_t y, int32_t dw, int32_t dh) {
    gif_replay_region(index, x, y, dw, dh, 0, 0, int32_t(recorder.width), int32_t(recorder.height));
}

void gif_replay_region(uint32_t index, int32_t x, int32_t y, int32_t dw_in, int32_t dh_in, int32_t sx_in,
                       int32_t sy_in, int32_t sw_in, int32_t sh_in) {
    const DrawState* state = current_state();
    if (!has_frames() || !state || !state->target) return;
    int64_t dw = dw_in, dh = dh_in, sx = sx_in, sy = sy_in, sw = sw_in, sh = sh_in;
    const int64_t width = recorder.width, height = recorder.height;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    if (sx > width || sy > height || sx + sw <= 0 || sy + sh <= 0) return;
    int64_t dx = int64_t(x) - state->camera_x;
    int64_t dy = int64_t(y) - state->camera_y;
    fit_source_axis(sx, sw, width, dx, dw);
    fit_source_axis(sy, sh, height, dy, dh);

    const ClipBox clip = target_clip(*state);
    const int64_t skip_x = std::max<int64_t>(clip.x0 - dx, 0);
    const int64_t skip_y = std::max<int64_t>(clip.y0 - dy, 0);
    const int64_t cw = dx + dw > clip.x1 ? clip.x1 - dx + 1 : dw;
    const int64_t ch = dy + dh > clip.y1 ? clip.y1 - dy + 1 : dh;
    if (cw <= 0 || ch <= 0 || ch <= skip_y || cw <= skip_x) return;

    const double xs = std::fabs(double(sw) / double(dw));
    const double ys = std::fabs(double(sh) / double(dh));
    // The source column of every destination column, worked out once: the
    // position grows by one step per column, rounded as it goes.
    std::vector<uint32_t> source_columns(size_t(cw - skip_x));
    double column = double(skip_x) * xs + double(sx);
    for (uint32_t& c : source_columns) {
        c = uint32_t(std::clamp<int64_t>(int64_t(column), 0, width - 1));
        column += xs;
    }
    const uint8_t* frame = frame_at(index);
    uint8_t* pixels = surface_pixels(state->target);
    const int64_t pitch = state->target->width;
    double source_row = double(skip_y) * ys + double(sy);
    for (int64_t r = skip_y; r < ch; ++r, source_row += ys) {
        const uint8_t* from = frame + std::clamp<int64_t>(int64_t(source_row), 0, height - 1) * width;
        uint8_t* to = pixels + (dy + r) * pitch + dx + skip_x;
        for (size_t c = 0; c < source_columns.size(); ++c) to[c] = from[source_columns[c]];
    }
}

GifRecording gif_recording() {
    GifRecording recording;
    recording.has_ring = bool(recorder.ring);
    recording.width = recorder.width;
    recording.height = recorder.height;
    recording.delay = recorder.delay;
    if (!has_frames()) return recording;
    const uint32_t held = std::min(recorder.count, recorder.max);
    for (uint32_t i = 0; i < held; ++i) recording.frames.push_back(frame_at(i));
    return recording;
}
