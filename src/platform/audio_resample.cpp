#include "platform/audio_resample.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace {

// Zero crossings of the sinc on each side, and table entries between two
// crossings (the kernel between entries is a straight line).
constexpr int zero_crossings = 28;
constexpr int table_steps = 512;
// The sinc's cutoff, as a fraction of the lower of the two Nyquist
// frequencies. With this window and length its transition band runs from
// 0.85 to 1 of that frequency: a tone up to 0.85 of it keeps its level to
// within 0.3 dB, and whatever lies at or above it (which would fold back
// into the band, or be heard as an image of the source's rate) comes out
// about 90 dB down.
constexpr double sinc_cutoff = 0.905;
constexpr double kaiser_beta = 9.0;

double bessel_i0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 100 && term > sum * 1e-17; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

// The windowed sinc from 0 to its last zero crossing, one trailing zero for
// the straight line past the last entry.
const std::vector<float>& kernel_table() {
    static const std::vector<float> table = [] {
        std::vector<float> made(size_t(zero_crossings) * table_steps + 2, 0.0f);
        const double scale = 1 / bessel_i0(kaiser_beta);
        for (int m = 0; m <= zero_crossings * table_steps; ++m) {
            const double x = double(m) / table_steps, u = x / zero_crossings;
            const double sinc = m == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            made[size_t(m)] = float(sinc * bessel_i0(kaiser_beta * std::sqrt(std::max(0.0, 1 - u * u))) * scale);
        }
        return made;
    }();
    return table;
}

// The kernel at `x` zero crossings from its centre (x ≥ 0).
float kernel_at(const float* table, double x) {
    if (x >= zero_crossings) return 0;
    const double at = x * table_steps;
    const size_t index = size_t(at);
    const float part = float(at - double(index));
    return table[index] + (table[index + 1] - table[index]) * part;
}

int16_t to_s16(float sample) {
    const long value = std::lrint(double(sample) * 32768.0);
    return int16_t(std::clamp(value, -32768L, 32767L));
}

// The weights of the source frames from whole - reach to whole + reach + 1
// for an output frame `part` of a frame past `whole`, summing to 1 (so that
// a constant level stays exact), each given twice: once for each side.
void weights_at(const StereoResampler& r, double part, float* weights) {
    const float* table = kernel_table().data();
    const int64_t taps = 2 * r.reach + 2;
    float sum = 0;
    for (int64_t d = 0; d < taps; ++d) {
        weights[2 * d] = kernel_at(table, std::abs(double(d - r.reach) - part) * r.cutoff);
        sum += weights[2 * d];
    }
    for (int64_t d = 0; d < taps; ++d) weights[2 * d] = weights[2 * d + 1] = weights[2 * d] / sum;
}

// Interleaved frames against their doubled weights, in eight running sums
// so that the additions do not wait on one another.
void weigh_frames(const float* frames, const float* weights, size_t count, float& left, float& right) {
    float sums[8] = {};
    const size_t n = 2 * count;
    size_t k = 0;
    for (; k + 8 <= n; k += 8)
        for (size_t lane = 0; lane < 8; ++lane) sums[lane] += frames[k + lane] * weights[k + lane];
    for (; k < n; k += 2) {
        sums[0] += frames[k] * weights[k];
        sums[1] += frames[k + 1] * weights[k + 1];
    }
    left = (sums[0] + sums[2]) + (sums[4] + sums[6]);
    right = (sums[1] + sums[3]) + (sums[5] + sums[7]);
}

// A table of weights larger than this (4 MiB of floats) is not kept: such
// odd rates have their weights worked out frame by frame.
constexpr size_t most_cached_weights = size_t(1) << 20;

// Writes output frames while their source neighbours are all in (or the
// whole sound is), then drops the source frames no later output needs.
void produce(StereoResampler& r, int16_t* out) {
    const bool all_in = r.fed == r.source_frames;
    const int64_t taps = 2 * r.reach + 2;
    std::vector<float> own_weights(r.phase_weights.empty() ? size_t(2 * taps) : 0);
    for (; r.next_output < r.output_frames; ++r.next_output) {
        // The output frame's place in the source, as a whole frame and a fraction.
        const uint64_t scaled = r.next_output * r.from_rate;
        const int64_t whole = int64_t(scaled / r.to_rate), first = whole - r.reach;
        const uint64_t remainder = scaled % r.to_rate;
        if (!all_in && uint64_t(first + taps) > r.fed) break;
        const float* weights = own_weights.data();
        if (r.phase_weights.empty()) {
            weights_at(r, double(remainder) / double(r.to_rate), own_weights.data());
        } else {
            weights = &r.phase_weights[size_t(remainder / (r.to_rate / r.phases)) * size_t(2 * taps)];
        }
        // Past either end of the sound is silence.
        const int64_t from = std::max<int64_t>(first, 0);
        const int64_t to = std::min<int64_t>(first + taps, int64_t(r.source_frames));
        float left = 0, right = 0;
        weigh_frames(r.window.data() + 2 * (from - int64_t(r.window_start)), weights + 2 * (from - first),
                     size_t(to - from), left, right);
        out[2 * r.next_output] = to_s16(left);
        out[2 * r.next_output + 1] = to_s16(right);
    }
    const int64_t needed_from = int64_t(r.next_output * r.from_rate / r.to_rate) - r.reach;
    if (needed_from > int64_t(r.window_start)) {
        const size_t drop = std::min(size_t(uint64_t(needed_from) - r.window_start), r.window.size() / 2);
        r.window.erase(r.window.begin(), r.window.begin() + std::ptrdiff_t(2 * drop));
        r.window_start += drop;
    }
}

}  // namespace

StereoResampler start_resampling(int from_rate, int to_rate, uint64_t source_frames) {
    StereoResampler r;
    r.from_rate = uint64_t(from_rate);
    r.to_rate = uint64_t(to_rate);
    r.source_frames = source_frames;
    r.output_frames = (source_frames * r.to_rate + r.from_rate - 1) / r.from_rate;
    r.cutoff = sinc_cutoff * std::min(1.0, double(to_rate) / double(from_rate));
    r.reach = int64_t(std::ceil(zero_crossings / r.cutoff));
    r.phases = r.to_rate / std::gcd(r.from_rate, r.to_rate);
    const size_t taps = size_t(2 * r.reach + 2);
    if (r.phases * 2 * taps <= most_cached_weights) {
        r.phase_weights.resize(r.phases * 2 * taps);
        for (uint64_t k = 0; k < r.phases; ++k)
            weights_at(r, double(k) / double(r.phases), &r.phase_weights[size_t(k) * 2 * taps]);
    }
    return r;
}

void resample_piece(StereoResampler& r, const float* frames, size_t count, int16_t* out) {
    count = size_t(std::min<uint64_t>(count, r.source_frames - r.fed));
    r.window.insert(r.window.end(), frames, frames + 2 * count);
    r.fed += count;
    produce(r, out);
}
