// Click trains for timing tests: sox makes them (a narrow pulse 3.7 times a
// second, low-passed by sox's own linear-phase filter, so each click is a
// short symmetric blip), and each click's place is measured to a fraction
// of a frame as the centroid of the samples around its peak.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace click_train {

// The sox command for a 12-s click train at `rate` with `channels`
// channels, writing to {}. The phase puts the last click 10 ms before the end.
inline std::string sox_command(int rate, int channels) {
    const int lowpass = std::min(12000, rate * 27 / 100);
    return "sox -D -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
           " -b 16 {} synth 12 square 3.7 0 63.7 0.02 vol 0.2 dcshift 0.2 sinc -" + std::to_string(lowpass);
}

// The centroid of the samples within `reach` frames of frame `centre`,
// among `frames` frames of interleaved samples (`stride` samples a frame,
// the first one read).
inline double centroid(const int16_t* samples, size_t frames, size_t stride, size_t centre, size_t reach) {
    double moment = 0, mass = 0;
    for (size_t k = centre > reach ? centre - reach : 0; k <= centre + reach && k < frames; ++k) {
        moment += double(k) * samples[k * stride];
        mass += samples[k * stride];
    }
    return moment / mass;
}

// The centroid of every click: around each peak higher than a third of the
// highest.
inline std::vector<double> click_places(const int16_t* samples, size_t frames, size_t stride, size_t reach) {
    int highest = 0;
    for (size_t i = 0; i < frames; ++i) highest = std::max(highest, int(samples[i * stride]));
    std::vector<double> places;
    const auto at = [&](size_t i) { return int(samples[i * stride]); };
    for (size_t i = 1; i + 1 < frames; ++i) {
        if (3 * at(i) < highest || at(i) < at(i - 1) || at(i) <= at(i + 1)) continue;
        places.push_back(centroid(samples, frames, stride, i, reach));
        i += reach;
    }
    return places;
}

}  // namespace click_train
