// A short fuzz loop for readers of outside bytes: random inputs and stacks of
// mutations of valid samples (bytes changed, cut short, grown, spliced),
// handed to a check one by one. A container's checksums can be made valid
// again after mutating (PNG chunk CRCs, Ogg page CRCs), so the mutated
// header fields reach the reader behind the checksum instead of stopping at
// it. Bounded both in rounds and in time so every test run can afford it;
// run under a sanitizer to catch over-reads.
//
// Each run takes a fresh seed unless the test fixes one; a failure names the
// seed and the round, and ZELTO_FUZZ_SEED=<seed> runs that sequence again.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

struct FuzzOptions {
    uint32_t seed = 0;  // 0: a fresh seed for each run
    int rounds = 2000;
    double seconds = 3.0;           // the loop stops early when this runs out
    size_t random_size_limit = 96;  // size limit of purely random inputs
    int max_mutations = 3;          // mutations stacked on one input, at least one
    // Run on each mutated input, e.g. fix_png_crcs or fix_ogg_crcs.
    std::function<void(std::string&)> repair = nullptr;
};

namespace fuzz_detail {

inline uint32_t read_be32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint8_t(s[at + 3]);
}

inline void write_be32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (24 - 8 * i));
}

// Ogg's page checksum: CRC-32 with polynomial 0x04C11DB7, not reflected,
// starting from 0, with no final inversion.
inline uint32_t ogg_crc(const std::string& s, size_t from, size_t length) {
    uint32_t crc = 0;
    for (size_t i = from; i < from + length; ++i) {
        crc ^= uint32_t(uint8_t(s[i])) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// One mutation of `input` in place.
inline void mutate(std::mt19937& random, std::string& input) {
    if (input.empty()) {
        input.push_back(char(random()));
        return;
    }
    switch (random() % 5) {
    case 0:  // a few bytes changed
        for (int flips = 1 + int(random() % 4); flips > 0; --flips)
            input[random() % input.size()] ^= char(1 + random() % 255);
        break;
    case 1:  // cut short
        input.resize(random() % input.size());
        break;
    case 2:  // bytes set to values that often mean "large" or "none"
        for (int sets = 1 + int(random() % 3); sets > 0; --sets) {
            static const char extremes[] = {'\0', '\x01', '\x7f', '\x80', '\xff'};
            input[random() % input.size()] = extremes[random() % sizeof extremes];
        }
        break;
    case 3: {  // a piece repeated or moved elsewhere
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
}

// The seed of this run: the test's own, else ZELTO_FUZZ_SEED, else fresh.
inline uint32_t pick_seed(uint32_t fixed) {
    if (fixed != 0) return fixed;
    if (const char* given = std::getenv("ZELTO_FUZZ_SEED")) return uint32_t(std::strtoul(given, nullptr, 10));
    std::random_device device;
    uint32_t seed = device();
    return seed == 0 ? 1 : seed;
}

}  // namespace fuzz_detail

// Sets every whole chunk's CRC of a PNG file to the one its type and data
// give; stops at the first chunk that runs past the end.
inline void fix_png_crcs(std::string& png) {
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t length = fuzz_detail::read_be32(png, at);
        if (length > png.size() - at - 12) return;
        const auto* bytes = reinterpret_cast<const Bytef*>(png.data() + at + 4);
        fuzz_detail::write_be32(png, at + 8 + length, uint32_t(crc32(0, bytes, uInt(length + 4))));
        at += 12 + length;
    }
}

// Sets the checksum of every whole Ogg page found ("OggS" and a header whose
// segment table and body fit) to the one its bytes give.
inline void fix_ogg_crcs(std::string& ogg) {
    for (size_t at = ogg.find("OggS"); at != std::string::npos; at = ogg.find("OggS", at + 1)) {
        if (at + 27 > ogg.size()) return;
        const size_t segments = uint8_t(ogg[at + 26]);
        if (at + 27 + segments > ogg.size()) return;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += uint8_t(ogg[at + 27 + i]);
        const size_t length = 27 + segments + body;
        if (length > ogg.size() - at) continue;
        for (int i = 0; i < 4; ++i) ogg[at + 22 + i] = 0;
        const uint32_t crc = fuzz_detail::ogg_crc(ogg, at, length);
        for (int i = 0; i < 4; ++i) ogg[at + 22 + i] = char(crc >> (8 * i));
    }
}

// One input: random bytes (always when there is no sample), or a sample
// with one to max_mutations mutations stacked on it.
inline std::string fuzz_mutation(std::mt19937& random, const std::vector<std::string>& samples,
                                 size_t random_size_limit, int max_mutations = 3) {
    std::string input;
    if (samples.empty() || random() % 6 == 0) {
        input.resize(random() % (random_size_limit + 1));
        for (char& c : input) c = char(random());
        return input;
    }
    input = samples[random() % samples.size()];
    const int mutations = 1 + int(random() % uint32_t(std::max(1, max_mutations)));
    for (int i = 0; i < mutations; ++i) fuzz_detail::mutate(random, input);
    return input;
}

// Calls `check` with each input; stops after `options.rounds` inputs or
// `options.seconds`, whichever comes first. Returns the number of rounds run.
inline int fuzz_loop(const std::vector<std::string>& samples, const std::function<void(const std::string&)>& check,
                     const FuzzOptions& options = {}) {
    const uint32_t seed = fuzz_detail::pick_seed(options.seed);
    // Also on standard error: a crash ends the process before any trace.
    std::cerr << "fuzz seed " << seed << " (ZELTO_FUZZ_SEED=" << seed << " repeats it)\n";
    std::mt19937 random(seed);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.seconds);
    int round = 0;
    for (; round < options.rounds; ++round) {
        if (round % 64 == 0 && std::chrono::steady_clock::now() > deadline) break;
        std::string input = fuzz_mutation(random, samples, options.random_size_limit, options.max_mutations);
        if (options.repair) options.repair(input);
        SCOPED_TRACE("fuzz seed " + std::to_string(seed) + ", round " + std::to_string(round));
        check(input);
    }
    return round;
}
