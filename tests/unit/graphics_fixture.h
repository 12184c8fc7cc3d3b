// A graphics test's world: a draw state, the system chunk current, graphics
// started (with its windows and fonts) once per process, and every drawing setting at its reset value.
// Surfaces a test registers are deleted afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/sequences.h"
#include "core/memory_chunks.h"
#include "graphics/draw_state.h"
#include "graphics/pixels.h"
#include "graphics/surfaces.h"
#include "process_state.h"

class GraphicsTest : public ProcessStateTest {
protected:
    void SetUp() override {
        if (!current_state()) new_state();
        if (!find_chunk(system_chunk_name)) create_chunk(1, system_chunk_name);
        select_chunk(system_chunk_name);
        if (!pixel_surface()) {
            ::testing::internal::CaptureStdout();
            start_graphics();
            ::testing::internal::GetCapturedStdout();
        }
        reset_target();
        reset_camera();
        reset_pal();
        set_fill_pattern(0, false);
        reset_blend();
        set_colors(0, 0);
    }

    void TearDown() override {
        ::testing::internal::CaptureStdout();
        select_chunk(system_chunk_name);
        for (const std::string& name : made)
            if (Surface* s = find_surface(name)) {
                s->is_protected = 0;
                delete_surface(name);
            }
        reset_target();
        ::testing::internal::GetCapturedStdout();
    }

    // A registered surface, made quietly, its pixels cleared to fill.
    Surface* make(const std::string& name, int width, int height, uint8_t fill = 0) {
        ::testing::internal::CaptureStdout();
        int32_t address = -1;
        Surface* s = create_surface(uint32_t(width), uint32_t(height), name, address);
        ::testing::internal::GetCapturedStdout();
        made.push_back(name);
        if (s) std::memset(surface_pixels(s), fill, size_t(width) * size_t(height));
        return s;
    }

    // Makes the surface the target with the clip over all of it.
    void target(Surface* s) {
        current_state()->target = s;
        reset_clip();
    }

    // Runs the calls with standard output captured; returns its lines
    // without the quit request that an error outside Lua adds.
    template <typename Calls>
    std::vector<std::string> logged(Calls calls) {
        ::testing::internal::CaptureStdout();
        calls();
        std::istringstream in(::testing::internal::GetCapturedStdout());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line != "  . Quitting required.") lines.push_back(line);
        return lines;
    }

    std::vector<std::string> made;
};
