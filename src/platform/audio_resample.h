// Resampling a whole sound of interleaved stereo frames on one even
// timeline: output frame i is the sound at source frame i × from_rate /
// to_rate, exactly, however the source arrives in pieces. Each output frame
// is a Kaiser-windowed sinc over its source neighbours, low-passed below the
// lower of the two rates' Nyquist frequencies; frames before the start and
// after the end of the sound are silence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct StereoResampler {
    uint64_t from_rate = 0;
    uint64_t to_rate = 0;
    uint64_t source_frames = 0;  // of the whole sound
    uint64_t output_frames = 0;  // the source's duration at to_rate, rounded up
    uint64_t fed = 0;            // source frames taken so far
    uint64_t next_output = 0;
    uint64_t window_start = 0;   // the source frame held at window[0]
    std::vector<float> window;   // source frames still needed, interleaved
    double cutoff = 1;           // of the source's Nyquist frequency
    int64_t reach = 0;           // source frames an output frame leans on, each side
    // An output frame's place in the source repeats its fraction every
    // `phases` frames: the weights of each fraction, taken once, where that
    // table stays small. Each row is 2 × reach + 2 weights that sum to 1,
    // each given twice (once for each side).
    uint64_t phases = 0;
    std::vector<float> phase_weights;
};

StereoResampler start_resampling(int from_rate, int to_rate, uint64_t source_frames);

// Takes the next `count` source frames (samples in -1..1) and writes every
// output frame they complete into `out`, which holds the whole output
// (output_frames frames). Once the last source frame is in, every output
// frame is written.
void resample_piece(StereoResampler& resampler, const float* frames, size_t count, int16_t* out);
