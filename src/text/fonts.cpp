// The font registry: fonts by name, aliases, fallbacks waiting for a font of
// a deleted name, the default font; registration, replacement and deletion;
// selection and the current font's properties; FreeType's start and stop.
#include "text/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <set>
#include <vector>

#include "core/log.h"
#include "files/watch.h"
#include "graphics/draw_state.h"
#include "text/builtin_fonts.h"
#include "text/freetype_errors.h"
#include "text/glyph_table.h"
#include "text/print_effects.h"

namespace {

// Sole owner of the fonts. Aliases, fallbacks, draw states and default_font hold raw pointers into
// it, so detach_font must run before a Font is destroyed. Each Font has its own heap block, so its
// address, and that of its fallback field, survives a rehash.
std::unordered_map<std::string, std::unique_ptr<Font>> font_registry;
std::unordered_map<std::string, Font*> font_alias_map;
// Fallback fields that pointed at a deleted font, by its name: the next font
// registered under that name becomes their fallback again.
std::unordered_map<std::string, std::set<Font**>> pending_fallback_map;
// Null while no font is registered; the first font registered then takes the place, until
// create_builtin_fonts hands it to "thin".
Font* default_font = nullptr;
FT_Library ft_library = nullptr;

// The correction telescopes along the chain: with dy 2, 5 and 1 and the glyph in the third font,
// it goes -2, +5, -5, +1 and ends at -1, which is 1 - 2. After a miss it has lost the last font's
// dy too, so it means something only when a glyph is returned.
template <typename Lookup>
const Glyph* walk_fallbacks(const Font* font, int32_t* correction, const Font** holder, Lookup lookup) {
    // A chain without a loop visits each font once at most; a longer walk
    // has gone round a loop and ends as if the chain ended there.
    size_t steps = font_registry.size();
    for (const Font* f = font; f;) {
        if (const Glyph* glyph = lookup(f)) {
            if (holder) *holder = f;
            return glyph;
        }
        if (correction) *correction -= f->dy;
        if (!f->fallback || steps-- == 0) return nullptr;
        f = f->fallback;
        if (correction) *correction += f->dy;
    }
    return nullptr;
}

// Frees the font's region in the chunk that holds it, through its handle,
// whatever chunk is current.
void free_font_region(const Font* font) {
    if (!font->region) return;
    const std::string current = chunk_info();
    // The current chunk is switched only when the font's own chunk still exists, and line by line
    // restored after the free, so the caller's selection is unchanged.
    const bool elsewhere = current != font->chunk_name && find_chunk(font->chunk_name);
    if (elsewhere) select_chunk(font->chunk_name);
    free_region_cell(font->region);
    if (elsewhere) select_chunk(current);
}

// Unlinks the font from everything that refers to it and frees its bits;
// the caller then removes the registry entry.
void detach_font(Font* font) {
    // The font's own fallback field dies with it. Left in a pending set, its address would be
    // written through by register_font after the memory is freed.
    for (auto& [name, fields] : pending_fallback_map) fields.erase(&font->fallback);
    std::set<Font**> collected;
    for (auto& [name, other] : font_registry) {
        // A font that is its own fallback is going away with its field.
        if (other.get() != font && other->fallback == font) {
            other->fallback = nullptr;
            // The field's address is kept, not the font's, so register_font can fill it in without
            // searching; it stays valid until the font that owns it is detached.
            collected.insert(&other->fallback);
        }
    }
    std::erase_if(font_alias_map, [font](const auto& entry) { return entry.second == font; });
    if (!collected.empty()) pending_fallback_map[font->name] = std::move(collected);
    std::erase_if(pending_fallback_map, [](const auto& entry) { return entry.second.empty(); });
    free_font_region(font);
    // Cleared before the redirect below, so that the font going away is never passed on as the
    // replacement; null is passed when it was the default.
    if (default_font == font) default_font = nullptr;
    forget_font_refs(font);
    redirect_forgotten_refs(default_font, false);
}

Font* registered(const char* name) { return find_registered_font(name); }

}  // namespace

// Keeps the hash map, the byte table and the small-glyph bounds in step, so glyphs must be added
// here and not straight into the map. A duplicate code returns before any table is touched.
bool Font::add_glyph(uint16_t code, const Glyph& glyph) {
    if (!glyphs.emplace(code, glyph).second) return false;
    // A 5 by 7 glyph at offset 10 has 35 bits, takes 5 bytes and so reaches 15. Glyphs may come in
    // any offset order, hence the maximum.
    bits_end = std::max(bits_end, glyph.offset + glyph_byte_count(glyph));
    if (code < 256) {
        byte_glyphs[code] = glyph;
        has_byte_glyph[code] = 1;
        // Both limits count: 8 by 8 is exactly 64 bits and passes, 8 by 9 is 72 and does not,
        // though it is narrow enough.
        if (code != ' ' && code != '\t' && glyph.w <= 8 && glyph.w * glyph.h <= 64) {
            small_byte_glyph[code] = 1;
            SmallGlyphBounds& b = small_bounds;
            b.min_x = std::min<int32_t>(b.min_x, glyph.x_offset);
            // The largest left column, not a right edge; only max_bottom below includes the
            // glyph's size.
            b.max_x = std::max<int32_t>(b.max_x, glyph.x_offset);
            b.min_y = std::min<int32_t>(b.min_y, glyph.y_offset);
            b.max_bottom = std::max<int32_t>(b.max_bottom, glyph.y_offset + glyph.h);
            b.forward = b.forward && glyph.advance >= 0;
        }
    }
    // A byte glyph may be drawn by a run, and any glyph may move the end of
    // the bits, from which the cells near it are read: printing works its
    // tables out again.
    run_glyph_changes = 0;
    return true;
}

// The space returns before the walk, leaving the correction and holder untouched. Codes below 256
// go to the byte table, which add_glyph fills with the same glyphs as the map, so both ways give
// the same answer.
const Glyph* find_glyph(const Font* font, uint16_t code, int32_t* correction, const Font** holder) {
    if (code == 32) return nullptr;
    if (code < 256) return find_glyph_byte(font, uint8_t(code), correction, holder);
    return walk_fallbacks(font, correction, holder, [code](const Font* f) -> const Glyph* {
        auto found = f->glyphs.find(code);
        return found == f->glyphs.end() ? nullptr : &found->second;
    });
}

const Glyph* find_glyph_byte(const Font* font, uint8_t code, int32_t* correction, const Font** holder) {
    if (code == 32) return nullptr;
    return walk_fallbacks(font, correction, holder, [code](const Font* f) -> const Glyph* {
        return f->has_byte_glyph[code] ? &f->byte_glyphs[code] : nullptr;
    });
}

Font* find_registered_font(const std::string& name) {
    auto found = font_registry.find(name);
    return found == font_registry.end() ? nullptr : found->second.get();
}

// Real names win: a font registered as "t" hides an alias "t".
Font* find_font(const std::string& name) {
    if (Font* font = find_registered_font(name)) return font;
    auto alias = font_alias_map.find(name);
    return alias == font_alias_map.end() ? nullptr : alias->second;
}

Font* current_font() {
    const DrawState* state = current_state();
    return state ? state->font : nullptr;
}

Font* get_default_font() { return default_font; }

RegionCell* request_font_region(const std::string& name, uint32_t size, int32_t address, uint32_t& offset) {
    // For a negative address this is only a starting value, which request_region is given a
    // pointer to replace; the offset means nothing when null is returned.
    offset = uint32_t(address);
    RegionCell* region = address < 0 ? request_region(size, name + "_font", &offset, true)
                                     : request_region_at(offset, size, name + "_font", true);
    if (!region) log_error("Could not create font '" + escape_log_text(name) + "': memory req failed.");
    return region;
}

// With widest 4 and bottom 6, max_width is 5, h is 8 and the fallback is "console" if registered.
// Call it while the chunk the region was requested in is still current, since its name is recorded
// for free_font_region.
void finish_bitmap_font(Font& font, const std::string& name, uint8_t space, uint8_t widest, uint8_t bottom,
                        RegionCell* region, uint32_t offset) {
    font.name = name;
    font.space_width = space;
    font.max_width = widest + 1;
    font.top = 0;
    font.bottom = bottom;
    font.dy = 0;
    font.h = bottom + 2;
    font.fallback = default_fallback_font(widest);
    font.chunk_name = chunk_info();
    font.region_offset = offset;
    font.region = region;
}

// The font enters the registry before anything points to it, because select_font below looks it up
// by name. The path only chooses the wording of the log line; null means the font did not come
// from a file.
void register_font(const std::string& name, std::unique_ptr<Font> font, const std::string* path) {
    // Creators replace first; a font still here would leave pointers to it.
    if (find_registered_font(name)) replace_existing_font(name);
    Font* record = font.get();
    font_registry[name] = std::move(font);
    if (!default_font) {
        default_font = record;
        forget_font_refs(nullptr);
    }
    redirect_forgotten_refs(record, true);
    if (current_state() && !current_state()->font) select_font(name);
    // Every field here belongs to a living font that still wants this name: detach_font withdraws
    // the fields of fonts going away, and set_current_font_fallback those given another fallback.
    if (auto pending = pending_fallback_map.find(name); pending != pending_fallback_map.end()) {
        for (Font** field : pending->second) *field = record;
        pending_fallback_map.erase(pending);
    }
    const std::string count = std::to_string(record->glyphs.size());
    if (path) {
        log_info("The " + count + " glyphs font '" + escape_log_text(name) + "' was loaded from " +
                 escape_log_text(*path));
    } else {
        log_info("The " + count + " glyphs font '" + escape_log_text(name) + "' was created.");
    }
}

// Unlike delete_font, this leaves the watch list alone, because a reload of a changed font file
// also comes through here and must stay watched. A name not registered is no error.
void replace_existing_font(const std::string& name) {
    clear_forgotten_refs();
    auto found = font_registry.find(name);
    if (found == font_registry.end()) return;
    log_info("Replacing previous '" + escape_log_text(name) + "' font.");
    // Taken out of the registry but kept alive by this local until detach_font has removed the
    // pointers to it.
    std::unique_ptr<Font> old = std::move(found->second);
    font_registry.erase(found);
    detach_font(old.get());
}

void delete_font(const std::string& requested) {
    const std::string name = requested;  // the caller's text may be the font's own name
    auto found = font_registry.find(name);
    if (found == font_registry.end()) {
        log_error("Could not delete inexistant font '" + escape_log_text(name) + "'.");
        return;
    }
    std::unique_ptr<Font> font = std::move(found->second);
    font_registry.erase(found);
    detach_font(font.get());
    font.reset();
    // The font does not record which loader made it, so both the PNG and the TrueType key types
    // are dropped.
    unwatch_resource(name, 'P');
    unwatch_resource(name, 'a');
    log_info("Deleted font '" + escape_log_text(name) + "'.");
}

void delete_all_fonts(bool keep_deleted) {
    // Cleared first, so that no deleted font's references are redirected to a default that is
    // about to go as well.
    default_font = nullptr;
    std::vector<std::string> names;
    // The names are copied because delete_font erases from the registry, which would break a loop
    // running over it.
    for (const auto& [name, font] : font_registry) names.push_back(name);
    for (const std::string& name : names) delete_font(name);
    font_alias_map.clear();
    if (!keep_deleted) create_builtin_fonts();
}

void init_fonts() {
    delete_all_fonts(true);
    // A failure here is not fatal: font_library returns null from then on, and the built-in fonts
    // are still made, as they come from glyph tables.
    if (FT_Error error = FT_Init_FreeType(&ft_library)) {
        ft_library = nullptr;
        log_error(freetype_error_text(error));
    } else {
        log_info("FreeType library was initialized.");
        FT_Int major = 0, minor = 0, patch = 0;
        FT_Library_Version(ft_library, &major, &minor, &patch);
        log_info("Using FreeType " + std::to_string(major) + "." + std::to_string(minor) + "." +
                 std::to_string(patch));
    }
    create_builtin_fonts();
    reset_print_effect_state();
}

// Fonts go before the library. A second call finds ft_library null and stops there.
void shutdown_fonts() {
    delete_all_fonts(true);
    if (!ft_library) return;
    if (FT_Error error = FT_Done_FreeType(ft_library)) log_error(freetype_error_text(error));
    ft_library = nullptr;
}

FT_LibraryRec_* font_library() { return ft_library; }

// The aliases are set after the loop because set_font_alias needs registered fonts. Each fallback
// is looked up as a font is made, so the order of the table decides which ones can be found.
void create_builtin_fonts() {
    for (const BuiltinFontText& entry : builtin_font_texts) create_font_from_glyph_table(entry.name, entry.text, -1);
    set_font_alias("thin", "t");
    set_font_alias("console", "c");
    set_font_alias("big", "b");
    set_font_alias("icons", "i");
    Font* thin = registered("thin");
    // With an empty registry, the first built-in registered has become the default and may have
    // been selected by register_font. Slots holding that default, or no font, move to "thin";
    // slots with another font keep it.
    const Font* previous = default_font;
    for (uint8_t i = 0; DrawState* state = state_slot(i); ++i)
        if (!state->font || state->font == previous) state->font = thin;
    default_font = thin;
}

// A missing font falls through to the next test: width 3 without "thin" still tries "console",
// since 3 is also within 5.
Font* default_fallback_font(uint8_t width) {
    if (width <= 3)
        if (Font* thin = registered("thin")) return thin;
    if (width <= 5)
        if (Font* console = registered("console")) return console;
    return registered("icono");
}

// Accepts aliases. An unknown name is logged and leaves the current font selected.
void select_font(const std::string& name) {
    Font* font = find_font(name);
    if (!font) {
        log_error("Cannot use inexistant font '" + escape_log_text(name) + "'.");
        return;
    }
    if (DrawState* state = current_state()) state->font = font;
}

void select_default_font() {
    if (DrawState* state = current_state()) state->font = default_font;
}

// A font has one alias at most: giving "thin" the alias "x" after "t" leaves only "x", and an
// empty alias just removes the old one. An alias in use by another font moves to this one. The
// name itself must be a real one, not an alias.
void set_font_alias(const std::string& name, const std::string& alias) {
    Font* font = find_registered_font(name);
    if (!font) {
        log_error("Couldn't find font '" + escape_log_text(name) + "'.");
        return;
    }
    std::erase_if(font_alias_map, [font](const auto& entry) { return entry.second == font; });
    if (!alias.empty()) font_alias_map[alias] = font;
}

void set_current_font_fallback(const std::string& name) {
    if (require_current_font()) return;
    Font* fallback = find_registered_font(name);
    if (!fallback) {
        log_error("Cannot use inexistant font '" + escape_log_text(name) + "' as fallback.");
        return;
    }
    Font* font = current_font();
    // Withdraws the field from any deleted name it was waiting for; otherwise a later font of that
    // name would overwrite the choice made here. Loops are accepted, as walk_fallbacks bounds its
    // steps.
    for (auto& [pending_name, fields] : pending_fallback_map) fields.erase(&font->fallback);
    font->fallback = fallback;
}

// True means there is no font, so callers bail out on true; the getters below then return 0 or an
// empty string.
bool require_current_font() {
    if (current_font()) return false;
    log_error("No font is set.");
    return true;
}

std::string current_font_name() { return require_current_font() ? "" : current_font()->name; }

uint32_t current_font_charcount() {
    return require_current_font() ? 0 : uint32_t(current_font()->glyphs.size());
}

int32_t current_font_dy() { return require_current_font() ? 0 : current_font()->dy; }

void set_current_font_dy(int32_t dy) {
    if (!require_current_font()) current_font()->dy = dy;
}

int32_t current_font_height() { return require_current_font() ? 0 : current_font()->h; }

void set_current_font_height(int32_t h) {
    if (!require_current_font()) current_font()->h = h;
}

int32_t current_font_space() { return require_current_font() ? 0 : current_font()->space_width; }

void set_current_font_space(int32_t space) {
    // Only the low 8 bits are kept: 260 is stored as 4.
    if (!require_current_font()) current_font()->space_width = uint8_t(space);
}

std::string current_font_fallback_name() {
    if (require_current_font()) return "";
    const Font* fallback = current_font()->fallback;
    return fallback ? fallback->name : "";
}

// The smallest free number from 1: with "1" and "2" registered it gives "3". Nothing is reserved,
// so a second call before the font is registered returns the same name. Aliases are not
// considered.
std::string unique_font_name() {
    for (uint32_t n = 1;; ++n) {
        std::string name = std::to_string(n);
        if (!find_registered_font(name)) return name;
    }
}
