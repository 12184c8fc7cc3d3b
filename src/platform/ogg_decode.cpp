/*
 * Decodes Ogg Vorbis from memory: vorbisfile pulls compressed bytes through callbacks that share
 * one MemorySource, and ov_read writes samples straight into the free tail of a SampleSink. The
 * source and the file object live on the stack of decode_ogg_bytes, so vorbisfile's state is
 * cleared before that function returns.
 */
#include "platform/ogg_decode.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/sample_sink.h"

namespace {

// The file's bytes as vorbisfile's data source.
struct MemorySource {
    const uint8_t* bytes;
    size_t size;
    // Never passes size, so the subtraction in read_memory can't wrap.
    size_t position = 0;
};

size_t read_memory(void* into, size_t item, size_t count, void* source) {
    MemorySource& m = *static_cast<MemorySource*>(source);
    if (item == 0) return 0;
    // Only whole items are handed over: with 10 bytes left and items of 4, two are copied and 2
    // bytes stay unread.
    const size_t items = std::min(count, (m.size - m.position) / item);
    std::memcpy(into, m.bytes + m.position, items * item);
    m.position += items * item;
    return items;
}

int seek_memory(void* source, ogg_int64_t offset, int whence) {
    MemorySource& m = *static_cast<MemorySource*>(source);
    const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(m.position) : ogg_int64_t(m.size);
    // The range is checked before adding, so the sum can't overflow. With size 100 and position
    // 40, SEEK_CUR accepts offsets from -40 to 60.
    if (offset < -base || offset > ogg_int64_t(m.size) - base) return -1;
    m.position = size_t(base + offset);
    return 0;
}

long tell_memory(void* source) { return long(static_cast<MemorySource*>(source)->position); }

struct VorbisCloser {
    OggVorbis_File* file;
    ~VorbisCloser() {
        if (file) ov_clear(file);
    }
};

}  // namespace

long decode_ogg_bytes(const uint8_t* bytes, size_t size, OggSamples& out, size_t byte_limit) {
    MemorySource source{bytes, size};
    OggVorbis_File file;
    // There is no close callback because the bytes belong to the caller.
    const ov_callbacks callbacks{read_memory, seek_memory, nullptr, tell_memory};
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0) return ogg_error_format;
    // Made only after a successful open, so each later return clears the file.
    VorbisCloser closer{&file};
    const vorbis_info* info = ov_info(&file, -1);
    if (!info || info->channels <= 0 || info->rate <= 0) return ogg_error_format;
    const int channels = info->channels;
    const long rate = info->rate;

    SampleSink sink(byte_limit);
    constexpr size_t piece_bytes = 16384;
    int first_link = -1;
    while (true) {
        // Room for a full piece is needed before each read, as ov_read writes directly into the
        // sink's buffer.
        if (!sink.reserve_more(piece_bytes / 2)) return sink.over_limit ? ogg_error_limit : ogg_error_memory;
        int link = 0;
        const long got = ov_read(&file, reinterpret_cast<char*>(sink.data + sink.count), int(piece_bytes), 0, 2, 1, &link);
        if (got == OV_HOLE) continue;  // a gap in the data: decoding goes on after it
        if (got <= 0) break;           // the end, or damage that ends the stream
        if (first_link < 0) first_link = link;
        // The new link's samples are already in the buffer but not yet counted, so leaving the
        // loop here drops them.
        if (link != first_link) {
            const vorbis_info* linked = ov_info(&file, link);
            if (!linked || linked->channels != channels || linked->rate != rate) break;
        }
        // got is in bytes: 4096 bytes are 2048 samples, or 1024 stereo frames.
        sink.count += size_t(got) / 2;
    }
    const size_t frames = sink.count / size_t(channels);
    if (frames == 0) return ogg_error_format;
    out.channels = channels;
    out.frequency = int(rate);
    out.samples = sink.release();
    return long(frames);
}
