// Writing 60 frames of a busy 480 × 270 scene as one animated GIF: the
// engine's writer against giflib's encoder given the same frames, palette,
// changed boxes and transparent pixels, each building the whole file in
// memory. The counters give each file's size.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graphics/palettes.h"
#include "tools/gif_writer.h"

namespace {

constexpr int width = 480;
constexpr int height = 270;
constexpr int frame_count = 60;

// Diagonal stripes scrolling two pixels a frame, a dozen moving discs and a
// sprinkle of single-pixel sparks: most of every frame changes, in runs of
// a few pixels, the way a busy game screen does.
const std::vector<std::vector<uint8_t>>& busy_frames() {
    static const std::vector<std::vector<uint8_t>> frames = [] {
        std::vector<std::vector<uint8_t>> made(frame_count, std::vector<uint8_t>(size_t(width) * height));
        std::mt19937 random(11);
        for (int f = 0; f < frame_count; ++f) {
            uint8_t* pixels = made[f].data();
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) pixels[y * width + x] = uint8_t(1 + ((x + y + 2 * f) / 6) % 32);
            for (int disc = 0; disc < 12; ++disc) {
                const double cx = 240 + 200 * std::sin(f * 0.05 + disc), cy = 135 + 110 * std::cos(f * 0.07 + disc * 2);
                const int radius = 8 + disc * 2;
                for (int y = std::max(0, int(cy) - radius); y < std::min(height, int(cy) + radius); ++y)
                    for (int x = std::max(0, int(cx) - radius); x < std::min(width, int(cx) + radius); ++x)
                        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < radius * radius)
                            pixels[y * width + x] = uint8_t(disc % 2 ? 0 : 33);
            }
            for (int spark = 0; spark < 2000; ++spark) pixels[random() % (width * height)] = uint8_t(random() % 34);
        }
        return made;
    }();
    return frames;
}

Palette bench_palette() {
    Palette palette;
    for (int i = 0; i < 256; ++i) palette.colors[i] = default_palette[i % 34] | 0xFF000000u;
    palette.size = 34;
    return palette;
}

void BM_gif_writer(benchmark::State& state) {
    const auto& source = busy_frames();
    GifFrames frames{width, height, 3, {}};
    for (const auto& frame : source) frames.frames.push_back(frame.data());
    const Palette palette = bench_palette();
    std::string file;
    for (auto _ : state) {
        encode_gif(frames, palette, 1, file);
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["file_bytes"] = double(file.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * frame_count);
}

int append_output(GifFileType* gif, const GifByteType* bytes, int length) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), size_t(length));
    return length;
}

// The same file through giflib, used as simply and as well as it can be:
// the changed box found with memcmp per row, the transparent pixels marked
// through a table, then giflib's encoder line by line.
void write_with_giflib(const std::vector<std::vector<uint8_t>>& source, const Palette& palette, std::string& file) {
    file.clear();
    int error = 0;
    GifFileType* gif = EGifOpen(&file, append_output, &error);
    if (!gif) std::abort();
    EGifSetGifVersion(gif, true);
    const int depth = gif_palette_depth(palette.size);
    std::vector<GifColorType> colours(size_t(1) << depth);
    for (size_t i = 0; i < colours.size(); ++i) {
        const uint32_t c = i < palette.size ? palette.colors[i] : uint32_t(i << 16 | i);
        colours[i] = {GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)};
    }
    ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
    const unsigned char loop[] = {1, 0, 0};
    EGifPutExtensionBlock(gif, 3, loop);
    EGifPutExtensionTrailer(gif);

    const uint8_t transparent = uint8_t(colours.size() - 1);
    // Indices past the palette wrap into it: looked up, not divided, per pixel.
    uint8_t wrap[256];
    for (int v = 0; v < 256; ++v) wrap[v] = uint8_t(v % palette.size);
    std::vector<GifPixelType> line(width);
    for (size_t k = 0; k < source.size(); ++k) {
        const uint8_t* current = source[k].data();
        const uint8_t* previous = k > 0 ? source[k - 1].data() : nullptr;
        int x0 = 0, y0 = 0, x1 = width, y1 = height;
        if (previous) {
            // The changed box: rows compared whole with memcmp, a changed
            // row searched from both ends only as far as the box already
            // reaches.
            x0 = width, y0 = height, x1 = 0, y1 = 0;
            for (int y = 0; y < height; ++y) {
                const uint8_t* now = current + y * width;
                const uint8_t* before = previous + y * width;
                if (std::memcmp(now, before, width) == 0) continue;
                int left = 0;
                while (left < x0 && now[left] == before[left]) ++left;
                int right = width;
                while (right > x1 && now[right - 1] == before[right - 1]) --right;
                x0 = std::min(x0, left), x1 = std::max(x1, right);
                y0 = std::min(y0, y), y1 = y + 1;
            }
            if (x1 <= x0) x0 = 0, y0 = 0, x1 = 1, y1 = 1;
        }
        const unsigned char control[] = {0x05, 3, 0, transparent};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        EGifPutImageDesc(gif, x0, y0, x1 - x0, y1 - y0, false, nullptr);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* now = current + y * width;
            if (previous) {
                const uint8_t* before = previous + y * width;
                for (int x = x0; x < x1; ++x) {
                    const uint8_t value = wrap[now[x]];
                    line[x - x0] = wrap[before[x]] == value ? transparent : value;
                }
            } else {
                for (int x = x0; x < x1; ++x) line[x - x0] = wrap[now[x]];
            }
            EGifPutLine(gif, line.data(), x1 - x0);
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
}

void BM_reference_giflib(benchmark::State& state) {
    const auto& source = busy_frames();
    const Palette palette = bench_palette();
    std::string file;
    for (auto _ : state) {
        write_with_giflib(source, palette, file);
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["file_bytes"] = double(file.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * frame_count);
}

}  // namespace

BENCHMARK(BM_gif_writer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_reference_giflib)->Unit(benchmark::kMillisecond);
