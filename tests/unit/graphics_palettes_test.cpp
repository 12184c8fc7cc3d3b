// The installed palette, the presets, OKLab lightness and rgb/hsv.
#include <cmath>

#include "graphics/palette_presets.h"
#include "graphics/palettes.h"
#include "graphics_fixture.h"

namespace {

// Each test installs a palette and reads it back through installed_palette, get_palette_colors or
// get_palette_extremes. The installed palette is shared state that the base SetUp does not reset,
// so teardown puts the 34 default colours back before the base cleanup runs. Refused installs are
// checked both by their return value and by the palette they leave behind. The colour conversions
// need none of this state and run without the fixture.
class PaletteTest : public GraphicsTest {
protected:
    void TearDown() override {
        set_palette(default_palette, 34);
        GraphicsTest::TearDown();
    }
};

TEST_F(PaletteTest, AListRepeatsOverAll256Entries) {
    const uint32_t two[] = {0xFF0000, 0x00FF00};
    EXPECT_EQ(set_palette(two, 2), 2);
    // The reference is held across the later installs, so the checks on p below also require the
    // palette to be updated in place.
    const Palette& p = installed_palette();
    for (int i = 0; i < 256; ++i) ASSERT_EQ(p.colors[i], i % 2 ? 0xFF00FF00u : 0xFFFF0000u) << "entry " << i;
    const std::vector<ArgbColor> listed = get_palette_colors();
    EXPECT_EQ(listed, (std::vector<ArgbColor>{0xFFFF0000u, 0xFF00FF00u}));

    std::vector<uint32_t> many(300);
    for (uint32_t i = 0; i < 300; ++i) many[i] = 0xAB000000u | i;  // the top byte is not kept
    // The result counts the entries used: 300 are offered and 256 taken. Entry 255 goes in as
    // 0xAB0000FF and comes back with its top byte as 0xFF.
    EXPECT_EQ(set_palette_vector(many), 256);
    EXPECT_EQ(p.colors[255], 0xFF0000FFu);

    const uint32_t one[] = {0x123456};
    EXPECT_EQ(set_palette(one, 1), 1);
    EXPECT_EQ(p.colors[200], 0xFF123456u);
    EXPECT_EQ(p.darkest, 0);
    EXPECT_EQ(p.lightest, 0);
}

TEST_F(PaletteTest, DarkestAndLightestByOklabLightness) {
    set_palette(default_palette, 34);
    // 99 is no expected answer, so an output left unwritten shows up.
    uint8_t darkest = 99, lightest = 99;
    get_palette_extremes(&darkest, &lightest);
    EXPECT_EQ(darkest, 0);
    EXPECT_EQ(lightest, 33);
    const uint32_t twins[] = {0x808080, 0x808080};
    set_palette(twins, 2);
    get_palette_extremes(&darkest, &lightest);
    EXPECT_EQ(darkest, 0) << "ties keep the lower index";
    EXPECT_EQ(lightest, 0);
    // Black sits at index 2 and white at 1, so neither the first nor the last position can pass
    // for an extreme.
    const uint32_t ramp[] = {0x808080, 0xFFFFFF, 0x000000, 0x404040};
    set_palette(ramp, 4);
    get_palette_extremes(&darkest, &lightest);
    EXPECT_EQ(darkest, 2);
    EXPECT_EQ(lightest, 1);

    EXPECT_EQ(oklab_lightness(0, 0, 0), 0.0);
    EXPECT_NEAR(oklab_lightness(255, 255, 255), 0.99999, 1e-5);
    // 128 / 255 is about 0.502, and its cube root about 0.795: the channels enter as plain
    // fractions. Decoding the sRGB curve first would give about 0.60.
    EXPECT_NEAR(oklab_lightness(128, 128, 128), 0.795, 1e-3);
}

TEST_F(PaletteTest, EmptyListIsRefused) {
    const uint32_t kept[] = {0x112233, 0x445566, 0x778899};
    set_palette(kept, 3);
    uint16_t result = 99;
    // The pointer is valid, so the zero count alone causes the refusal.
    const auto lines = logged([&] { result = set_palette(kept, 0); });
    EXPECT_EQ(result, 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "ERR Cannot use an empty palette.");
    EXPECT_EQ(installed_palette().size, 3);
    EXPECT_EQ(installed_palette().colors[1], 0xFF445566u);
}

TEST_F(PaletteTest, PresetsByExactName) {
    const struct {
        const char* name;
        size_t count;
    } presets[] = {
        {"tarnveil_gb", 4}, {"gb_chocolate", 4}, {"black_zero_gb", 4}, {"pokemon_gb", 4}, {"blessing", 5},
        {"oil6", 6}, {"nyx8", 8}, {"equpix15", 15}, {"pico8", 16}, {"sweetie16", 16}, {"grunge_shift", 16},
        {"bubblegum16", 16}, {"mail24", 24}, {"arcade29", 29}, {"pico8+", 32}, {"ufo50", 32},
        {"famicube", 64}, {"yvo_splendor128", 128},
    };
    for (const auto& preset : presets) {
        const std::vector<uint32_t>* colors = find_preset_palette(preset.name);
        // Stops the test here, since the pointer is dereferenced below.
        ASSERT_NE(colors, nullptr) << preset.name;
        EXPECT_EQ(colors->size(), preset.count) << preset.name;
        EXPECT_EQ(set_preset_palette(preset.name), preset.count) << preset.name;
        // Presets hold 24-bit colours; installing them sets the top byte to 0xFF.
        EXPECT_EQ(installed_palette().colors[0], (*colors)[0] | 0xFF000000u) << preset.name;
    }
    const std::vector<uint32_t>& fami = *find_preset_palette("famicube");
    EXPECT_EQ(fami[7], 0x6264DCu);
    EXPECT_EQ(fami[56], 0x415D66u);
    EXPECT_EQ(fami[63], 0xFFFFFFu);
    const std::vector<uint32_t>& yvo = *find_preset_palette("yvo_splendor128");
    EXPECT_EQ(yvo[7], 0xFFE0B7u);
    EXPECT_EQ(yvo[120], 0xF8E398u);
    EXPECT_EQ(yvo[127], 0x2A1E23u);

    uint16_t result = 99;
    const auto lines = logged([&] { result = set_preset_palette("SWEETIE16"); });
    EXPECT_EQ(result, 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "ERR 'SWEETIE16' isn't a preset palette.");
    // 128 is the size of the last preset the loop installed, so this check depends on
    // yvo_splendor128 staying last in the list.
    EXPECT_EQ(installed_palette().size, 128) << "the palette stays as it was";
}

// The expected hues fit a circle of 256 steps with fractions cut off. Hue 255 gives 255 × 6 / 256
// = 5.977 sixths, which leaves blue at 0.023 × 255 = 5.98, stored as 5; hue 85 likewise stops just
// short of pure green, with red at 1.
TEST(ColourConversion, RgbAndHsv) {
    const struct {
        const char* what;
        ArgbColor got, want;
    } cases[] = {
        {"rgb red", rgb_to_argb(255, 0, 0), 0xFFFF0000u},
        {"rgb black", rgb_to_argb(0, 0, 0), 0xFF000000u},
        {"rgb mixed", rgb_to_argb(1, 2, 3), 0xFF010203u},
        {"hsv white", hsv_to_argb(0, 0, 255), 0xFFFFFFFFu},
        {"hsv red", hsv_to_argb(0, 255, 255), 0xFFFF0000u},
        {"hsv a third round", hsv_to_argb(85, 255, 255), 0xFF01FF00u},
        {"hsv last step", hsv_to_argb(255, 255, 255), 0xFFFF0005u},
        {"hsv black", hsv_to_argb(100, 255, 0), 0xFF000000u},
        {"hsv grey", hsv_to_argb(30, 0, 128), 0xFF808080u},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what << std::hex << " got 0x" << c.got;
}

}  // namespace
