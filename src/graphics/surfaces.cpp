// Surface records and their regions, the registry, the one-pixel surface,
// the draw target, and graphics start-up, reset and shutdown. Loading from
// PNG files and data strings is in surface_sources.cpp.
#include "graphics/surfaces.h"

#include <unordered_map>
#include <vector>

#include "core/allocation.h"
#include "core/log.h"
#include "files/watch.h"
#include "graphics/draw_state.h"
#include "graphics/hooks.h"
#include "graphics/palettes.h"
#include "graphics/pixels.h"
#include "graphics/row_kernels.h"

namespace {

// Each record is stored under its own name. Erasing an entry frees nothing: the record must still
// go through destroy_surface_record.
std::unordered_map<std::string, Surface*> registry;
// Null until gfx_init and again after gfx_delete_surfaces.
Surface* the_pixel_surface = nullptr;
bool gfx_initialized = false;

std::string region_name(const std::string& surface_name) { return surface_name + "_srf"; }

// The draw-state settings that start-up and every reset restore.
void reset_drawing_settings() {
    // The clip isn't restored here; gfx_init and gfx_soft_reset handle it themselves, along with
    // the target.
    reset_camera();
    reset_pal();
    set_fill_pattern(0, false);
    reset_sfillp();
    reset_blend();
}

// Returns copies of the names, because delete_surface erases from the registry and would
// invalidate an iterator still walking it.
std::vector<std::string> registered_names(bool only_targeted) {
    std::vector<std::string> names;
    for (const auto& [name, surface] : registry)
        if (!only_targeted || surface->targeted) names.push_back(name);
    return names;
}

}  // namespace

Surface* make_surface_record(uint32_t width, uint32_t height, const std::string& name, int32_t& address) {
    if (name.empty()) {
        log_error("Cannot create a surface with an empty name.");
        return nullptr;
    }
    if (width == 0 || height == 0) {
        log_error("Cannot create a surface with width or height 0.");
        return nullptr;
    }
    // Widened before multiplying: 65536 × 65536 would wrap to 0 in 32 bits and pass as a tiny
    // request.
    const uint64_t size = uint64_t(width) * height;
    // Past 32 bits (a negative size as an unsigned one) the request fails
    // as any other; below that, a size over the ceiling says so.
    if (size <= UINT32_MAX && over_request_ceiling(size)) {
        log_error("Could not create surface '" + escape_log_text(name) + "' of " + std::to_string(width) + " x " +
                  std::to_string(height) + " pixels: " + over_ceiling_text + ".");
        return nullptr;
    }
    const std::string chunk_name = chunk_info();
    RegionCell* cell = nullptr;
    if (size <= UINT32_MAX) {
        // A negative address is overwritten with the chosen offset, which the caller sees through
        // the reference; an explicit one is used as given or the request fails.
        if (address < 0) {
            uint32_t offset = 0;
            cell = request_region(uint32_t(size), region_name(name), &offset, true);
            if (cell) address = int32_t(offset);
        } else if (!(address == 0 && chunk_name == system_chunk_name)) {
            // Byte 0 of the system chunk is the one-pixel surface's pixel:
            // a surface placed over it would change whenever the fallback
            // target is drawn to.
            cell = request_region_at(uint32_t(address), uint32_t(size), region_name(name), true);
        }
    }
    // A size beyond 32 bits, a refused region and byte 0 of the system chunk all end here with a
    // null cell. No record has been allocated yet, so there is nothing to undo.
    if (!cell) {
        log_error("Could not create surface '" + escape_log_text(name) + "': memory req failed.");
        return nullptr;
    }
    const DrawState& state = *current_state();
    Surface* surface = new Surface;
    surface->name = name;
    surface->width = int32_t(width);
    surface->height = int32_t(height);
    surface->pixels = cell;
    surface->chunk_name = chunk_name;
    surface->address = uint32_t(address);
    // The cell size comes from the current draw state's sheet grid, so a new surface starts with
    // the cells in use rather than a fixed size. That grid must therefore be set before any
    // surface is made, which gfx_init does.
    surface->grid = make_sprite_grid(int32_t(width), int32_t(height), 0, 0, state.sheet_grid.cell_width,
                                     state.sheet_grid.cell_height, -1);
    return surface;
}

void destroy_surface_record(Surface* surface) {
    if (!surface) return;
    // The region is freed with its own chunk selected, then the caller's selection is restored.
    const std::string previous = chunk_info();
    select_chunk(surface->chunk_name);
    // By handle: a surface named like a window's screen shares its region
    // name, and must never free the screen's region.
    free_region_cell(surface->pixels);
    select_chunk(previous);
    // Both calls must come before the delete, or draw states would keep pointing at a freed
    // record. Passing false keeps the list of former users, so a replacement can still claim them
    // with a second redirect.
    forget_surface_refs(surface);
    redirect_forgotten_refs(the_pixel_surface, false);
    delete surface;
}

Surface* pixel_surface() { return the_pixel_surface; }

Surface* create_surface(uint32_t width, uint32_t height, const std::string& name, int32_t& address) {
    Surface* surface = make_surface_record(width, height, name, address);
    if (!surface) return nullptr;
    // This overwrites any entry of the same name without freeing its record, so callers first
    // clear the name with begin_surface_replacement or take one from unique_surface_name.
    registry[name] = surface;
    log_info("Created the " + std::to_string(width) + " x " + std::to_string(height) + " surface '" +
             escape_log_text(name) + "'.");
    return surface;
}

bool begin_surface_replacement(const std::string& name, bool warn) {
    auto it = registry.find(name);
    if (it == registry.end()) {
        // Users recorded by an earlier, unrelated deletion must not be moved to the surface about
        // to be created.
        clear_forgotten_refs();
        return true;
    }
    // A window's overlay points at this record; destroying it would leave
    // the window with a freed surface.
    if (it->second->is_protected) {
        log_warning("Cannot delete protected surface '" + escape_log_text(name) + "'.");
        return false;
    }
    if (warn) log_warning("Surface '" + escape_log_text(name) + "' already exists, deleting it.");
    // The pointer is saved first because erase invalidates the iterator.
    Surface* old = it->second;
    registry.erase(it);
    destroy_surface_record(old);
    return true;
}

std::string replace_surface(uint32_t width, uint32_t height, const std::string& name, int32_t address) {
    // From here the old surface is gone, even if creating the new one fails; its users then stay
    // on the one-pixel surface. The address is a local copy, so an offset chosen by the allocator
    // isn't reported back.
    if (!begin_surface_replacement(name)) return "";
    Surface* surface = create_surface(width, height, name, address);
    if (!surface) return "";
    redirect_forgotten_refs(surface, true);
    return name;
}

std::string unique_surface_name() {
    // Counts from 1 on each call, so gaps are filled: with "1" and "3" registered the result is
    // "2", and a deleted number is handed out again.
    for (uint64_t n = 1;; ++n) {
        std::string name = std::to_string(n);
        if (!registry.contains(name)) return name;
    }
}

std::string new_unique_surface(uint32_t width, uint32_t height, int32_t address) {
    const std::string name = unique_surface_name();
    return create_surface(width, height, name, address) ? name : "";
}

void delete_surface(const std::string& name) {
    auto it = registry.find(name);
    if (it == registry.end()) {
        log_warning("Could not delete inexistant surface '" + escape_log_text(name) + "'.");
        return;
    }
    if (it->second->is_protected) {
        log_warning("Cannot delete protected surface '" + escape_log_text(name) + "'.");
        return;
    }
    Surface* surface = it->second;
    registry.erase(it);
    destroy_surface_record(surface);
    // Only deletion by name ends the watch. begin_surface_replacement leaves it alone, since
    // reloading a watched PNG passes through there and must stay watched. The name is still read
    // here after the registry entry is gone, so callers must not pass a reference to the
    // registry's own key.
    unwatch_resource(name, 'p');
    log_info("Deleted surface '" + escape_log_text(name) + "'.");
}

bool surface_exists(const std::string& name) { return registry.contains(name); }

Surface* find_surface(const std::string& name) {
    auto it = registry.find(name);
    return it == registry.end() ? nullptr : it->second;
}

void surface_memory_of_record(const Surface* surface, uint32_t* address, uint32_t* size, std::string* chunk_name) {
    if (address) *address = surface->address;
    // The product can't overflow for a record from make_surface_record, which refuses sizes past
    // 32 bits.
    if (size) *size = uint32_t(surface->width) * uint32_t(surface->height);
    if (chunk_name) *chunk_name = surface->chunk_name;
}

void surface_size_of_record(const Surface* surface, int32_t* width, int32_t* height) {
    if (width) *width = surface->width;
    if (height) *height = surface->height;
}

void surface_memory(const std::string& name, uint32_t* address, uint32_t* size, std::string* chunk_name) {
    if (const Surface* surface = find_surface(name)) surface_memory_of_record(surface, address, size, chunk_name);
}

void surface_size(const std::string& name, int32_t* width, int32_t* height) {
    if (const Surface* surface = find_surface(name)) surface_size_of_record(surface, width, height);
}

void set_surface_protected(const std::string& name, uint8_t flag) {
    if (Surface* surface = find_surface(name)) surface->is_protected = flag;
}

void set_target(const std::string& name) {
    Surface* surface = find_surface(name);
    if (!surface) {
        log_error("Cannot target inexistant surface '" + escape_log_text(name) + "'.");
        return;
    }
    current_state()->target = surface;
    // Stays set after the target moves elsewhere, so gfx_soft_reset(false) also finds surfaces
    // that were targeted only for a while.
    surface->targeted = 1;
    note_draw_change();
    reset_clip();
}

void reset_target() {
    DrawState& s = *current_state();
    // Unlike set_target this marks nothing as targeted: neither screens nor the one-pixel surface
    // are registered, so the reset would not find them.
    s.target = s.window ? screen_of_window(s.window) : the_pixel_surface;
    note_draw_change();
    reset_clip();
}

bool target_is_screen() {
    const DrawState& s = *current_state();
    // False without a window, even when the one-pixel surface is the target.
    return s.window && s.target == screen_of_window(s.window);
}

std::string get_target_name() {
    const Surface* target = current_state()->target;
    return target ? target->name : "";
}

void get_target_memory(uint32_t* address, uint32_t* size, std::string* chunk_name) {
    if (const Surface* target = current_state()->target)
        surface_memory_of_record(target, address, size, chunk_name);
}

void get_target_size(int32_t* width, int32_t* height) {
    if (const Surface* target = current_state()->target) surface_size_of_record(target, width, height);
}

void gfx_init() {
    // Further calls do nothing until gfx_shutdown clears the flag.
    if (gfx_initialized) return;
    cap_row_kernels_from_environment();
    registry.clear();
    set_palette(default_palette, 34);

    DrawState& s = *current_state();
    // A 1 × 1 sheet with 8 × 8 cells. make_surface_record copies this cell size, so it is also the
    // starting grid of surfaces made later.
    s.sheet_grid = make_sprite_grid(1, 1, 0, 0, 8, 8, -1);
    s.sprite_grid = s.sheet_grid;

    // The fallback's pixel is byte 0 of the system chunk, reached through the
    // chunk's own base cell so that it follows the chunk when it moves.
    Surface* pixel = new Surface;
    pixel->name = "pixel";
    pixel->width = 1;
    pixel->height = 1;
    pixel->pixels = chunk_base_cell();
    // Records the current chunk's name, so the system chunk has to be selected when this runs.
    pixel->chunk_name = chunk_info();
    pixel->address = 0;
    pixel->grid = s.sheet_grid;
    the_pixel_surface = pixel;

    // With a window the target becomes its screen; if the window has no screen yet, target and
    // clip are left as they are.
    if (s.window) {
        if (Surface* screen = screen_of_window(s.window)) {
            s.target = screen;
            reset_clip();
        }
    } else {
        s.target = pixel;
        reset_clip();
    }
    note_draw_change();
    reset_drawing_settings();
    gfx_initialized = true;
    log_info("GFX system initialized.");
}

void gfx_soft_reset(bool all) {
    if (!all) {
        // delete_surface refuses protected surfaces, so window overlays survive this reset with a
        // warning, even when all is set.
        for (const std::string& name : registered_names(true)) delete_surface(name);
    } else {
        for (const std::string& name : registered_names(false)) delete_surface(name);
    }
    // Comes after the deletions, which may have moved the target to the one-pixel surface.
    reset_clip();
    reset_drawing_settings();
}

void gfx_delete_surfaces() {
    while (!registry.empty()) {
        // A copy, because delete_surface still uses the name after erasing the entry that holds
        // the key.
        const std::string name = registry.begin()->first;
        // Every window is gone, so no surface is an overlay any more.
        registry.begin()->second->is_protected = 0;
        // The flag had to be cleared first: a refused deletion would leave the registry non-empty
        // and the loop would never end.
        delete_surface(name);
    }
    // Goes last, since destroying each surface above redirects its users to this one. No region is
    // freed, as its pixel belongs to the system chunk. The recorded users are dropped because no
    // replacement follows.
    if (the_pixel_surface) {
        forget_surface_refs(the_pixel_surface);
        clear_forgotten_refs();
        delete the_pixel_surface;
        the_pixel_surface = nullptr;
    }
}

// Frees no surfaces; gfx_delete_surfaces does that and has to run before another gfx_init, which
// empties the registry without destroying the records in it.
void gfx_shutdown() {
    free_current_blend_table();
    gfx_initialized = false;
    log_info("GFX system shut down.");
}
