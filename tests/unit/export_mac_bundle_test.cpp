// The macOS bundle's generated files: the property list read back by
// Python's plistlib, and the icns file read back by a decoder of the test's
// own, against a nearest-neighbour resampling written here.
#include <gtest/gtest.h>

#include "export_fixture.h"
#include "tools/mac_bundle.h"

namespace {

// ---- property list ----------------------------------------------------------

// The dictionary as "key=value" lines, sorted, as plistlib reads it.
std::string plist_as_python_sees_it(const std::string& text) {
    // The process id keeps test programs that run at the same time from overwriting each other's
    // file.
    const fs::path file = fs::temp_directory_path() / ("zelto_plist_" + std::to_string(getpid()));
    std::ofstream(file, std::ios::binary) << text;
    // run_command reads standard output only, so the shell sends Python's error text there too;
    // without that a failed load would show up as an empty result.
    const CommandResult r = run_command(
        "/usr/bin/python3 -c " +
        shell_quoted("import plistlib, sys\n"
                     "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                     "for k in sorted(d): print(k + '=' + (d[k] if isinstance(d[k], str) else repr(d[k])))\n") +
        " " + shell_quoted(file.string()) + " 2>&1");
    fs::remove(file);
    return r.status == 0 ? r.out : "python failed: " + r.out;
}

TEST(InfoPlist, ReadsBackWithEveryValueDerivedFromThePackage) {
    // In the order Python sorts the keys. Strings are printed as they are and other values through
    // repr, so YES and TRUE also show that these values are stored as strings: a plist boolean
    // would print as True. The info string is the package name with an "o" after it.
    const std::string expected =
        "CFBundleExecutable=Game\n"
        "CFBundleGetInfoString=Gameo\n"
        "CFBundleIconFile=Game.icns\n"
        "CFBundleIdentifier=" + std::string(bundle_id_prefix) + "Game\n"
        "CFBundleInfoDictionaryVersion=6.0\n"
        "CFBundleName=Game\n"
        "CFBundlePackageType=APPL\n"
        "CFBundleShortVersionString=Game\n"
        "CFBundleSignature=????\n"
        "CFBundleVersion=Game\n"
        "LSMinimumSystemVersion=10.7\n"
        "NSHighResolutionCapable=YES\n"
        "NSSupportsAutomaticGraphicsSwitching=TRUE\n";
    const std::string text = make_info_plist("Game");
    EXPECT_EQ(plist_as_python_sees_it(text), expected);
    // Python's reader doesn't show the header or the order of the keys, so the raw text is checked
    // for its first lines and, below, for an end without a line break.
    EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC "
                                 "\"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                 "<plist version=\"1.0\">\n<dict>\n\t<key>CFBundleExecutable</key>\n"
                                 "\t<string>Game</string>\n"))
        << text;
    EXPECT_TRUE(text.ends_with("\t<string>TRUE</string>\n</dict>\n</plist>")) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(InfoPlist, MarkupInThePackageNameIsEscaped) {
    // Unescaped, these break the XML; escaped, they come back as they were.
    for (const std::string package : {"Tom & Jerry", "<b>bold</b>", "say \"hi\"", "it's", "a&amp;b"}) {
        // "a&amp;b" must come back as exactly that. A writer that left an existing escape alone
        // would give "a&b" here.
        const std::string seen = plist_as_python_sees_it(make_info_plist(package));
        EXPECT_NE(seen.find("CFBundleName=" + package + "\n"), std::string::npos) << seen;
        EXPECT_NE(seen.find("CFBundleGetInfoString=" + package + "o\n"), std::string::npos) << seen;
        EXPECT_NE(seen.find("CFBundleIconFile=" + package + ".icns\n"), std::string::npos) << seen;
    }
}

// ---- icns -------------------------------------------------------------------

uint32_t icns_be32(const std::string& b, size_t at) {
    // Each byte goes through uint8_t before it is widened. Where char is signed, a byte such as
    // 0xFD would otherwise fill the upper bits with ones.
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint8_t(b[at + 3]);
}

// Decoding stops at the first fault, so the other fields mean something only while `error` is
// empty. `controls` keeps the packet layout, which lets a test check how the samples were packed
// and not just what they decode to.
struct DecodedIcns {
    std::string error;                    // empty when the file is sound
    std::vector<std::string> channels;    // red, green, blue: 16384 samples each
    std::string mask;
    std::vector<std::vector<int>> controls;  // each channel's control bytes, in order
};

DecodedIcns failed(const char* why) {
    DecodedIcns d;
    d.error = why;
    return d;
}

DecodedIcns decode_icns(const std::string& file) {
    DecodedIcns d;
    // The first 20 bytes are "icns", the length of the whole file, "it32", the length of that
    // element and four zero bytes. Lengths are big-endian.
    if (file.size() < 20 || file.substr(0, 4) != "icns" || icns_be32(file, 4) != file.size() || file.substr(8, 4) != "it32")
        return failed("bad header");
    // An element's length counts its own 8-byte header, and this element starts at offset 8.
    const size_t it32_end = 8 + icns_be32(file, 12);
    if (icns_be32(file, 16) != 0) return failed("it32 does not start with four zero bytes");
    size_t at = 20;
    for (int c = 0; c < 3; ++c) {
        std::string samples;
        d.controls.emplace_back();
        // Nothing marks the end of a channel: it ends when 16384 samples, 128 x 128, have been
        // unpacked. The next channel then starts with a packet of its own.
        while (samples.size() < 16384) {
            if (at >= it32_end) return failed("channel runs past the it32 element");
            const int control = uint8_t(file[at++]);
            d.controls.back().push_back(control);
            // A control byte below 0x80 is followed by control + 1 literal samples, so 127 means
            // 128 of them. From 0x80 up, the one byte after it is repeated control - 0x80 + 3
            // times: 0x80 gives 3 and 0xFD gives 128.
            if (control < 0x80) {
                samples += file.substr(at, size_t(control) + 1);
                at += size_t(control) + 1;
            } else {
                samples.append(size_t(control) - 0x80 + 3, file[at++]);
            }
        }
        if (samples.size() != 16384) return failed("a packet runs past the channel's end");
        d.channels.push_back(samples);
    }
    if (at != it32_end) return failed("it32 length disagrees with its packets");
    // The mask isn't packed: 8 bytes of header and 16384 samples make 16392, and the file must end
    // right there.
    if (file.substr(at, 4) != "t8mk" || icns_be32(file, at + 4) != 16392 || file.size() != at + 16392)
        return failed("bad t8mk element");
    d.mask = file.substr(at + 8);
    return d;
}

// Channel c (0..3) of the image at 128 x 128, nearest neighbour.
std::string resampled(const std::vector<uint8_t>& rgba, uint32_t w, uint32_t h, int c) {
    std::string out;
    // The product is formed before the division, which rounds down. With a width of 3, columns 0
    // to 42 take source column 0, 43 to 85 take 1 and 86 to 127 take 2.
    for (uint32_t y = 0; y < 128; ++y)
        for (uint32_t x = 0; x < 128; ++x) out.push_back(char(rgba[((y * h / 128) * w + x * w / 128) * 4 + c]));
    return out;
}

// `pixel` is a plain function pointer, so a lambda passed here can't capture anything.
std::vector<uint8_t> image_of(uint32_t w, uint32_t h, uint8_t (*pixel)(uint32_t x, uint32_t y, int c)) {
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) rgba.push_back(pixel(x, y, c));
    return rgba;
}

// The comparisons use EXPECT_TRUE so that a failure doesn't print 16384 bytes. The ASSERT leaves
// only this helper; the calling test goes on with its next image.
void expect_decodes_to_resampled(const std::vector<uint8_t>& rgba, uint32_t w, uint32_t h) {
    const DecodedIcns d = decode_icns(make_icns(rgba.data(), w, h));
    ASSERT_EQ(d.error, "") << w << "x" << h;
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(d.channels[size_t(c)] == resampled(rgba, w, h, c)) << "channel " << c;
    EXPECT_TRUE(d.mask == resampled(rgba, w, h, 3)) << "mask";
}

TEST(Icns, ImagesOfEverySizeDecodeToTheirNearestNeighbourResampling) {
    struct Case {
        uint32_t w, h;
    };
    auto varied = [](uint32_t x, uint32_t y, int c) { return uint8_t((x * 37 + y * 11 + uint32_t(c) * 71) ^ (x * y)); };
    // One pixel stretched over everything, the exact size, a clean halving, sizes that grow in one
    // direction while they shrink in the other, and one that is off by a single pixel each way.
    for (const Case c : {Case{1, 1}, Case{128, 128}, Case{256, 256}, Case{3, 200}, Case{301, 7}, Case{129, 127}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        expect_decodes_to_resampled(image_of(c.w, c.h, varied), c.w, c.h);
    }
    // 256 x 256 keeps the even pixels of the even rows.
    const std::vector<uint8_t> big = image_of(256, 256, varied);
    const DecodedIcns d = decode_icns(make_icns(big.data(), 256, 256));
    ASSERT_EQ(d.error, "");
    // Row 5, column 9 of the result comes from row 10, column 18 of the source; times 4 gives the
    // red byte of that pixel.
    EXPECT_EQ(uint8_t(d.channels[0][128 * 5 + 9]), big[(10 * 256 + 18) * 4]);
}

TEST(Icns, SingleColourPacksIntoFullRunsAndAlphaIsTheMask) {
    for (const uint8_t alpha : {uint8_t(0), uint8_t(255)}) {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 128 * 128; ++i) rgba.insert(rgba.end(), {10, 20, 30, alpha});
        const std::string file = make_icns(rgba.data(), 128, 128);
        // 20 bytes up to the first packet, three channels of 128 two-byte run packets (768 bytes)
        // and the 16392 bytes of the mask element.
        EXPECT_EQ(file.size(), 17180u);
        const DecodedIcns d = decode_icns(file);
        ASSERT_EQ(d.error, "");
        // 0xFD repeats its sample 128 times, so 128 such packets fill a channel. Longer runs could
        // be expressed, but the packer is expected to stop at 128.
        for (const std::vector<int>& controls : d.controls) EXPECT_EQ(controls, std::vector<int>(128, 0xFD));
        EXPECT_EQ(d.mask, std::string(16384, char(alpha)));
    }
}

TEST(Icns, SamplesWithoutTripleRepeatsPackIntoFullLiteralsEachFollowedByAShortOne) {
    // Neighbouring samples differ within a row; across rows they may repeat once.
    auto no_triples = [](uint32_t x, uint32_t y, int c) { return uint8_t(x * 7 + y * 3 + uint32_t(c)); };
    const std::vector<uint8_t> rgba = image_of(128, 128, no_triples);
    expect_decodes_to_resampled(rgba, 128, 128);
    const DecodedIcns d = decode_icns(make_icns(rgba.data(), 128, 128));
    ASSERT_EQ(d.error, "");
    const std::vector<int>& red = d.controls[0];
    // The checks below index the first three packets, so a shorter list has to stop the test here.
    ASSERT_GE(red.size(), 4u);
    EXPECT_EQ(red[0], 127);  // 128 samples
    EXPECT_LE(red[1], 1);    // the run step after it: one sample, or two equal ones
    EXPECT_EQ(red[2], 127);
    for (int control : red) EXPECT_LT(control, 0x80) << "no run packets";
}

TEST(Icns, RunsShorterThanThreeStayLiteral) {
    // A row of pairs: 0,0,1,1,2,2,... never three equal, so never a run packet.
    auto pairs = [](uint32_t x, uint32_t, int) { return uint8_t(x / 2); };
    const std::vector<uint8_t> rgba = image_of(128, 128, pairs);
    expect_decodes_to_resampled(rgba, 128, 128);
    // And runs of exactly three: the shortest run packet.
    auto triples = [](uint32_t x, uint32_t y, int) { return uint8_t(x / 3 + y); };
    // At a width of 129 the resampling keeps columns 0 to 127 and drops the last one. A row then
    // holds 42 runs of three and ends with a pair.
    const std::vector<uint8_t> t = image_of(129, 128, triples);
    expect_decodes_to_resampled(t, 129, 128);
    const DecodedIcns d = decode_icns(make_icns(t.data(), 129, 128));
    ASSERT_EQ(d.error, "");
    // 0x80 is the control byte for a run of exactly three samples.
    EXPECT_NE(std::find(d.controls[0].begin(), d.controls[0].end(), 0x80), d.controls[0].end());
}

}  // namespace
