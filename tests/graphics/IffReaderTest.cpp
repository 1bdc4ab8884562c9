// The ILBM reader: what our writer and netpbm encode comes back pixel for
// pixel; the format's corners; and malformed pictures, which are reported
// naming the picture and never read or written out of bounds.
#include "graphics/Bitmap.h"
#include "graphics/IffReader.h"
#include "graphics/IffWriter.h"
#include "tests/graphics/IlbmBytes.h"
#include "tests/graphics/Netpbm.h"
#include "tests/support/RecordingPrompt.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// Random pixels below 2^planes with runs of equal pixels mixed in.
std::vector<uint8_t> RandomPixels(uint32_t width, uint32_t height, uint32_t planes, std::mt19937& random)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const bool repeat = i > 0 && random() % 3 != 0;
        pixels[i] = repeat ? pixels[i - 1] : static_cast<uint8_t>(random() % (1u << planes));
    }
    return pixels;
}

void ExpectPixels(const Bitmap& bitmap, const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height)
{
    ASSERT_EQ(bitmap.Width, static_cast<int32_t>(width));
    ASSERT_EQ(bitmap.Height, static_cast<int32_t>(height));
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            ASSERT_EQ(bitmap.Pixels[y * bitmap.Pitch + x], pixels[y * width + x]) << "at " << x << "," << y;
        }
    }
}

// Loads a picture from a loose file, as the presentation does.
void LoadLoose(TempFolder& folder, const Bytes& bytes, Bitmap& bitmap, uint32_t minPitch = 0, uint32_t minHeight = 0)
{
    folder.Write("PICTURE.IFF", AsString(bytes));
    bitmap.Load("Picture.iff", minPitch, minHeight);
}

TEST(IffReader, ReadsWhatOurWriterWrites)
{
    TempFolder folder;
    RecordingPrompt prompt;
    std::mt19937 random(4);
    struct Case {
        uint32_t width, height, planes;
        IlbmCompression compression;
    } cases[] = {
        {320, 200, 4, IlbmCompression::ByteRun1}, {16, 1, 1, IlbmCompression::ByteRun1},
        {48, 9, 8, IlbmCompression::ByteRun1},    {1104, 23, 4, IlbmCompression::ByteRun1},
        {32, 5, 3, IlbmCompression::None},        {64, 4, 7, IlbmCompression::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.planes));
        const std::vector<uint8_t> pixels = RandomPixels(c.width, c.height, c.planes, random);
        std::vector<uint8_t> palette;
        for (uint32_t i = 0; i < 3u << c.planes; ++i) palette.push_back(static_cast<uint8_t>(random()));
        Bytes file;
        ASSERT_TRUE(WriteIlbm(pixels.data(), c.width, c.height, c.planes, palette, file, c.compression));

        Bitmap bitmap;
        LoadLoose(folder, file, bitmap);
        EXPECT_EQ(bitmap.Pitch, c.width);
        ExpectPixels(bitmap, pixels, c.width, c.height);
        ASSERT_EQ(bitmap.PaletteCount, 1u << c.planes);
        for (uint32_t i = 0; i < bitmap.PaletteCount; ++i) {
            const uint8_t bgr0[4] = {palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0};
            ASSERT_EQ(std::memcmp(bitmap.Palette.get() + 4 * i, bgr0, 4), 0) << "colour " << i;
        }
    }
    EXPECT_TRUE(prompt.Texts().empty());
}

// ppmtoilbm is an outside encoder: its pictures must decode to the source.
TEST(IffReader, ReadsWhatNetpbmWrites)
{
    ASSERT_TRUE(HaveProgram("ppmtoilbm")) << "netpbm is missing; scripts/install-deps.sh test installs it";
    TempFolder folder;
    RecordingPrompt prompt;
    std::mt19937 random(11);
    struct Case {
        uint32_t width, height, planes;
    } cases[] = {{64, 16, 1}, {160, 40, 2}, {320, 50, 4}, {48, 30, 5}, {96, 32, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.planes));
        // Exactly 2^planes distinct colours, all used, so ppmtoilbm needs all
        // the planes asked for; the colour of each pixel tells its index.
        const uint32_t colours = 1u << c.planes;
        RgbImage source{c.width, c.height, {}};
        for (uint32_t y = 0; y < c.height; ++y) {
            for (uint32_t x = 0; x < c.width; ++x) {
                const uint32_t index = (x + y * c.width) < colours ? x + y * c.width : random() % colours;
                const uint32_t colour = (x / 7 + y / 3) % 2 == 0 ? index : (index * 5 + 1) % colours;
                source.rgb.insert(source.rgb.end(), {static_cast<uint8_t>(colour), static_cast<uint8_t>(200 - colour / 2),
                                                     static_cast<uint8_t>(colour * 3)});
            }
        }
        WritePpm("in.ppm", source);
        const std::string command = "ppmtoilbm -compress -fixplanes " + std::to_string(c.planes) +
                                    " in.ppm >PICTURE.IFF 2>err.txt";
        ASSERT_EQ(RunCommand(command), 0) << folder.Read("err.txt");

        Bitmap bitmap;
        bitmap.Load("Picture.iff", 0, 0);
        ASSERT_TRUE(prompt.Texts().empty()) << prompt.Texts().front();
        ASSERT_EQ(bitmap.Width, static_cast<int32_t>(c.width));
        ASSERT_EQ(bitmap.Height, static_cast<int32_t>(c.height));
        ASSERT_GT(bitmap.PaletteCount, 0u);
        for (uint32_t y = 0; y < c.height; ++y) {
            for (uint32_t x = 0; x < c.width; ++x) {
                const uint8_t index = bitmap.Pixels[y * bitmap.Pitch + x];
                ASSERT_LT(index, bitmap.PaletteCount);
                const uint8_t* bgr = bitmap.Palette.get() + 4 * index;
                const uint8_t* rgb = source.rgb.data() + 3 * (y * c.width + x);
                ASSERT_TRUE(bgr[2] == rgb[0] && bgr[1] == rgb[1] && bgr[0] == rgb[2]) << "at " << x << "," << y;
            }
        }
    }
}

} // namespace
