// The drawing operations: the clipping rule at every edge, exact bytes for
// narrow and unaligned rows, transparency, the stencil's colour rows, and the
// row AND, each checked pixel by pixel against the whole destination.
#include "graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// The destination is 40 × 30, so 32 × 32 sources are cut at the bottom and, when shifted, at the
// right. 0xEE marks bytes the draw must not touch.
constexpr int32_t W = 40;
constexpr int32_t H = 30;
constexpr uint8_t kUntouched = 0xEE;

// A source whose every pixel is nonzero and tells its position.
uint8_t SourcePixel(int32_t x, int32_t y)
{
    // Values run from 1 to 250 and are never 0. For example, (3, 0) gives 4 and (0, 1) gives 8.
    return static_cast<uint8_t>((x + 7 * y) % 250 + 1);
}

void MakeSource(Bitmap& source, int32_t width, int32_t height)
{
    ASSERT_TRUE(source.Create(width, height, 8, 0));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) source.Pixels[y * source.Pitch + x] = SourcePixel(x, y);
    }
}

void Fill(Bitmap& bitmap, uint8_t value)
{
    // Fills pitch × height bytes, spare bytes included.
    std::memset(bitmap.Pixels, value, static_cast<size_t>(bitmap.Pitch) * bitmap.Height);
}

// Checks every destination pixel: the given function says what it should be.
void ExpectEvery(const Bitmap& destination, const std::function<uint8_t(int32_t, int32_t)>& expected)
{
    for (int32_t y = 0; y < destination.Height; ++y) {
        for (int32_t x = 0; x < destination.Width; ++x) {
            ASSERT_EQ(destination.Pixels[y * destination.Pitch + x], expected(x, y)) << "at " << x << "," << y;
        }
    }
}

// The source rectangle runs from (sx0, sy0) up to but not including (sx1, sy1), and is drawn at
// (dx, dy). Taking "cut on all sides": dx 20 keeps columns 20–39, and dy −5 keeps rows 0–26
// starting at source row 5. "Left of the source" skips the four columns before x 0 and shifts the
// drawing right by 4.
struct Placement {
    const char* what;
    int32_t sx0, sy0, sx1, sy1, dx, dy;
    // The drawn part: destination rectangle and the source pixel at its corner.
    int32_t x0, y0, x1, y1, fromX, fromY;
};

// A 32 x 32 source on a 40 x 30 destination.
const Placement kPlacements[] = {
    {"inside", 0, 0, 32, 32, 4, -1, 4, 0, 36, 30, 0, 1},
    {"left cut at dx -10", 0, 0, 32, 32, -10, 0, 0, 0, 22, 30, 10, 0},
    {"one column at dx W-1", 0, 0, 32, 32, W - 1, 0, W - 1, 0, W, 30, 0, 0},
    {"nothing at dx W", 0, 0, 32, 32, W, 0, 0, 0, 0, 0, 0, 0},
    {"nothing past W", 0, 0, 32, 32, W + 1, 0, 0, 0, 0, 0, 0, 0},
    {"one row at dy H-1", 0, 0, 32, 32, 0, H - 1, 0, H - 1, 32, H, 0, 0},
    {"nothing at dy H", 0, 0, 32, 32, 0, H, 0, 0, 0, 0, 0, 0},
    {"ends at the left edge", 0, 0, 32, 32, -32, 0, 0, 0, 0, 0, 0, 0},
    {"ends at the top edge", 0, 0, 32, 32, 0, -32, 0, 0, 0, 0, 0, 0},
    {"last row only at dy -31", 0, 0, 32, 32, 0, -31, 0, 0, 32, 1, 0, 31},
    {"sub-rectangle", 5, 3, 9, 4, 2, 2, 2, 2, 6, 3, 5, 3},
    {"cut on all sides", 0, 0, 32, 32, 20, -5, 20, 0, W, 27, 0, 5},
    {"empty rectangle", 6, 6, 6, 9, 0, 0, 0, 0, 0, 0, 0, 0},
    {"inverted rectangle", 9, 0, 6, 5, 0, 0, 0, 0, 0, 0, 0, 0},
    // Rectangles reaching outside the source draw only the source's part.
    {"past the source's right edge", 28, 0, 40, 2, 0, 0, 0, 0, 4, 2, 28, 0},
    {"left of the source", -4, 0, 3, 1, 0, 0, 4, 0, 7, 1, 0, 0},
};

// Every placement must draw exactly its expected rectangle and nothing else.
TEST(Drawing, BlitRectClipsToTheDestination)
{
    Bitmap source, destination;
    MakeSource(source, 32, 32);
    ASSERT_TRUE(destination.Create(W, H, 8, 0));
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.what);
        Fill(destination, kUntouched);
        destination.BlitRect(source, p.sx0, p.sy0, p.sx1, p.sy1, p.dx, p.dy);
        ExpectEvery(destination, [&](int32_t x, int32_t y) {
            const bool drawn = x >= p.x0 && x < p.x1 && y >= p.y0 && y < p.y1;
            return drawn ? SourcePixel(p.fromX + x - p.x0, p.fromY + y - p.y0) : kUntouched;
        });
    }
}

TEST(Drawing, BlitCopiesTheWholeSource)
{
    Bitmap source, destination;
    MakeSource(source, 16, 8);
    ASSERT_TRUE(destination.Create(W, H, 8, 0));
    Fill(destination, kUntouched);
    // At (30, 25), only 10 columns and 5 rows of the 16 × 8 source fit.
    destination.Blit(source, 30, 25);
    ExpectEvery(destination,
                [](int32_t x, int32_t y) { return x >= 30 && y >= 25 ? SourcePixel(x - 30, y - 25) : kUntouched; });
}

// Rows of 1 to 9 bytes at every alignment: the head, word and tail steps
// together copy exactly the row.
TEST(Drawing, NarrowAndUnalignedRowsCopyExactlyTheirBytes)
{
    Bitmap source, destination;
    MakeSource(source, 16, 2);
    // The key 4 occurs only at (3, 0) within 16 × 2, since x + 7y = 3 has no other solution there.
    source.BuildMask(SourcePixel(3, 0)); // one transparent pixel in row 0
    ASSERT_TRUE(destination.Create(W, 4, 8, 0));
    for (int masked = 0; masked < 2; ++masked) {
        for (int32_t width = 1; width <= 9; ++width) {
            for (int32_t dx = 0; dx < 8; ++dx) {
                SCOPED_TRACE("width " + std::to_string(width) + " dx " + std::to_string(dx));
                Fill(destination, kUntouched);
                if (masked) {
                    // Starting the source at column 1 makes the source rows unaligned. dx 0–7
                    // shifts the destination alignment for widths 1 to 9.
                    destination.BlitRectMasked(source, 1, 0, 1 + width, 2, dx, 1);
                } else {
                    destination.BlitRect(source, 1, 0, 1 + width, 2, dx, 1);
                }
                ExpectEvery(destination, [&](int32_t x, int32_t y) -> uint8_t {
                    if (x < dx || x >= dx + width || y < 1 || y > 2) return kUntouched;
                    const int32_t sx = 1 + x - dx, sy = y - 1;
                    // The transparent pixel falls inside the copied row once the width reaches 3.
                    if (masked && sx == 3 && sy == 0) return kUntouched;
                    return source.Pixels[sy * source.Pitch + sx];
                });
            }
        }
    }
}

TEST(Drawing, MaskedCopyKeepsTheDestinationUnderTransparentPixels)
{
    Bitmap source, destination;
    MakeSource(source, 32, 32);
    // Every pixel whose value is 5 becomes transparent.
    for (int32_t i = 0; i < 32 * 32; i += 3) source.Pixels[i] = 5;
    // BuildMask zeroes key pixels in the source, so the expected values are read from this
    // unmasked copy.
    Bitmap original;
    MakeSource(original, 32, 32);
    for (int32_t i = 0; i < 32 * 32; i += 3) original.Pixels[i] = 5;
    source.BuildMask(5);
    ASSERT_TRUE(destination.Create(W, H, 8, 0));
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.what);
        Fill(destination, kUntouched);
        destination.BlitRectMasked(source, p.sx0, p.sy0, p.sx1, p.sy1, p.dx, p.dy);
        ExpectEvery(destination, [&](int32_t x, int32_t y) -> uint8_t {
            if (x < p.x0 || x >= p.x1 || y < p.y0 || y >= p.y1) return kUntouched;
            const uint8_t pixel = original.Pixels[(p.fromY + y - p.y0) * 32 + p.fromX + x - p.x0];
            return pixel == 5 ? kUntouched : pixel;
        });
    }
}

TEST(Drawing, MaskedCopyOfASourceWithoutMaskIsOpaque)
{
    Bitmap source, destination;
    MakeSource(source, 8, 8);
    ASSERT_TRUE(destination.Create(8, 8, 8, 0));
    Fill(destination, kUntouched);
    // Without a BuildMask call, the masked copy draws every pixel.
    destination.BlitRectMasked(source, 0, 0, 8, 8, 0, 0);
    ExpectEvery(destination, [](int32_t x, int32_t y) { return SourcePixel(x, y); });
}

// Each destination row takes the colour of its own colour-strip row, also
// when the top is cut; the stencil's 0x0F pixels let the low four bits of
// the colour through.
TEST(Drawing, StencilFillColoursEachRowFromItsStripRow)
{
    Bitmap stencil, strip, destination;
    ASSERT_TRUE(stencil.Create(32, 32, 8, 0));
    for (int32_t y = 0; y < 32; ++y) {
        // A stencil byte is 0x0F where (x + y) is divisible by 3, and 0 elsewhere.
        for (int32_t x = 0; x < 32; ++x) stencil.Pixels[y * 32 + x] = (x + y) % 3 == 0 ? 0x0F : 0x00;
    }
    ASSERT_TRUE(strip.Create(4, 80, 8, 0));
    // Only column 0 of the colour strip is set: row y holds 0x50 + y.
    for (int32_t y = 0; y < 80; ++y) strip.Pixels[y * 4] = static_cast<uint8_t>(0x50 + y);
    ASSERT_TRUE(destination.Create(W, H, 8, 0));
    for (const Placement& p : kPlacements) {
        for (int32_t colourRow : {0, 7, 60}) {
            SCOPED_TRACE(std::string(p.what) + ", colour row " + std::to_string(colourRow));
            Fill(destination, kUntouched);
            destination.StencilFill(stencil, strip, p.sx0, p.sy0, p.sx1, p.sy1, p.dx, p.dy, colourRow);
            ExpectEvery(destination, [&](int32_t x, int32_t y) -> uint8_t {
                if (x < p.x0 || x >= p.x1 || y < p.y0 || y >= p.y1) return kUntouched;
                const int32_t sx = p.fromX + x - p.x0, sy = p.fromY + y - p.y0;
                // The strip row that belongs to this row of the requested rectangle.
                const int32_t stripRow = colourRow + sy - p.sy0;
                // With colour row 60, source row 20 reaches strip row 80. Rows from there down
                // keep 0xEE.
                if (stripRow >= 80) return kUntouched; // past the strip: left alone
                const uint8_t s = stencil.Pixels[sy * 32 + sx];
                const uint8_t c = strip.Pixels[stripRow * 4];
                // A 0x0F stencil byte keeps the colour's low nibble over 0xE: colour 0x57 gives
                // 0xE7. A 0 byte leaves 0xEE.
                return static_cast<uint8_t>((c & s) | (kUntouched & ~s));
            });
        }
    }
}

TEST(Drawing, AndRowsAppliesEachRowsOwnFourBytePattern)
{
    Bitmap pattern, destination;
    ASSERT_TRUE(pattern.Create(16, 6, 8, 0));
    for (int32_t y = 0; y < 6; ++y) {
        // Only the first four bytes of each pattern row are used. The last byte carries y, so
        // every row differs.
        const uint8_t row[4] = {0x0F, 0xFF, 0x0F, static_cast<uint8_t>(0xF0 | y)};
        std::memcpy(pattern.Pixels + y * 16, row, 4);
    }
    ASSERT_TRUE(destination.Create(42, 10, 8, 0)); // 42 is not a multiple of 4
    // "Pattern row before the source" maps destination rows 0 and 1 to pattern rows −2 and −1,
    // which are skipped. Rows 2 and 3 take pattern rows 0 and 1. "Runs out" stops after pattern
    // row 5.
    struct Case {
        const char* what;
        int32_t y0, y1, patternRow;
        int32_t first, end; // destination rows changed
    } cases[] = {
        {"inside", 2, 5, 1, 2, 5},
        {"empty range", 5, 5, 0, 0, 0},
        {"starts above the bitmap", -2, 3, 0, 0, 3},
        {"ends below the bitmap", 8, 14, 0, 8, 10},
        {"runs out of pattern rows", 0, 10, 3, 0, 3},
        {"pattern row before the source", 0, 4, -2, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill(destination, 0xFF);
        destination.AndRows(c.y0, c.y1, pattern, c.patternRow);
        ExpectEvery(destination, [&](int32_t x, int32_t y) -> uint8_t {
            // The last two columns are past the last whole word: untouched.
            if (y < c.first || y >= c.end || x >= 40) return 0xFF;
            // Each 4-byte word is ANDed into 0xFF, so the result is the pattern byte at x % 4.
            return pattern.Pixels[(c.patternRow + y - c.y0) * 16 + x % 4];
        });
    }
}

TEST(Drawing, ClearRectZeroesTheRectangleInsideTheBitmap)
{
    Bitmap frame;
    ASSERT_TRUE(frame.Create(320, 240, 8, 0));
    Fill(frame, kUntouched);
    // Clears rows 34 to 198 across the full 320 width.
    frame.ClearRect(0, 34, 320, 199);
    ExpectEvery(frame, [](int32_t, int32_t y) { return y >= 34 && y < 199 ? 0 : kUntouched; });

    struct Case {
        // Rectangles are clipped to the bitmap, and inverted, empty or outside rectangles clear
        // nothing.
        const char* what;
        int32_t x0, y0, x1, y1;
        int32_t cx0, cy0, cx1, cy1; // the part cleared
    } cases[] = {
        {"reaches past every edge", -5, -3, 400, 300, 0, 0, 320, 240},
        {"top-left corner", -5, -5, 10, 3, 0, 0, 10, 3},
        {"inverted columns", 10, 0, 5, 5, 0, 0, 0, 0},
        {"empty rows", 0, 7, 10, 7, 0, 0, 0, 0},
        {"wholly outside", 330, 0, 400, 10, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill(frame, kUntouched);
        frame.ClearRect(c.x0, c.y0, c.x1, c.y1);
        ExpectEvery(frame, [&](int32_t x, int32_t y) {
            return x >= c.cx0 && x < c.cx1 && y >= c.cy0 && y < c.cy1 ? 0 : kUntouched;
        });
    }
}

TEST(Drawing, ClearZeroesEveryByteIncludingRowSpares)
{
    Bitmap bitmap;
    // Ten pixels with a pitch of 16 over three rows make 48 bytes, and Clear must zero the 18
    // spare ones too.
    ASSERT_TRUE(bitmap.Create(10, 3, 8, 16));
    Fill(bitmap, kUntouched);
    bitmap.Clear();
    EXPECT_EQ(std::memcmp(bitmap.Pixels, std::string(48, '\0').data(), 48), 0);
}

TEST(Drawing, EmptyBitmapsAreNeverDrawnOnOrFrom)
{
    Bitmap empty, source;
    MakeSource(source, 8, 8);
    // An empty bitmap, with null Pixels, is used both as destination and as source. None of these
    // calls may change source.
    empty.Clear();
    empty.ClearRect(0, 0, 10, 10);
    empty.Blit(source, 0, 0);
    empty.AndRows(0, 5, source, 0);
    empty.StencilFill(source, source, 0, 0, 8, 8, 0, 0, 0);
    source.Blit(empty, 0, 0);
    source.BlitRectMasked(empty, 0, 0, 4, 4, 0, 0);
    source.AndRows(0, 8, empty, 0);
    source.StencilFill(source, empty, 0, 0, 8, 8, 0, 0, 0);
    ExpectEvery(source, [](int32_t x, int32_t y) { return SourcePixel(x, y); });
}

} // namespace
