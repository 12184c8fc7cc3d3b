// Reload keys taken apart, the names a pattern gives its matches, the
// parameter parsers, and packed listings (outside bytes: fuzzed).
#include <gtest/gtest.h>

#include "files/watch.h"
#include "files/watch_keys.h"
#include "fuzz.h"

namespace {

TEST(ReloadKey, SplitsPathNameParametersAndPattern) {
    struct Case {
        std::string key, path_part, file, name, parameters;
        bool named, pattern;
    };
    const Case cases[] = {
        {"sfx/jump.wav\"0.500000", "sfx/jump.wav", "sfx/jump.wav", "", "0.500000", false, false},
        {"img/hero.png|hero", "img/hero.png", "img/hero.png", "hero", "", true, false},
        {"fonts/f.png|big\"8\"ABC\"D", "fonts/f.png", "fonts/f.png", "big", "8\"ABC\"D", true, false},
        {"gfx/<*.png>", "gfx/<*.png>", "gfx/*.png", "", "", false, true},
        {"<gfx/*>.png", "<gfx/*>.png", "gfx/*.png", "", "", false, true},
        {"gfx/<*.png>|n\"1", "gfx/<*.png>", "gfx/*.png", "n", "1", true, true},
        // A quote or a bar at offset 0 belongs to the path.
        {"\"odd.png", "\"odd.png", "\"odd.png", "", "", false, false},
        {"|odd.png", "|odd.png", "|odd.png", "", "", false, false},
        // The last bar names; earlier ones stay in the path.
        {"a|b|c", "a|b", "a|b", "c", "", true, false},
        // Brackets in the name, or the wrong way round, make no pattern.
        {"a.png|<n>", "a.png", "a.png", "<n>", "", true, false},
        {"a>b<c", "a>b<c", "a>b<c", "", "", false, false},
        {"", "", "", "", "", false, false},
    };
    for (const Case& c : cases) {
        const ReloadKey split = split_reload_key(c.key);
        EXPECT_EQ(split.path_part, c.path_part) << c.key;
        EXPECT_EQ(split.file, c.file) << c.key;
        EXPECT_EQ(split.name, c.name) << c.key;
        EXPECT_EQ(split.parameters, c.parameters) << c.key;
        EXPECT_EQ(split.named, c.named) << c.key;
        EXPECT_EQ(split.pattern, c.pattern) << c.key;
    }
}

TEST(ReloadKey, APatternNamesEachMatchByItsBracketedPart) {
    struct Case {
        std::string key, path, name;
    };
    const Case cases[] = {
        {"gfx/<*.png>", "gfx/a.png", "a.png"},
        {"<gfx/*>.png", "gfx/a.png", "gfx/a"},
        {"gfx/<*>.png", "gfx/hero.png", "hero"},
        {"gfx/*.png", "gfx/a.png", "gfx/a.png"},  // no brackets: the path itself
        {"long/prefix/<*>.png", "a.png", ""},     // a match too short to cut
    };
    for (const Case& c : cases) EXPECT_EQ(match_name(split_reload_key(c.key), c.path), c.name) << c.key;
}

TEST(ReloadKey, IntegerParameters) {
    const std::pair<const char*, int32_t> cases[] = {
        {"42", 42}, {"-7", -7}, {"x1F", 31}, {"xff", 255}, {"12ab", 12}, {"", 0},
        {"-x10", -16}, {"8\"ABC", 8}, {"4294967297", 1},  // wraps at 32 bits
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(parse_param_int(text), value) << text;
}

TEST(ReloadKey, NumberParameters) {
    const std::pair<const char*, double> cases[] = {
        {"-1.25", -1.25}, {"3.", 3.0}, {"1e3", 1.0}, {"", 0.0}, {"0.500000", 0.5}, {"12", 12.0}, {"2.5x", 2.5},
    };
    for (const auto& [text, value] : cases) EXPECT_NEAR(parse_param_number(text), value, 1e-12) << text;
}

TEST(PackedListing, TakesPathsUntilTheLastByte) {
    using Paths = std::vector<std::string>;
    const std::pair<std::string, Paths> cases[] = {
        {std::string("a.png\0b.png\0", 12), {"a.png", "b.png"}},
        {std::string("a.png\0b.png", 11), {"a.png", "b.png"}},  // the last zero byte missing
        {std::string("a.png\0b", 7), {"a.png"}},                // a path starting on the last byte
        {std::string("\0\0", 2), {""}},
        {"", {}},
        {"x", {}},
    };
    for (const auto& [listing, paths] : cases) EXPECT_EQ(split_packed_listing(listing), paths);
}

TEST(PackedListing, FuzzedListingsStayInsideTheirBytes) {
    const std::vector<std::string> samples = {std::string("gfx/a.png\0gfx/b.png\0", 20), std::string("x\0", 2)};
    fuzz_loop(samples, [](const std::string& input) {
        // The paths, joined again by their zero bytes, are the listing's start.
        std::string joined;
        for (const std::string& path : split_packed_listing(input)) {
            EXPECT_EQ(path.find('\0'), std::string::npos);
            joined += path;
            joined.push_back('\0');
        }
        if (!joined.empty()) joined.pop_back();
        EXPECT_TRUE(input.starts_with(joined));
    });
}

}  // namespace
