/*
 * Feeds a complete MP3 held in memory to libmpg123 and gathers the decoded pieces in a SampleSink,
 * whose buffer passes to the caller only after decoding has produced samples. The path variant
 * loads the file and then takes the same route. Its byte limit applies twice, once to the file's
 * size and once to the decoded samples.
 */
#include "platform/mp3_decode.h"

#include <mpg123.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/read_file.h"
#include "platform/sample_sink.h"

namespace {

struct HandleCloser {
    mpg123_handle* handle;
    ~HandleCloser() {
        if (!handle) return;
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};

mpg123_handle* new_decoder() {
    // The static runs the library's set-up once for the process, and a failure is remembered for
    // later calls.
    static const bool library_ready = mpg123_init() == MPG123_OK;
    if (!library_ready) return nullptr;
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (!handle) return nullptr;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    // Only signed 16-bit output, at whatever rate and channel count the
    // stream has; conversion to the mixer's format happens later.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t rate_count = 0;
    mpg123_rates(&rates, &rate_count);
    for (size_t i = 0; i < rate_count; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    return handle;
}

}  // namespace

int decode_mp3_bytes(const uint8_t* bytes, size_t size, Mp3Samples& out, size_t byte_limit) {
    HandleCloser decoder{new_decoder()};
    if (!decoder.handle) return mp3_error_memory;
    if (mpg123_open_feed(decoder.handle) != MPG123_OK) return mp3_error_memory;
    if (size > 0 && mpg123_feed(decoder.handle, bytes, size) != MPG123_OK) return mp3_error_memory;

    SampleSink sink(byte_limit);
    long rate = 0;
    int channels = 0;
    unsigned char piece[16384];
    while (true) {
        size_t done = 0;
        const int result = mpg123_read(decoder.handle, piece, sizeof piece, &done);
        // The decoder announces the format before the samples it applies to, so rate and channels
        // are set here before anything is stored.
        if (result == MPG123_NEW_FORMAT) {
            long new_rate = 0;
            int new_channels = 0, encoding = 0;
            mpg123_getformat(decoder.handle, &new_rate, &new_channels, &encoding);
            // A stream that changes its format midway ends where it changes.
            if (channels != 0 && (new_rate != rate || new_channels != channels)) break;
            rate = new_rate;
            channels = new_channels;
        }
        // A read can deliver bytes together with a result that ends the loop, so they are stored
        // before the result is tested. done counts bytes and the sink counts 16-bit samples: a
        // full piece of 16384 bytes adds 8192.
        if (done > 0) {
            if (!sink.reserve_more(done / 2)) return sink.over_limit ? mp3_error_limit : mp3_error_memory;
            std::memcpy(sink.data + sink.count, piece, done / 2 * 2);
            sink.count += done / 2;
        }
        // All input was fed up front, so a request for more data means the end. A decoding error
        // also stops here, and the samples gathered so far are kept.
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
    }
    if (channels <= 0 || sink.count == 0) return mp3_error_decode;
    // Cuts an incomplete last frame: 7 stereo samples become 6.
    out.sample_count = sink.count - sink.count % size_t(channels);
    out.channels = channels;
    out.frequency = int(rate);
    out.samples = sink.release();
    return 0;
}

int decode_mp3_path(const std::string& path, Mp3Samples& out, size_t byte_limit) {
    std::string bytes;
    if (const int error = read_whole_file(path, bytes, byte_limit))
        return error == EFBIG ? mp3_error_limit : mp3_error_io;
    return decode_mp3_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, byte_limit);
}
