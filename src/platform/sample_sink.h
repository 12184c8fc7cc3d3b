// A growing buffer of 16-bit samples from the C runtime's allocator, for
// decoders that hand their whole output to a caller who frees it with free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

struct SampleSink {
    int16_t* data = nullptr;
    size_t count = 0, capacity = 0;
    SampleSink() = default;
    SampleSink(const SampleSink&) = delete;
    SampleSink& operator=(const SampleSink&) = delete;
    ~SampleSink() { std::free(data); }

    // Room for `added` more samples after `count`; false when memory runs out.
    bool reserve_more(size_t added) {
        if (count + added <= capacity) return true;
        size_t wanted = capacity ? capacity * 2 : 1 << 16;
        while (wanted < count + added) wanted *= 2;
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
