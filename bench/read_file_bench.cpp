// Refusing a file that never ends: read_whole_file of "/dev/zero" up to a
// limit, against reading the same bytes into one block of their size made
// at once (what reading and holding them costs at the least).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/read_file.h"

namespace {

constexpr uint64_t limit = uint64_t(64) << 20;

void BM_read_endless_file(benchmark::State& state) {
    for (auto _ : state) {
        std::string bytes;
        if (read_whole_file("/dev/zero", bytes, limit) != EFBIG) state.SkipWithError("not refused");
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_read_endless_file)->Unit(benchmark::kMillisecond);

void BM_read_endless_file_reference(benchmark::State& state) {
    for (auto _ : state) {
        const int fd = open("/dev/zero", O_RDONLY | O_CLOEXEC);
        char* block = static_cast<char*>(std::malloc(limit + 1));
        size_t used = 0;
        while (fd >= 0 && block && used <= limit) {
            const ssize_t got = read(fd, block + used, limit + 1 - used);
            if (got <= 0) break;
            used += size_t(got);
        }
        if (used != limit + 1) state.SkipWithError("short read");
        benchmark::DoNotOptimize(block);
        std::free(block);
        if (fd >= 0) close(fd);
    }
}
BENCHMARK(BM_read_endless_file_reference)->Unit(benchmark::kMillisecond);

}  // namespace
