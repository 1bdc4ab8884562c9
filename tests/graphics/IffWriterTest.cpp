// The ILBM writer: exact bytes of small pictures, the inputs it refuses, and
// netpbm's reader as an outside judge of what it writes.
#include "graphics/IffWriter.h"
#ifdef ZT_HAVE_NETPBM
#include "tests/graphics/Netpbm.h"
#endif
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// 32 x 2, two planes: row 0 all colour 1, row 1 colour 2 then 3 for eight
// pixels each, then colour 0.
std::vector<uint8_t> SmallPicture()
{
    std::vector<uint8_t> pixels(64, 0);
    for (int x = 0; x < 32; ++x) pixels[x] = 1;
    for (int x = 0; x < 8; ++x) pixels[32 + x] = 2;
    for (int x = 8; x < 16; ++x) pixels[32 + x] = 3;
    return pixels;
}

std::vector<uint8_t> Expected(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> bytes;
    for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

const std::vector<uint8_t> kHeader32x2 = {'B', 'M', 'H', 'D', 0, 0, 0, 20, 0, 32, 0, 2, 0, 0, 0, 0, 2, 0};
const std::vector<uint8_t> kHeaderTail = {0, 0, 0, 1, 1, 0, 32, 0, 2};

TEST(IffWriter, WritesExactBytes)
{
    const std::vector<uint8_t> pixels = SmallPicture();
    const std::vector<uint8_t> palette = {1, 2, 3, 4, 5, 6, 7, 8, 9}; // three colours: an odd CMAP
    const std::vector<uint8_t> cmap = {'C', 'M', 'A', 'P', 0, 0, 0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0};

    std::vector<uint8_t> out;
    ASSERT_TRUE(WriteIlbm(pixels.data(), 32, 2, 2, palette, out));
    // Runs of three or more become repeats; shorter ones stay in literals.
    const std::vector<uint8_t> packed = {'B',  'O', 'D',  'Y',  0,    0,    0, 14,   0xFD, 0xFF, 0xFD,
                                         0x00, 3,   0x00, 0xFF, 0x00, 0x00, 3, 0xFF, 0xFF, 0x00, 0x00};
    EXPECT_EQ(
        out,
        Expected({{'F', 'O', 'R', 'M', 0, 0, 0, 72, 'I', 'L', 'B', 'M'}, kHeader32x2, {1}, kHeaderTail, cmap, packed}));

    ASSERT_TRUE(WriteIlbm(pixels.data(), 32, 2, 2, palette, out, IlbmCompression::None));
    const std::vector<uint8_t> raw = {'B', 'O', 'D', 'Y', 0,    0,    0,    16,   0xFF, 0xFF, 0xFF, 0xFF,
                                      0,   0,   0,   0,   0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00};
    EXPECT_EQ(
        out,
        Expected({{'F', 'O', 'R', 'M', 0, 0, 0, 74, 'I', 'L', 'B', 'M'}, kHeader32x2, {0}, kHeaderTail, cmap, raw}));
}

TEST(IffWriter, LongRunsAndLiteralsAreSplitAt128)
{
    // One plane row of 512 bytes: 300 bytes of 0xFF, then 212 bytes without
    // three equal in a row, so both kinds of packet pass the 128-byte limit.
    std::vector<uint8_t> row(512, 0xFF);
    for (size_t i = 300; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 37 + i / 2);
    std::vector<uint8_t> pixels(row.size() * 8);
    for (size_t x = 0; x < pixels.size(); ++x) pixels[x] = (row[x / 8] >> (7 - x % 8)) & 1;
    std::vector<uint8_t> out;
    ASSERT_TRUE(WriteIlbm(pixels.data(), static_cast<uint32_t>(pixels.size()), 1, 1, {}, out));

    const size_t body = 12 + 28 + 8; // FORM header, BMHD, BODY header
    ASSERT_EQ(std::string(out.begin() + body - 8, out.begin() + body - 4), "BODY");
    std::vector<uint8_t> unpacked;
    for (size_t i = body; i < out.size();) {
        // Never the control byte -128, whose meaning readers disagree on.
        ASSERT_NE(out[i], 0x80) << "at " << i;
        if (out[i] < 128) {
            unpacked.insert(unpacked.end(), out.begin() + i + 1, out.begin() + i + 2 + out[i]);
            i += out[i] + 2;
        } else {
            unpacked.insert(unpacked.end(), 257 - out[i], out[i + 1]);
            i += 2;
        }
    }
    EXPECT_EQ(unpacked, row);
}

TEST(IffWriter, RefusesWhatItCannotStore)
{
    const std::vector<uint8_t> pixels(16, 3);
    const std::vector<uint8_t> palette(12, 0);
    struct Case {
        const char* what;
        const uint8_t* pixels;
        uint32_t width, height, planes;
        std::vector<uint8_t> palette;
    } cases[] = {
        {"no pixels", nullptr, 4, 4, 2, palette},
        {"width 0", pixels.data(), 0, 4, 2, palette},
        {"height 0", pixels.data(), 4, 0, 2, palette},
        {"width above 65535", pixels.data(), 65536, 1, 2, palette},
        {"no planes", pixels.data(), 4, 4, 0, palette},
        {"nine planes", pixels.data(), 4, 4, 9, palette},
        {"index 3 in one plane", pixels.data(), 4, 4, 1, palette},
        {"palette of 4 bytes", pixels.data(), 4, 4, 2, std::vector<uint8_t>(4, 0)},
        {"257 colours", pixels.data(), 4, 4, 2, std::vector<uint8_t>(3 * 257, 0)},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out = {1, 2, 3};
        EXPECT_FALSE(WriteIlbm(c.pixels, c.width, c.height, c.planes, c.palette, out)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

// netpbm's ilbmtoppm decodes what we write to the colours we meant, for
// widths that need row padding and for every plane count.
#ifdef ZT_HAVE_NETPBM // netpbm runs on the build machine only
TEST(IffWriter, NetpbmReadsWhatWeWrite)
{
    ASSERT_TRUE(HaveProgram("ilbmtoppm")) << "netpbm is missing; scripts/install-deps.sh test installs it";
    TempFolder folder;
    std::mt19937 random(5);
    struct Case {
        uint32_t width, height, planes;
        IlbmCompression compression;
        // clang-format off
    } cases[] = {
        {16, 1, 1, IlbmCompression::ByteRun1}, {21, 5, 3, IlbmCompression::ByteRun1},
        {320, 8, 4, IlbmCompression::ByteRun1}, {64, 16, 8, IlbmCompression::ByteRun1},
        {37, 3, 5, IlbmCompression::None},      {48, 7, 2, IlbmCompression::None},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.planes));
        const uint32_t colours = 1u << c.planes;
        std::vector<uint8_t> palette;
        for (uint32_t i = 0; i < colours; ++i) {
            palette.insert(palette.end(),
                           {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
        }
        // Random pixels with runs, so both packet kinds appear.
        std::vector<uint8_t> pixels(c.width * c.height);
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = random() % 4 == 0 || i == 0 ? static_cast<uint8_t>(random() % colours) : pixels[i - 1];
        }
        std::vector<uint8_t> out;
        ASSERT_TRUE(WriteIlbm(pixels.data(), c.width, c.height, c.planes, palette, out, c.compression));
        WriteBytes("in.iff", out);
        ASSERT_EQ(RunCommand("ilbmtoppm in.iff >out.ppm 2>err.txt"), 0) << folder.Read("err.txt");
        RgbImage image;
        ASSERT_TRUE(ReadPpm("out.ppm", image));
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        for (size_t i = 0; i < pixels.size(); ++i) {
            for (int k = 0; k < 3; ++k) ASSERT_EQ(image.rgb[3 * i + k], palette[3 * pixels[i] + k]) << "pixel " << i;
        }
    }
}
#endif

} // namespace
