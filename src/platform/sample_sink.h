// A growing buffer of 16-bit samples from the C runtime's allocator, for
// decoders that hand their whole output to a caller who frees it with free.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

struct SampleSink {
    int16_t* data = nullptr;
    size_t count = 0, capacity = 0;
    // Decoding stops at this many bytes of samples: a small file may
    // declare, or simply hold, hours of silence.
    size_t byte_limit = SIZE_MAX;
    bool over_limit = false;
    SampleSink() = default;
    explicit SampleSink(size_t limit) : byte_limit(limit) {}
    SampleSink(const SampleSink&) = delete;
    SampleSink& operator=(const SampleSink&) = delete;
    ~SampleSink() { std::free(data); }

    // Room for `added` more samples after `count`; false when memory runs out
    // or the limit is reached.
    bool reserve_more(size_t added) {
        if (added > byte_limit / sizeof(int16_t) - count) {
            over_limit = true;
            return false;
        }
        if (count + added <= capacity) return true;
        size_t wanted = capacity ? capacity * 2 : 1 << 16;
        while (wanted < count + added) wanted *= 2;
        wanted = std::min(wanted, byte_limit / sizeof(int16_t));
        void* grown = std::realloc(data, wanted * sizeof(int16_t));
        if (!grown) return false;
        data = static_cast<int16_t*>(grown);
        capacity = wanted;
        return true;
    }

    // The buffer, now the caller's.
    int16_t* release() {
        int16_t* taken = data;
        data = nullptr;
        return taken;
    }
};
