// The draw-state slot table, the forgotten-reference bookkeeping and the
// setters of camera, clip, colours, palette maps, transparency and blending.
#include "graphics/draw_state.h"

#include <algorithm>
#include <cstring>

#include "core/allocation.h"
#include "core/log.h"
#include "core/memory_chunks.h"
#include "graphics/hooks.h"
#include "graphics/surfaces.h"

namespace {

constexpr int slot_count = 8;
constexpr int max_forgotten = 16;
constexpr size_t blend_size = 65536;

DrawState slots[slot_count];
uint8_t in_use[slot_count] = {};

// A remembered field: which slot, and which of its object pointers.
enum class RefField : uint8_t { window, target, spritesheet, font, chunk };
struct ForgottenRef {
    uint8_t slot;
    RefField field;
    // A target field's clip corner when it was forgotten: every redirect
    // fits that clip to the new target, so a stop on the one-pixel surface
    // in between does not shrink the clip for good.
    int32_t clip_x1 = 0;
    int32_t clip_y1 = 0;
};
ForgottenRef forgotten[max_forgotten];
int forgotten_count = 0;
uint64_t last_ink_version = 0;

// Both halves: entry d × 256 + s = s, and transposed s × 256 + d = s.
void fill_identity(uint8_t* table) {
    for (size_t d = 0; d < 256; ++d)
        for (size_t s = 0; s < 256; ++s) table[d * 256 + s] = uint8_t(s);
    for (size_t s = 0; s < 256; ++s) std::memset(table + blend_size + s * 256, int(s), 256);
}

// Records one field when it points at the object, and clears it.
template <typename T>
void forget_ref(T*& field, const T* object, uint8_t slot, RefField which) {
    if (field != object) return;
    note_draw_change();
    if (forgotten_count < max_forgotten) {
        const DrawState& s = slots[slot];
        forgotten[forgotten_count++] = {slot, which, s.clip_x1, s.clip_y1};
    }
    field = nullptr;
}

}  // namespace

DrawState* draw_state_detail::current = nullptr;
// Starts above 0, which caches take for "never worked out".
uint64_t draw_state_detail::generation = 1;
using draw_state_detail::current;

namespace {

// The memory chunks act on the current state's chunk.
void make_current(DrawState& slot) {
    current = &slot;
    set_current_chunk_field(&slot.chunk);
    note_draw_change();
}

}  // namespace

uint8_t new_state() {
    int free_slot = -1;
    for (int i = 0; i < slot_count; ++i) {
        if (!in_use[i]) {
            free_slot = i;
            break;
        }
    }
    if (free_slot < 0) {
        log_warning("All 8 available concurrent states are already in use.");
        return 0;
    }
    // The table comes first: a failed allocation must leave the current
    // state as it was, never a current slot without a blend table.
    uint8_t* table = new_byte_array(2 * blend_size);
    if (!table) {
        log_error("Couldn't allocate memory for new state's blend table.");
        return 0;
    }
    fill_identity(table);
    DrawState& slot = slots[free_slot];
    if (current) slot = *current;
    slot.blend_table = table;
    slot.blend_by_source = table + blend_size;
    slot.blend_changes = 0;
    in_use[free_slot] = 1;
    make_current(slot);
    return uint8_t(free_slot);
}

void use_state(uint8_t index) {
    if (index < slot_count && in_use[index]) make_current(slots[index]);
}

void free_state(uint8_t index) {
    // Freeing the current slot would leave drawing without a blend table.
    if (index >= slot_count || &slots[index] == current) return;
    delete[] slots[index].blend_table;
    slots[index].blend_table = nullptr;
    slots[index].blend_by_source = nullptr;
    in_use[index] = 0;
}

DrawState* state_slot(uint8_t index) { return index < slot_count ? &slots[index] : nullptr; }

void free_current_blend_table() {
    if (!current) return;
    delete[] current->blend_table;
    current->blend_table = nullptr;
    current->blend_by_source = nullptr;
    current->blend_changes = 0;
    note_draw_change();
}

void forget_chunk_refs(MemoryChunk* chunk) {
    forgotten_count = 0;
    for (uint8_t i = 0; i < slot_count; ++i) forget_ref(slots[i].chunk, chunk, i, RefField::chunk);
}

void replace_chunk_refs(MemoryChunk* gone, MemoryChunk* replacement) {
    forget_chunk_refs(gone);
    if (replacement) redirect_forgotten_refs(replacement, false);
    clear_forgotten_refs();
}

void forget_window_refs(Window* window) {
    forgotten_count = 0;
    for (uint8_t i = 0; i < slot_count; ++i) forget_ref(slots[i].window, window, i, RefField::window);
}

void forget_font_refs(Font* font) {
    forgotten_count = 0;
    for (uint8_t i = 0; i < slot_count; ++i) forget_ref(slots[i].font, font, i, RefField::font);
}

void forget_surface_refs(Surface* surface) {
    forgotten_count = 0;
    for (uint8_t i = 0; i < slot_count; ++i) {
        forget_ref(slots[i].target, surface, i, RefField::target);
        forget_ref(slots[i].spritesheet, surface, i, RefField::spritesheet);
    }
}

void redirect_forgotten_refs(void* replacement, bool clear) {
    note_draw_change();
    for (int i = 0; i < forgotten_count; ++i) {
        DrawState& s = slots[forgotten[i].slot];
        switch (forgotten[i].field) {
        case RefField::window: s.window = static_cast<Window*>(replacement); break;
        case RefField::target:
            s.target = static_cast<Surface*>(replacement);
            // The clip was made for the old target: keep it inside the new
            // one, or the writers (which trust the clip) would run past it.
            if (s.target) {
                s.clip_x1 = std::min(forgotten[i].clip_x1, s.target->width - 1);
                s.clip_y1 = std::min(forgotten[i].clip_y1, s.target->height - 1);
            }
            break;
        case RefField::spritesheet: s.spritesheet = static_cast<Surface*>(replacement); break;
        case RefField::font: s.font = static_cast<Font*>(replacement); break;
        case RefField::chunk: s.chunk = static_cast<MemoryChunk*>(replacement); break;
        }
    }
    if (clear) forgotten_count = 0;
}

void clear_forgotten_refs() { forgotten_count = 0; }

int forgotten_ref_count() { return forgotten_count; }

void note_ink_change(DrawState& state) {
    state.ink_version = ++last_ink_version;
    note_draw_change();
}

void set_camera(int32_t x, int32_t y) {
    current->camera_x = x;
    current->camera_y = y;
    note_draw_change();
}

void reset_camera() { set_camera(0, 0); }

void move_camera(int32_t dx, int32_t dy) {
    // Wraps rather than overflowing.
    current->camera_x = int32_t(uint32_t(current->camera_x) + uint32_t(dx));
    current->camera_y = int32_t(uint32_t(current->camera_y) + uint32_t(dy));
    note_draw_change();
}

void set_clip(int32_t x, int32_t y, int32_t w, int32_t h, bool relative) {
    DrawState& s = *current;
    const int64_t width = s.target ? s.target->width : 0;
    const int64_t height = s.target ? s.target->height : 0;
    // 64-bit so that huge positions and sizes cannot overflow into a
    // rectangle that looks valid.
    int64_t left = x, top = y;
    if (relative) {
        left -= s.camera_x;
        top -= s.camera_y;
    }
    auto to_i32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    s.clip_x0 = to_i32(std::max<int64_t>(left, 0));
    s.clip_y0 = to_i32(std::max<int64_t>(top, 0));
    s.clip_x1 = to_i32(std::min<int64_t>(left + w, width) - 1);
    s.clip_y1 = to_i32(std::min<int64_t>(top + h, height) - 1);
    note_draw_change();
}

void reset_clip() {
    DrawState& s = *current;
    if (!s.target) return;
    s.clip_x0 = 0;
    s.clip_x1 = s.target->width - 1;
    s.clip_y0 = 0;
    s.clip_y1 = s.target->height - 1;
    note_draw_change();
}

void set_colors_packed(uint16_t value) { set_colors(uint8_t(value & 0xFF), uint8_t(value >> 8)); }

void set_colors(uint8_t c1, uint8_t c2) {
    current->color1 = c1;
    current->color2 = c2;
}

void set_pal_entry(uint8_t c, uint8_t c2, bool screen) {
    if (!screen) {
        current->palette_map[c] = c2;
        note_ink_change(*current);
        return;
    }
    if (!current->window) return;
    if (uint8_t* map = screen_palette_map_of_window(current->window)) map[c] = c2;
}

void set_pal_table(const std::vector<std::pair<uint8_t, uint8_t>>& map, bool screen) {
    for (const auto& [c, c2] : map) set_pal_entry(c, c2, screen);
}

void reset_pal() {
    DrawState& s = *current;
    uint8_t* screen_map = s.window ? screen_palette_map_of_window(s.window) : nullptr;
    for (int c = 0; c < 256; ++c) {
        s.palette_map[c] = uint8_t(c);
        if (screen_map) screen_map[c] = uint8_t(c);
    }
    std::memset(s.transparent, 0, sizeof s.transparent);
    s.transparent[0] = 1;
    note_ink_change(s);
}

void set_palt(uint8_t c, uint8_t flag) {
    current->transparent[c] = flag;
    note_ink_change(*current);
}

void set_blend_entry(uint8_t source, uint8_t destination, uint8_t value) {
    DrawState& s = *current;
    uint8_t& entry = s.blend_table[size_t(destination) * 256 + source];
    // Keep the count of entries that differ from the identity exact.
    if (entry != source) --s.blend_changes;
    if (value != source) ++s.blend_changes;
    entry = value;
    s.blend_by_source[size_t(source) * 256 + destination] = value;
    note_draw_change();
}

void reset_blend() {
    fill_identity(current->blend_table);
    current->blend_changes = 0;
    note_draw_change();
}

uint8_t get_blend_entry(uint8_t source, uint8_t destination) {
    return current->blend_table[size_t(destination) * 256 + source];
}

void blend_pixel(uint8_t source, uint8_t& destination) {
    destination = current->blend_table[size_t(destination) * 256 + source];
}
