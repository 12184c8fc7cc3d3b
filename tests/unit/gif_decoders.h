// Two decoders that share no code with the engine read the GIF files the
// writer makes: giflib's giftext (the boxes and the raw colour indices of
// every image) and Pillow (screen, loop, delays, transparency and every
// frame composed over the ones before it, as RGB).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

struct CommandResult {
    int status = -1;
    std::string out;
};

inline CommandResult run_command(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> chunk;
    size_t n;
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) result.out.append(chunk.data(), n);
    result.status = pclose(pipe);
    return result;
}

// giflib's reading of a file.
struct GiflibImage {
    int left = 0, top = 0, width = 0, height = 0;
    int delay = -1, transparent = -1;
};
struct GiflibFile {
    bool ok = false;
    std::string error;
    int screen_width = 0, screen_height = 0;
    std::vector<GiflibImage> images;
    std::string indices;  // every image's colour indices, row by row, one after the other
};

inline GiflibFile read_with_giflib(const std::string& path) {
    GiflibFile file;
    const CommandResult text = run_command("giftext '" + path + "'");
    const CommandResult raw = run_command("giftext -r '" + path + "'");
    file.ok = text.status == 0 && raw.status == 0 && text.out.find("GIF-LIB error") == std::string::npos &&
              raw.out.find("GIF-LIB error") == std::string::npos;
    if (!file.ok) {
        file.error = text.out.substr(0, 300) + raw.out.substr(0, 300);
        return file;
    }
    file.indices = raw.out;
    std::istringstream in(text.out);
    int delay = -1, transparent = -1;
    for (std::string line; std::getline(in, line);) {
        int a, b, c, d;
        if (std::sscanf(line.c_str(), " Screen Size - Width = %d, Height = %d.", &a, &b) == 2) {
            file.screen_width = a;
            file.screen_height = b;
        } else if (std::sscanf(line.c_str(), " DelayTime: %d", &a) == 1) {
            delay = a;
        } else if (std::sscanf(line.c_str(), " Transparent Index: %d", &a) == 1) {
            transparent = a;
        } else if (std::sscanf(line.c_str(), " Image Size - Left = %d, Top = %d, Width = %d, Height = %d.", &a, &b, &c,
                               &d) == 4) {
            file.images.push_back({a, b, c, d, delay, transparent});
        }
    }
    return file;
}

// Pillow's reading of a file.
struct PillowFrame {
    int left = 0, top = 0, right = 0, bottom = 0;  // the image's box
    int duration = -1;                             // milliseconds
    int transparency = -1;
    std::vector<uint32_t> rgb;  // the whole screen after this frame, 0xRRGGBB
};
struct PillowFile {
    bool ok = false;
    std::string error;
    int width = 0, height = 0;
    int loop = -1;  // -1: no looping block
    std::vector<PillowFrame> frames;
};

inline const char* pillow_script = R"py(
import sys
from PIL import Image, GifImagePlugin
GifImagePlugin.LOADING_STRATEGY = GifImagePlugin.LoadingStrategy.RGB_AFTER_DIFFERENT_PALETTE_ONLY
for path in sys.argv[1:]:
    try:
        with Image.open(path) as im:
            print("file", im.size[0], im.size[1], im.info.get("loop", -1), im.n_frames)
            for k in range(im.n_frames):
                im.seek(k)
                box = im.tile[0][1] if im.tile else (0, 0, 0, 0)
                im.load()
                rgb = im.convert("RGB").tobytes().hex()
                print("frame", *box, im.info.get("duration", -1), im.info.get("transparency", -1), rgb)
    except Exception as e:
        print("error", repr(e).replace("\n", " "))
)py";

// Reads several files in one run of Python.
inline std::vector<PillowFile> read_with_pillow(const std::vector<std::string>& paths) {
    // One script file per process: test processes run side by side, and one
    // rewriting a shared file while another's Python reads it gave no answer.
    const std::string script_path = testing::TempDir() + "zelto_pillow_read_" + std::to_string(getpid()) + ".py";
    std::ofstream(script_path) << pillow_script;
    std::string command = "/usr/bin/python3 '" + script_path + "'";
    for (const std::string& path : paths) command += " '" + path + "'";
    const CommandResult result = run_command(command);
    std::remove(script_path.c_str());
    std::vector<PillowFile> files;
    std::istringstream in(result.out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "file") {
            PillowFile file;
            int count = 0;
            words >> file.width >> file.height >> file.loop >> count;
            file.ok = true;
            files.push_back(file);
        } else if (kind == "frame" && !files.empty()) {
            PillowFrame frame;
            std::string hex;
            words >> frame.left >> frame.top >> frame.right >> frame.bottom >> frame.duration >> frame.transparency >>
                hex;
            for (size_t i = 0; i + 6 <= hex.size(); i += 6) frame.rgb.push_back(uint32_t(std::stoul(hex.substr(i, 6), nullptr, 16)));
            files.back().frames.push_back(frame);
        } else if (kind == "error") {
            PillowFile file;
            file.error = line;
            files.push_back(file);
        } else {
            PillowFile file;
            file.error = "unexpected output: " + line;
            files.push_back(file);
        }
    }
    return files;
}

inline PillowFile read_with_pillow(const std::string& path) {
    std::vector<PillowFile> files = read_with_pillow(std::vector<std::string>{path});
    if (files.size() != 1) {
        PillowFile failed;
        failed.error = "no answer from Pillow";
        return failed;
    }
    return files[0];
}
