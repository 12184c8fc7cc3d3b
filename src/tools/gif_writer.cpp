// The GIF file writer: header, colour table, looping block, and per frame a
// graphic control block, the changed box and its LZW-compressed pixels.
#include "tools/gif_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "core/log.h"
#include "core/memory_budget.h"
#include "files/paths.h"
#include "graphics/palettes.h"
#include "platform/write_file.h"
#include "tools/gif_recorder.h"

namespace {

constexpr uint32_t last_code = 4095;

void put16(std::string& out, uint32_t value) {
    out.push_back(char(value & 0xFF));
    out.push_back(char((value >> 8) & 0xFF));
}

// Codes packed least significant bit first into bytes filled from bit 0.
// The owner makes room: at most two bytes per code.
struct BitSink {
    uint8_t* out = nullptr;
    uint64_t bits = 0;
    unsigned count = 0;

    void put(uint32_t code, unsigned size) {
        bits |= uint64_t(code) << count;
        count += size;
        while (count >= 8) {
            *out++ = uint8_t(bits);
            bits >>= 8;
            count -= 8;
        }
    }
};

// A frame's code stream, handed on to the file in data sub-blocks of 255
// bytes as they fill.
struct CodeWriter {
    std::vector<uint8_t> buffer;
    BitSink sink;

    // Room for n more codes.
    void make_room(size_t codes) {
        const size_t used = sink.out ? size_t(sink.out - buffer.data()) : 0;
        if (buffer.size() < used + 2 * codes + 8) buffer.resize(used + 2 * codes + 512);
        sink.out = buffer.data() + used;
    }
    void put(uint32_t code, unsigned size) { sink.put(code, size); }
    // Moves the full sub-blocks (with `all`, every byte and the partial
    // last byte) into the file, each after its length byte.
    void flush(std::string& file, bool all) {
        if (all && sink.count > 0) {
            make_room(1);
            *sink.out++ = uint8_t(sink.bits);
            sink.bits = 0;
            sink.count = 0;
        }
        const size_t used = size_t(sink.out - buffer.data());
        size_t at = 0;
        while (used - at >= 255 || (all && at < used)) {
            const size_t n = std::min<size_t>(255, used - at);
            file.push_back(char(n));
            file.append(reinterpret_cast<const char*>(buffer.data() + at), n);
            at += n;
        }
        std::memmove(buffer.data(), buffer.data() + at, used - at);
        sink.out = buffer.data() + (used - at);
    }
};

// The encoder's dictionary is one flat table indexed by (prefix << depth) |
// value, 0 meaning empty, so each pixel costs one table read. Codes are
// handed out in order, so clearing only has to empty the entries of the
// codes given out since the last clear.
struct Lzw {
    std::vector<uint16_t> table;
    std::vector<uint32_t> entry_of_code = std::vector<uint32_t>(last_code + 1);
    unsigned depth = 0;
    unsigned min_size = 0;
    uint32_t clear = 0;
    uint32_t end = 0;
    uint32_t size = 0;
    uint32_t next = 0;
    uint32_t prefix = 0;
    bool has_prefix = false;

    Lzw(unsigned depth_bits, unsigned minimum)
        : table(size_t(last_code + 1) << depth_bits), depth(depth_bits), min_size(minimum),
          clear(1u << minimum), end((1u << minimum) + 1), next(end) {}

    void empty_table() {
        for (uint32_t code = end + 1; code <= next; ++code) table[entry_of_code[code]] = 0;
        next = end;
        size = min_size + 1;
    }

    void begin_frame(CodeWriter& writer) {
        empty_table();
        has_prefix = false;
        writer.put(clear, min_size + 1);
    }

    void feed(CodeWriter& writer, const uint8_t* values, size_t n) {
        size_t i = 0;
        if (!has_prefix) {
            if (n == 0) return;
            prefix = values[0];
            has_prefix = true;
            i = 1;
        }
        uint16_t* const entries = table.data();
        uint32_t* const codes_at = entry_of_code.data();
        // Locals, so that the loop keeps its state in registers.
        BitSink sink = writer.sink;
        uint32_t p = prefix, code_size = size, code = next;
        for (; i < n; ++i) {
            const uint32_t value = values[i];
            const uint32_t index = (p << depth) | value;
            if (const uint32_t found = entries[index]) {
                p = found;
                continue;
            }
            sink.put(p, code_size);
            ++code;
            entries[index] = uint16_t(code);
            codes_at[code] = index;
            if (code >= (1u << code_size)) ++code_size;
            if (code == last_code) {
                sink.put(clear, code_size);
                next = code;
                empty_table();
                code = next;
                code_size = size;
            }
            p = value;
        }
        writer.sink = sink;
        prefix = p;
        size = code_size;
        next = code;
    }

    // The last prefix, two clear codes and the end code.
    void end_frame(CodeWriter& writer) {
        writer.put(prefix, size);
        writer.put(clear, size);
        writer.put(clear, size);
        writer.put(end, min_size + 1);
    }
};

struct Box {
    uint32_t x0, y0, x1, y1;  // x1, y1 exclusive
};

// The rectangle of pixels that differ; one pixel at (0, 0), which comes out
// transparent, when none does (also for a frame of one pixel).
Box changed_box(const uint8_t* current, const uint8_t* previous, uint32_t width, uint32_t height) {
    uint32_t top = height, left = width, right = 0, bottom = 0;
    bool changed = false;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* c = current + size_t(y) * width;
        const uint8_t* p = previous + size_t(y) * width;
        if (std::memcmp(c, p, width) == 0) continue;
        uint32_t first = 0, last = width - 1;
        while (c[first] == p[first]) ++first;
        while (c[last] == p[last]) --last;
        changed = true;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (!changed) return {0, 0, 1, 1};
    return {left, top, right + 1, bottom + 1};
}

// The colour-table index of every colour value: the value modulo the
// palette size, within the table's bits.
struct ValueMap {
    uint8_t of[256];
    bool spare_entry;  // the table's last entry is past the palette: no value maps to it
};

// The index a frame writes its unchanged pixels as, if any.
struct Transparency {
    bool used;
    uint8_t index;
};

// Below 256 colours the table's last entry lies past the palette, so no
// pixel can show it and it serves every frame. With 256 every index is a
// colour: a frame takes the highest index that none of its changed pixels
// (all of them in the first frame) shows, and only a frame whose changed
// pixels show all 256 goes without; its unchanged pixels are then written
// as the colours they are, which is what the frame before left there. The
// highest free index keeps 255 wherever colour 255 is not drawn, so such
// files stay as they were, and the box compresses as before in all but
// frames of noise.
Transparency frame_transparency(const ValueMap& map, unsigned table_size, const uint8_t* current,
                                const uint8_t* previous, uint32_t width, const Box& box) {
    if (map.spare_entry) return {true, uint8_t(table_size - 1)};
    bool shown[256] = {};
    for (uint32_t y = box.y0; y < box.y1; ++y) {
        const uint8_t* c = current + size_t(y) * width;
        const uint8_t* p = previous ? previous + size_t(y) * width : nullptr;
        for (uint32_t x = box.x0; x < box.x1; ++x)
            if (!p || map.of[c[x]] != map.of[p[x]]) shown[map.of[c[x]]] = true;
    }
    for (unsigned index = table_size; index-- > 0;)
        if (!shown[index]) return {true, uint8_t(index)};
    return {false, 0};
}

// One box row as the encoder takes it: values, unchanged pixels (with a
// previous frame) the transparent index, each repeated scale times.
void box_row(const ValueMap& map, uint8_t transparent, const uint8_t* current, const uint8_t* previous, uint32_t x0,
             uint32_t x1, uint32_t scale, uint8_t* out) {
    const uint32_t n = x1 - x0;
    current += x0;
    if (previous) {
        previous += x0;
        for (uint32_t x = 0; x < n; ++x) {
            const uint8_t value = map.of[current[x]];
            out[x] = value == map.of[previous[x]] ? transparent : value;
        }
    } else {
        for (uint32_t x = 0; x < n; ++x) out[x] = map.of[current[x]];
    }
    if (scale == 1) return;
    // Widen in place from the right end so no value is overwritten early.
    for (uint32_t x = n; x-- > 0;) std::memset(out + size_t(x) * scale, out[x], scale);
}

void write_frame(std::string& file, const GifFrames& frames, size_t k, const ValueMap& map, unsigned table_size,
                 uint32_t scale, Lzw& lzw, std::vector<uint8_t>& row, CodeWriter& writer) {
    const uint8_t* current = frames.frames[k];
    const uint8_t* previous = k > 0 ? frames.frames[k - 1] : nullptr;
    const Box box = previous ? changed_box(current, previous, frames.width, frames.height)
                             : Box{0, 0, frames.width, frames.height};
    const Transparency transparency = frame_transparency(map, table_size, current, previous, frames.width, box);
    // Without a transparent index every pixel is written as its value.
    if (!transparency.used) previous = nullptr;

    // Disposal 1 (leave the frame in place), and the transparent index when there is one.
    file += "\x21\xF9\x04";
    file.push_back(transparency.used ? '\x05' : '\x04');
    put16(file, frames.delay & 0xFFFF);
    file.push_back(char(transparency.index));
    file.push_back('\0');

    file.push_back('\x2C');
    put16(file, box.x0 * scale);
    put16(file, box.y0 * scale);
    put16(file, (box.x1 - box.x0) * scale);
    put16(file, (box.y1 - box.y0) * scale);
    file.push_back('\0');
    file.push_back(char(lzw.min_size));

    const size_t row_length = size_t(box.x1 - box.x0) * scale;
    row.resize(row_length);
    writer.make_room(1);
    lzw.begin_frame(writer);
    for (uint32_t y = box.y0; y < box.y1; ++y) {
        const size_t offset = size_t(y) * frames.width;
        box_row(map, transparency.index, current + offset, previous ? previous + offset : nullptr, box.x0, box.x1,
                scale, row.data());
        for (uint32_t repeat = 0; repeat < scale; ++repeat) {
            // Clear codes come at most once per 4000 codes, a few bytes each.
            writer.make_room(row_length + row_length / 1024 + 8);
            lzw.feed(writer, row.data(), row.size());
            writer.flush(file, false);
        }
    }
    writer.make_room(8);
    lzw.end_frame(writer);
    writer.flush(file, true);
    file.push_back('\0');
}

}  // namespace

uint8_t gif_palette_depth(uint16_t palette_size) {
    if (palette_size <= 1) return 1;
    return uint8_t(std::min(std::bit_width(unsigned(palette_size)), 8u));
}

void encode_gif(const GifFrames& frames, const Palette& palette, uint32_t scale, std::string& file) {
    const uint16_t palette_size = std::max<uint16_t>(palette.size, 1);
    const unsigned depth = gif_palette_depth(palette_size);
    const unsigned table_size = 1u << depth;

    file.assign("GIF89a");
    put16(file, frames.width * scale);
    put16(file, frames.height * scale);
    file.push_back(char(0xF0 | (depth - 1)));
    file.push_back('\0');
    file.push_back('\0');
    for (unsigned i = 0; i < table_size; ++i) {
        const uint32_t rgb = i < palette_size ? palette.colors[i] : (i << 16 | i);
        file.push_back(char(rgb >> 16));
        file.push_back(char(rgb >> 8));
        file.push_back(char(rgb));
    }
    if (frames.delay != 0) file.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);

    if (!frames.frames.empty()) {
        ValueMap map;
        map.spare_entry = palette_size < table_size;
        for (unsigned c = 0; c < 256; ++c) map.of[c] = uint8_t((c % palette_size) & (table_size - 1));
        Lzw lzw(depth, std::max(depth, 2u));
        std::vector<uint8_t> row;
        CodeWriter writer;
        for (size_t k = 0; k < frames.frames.size(); ++k)
            write_frame(file, frames, k, map, table_size, scale, lzw, row, writer);
    }
    file.push_back('\x3B');
}

void gif_write(const std::string& path, uint32_t scale) {
    const GifRecording recording = gif_recording();
    if (!recording.has_ring) {
        log_warning("No gif to end, no gif buffer was allocated.");
        return;
    }
    if (scale == 0) {
        log_warning("Couldn't make gif, gif scale cannot be 0.");
        return;
    }
    // 64-bit products: a 32-bit one wraps and lets a huge scale through.
    if (uint64_t(recording.width) * scale > 65535 || uint64_t(recording.height) * scale > 65535) {
        log_warning("Couldn't make gif, scaled size is too big.");
        return;
    }
    // The encoder walks every scaled pixel of every frame, and the file may
    // hold as many bytes: work and memory the game decides by two numbers,
    // refused before they start when the budget can't hold them.
    const uint64_t scaled_pixels = uint64_t(recording.width) * scale * recording.height * scale *
                                   std::max<uint64_t>(recording.frames.size(), 1);
    BudgetHold encoding;
    if (!encoding.take(scaled_pixels)) {
        log_warning("Couldn't make gif, its " + std::to_string(scaled_pixels) + " scaled pixels would be " +
                    over_budget_text() + ".");
        return;
    }
    std::string given = path, extension = ".gif";
    std::string resolved = find_file_ext(given, extension, true);
    if (resolved.size() <= 3 || !resolved.ends_with(".gif")) resolved += ".gif";
    // Asked before the work, which must not touch the file: the old
    // recording stays whole until the new one replaces it.
    if (file_writable(resolved) != 0) {
        log_warning("Failed to create gif file.");
        return;
    }
    const Palette& palette = installed_palette();
    log_info("palette bit depth: " + std::to_string(gif_palette_depth(palette.size)));

    // Encoded whole first and written once, through a temporary renamed
    // over the target: a kill at any moment leaves the old file or the new.
    GifFrames frames{recording.width, recording.height, recording.delay, recording.frames};
    std::string file;
    encode_gif(frames, palette, scale, file);
    bool opened = false;
    const int error = write_whole_file(resolved, file, &opened);
    if (!opened) {
        log_warning("Failed to create gif file.");
        return;
    }
    if (error) {
        log_warning("Failed to write gif file " + escape_log_text(resolved) + ": " + std::strerror(error) + ".");
        return;
    }
    log_info("Done writing gif file " + escape_log_text(resolved) + "!");
}
