// The twelve generated pictures as start-up loads them: sizes, plane counts,
// palettes, the colours the screen relies on, the fonts' cells, and that the
// generator writes the same bytes every time.
#include "graphics/Bitmap.h"
#include "graphics/BitmapFont.h"
#include "platform/DataStore.h"
#include "tests/support/RecordingPrompt.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The expected shape of one picture: name is what Bitmap::Load is given, dataName is both the
// stored item looked up by HeaderOf and the file the generator writes.
struct PictureForm {
    const char* name; // as start-up asks for it
    const char* dataName;
    int32_t width, height;
    int planes;
    uint32_t colours; // entries in the colour map
};

// The sixteen-colour, four-plane entries are the ones held to Orvak.iff's palette below; the
// one-plane entries have two colours.
const PictureForm kPictures[] = {
    {"Pic1.iff", "PIC1.IFF", 320, 200, 4, 16},        {"Pic2.iff", "PIC2.IFF", 320, 200, 4, 16},
    {"Orvak.iff", "ORVAK.IFF", 320, 167, 4, 16},      {"Bars2.iff", "BARS2.IFF", 16, 184, 4, 16},
    {"Bars3.iff", "BARS3.IFF", 16, 58, 4, 16},        {"Bars4.iff", "BARS4.IFF", 16, 128, 4, 16},
    {"Bars5.iff", "BARS5.IFF", 16, 128, 4, 16},       {"Bars6.iff", "BARS6.IFF", 16, 64, 4, 16},
    {"Sprites.iff", "SPRITES.IFF", 256, 32, 4, 16},   {"Mask.iff", "MASK.IFF", 256, 32, 1, 2},
    {"Smallfont.iff", "SMALLFONT.IFF", 464, 8, 1, 2}, {"Font2.iff", "FONT2.IFF", 1104, 23, 4, 16},
};

// One byte per pixel at row y times Pitch; callers keep x below Width and y below Height.
uint8_t Pixel(const Bitmap& bitmap, int x, int y)
{
    return bitmap.Pixels[y * bitmap.Pitch + x];
}

// The 20 bytes of the stored picture's BMHD chunk, or empty.
std::vector<uint8_t> HeaderOf(const char* dataName)
{
    const std::optional<DataStoreItem> item = FindStoredItem(dataName);
    if (!item) return {};
    // Chunks start at 12, past the FORM id, length and form type; each chunk has an 8-byte header
    // with a big-endian length and an odd length is padded by one byte, so a 21-byte chunk at 12
    // moves the walk to 12 + 8 + 21 + 1 = 42.
    for (uint32_t at = 12; at + 8 <= item->size;) {
        uint32_t length =
            (item->data[at + 4] << 24) | (item->data[at + 5] << 16) | (item->data[at + 6] << 8) | item->data[at + 7];
        // The header is taken only when all 20 bytes lie inside the item; otherwise the walk goes
        // on and may end empty.
        if (std::memcmp(item->data + at, "BMHD", 4) == 0 && at + 8 + 20 <= item->size)
            return std::vector<uint8_t>(item->data + at + 8, item->data + at + 28);
        at += 8 + length + (length & 1);
    }
    return {};
}

class Pictures : public ::testing::Test {
protected:
    RecordingPrompt prompt;
    // Any text the recording prompt caught means a load asked the user something; the test fails
    // and shows the first text.
    void TearDown() override { EXPECT_TRUE(RecordingPrompt::Texts().empty()) << RecordingPrompt::Texts()[0]; }
};

TEST_F(Pictures, HaveTheirSizePlanesAndTheCommonPalette)
{
    Bitmap logo;
    // Orvak.iff's palette is the reference every sixteen-colour picture is compared against.
    logo.Load("Orvak.iff", 0, 0);
    ASSERT_EQ(logo.PaletteCount, 16u);
    for (const PictureForm& form : kPictures) {
        SCOPED_TRACE(form.name);
        Bitmap picture;
        picture.Load(form.name, 0, 0);
        ASSERT_EQ(picture.Width, form.width);
        ASSERT_EQ(picture.Height, form.height);
        std::vector<uint8_t> header = HeaderOf(form.dataName);
        ASSERT_EQ(header.size(), 20u);
        // In the BMHD layout byte 8 is the plane count and byte 10 the compression kind.
        EXPECT_EQ(header[8], form.planes);
        EXPECT_EQ(header[10], 1) << "stored ByteRun1-compressed";
        ASSERT_EQ(picture.PaletteCount, form.colours);
        if (form.colours == 16) {
            // Sixteen entries of four bytes each must match byte for byte.
            EXPECT_EQ(std::memcmp(picture.Palette.get(), logo.Palette.get(), 16 * 4), 0) << "not the common palette";
        }
        // Every pixel index must fit the plane count: below 16 for four planes, below 2 for one.
        for (int y = 0; y < picture.Height; ++y)
            for (int x = 0; x < picture.Width; ++x)
                ASSERT_LT(Pixel(picture, x, y), 1 << form.planes) << "at " << x << "," << y;
    }
}

TEST_F(Pictures, IntroPairAndLogoShowSomethingOnBackground)
{
    Bitmap pic1, pic2, logo;
    pic1.Load("Pic1.iff", 0, 0);
    pic2.Load("Pic2.iff", 0, 0);
    logo.Load("Orvak.iff", 0, 0);
    // A pair: one scene, shaded differently so the two mix in the eye.
    int differing = 0;
    std::set<int> colours;
    // Both intro pictures are 320 by 200 according to kPictures, so fixed bounds cover them.
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            differing += Pixel(pic1, x, y) != Pixel(pic2, x, y);
            colours.insert(Pixel(pic1, x, y));
        }
    }
    // Between a fiftieth (1280 pixels) and a half (32000 pixels) of the pixels must differ.
    EXPECT_GT(differing, 320 * 200 / 50);
    EXPECT_LT(differing, 320 * 200 / 2);
    EXPECT_GE(colours.size(), 12u);
    // The main screen leaves the frame row under logo row 165 uncleared
    // beside the wobbling logo, so that row must be colour 0.
    for (int x = 0; x < 320; ++x) ASSERT_EQ(Pixel(logo, x, 165), 0) << "at column " << x;
    int lit = 0;
    for (int y = 0; y < 165; ++y)
        for (int x = 0; x < 320; ++x) lit += Pixel(logo, x, y) != 0;
    // More than a fifth of the rows above 165, that is 10560 pixels, must be lit.
    EXPECT_GT(lit, 320 * 165 / 5);
}

TEST_F(Pictures, BarRowsAreOneColourTheScreenCanShow)
{
    // How the screen reads one bar picture: the pattern repeated along each row, and the row range
    // that must not be colour 0.
    struct BarUse {
        const char* name;
        int patternWidth;     // pixels the screen takes from the row's start
        int firstRow, endRow; // rows the screen reads, which must not be colour 0
        // clang-format off
    } bars[] = {
        {"Bars2.iff", 4, 2, 162},  // stencil colours, screen rows 36..195
        {"Bars3.iff", 2, 12, 48},  // scroller rows, bouncing
        {"Bars4.iff", 4, 0, 72},   // menu letters
        {"Bars5.iff", 4, 0, 72},   // menu letters
        {"Bars6.iff", 4, 0, 39},   // now-playing letters
    };
    // clang-format on
    for (const BarUse& use : bars) {
        SCOPED_TRACE(use.name);
        Bitmap bar;
        bar.Load(use.name, 0, 0);
        std::set<int> rowColours;
        for (int y = 0; y < bar.Height; ++y) {
            // Each row repeats its first patternWidth pixels across the whole width.
            for (int x = use.patternWidth; x < bar.Width; ++x)
                ASSERT_EQ(Pixel(bar, x, y), Pixel(bar, x % use.patternWidth, y)) << "row " << y << " column " << x;
            // Only four-wide patterns must be a single colour; Bars3's two-wide pattern may
            // alternate two colours.
            for (int x = 1; x < use.patternWidth && use.patternWidth == 4; ++x)
                ASSERT_EQ(Pixel(bar, x, y), Pixel(bar, 0, y)) << "row " << y << " is not one colour";
            // Colour 0 is refused only inside firstRow..endRow-1 and only for four-wide patterns.
            if (y >= use.firstRow && y < use.endRow && use.patternWidth == 4) {
                ASSERT_NE(Pixel(bar, 0, y), 0) << "row " << y << " would hide what it colours";
            }
            // Packs pixel 0 low and pixel 1 in the high nibble, since << binds before |; colours 3
            // and 5 give 3 | 80 = 83.
            rowColours.insert(Pixel(bar, 0, y) | Pixel(bar, 1, y) << 4);
        }
        EXPECT_GE(rowColours.size(), 4u) << "not a gradient";
    }
}

TEST_F(Pictures, SpritesStandOnColourZeroInsideTheirStencilShapes)
{
    Bitmap sprites, mask;
    sprites.Load("Sprites.iff", 0, 0);
    mask.Load("Mask.iff", 0, 0);
    std::set<std::vector<uint8_t>> distinct;
    // Eight 32 by 32 cells stand side by side across the 256-wide sheet, and the same cell of the
    // mask is read with them.
    for (int cell = 0; cell < 8; ++cell) {
        SCOPED_TRACE("sprite " + std::to_string(cell));
        std::vector<uint8_t> pixels;
        int opaque = 0, halo = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                uint8_t colour = Pixel(sprites, cell * 32 + x, y);
                uint8_t shape = Pixel(mask, cell * 32 + x, y);
                pixels.push_back(colour);
                // The mask has one plane, so each value is 0 or 1.
                ASSERT_LE(shape, 1);
                if (x == 0 || y == 0 || x == 31 || y == 31) {
                    ASSERT_EQ(colour, 0) << "touches the cell edge at " << x << "," << y;
                }
                if (colour != 0) {
                    ++opaque;
                    // A mask value of 0 marks the shape; sprite ink may appear only there.
                    ASSERT_EQ(shape, 0) << "sprite pixel outside its stencil shape at " << x << "," << y;
                } else {
                    // The halo counts colour-0 pixels that still lie inside the shape.
                    halo += shape == 0;
                }
            }
        }
        EXPECT_GT(opaque, 150);
        EXPECT_GT(halo, 40) << "no halo around the sprite";
        distinct.insert(pixels);
    }
    // Eight distinct pixel vectors means no two cells are identical.
    EXPECT_EQ(distinct.size(), 8u);
}

// Every character of a map draws something; the space draws nothing.
void ExpectGlyphs(const BitmapFont& font, const char* map, bool (*isInk)(const BitmapFont&, int, int))
{
    // isInk decides what counts as drawn for each font; every mapped glyph must span the full cell
    // width, and only the space may be empty.
    for (const char* ch = map; *ch; ++ch) {
        SCOPED_TRACE(std::string("character '") + *ch + "'");
        unsigned char code = static_cast<unsigned char>(*ch);
        ASSERT_EQ(font.GlyphWidth[code], font.CellWidth);
        int ink = 0;
        for (int y = 0; y < font.Height; ++y)
            for (uint32_t x = 0; x < font.CellWidth; ++x) ink += isInk(font, font.GlyphOffset[code] + x, y);
        if (*ch == ' ') EXPECT_EQ(ink, 0);
        else EXPECT_GT(ink, 1);
    }
}

TEST_F(Pictures, FontsHaveAGlyphForEveryMappedCharacter)
{
    BitmapFont small, large;
    small.Load("Smallfont.iff", kSmallFontMap, 0, 8);
    large.Load("Font2.iff", kLargeFontMap, 11, 24);
    // Small font strokes are colour 0 on colour 1; the large font's
    // background is colour 11, transparent once loaded.
    ExpectGlyphs(small, kSmallFontMap, [](const BitmapFont& f, int x, int y) { return Pixel(f, x, y) == 0; });
    ExpectGlyphs(large, kLargeFontMap,
                 [](const BitmapFont& f, int x, int y) { return f.TransparencyMask[y * f.Pitch + x] == 0; });
}

TEST(PictureGenerator, WritesTheSameBytesEveryTime)
{
    TempFolder folder;
    // The generator is run into an empty folder and must exit with 0.
    ASSERT_EQ(std::system((std::string(ZT_PICGEN_PATH) + " " + folder.Root().string()).c_str()), 0);
    for (const PictureForm& form : kPictures) {
        SCOPED_TRACE(form.dataName);
        std::ifstream in(folder.Root() / form.dataName, std::ios::binary);
        std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::optional<DataStoreItem> item = FindStoredItem(form.dataName);
        ASSERT_TRUE(item.has_value());
        // Comparing whole strings checks length and every byte; a file that was not written reads
        // as empty and fails.
        EXPECT_TRUE(written == std::string(reinterpret_cast<const char*>(item->data), item->size));
    }
}

} // namespace
