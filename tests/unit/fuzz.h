// A short fuzz loop for readers of outside bytes: random inputs and mutations
// of valid samples (bytes changed, cut short, grown, spliced), handed to a
// check one by one. Bounded both in rounds and in time so every test run can
// afford it; run under a sanitizer to catch over-reads.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

struct FuzzOptions {
    uint32_t seed = 20261217;
    int rounds = 2000;
    double seconds = 3.0;          // the loop stops early when this runs out
    size_t random_size_limit = 96;  // size limit of purely random inputs
};

// One mutation of `sample` (or random bytes when there is no sample).
inline std::string fuzz_mutation(std::mt19937& random, const std::vector<std::string>& samples,
                                 size_t random_size_limit) {
    std::string input;
    const int kind = int(random() % 6);
    if (samples.empty() || kind == 0) {
        input.resize(random() % (random_size_limit + 1));
        for (char& c : input) c = char(random());
        return input;
    }
    input = samples[random() % samples.size()];
    if (input.empty()) return input;
    switch (kind) {
    case 1:  // a few bytes changed
        for (int flips = 1 + int(random() % 4); flips > 0; --flips)
            input[random() % input.size()] ^= char(1 + random() % 255);
        break;
    case 2:  // cut short
        input.resize(random() % input.size());
        break;
    case 3:  // bytes set to values that often mean "large" or "none"
        for (int sets = 1 + int(random() % 3); sets > 0; --sets) {
            static const char extremes[] = {'\0', '\x01', '\x7f', '\x80', '\xff'};
            input[random() % input.size()] = extremes[random() % sizeof extremes];
        }
        break;
    case 4: {  // a piece repeated or moved elsewhere
        const size_t from = random() % input.size();
        const size_t length = 1 + random() % (input.size() - from);
        const std::string piece = input.substr(from, length);
        input.insert(random() % (input.size() + 1), piece);
        break;
    }
    default:  // random bytes appended
        for (int extra = 1 + int(random() % 16); extra > 0; --extra) input.push_back(char(random()));
        break;
    }
    return input;
}

// Calls `check` with each input; stops after `options.rounds` inputs or
// `options.seconds`, whichever comes first. Returns the number of rounds run.
inline int fuzz_loop(const std::vector<std::string>& samples, const std::function<void(const std::string&)>& check,
                     const FuzzOptions& options = {}) {
    std::mt19937 random(options.seed);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.seconds);
    int round = 0;
    for (; round < options.rounds; ++round) {
        if (round % 64 == 0 && std::chrono::steady_clock::now() > deadline) break;
        check(fuzz_mutation(random, samples, options.random_size_limit));
    }
    return round;
}
