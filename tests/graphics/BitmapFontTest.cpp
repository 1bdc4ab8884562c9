// Fonts: the glyph tables built from a character map, and DrawText with its
// per-glyph clipping, transparency and stopping rules.
#include "graphics/BitmapFont.h"
#include "graphics/IffWriter.h"
#include "tests/support/RecordingPrompt.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

constexpr uint8_t kUntouched = 0xEE;

// Small font picture: 58 cells of 8 x 8; pixel = 1 + 4 x cell + row % 4, so
// every drawn pixel tells its cell and row.
uint8_t SmallPixel(int32_t x, int32_t y)
{
    return static_cast<uint8_t>(1 + 4 * (x / 8) + y % 4);
}

// Large font picture: 46 cells of 24 x 23; colour 11 (the transparent one)
// on a diagonal grid, elsewhere 100 + cell.
uint8_t LargePixel(int32_t x, int32_t y)
{
    return (x + y) % 5 == 0 ? 11 : static_cast<uint8_t>(100 + x / 24);
}

void WritePicture(const TempFolder& folder, const char* name, uint32_t width, uint32_t height,
                  uint8_t (*pixel)(int32_t, int32_t))
{
    std::vector<uint8_t> pixels(width * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) pixels[y * width + x] = pixel(x, y);
    }
    std::vector<uint8_t> file;
    ASSERT_TRUE(WriteIlbm(pixels.data(), width, height, 8, {}, file));
    folder.Write(name, std::string(file.begin(), file.end()));
}

class BitmapFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WritePicture(folder, "SMALLFONT.IFF", 464, 8, SmallPixel);
        WritePicture(folder, "FONT2.IFF", 1104, 23, LargePixel);
        small.Load("Smallfont.iff", kSmallFontMap, 0, 8);
        large.Load("Font2.iff", kLargeFontMap, 11, 24);
        ASSERT_TRUE(frame.Create(320, 240, 8, 0));
        std::memset(frame.Pixels, kUntouched, 320 * 240);
    }

    void ExpectFrame(const std::function<uint8_t(int32_t, int32_t)>& expected)
    {
        for (int32_t y = 0; y < frame.Height; ++y) {
            for (int32_t x = 0; x < frame.Width; ++x) {
                ASSERT_EQ(frame.Pixels[y * 320 + x], expected(x, y)) << "at " << x << "," << y;
            }
        }
    }

    TempFolder folder;
    RecordingPrompt prompt;
    BitmapFont small, large;
    Bitmap frame;
};

TEST_F(BitmapFontTest, TheMapsPutEachCharacterOnItsCell)
{
    EXPECT_EQ(small.CellWidth, 8u);
    EXPECT_EQ(small.GlyphOffset[static_cast<uint8_t>(' ')], 0u);
    EXPECT_EQ(small.GlyphOffset[static_cast<uint8_t>('A')], 32u * 8);
    EXPECT_EQ(small.GlyphOffset[static_cast<uint8_t>('?')], 31u * 8);
    EXPECT_EQ(small.GlyphOffset[static_cast<uint8_t>('_')], 30u * 8); // the last of the filler cells
    EXPECT_EQ(small.GlyphWidth[static_cast<uint8_t>('Z')], 8u);
    EXPECT_EQ(small.GlyphWidth[static_cast<uint8_t>('a')], 0u);
    EXPECT_EQ(large.GlyphOffset[static_cast<uint8_t>('0')], 0u);
    EXPECT_EQ(large.GlyphOffset[static_cast<uint8_t>('A')], 12u * 24);
    EXPECT_EQ(large.GlyphOffset[static_cast<uint8_t>(' ')], 45u * 24);
    EXPECT_EQ(large.GlyphWidth[static_cast<uint8_t>('#')], 0u);
    EXPECT_EQ(small.KeyColour, 0u);
    EXPECT_EQ(small.TransparencyMask, nullptr);
    EXPECT_EQ(large.KeyColour, 11u);
    EXPECT_TRUE(prompt.Texts().empty());
}

TEST_F(BitmapFontTest, OpaqueFontDrawsWholeCellsAndSkipsUnmappedCharacters)
{
    frame.DrawText(0, 0, small, "AB");
    ExpectFrame([](int32_t x, int32_t y) {
        return x < 16 && y < 8 ? SmallPixel((x < 8 ? 32 * 8 : 33 * 8) + x % 8, y) : kUntouched;
    });
    std::memset(frame.Pixels, kUntouched, 320 * 240);
    frame.DrawText(0, 0, small, "aB"); // a lower-case a is not mapped: no glyph, no advance
    ExpectFrame([](int32_t x, int32_t y) { return x < 8 && y < 8 ? SmallPixel(33 * 8 + x, y) : kUntouched; });
}

TEST_F(BitmapFontTest, MaskedFontShowsTheDestinationThroughColour11)
{
    frame.DrawText(-5, 0, large, "12");
    // The first glyph's columns 5..23 land at 0..18, the second starts at 19.
    ExpectFrame([](int32_t x, int32_t y) -> uint8_t {
        if (y >= 23 || x >= 19 + 24) return kUntouched;
        const int32_t sx = x < 19 ? 24 + x + 5 : 48 + x - 19;
        const uint8_t pixel = LargePixel(sx, y);
        return pixel == 11 ? kUntouched : pixel;
    });
}

TEST_F(BitmapFontTest, TextStopsAtTheEdges)
{
    // Each text is one 24-wide glyph "0" followed by glyphs that must not
    // show: at x 310 the second would start past the edge.
    struct Case {
        const char* what;
        const char* text;
        int32_t x, y;
        int32_t x1, y0, y1; // the drawn part of the first glyph: columns x..x1-1, rows y0..y1-1
        // clang-format off
    } cases[] = {
        {"at x 320", "00", 320, 0, 0, 0, 0},
        {"at x 310, 24-wide glyphs", "00", 310, 0, 320, 0, 23},
        {"wholly above", "0", 0, -23, 0, 0, 0},
        {"last row at row 0", "0", 0, -22, 24, 0, 1},
        {"at y 240", "0", 0, 240, 0, 0, 0},
        {"at y 239", "0", 0, 239, 24, 239, 240},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(frame.Pixels, kUntouched, 320 * 240);
        frame.DrawText(c.x, c.y, large, c.text);
        ExpectFrame([&](int32_t x, int32_t y) -> uint8_t {
            if (x < c.x || x >= c.x1 || y < c.y0 || y >= c.y1) return kUntouched;
            const uint8_t pixel = LargePixel(x - c.x, y - c.y);
            return pixel == 11 ? kUntouched : pixel;
        });
    }
    // The 8-row small font: at y -8 nothing, at y -7 its last row at row 0.
    std::memset(frame.Pixels, kUntouched, 320 * 240);
    frame.DrawText(0, -8, small, "A");
    frame.DrawText(100, -7, small, "A");
    ExpectFrame([](int32_t x, int32_t y) {
        return y == 0 && x >= 100 && x < 108 ? SmallPixel(32 * 8 + x - 100, 7) : kUntouched;
    });
}

TEST_F(BitmapFontTest, NullAndEmptyTextsDrawNothing)
{
    frame.DrawText(0, 0, small, nullptr);
    frame.DrawText(0, 0, small, "");
    ExpectFrame([](int32_t, int32_t) { return kUntouched; });
}

TEST_F(BitmapFontTest, LoadMasksColour11WhateverMaskedSays)
{
    BitmapFont font;
    font.Load("Font2.iff", kLargeFontMap, 5, 24);
    EXPECT_EQ(font.KeyColour, 11u);
    ASSERT_NE(font.TransparencyMask, nullptr);
    EXPECT_EQ(font.TransparencyMask[0], 0xFF); // (0, 0) is colour 11
    EXPECT_EQ(font.Pixels[0], 0);
    EXPECT_EQ(font.TransparencyMask[1], 0x00);
}

TEST_F(BitmapFontTest, CellWidthZeroMapsNothing)
{
    BitmapFont font;
    font.Load("Smallfont.iff", kSmallFontMap, 0, 0);
    for (int ch = 0; ch < 256; ++ch) ASSERT_EQ(font.GlyphWidth[ch], 0u) << ch;
    frame.DrawText(0, 0, font, "ABC");
    ExpectFrame([](int32_t, int32_t) { return kUntouched; });
}

TEST_F(BitmapFontTest, TextsLongerThan1023CharactersAreDrawnInFull)
{
    // One-pixel glyphs on a 2000-pixel line: 1500 characters, 1500 columns.
    BitmapFont font;
    font.Load("Smallfont.iff", "AB", 0, 1);
    Bitmap line;
    ASSERT_TRUE(line.Create(2000, 1, 8, 0));
    std::memset(line.Pixels, kUntouched, 2000);
    const std::string text(1500, 'B');
    line.DrawText(0, 0, font, text.c_str());
    for (int32_t x = 0; x < 2000; ++x) ASSERT_EQ(line.Pixels[x], x < 1500 ? SmallPixel(1, 0) : kUntouched) << x;
}

TEST_F(BitmapFontTest, CellsPastTheFontPictureDrawNothingButAdvance)
{
    // Cell 58 lies past the 464-pixel picture: its glyph is cut away whole.
    std::string map = kSmallFontMap;
    map += 'a';
    BitmapFont font;
    font.Load("Smallfont.iff", map.c_str(), 0, 8);
    frame.DrawText(0, 0, font, "aA");
    ExpectFrame(
        [](int32_t x, int32_t y) { return x >= 8 && x < 16 && y < 8 ? SmallPixel(32 * 8 + x - 8, y) : kUntouched; });
}

} // namespace
