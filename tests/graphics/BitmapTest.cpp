// Bitmap storage, loading by name, masks, release, and the block routines.
#include "graphics/Bitmap.h"
#include "graphics/BlockMemory.h"
#include "graphics/IffWriter.h"
#include "tests/support/RecordingPrompt.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks that the eleven fields listed are zero or null; the tests use it after a failed Create, a
// rejected or failed load, and each Free.
void ExpectEmpty(const Bitmap& bitmap)
{
    EXPECT_EQ(bitmap.Width, 0);
    EXPECT_EQ(bitmap.Height, 0);
    EXPECT_EQ(bitmap.Pitch, 0u);
    EXPECT_EQ(bitmap.BitsPerPixel, 0u);
    EXPECT_EQ(bitmap.BytesPerPixel, 0u);
    EXPECT_EQ(bitmap.Pixels, nullptr);
    EXPECT_EQ(bitmap.TransparencyMask, nullptr);
    EXPECT_EQ(bitmap.Storage, nullptr);
    EXPECT_EQ(bitmap.KeyColour, 0u);
    EXPECT_EQ(bitmap.Palette, nullptr);
    EXPECT_EQ(bitmap.PaletteCount, 0u);
}

TEST(Bitmap, CreateChoosesPitchAlignsAndZeroes)
{
    // Each case gives width, height, minimum pitch and the pitch expected. Pitch is the larger of
    // the width and the minimum: 16 wide with a minimum of 32 gives 32, and with a minimum of 8
    // gives 16. A zero width still succeeds, with pitch 0.
    struct Case {
        int32_t width, height;
        uint32_t minPitch, pitch;
    } cases[] = {{320, 240, 0, 320}, {16, 4, 32, 32}, {16, 4, 8, 16}, {16, 4, 16, 16}, {0, 3, 0, 0}};
    for (const Case& c : cases) {
        Bitmap bitmap;
        ASSERT_TRUE(bitmap.Create(c.width, c.height, 8, c.minPitch));
        EXPECT_EQ(bitmap.Pitch, c.pitch) << c.width << " " << c.minPitch;
        EXPECT_EQ(bitmap.Width, c.width);
        EXPECT_EQ(bitmap.Height, c.height);
        EXPECT_EQ(bitmap.BytesPerPixel, 1u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(bitmap.Pixels) % 8, 0u);
        // Pixels may start past the start of Storage, so the check is >= and not ==.
        EXPECT_GE(bitmap.Pixels, bitmap.Storage.get());
        const size_t size = static_cast<size_t>(c.pitch) * c.height;
        // Compares pitch × height bytes, so the spare bytes past the width must be zero too. For
        // the zero-width case the size is 0 and nothing is compared.
        EXPECT_EQ(std::memcmp(bitmap.Pixels, std::string(size, '\0').data(), size), 0);
    }
}

TEST(Bitmap, CreateAgainReplacesPixelsAndMaskButKeepsPalette)
{
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.Create(8, 2, 8, 0));
    // Gives the old 8 × 2 bitmap a mask and a palette, so the second Create has both to deal with.
    bitmap.Pixels[3] = 7;
    bitmap.BuildMask(7);
    bitmap.Palette.reset(new uint8_t[4]{1, 2, 3, 0});
    bitmap.PaletteCount = 1;
    // A second Create on a live bitmap drops the mask but keeps KeyColour and the palette. Its 16
    // new pixels come back zeroed.
    ASSERT_TRUE(bitmap.Create(4, 4, 8, 0));
    EXPECT_EQ(bitmap.TransparencyMask, nullptr); // it described the old pixels
    EXPECT_EQ(bitmap.KeyColour, 7u);
    EXPECT_EQ(bitmap.PaletteCount, 1u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bitmap.Pixels[i], 0);
}

TEST(Bitmap, ImpossibleSizeIsReportedAndLeavesTheBitmapEmpty)
{
    TempFolder folder; // for the report's debug.log
    RecordingPrompt prompt;
    Bitmap bitmap;
    EXPECT_FALSE(bitmap.Create(-5, 4, 8, 0));
    ExpectEmpty(bitmap);
    ASSERT_EQ(prompt.Texts().size(), 1u);
    EXPECT_EQ(prompt.Texts()[0], BoxText("Error: cannot allocate a -5 x 4 bitmap", "Bitmap", 41));
}

TEST(Bitmap, LoadTakesIffNamesInAnyCaseAndNothingElse)
{
    TempFolder folder;
    RecordingPrompt prompt;
    // Only the first four pixels are given and the rest are zero. Pixel 3, which is 1, is the one
    // read back after loading.
    const uint8_t pixels[16] = {1, 0, 1, 1};
    std::vector<uint8_t> file;
    // Arguments: width 16, height 1 and one plane, with a two-colour palette of black then white.
    ASSERT_TRUE(WriteIlbm(pixels, 16, 1, 1, {0, 0, 0, 255, 255, 255}, file));
    folder.Write("PIC1.IFF", std::string(file.begin(), file.end()));
    // The same bytes are also saved under a .BMP name, so only the extension decides whether Load
    // accepts a name.
    folder.Write("PIC1.BMP", std::string(file.begin(), file.end()));

    for (const char* name : {"PIC1.IFF", "Pic1.iff", "pic1.IfF"}) {
        Bitmap bitmap;
        bitmap.Load(name, 0, 0);
        EXPECT_EQ(bitmap.Width, 16) << name;
        EXPECT_EQ(bitmap.Pixels[3], 1) << name;
    }
    for (const char* name : {"Pic1.bmp", "iff", ""}) {
        Bitmap bitmap;
        bitmap.Load(name, 0, 0);
        ExpectEmpty(bitmap);
    }
    EXPECT_TRUE(prompt.Texts().empty());
}

TEST(Bitmap, BuildMaskMakesTheKeyTransparentAndColourZero)
{
    Bitmap bitmap;
    // A minimum pitch of 8 on a 5-wide bitmap leaves three spare bytes per row, 16 bytes in all.
    ASSERT_TRUE(bitmap.Create(5, 2, 8, 8));
    const uint8_t rows[2][5] = {{0, 3, 5, 0, 3}, {5, 5, 0, 1, 0}};
    for (int y = 0; y < 2; ++y) std::memcpy(bitmap.Pixels + y * 8, rows[y], 5);
    bitmap.Pixels[6] = 5; // spare byte past the width: not part of the picture

    // Only the low byte, 5, is matched against pixels, but KeyColour keeps the full 0x105.
    // Matching pixels (indices 2, 8 and 9) become 0 with mask 0xFF. The spare byte at index 6
    // keeps its 5 and gets mask 0.
    bitmap.BuildMask(0x105); // only the low byte is the colour
    EXPECT_EQ(bitmap.KeyColour, 0x105u);
    const uint8_t pixels[16] = {0, 3, 0, 0, 3, 0, 5, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    const uint8_t mask[16] = {0, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bitmap.Pixels, pixels, 16), 0);
    EXPECT_EQ(std::memcmp(bitmap.TransparencyMask.get(), mask, 16), 0);

    // A second mask replaces the first (the sanitizer checks the old one is
    // released): now colour 0, which includes the pixels the first made 0.
    bitmap.BuildMask(0);
    // Spare bytes are never masked even when they equal the key. Indices 5, 7 and 13–15 hold zero
    // but get mask 0, while the earlier zeroed index 2 now gets 0xFF.
    const uint8_t mask0[16] = {0xFF, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bitmap.TransparencyMask.get(), mask0, 16), 0);
}

TEST(Bitmap, BuildMaskOnlyMasksEightBitBitmaps)
{
    Bitmap bitmap;
    // A 16-bit bitmap, like an empty one below, records the key but gets no mask.
    ASSERT_TRUE(bitmap.Create(4, 2, 16, 0));
    bitmap.BuildMask(9);
    EXPECT_EQ(bitmap.TransparencyMask, nullptr);
    EXPECT_EQ(bitmap.KeyColour, 9u);
    Bitmap empty;
    empty.BuildMask(3);
    EXPECT_EQ(empty.TransparencyMask, nullptr);
    EXPECT_EQ(empty.KeyColour, 3u);
}

TEST(Bitmap, FreeTwiceLeavesEveryFieldZero)
{
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.Create(4, 4, 8, 0));
    bitmap.BuildMask(0);
    bitmap.Palette.reset(new uint8_t[8]());
    bitmap.PaletteCount = 2;
    // Free must drop pixels, mask and palette together. Calling it a second time on an already
    // empty bitmap must leave it empty.
    bitmap.Free();
    ExpectEmpty(bitmap);
    bitmap.Free();
    ExpectEmpty(bitmap);
}

// Every count at every alignment writes exactly the bytes asked for.
TEST(BlockMemory, WritesExactlyTheBytesAskedForAtEveryAlignment)
{
    // Both buffers start on an 8-byte boundary, so offsets 0–7 try every start alignment. Counts
    // up to 24 reach past two whole 8-byte words.
    alignas(8) uint8_t buffer[64];
    alignas(8) uint8_t source[64];
    for (int i = 0; i < 64; ++i) source[i] = static_cast<uint8_t>(i + 1);
    for (size_t offset = 0; offset < 8; ++offset) {
        for (size_t count = 0; count <= 24; ++count) {
            SCOPED_TRACE("offset " + std::to_string(offset) + " count " + std::to_string(count));
            // 0xEE marks untouched bytes, so any write outside [offset, offset + count) shows up.
            std::memset(buffer, 0xEE, sizeof buffer);
            ZeroBytes(buffer + offset, count);
            for (size_t i = 0; i < sizeof buffer; ++i) {
                ASSERT_EQ(buffer[i], i >= offset && i < offset + count ? 0 : 0xEE) << i;
            }

            std::memset(buffer, 0xEE, sizeof buffer);
            // The source comes first in CopyBytes. Reading from source + 3 makes the source
            // unaligned whatever the destination offset is.
            CopyBytes(source + 3, buffer + offset, count);
            for (size_t i = 0; i < sizeof buffer; ++i) {
                ASSERT_EQ(buffer[i], i >= offset && i < offset + count ? source[3 + i - offset] : 0xEE) << i;
            }

            // FillWords16 counts 16-bit units: 2 x count bytes, low byte first.
            std::memset(buffer, 0xEE, sizeof buffer);
            // 0x1234 lands as 0x34 at even offsets and 0x12 at odd offsets from the start, so
            // count 3 writes 6 bytes.
            FillWords16(buffer + offset, 0x1234, count);
            for (size_t i = 0; i < sizeof buffer; ++i) {
                const bool inside = i >= offset && i < offset + 2 * count;
                ASSERT_EQ(buffer[i], inside ? ((i - offset) % 2 == 0 ? 0x34 : 0x12) : 0xEE) << i;
            }
        }
    }
}

} // namespace
