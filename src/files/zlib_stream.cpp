// One-call zlib compression and bounded decompression.
#include "files/zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

namespace {

// Inflate is fed and drained in pieces no larger than zlib's 32-bit counters.
constexpr size_t max_piece = std::numeric_limits<uInt>::max();

struct InflateStream {
    z_stream z{};
    bool open = false;
    ~InflateStream() {
        if (open) inflateEnd(&z);
    }
};

}  // namespace

int inflate_bounded(const uint8_t* source, size_t length, size_t limit, std::string& out) {
    out.clear();
    InflateStream stream;
    if (inflateInit(&stream.z) != Z_OK) return Z_MEM_ERROR;
    stream.open = true;
    z_stream& z = stream.z;
    size_t fed = 0;
    size_t produced = 0;
    try {
        while (true) {
            if (z.avail_in == 0 && fed < length) {
                const size_t piece = std::min(length - fed, max_piece);
                z.next_in = const_cast<Bytef*>(source + fed);
                z.avail_in = uInt(piece);
                fed += piece;
            }
            // Room for the next piece: double what came so far, within the
            // limit; a full buffer gets a one-byte probe that tells a stream
            // which ends here from one which needs more.
            uint8_t probe = 0;
            const bool full = produced == limit;
            if (!full && out.size() == produced)
                out.resize(produced + std::min({limit - produced, std::max<size_t>(produced, 1 << 16), max_piece}));
            z.next_out = full ? &probe : reinterpret_cast<Bytef*>(out.data() + produced);
            z.avail_out = full ? 1 : uInt(std::min(out.size() - produced, max_piece));
            const uInt room = z.avail_out;
            const int status = inflate(&z, Z_NO_FLUSH);
            const size_t made = room - z.avail_out;
            if (full && made > 0) {
                out.resize(produced);
                return Z_BUF_ERROR;
            }
            produced += made;
            if (status == Z_STREAM_END) break;
            if (status == Z_NEED_DICT) return Z_DATA_ERROR;
            if (status == Z_BUF_ERROR) {
                // No progress was possible: the input is used up before the
                // stream ended.
                if (z.avail_in == 0 && fed == length) return Z_DATA_ERROR;
                continue;
            }
            if (status != Z_OK) return status == Z_MEM_ERROR ? Z_MEM_ERROR : Z_DATA_ERROR;
        }
    } catch (const std::bad_alloc&) {
        out.clear();
        return Z_MEM_ERROR;
    }
    out.resize(produced);
    return Z_OK;
}

int compress_into(const uint8_t* source, size_t length, int level, std::string& out, size_t reserve_front,
                  size_t reserve_back) {
    uLongf size = compressBound(uLong(length));
    try {
        out.assign(reserve_front + size + reserve_back, '\0');
    } catch (const std::bad_alloc&) {
        out.clear();
        return Z_MEM_ERROR;
    }
    const int status = compress2(reinterpret_cast<Bytef*>(out.data() + reserve_front), &size, source,
                                 uLong(length), level);
    if (status != Z_OK) {
        out.clear();
        return status;
    }
    out.resize(reserve_front + size + reserve_back);
    return Z_OK;
}
