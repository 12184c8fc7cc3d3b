// The eight draw-state slots. One is current; every drawing, text, memory
// and display operation acts on it.
//
// Slots live in one static table and never move, so the bookkeeping that
// clears references to deleted objects (forget_*_refs) can remember fields
// by slot. Setters touch only the fields they name.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "graphics/sprite_grid.h"

struct Font;
struct MemoryChunk;
struct Surface;
struct Window;

struct DrawState {
    Window* window = nullptr;
    Surface* target = nullptr;
    int32_t camera_x = 0;
    int32_t camera_y = 0;
    // Inclusive on all four sides; empty when x1 < x0 or y1 < y0.
    int32_t clip_x0 = 0;
    int32_t clip_x1 = 0;
    int32_t clip_y0 = 0;
    int32_t clip_y1 = 0;
    uint8_t color1 = 0;
    uint8_t color2 = 0;
    // palette_map, transparent and sprite_fill make up the sprite ink.
    // Write them only through their setters, which call note_ink_change.
    uint8_t palette_map[256] = {};
    uint16_t fill_pattern = 0;
    // Set: pattern bits select colour 2. Clear: they leave the pixel untouched.
    uint8_t two_colors = 0;
    Surface* spritesheet = nullptr;
    SpriteGrid sheet_grid;
    SpriteGrid sprite_grid;
    uint8_t transparent[256] = {};
    // Per colour index: pattern << 16 | colour 2 << 8 | colour 1.
    uint32_t sprite_fill[256] = {};
    // A fresh number from one counter for every slot at each change of the
    // sprite ink, so one number always stands for one content of the three
    // tables: caches built from them compare this alone.
    uint64_t ink_version = 0;
    // 65,536 bytes owned by the slot; entry destination × 256 + source is
    // what drawing source over destination stores. Write it only through
    // set_blend_entry and reset_blend, which keep the two fields below right.
    uint8_t* blend_table = nullptr;
    // The same table transposed (entry source × 256 + destination), in the
    // same allocation: a span of one source colour reads one contiguous
    // 256-byte column.
    uint8_t* blend_by_source = nullptr;
    // How many entries differ from the identity (entry = source): 0 lets
    // the pixel writers skip the table.
    uint32_t blend_changes = 0;
    Font* font = nullptr;
    MemoryChunk* chunk = nullptr;
};

// Takes the first free slot, copies the current state into it, gives it a
// fresh identity blend table and makes it current; returns the slot index.
// With every slot in use, or when the table cannot be allocated, it reports
// it and returns 0 with the current state unchanged.
uint8_t new_state();
void use_state(uint8_t index);
// Frees a slot other than the current one.
void free_state(uint8_t index);

namespace draw_state_detail {
extern DrawState* current;    // read through current_state() only
extern uint64_t generation;   // read through draw_generation() only
}
// Inline: every span and pixel starts here.
inline DrawState* current_state() { return draw_state_detail::current; }

// A number that changes with everything deciding where a sprite cell lands
// and which routine writes it: which slot is current, and any slot's target,
// camera, clip, spritesheet, sprite grid, ink or blend table. What is worked
// out from those once and kept (the sprite cells' placement) compares this
// number alone, so every writer of those fields calls note_draw_change.
inline uint64_t draw_generation() { return draw_state_detail::generation; }
inline void note_draw_change() { ++draw_state_detail::generation; }
// The slot of that index (whether in use or not), or null past the table.
DrawState* state_slot(uint8_t index);
// Graphics shutdown: frees the current state's blend table. Nothing may
// draw afterwards.
void free_current_blend_table();

// Each forget operation sets every field (of every slot) that points at the
// object to null and records those fields, replacing the previous record.
void forget_chunk_refs(MemoryChunk* chunk);
void forget_window_refs(Window* window);
void forget_font_refs(Font* font);
// Target, then spritesheet, slot by slot.
void forget_surface_refs(Surface* surface);
// A deleted chunk: every field that pointed at it points at the replacement.
void replace_chunk_refs(MemoryChunk* gone, MemoryChunk* replacement);
// Writes the replacement into every recorded field; with clear, forgets them.
void redirect_forgotten_refs(void* replacement, bool clear);
void clear_forgotten_refs();
// How many fields the last forget operation recorded.
int forgotten_ref_count();

// Gives the state a fresh ink version (and notes a draw change); every
// writer of palette_map, transparent or sprite_fill calls it.
void note_ink_change(DrawState& state);

void set_camera(int32_t x, int32_t y);
void reset_camera();
void move_camera(int32_t dx, int32_t dy);
// A relative rectangle is given in drawing coordinates (the camera applies).
void set_clip(int32_t x, int32_t y, int32_t w, int32_t h, bool relative);
void reset_clip();
void set_colors_packed(uint16_t value);
void set_colors(uint8_t c1, uint8_t c2);
// With screen: the current window's screen palette map (nothing without a window).
void set_pal_entry(uint8_t c, uint8_t c2, bool screen);
void set_pal_table(const std::vector<std::pair<uint8_t, uint8_t>>& map, bool screen);
void reset_pal();
void set_palt(uint8_t c, uint8_t flag);
void set_blend_entry(uint8_t source, uint8_t destination, uint8_t value);
void reset_blend();
uint8_t get_blend_entry(uint8_t source, uint8_t destination);
void blend_pixel(uint8_t source, uint8_t& destination);
