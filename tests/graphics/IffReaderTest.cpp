// The ILBM reader: what our writer and netpbm encode comes back pixel for
// pixel; the format's corners; and malformed pictures, which are reported
// naming the picture and never read or written out of bounds.
#include "graphics/IffReader.h"
#include "graphics/Bitmap.h"
#include "graphics/IffWriter.h"
#include "tests/graphics/IlbmBytes.h"
#ifdef ZT_HAVE_NETPBM
#include "tests/graphics/Netpbm.h"
#endif
#include "tests/support/RecordingPrompt.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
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
#ifdef ZT_HAVE_NETPBM // netpbm runs on the build machine only
TEST(IffReader, ReadsWhatNetpbmWrites)
{
    ASSERT_TRUE(HaveProgram("ppmtoilbm")) << "netpbm is missing; scripts/install-deps.sh test installs it";
    TempFolder folder;
    RecordingPrompt prompt;
    std::mt19937 random(11);
    struct Case {
        uint32_t width, height, planes;
        bool compress;
    } cases[] = {{64, 16, 1, true}, {160, 40, 2, true}, {320, 50, 4, true},
                 {48, 30, 5, true}, {96, 32, 8, true},  {32, 8, 3, false}};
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
                source.rgb.insert(source.rgb.end(),
                                  {static_cast<uint8_t>(colour), static_cast<uint8_t>(200 - colour / 2),
                                   static_cast<uint8_t>(colour * 3)});
            }
        }
        WritePpm("in.ppm", source);
        const std::string command = std::string("ppmtoilbm ") + (c.compress ? "-compress" : "-nocompress") +
                                    " -fixplanes " + std::to_string(c.planes) + " in.ppm >PICTURE.IFF 2>err.txt";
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
#endif

// Reads bytes from an allocation of exactly their size, so that the
// sanitizers catch any read past the end.
bool LoadExact(const Bytes& bytes, Bitmap& bitmap, IffFailure& failure, uint32_t minPitch = 0, uint32_t minHeight = 0)
{
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    return IffReader::LoadBytes("Picture.iff", exact.get(), bytes.size(), bitmap, minPitch, minHeight, failure);
}

Bytes Row(const Bitmap& bitmap, int32_t y)
{
    return Bytes(bitmap.Pixels + y * bitmap.Pitch, bitmap.Pixels + y * bitmap.Pitch + bitmap.Width);
}

// Eight pixels per plane byte, most significant bit first.
Bytes Bits(std::initializer_list<uint8_t> planeBytes)
{
    Bytes pixels;
    for (uint8_t b : planeBytes) {
        for (int i = 7; i >= 0; --i) pixels.push_back((b >> i) & 1);
    }
    return pixels;
}

TEST(IffReader, OddBodyEndsAtItsPadByteAndOtherChunksAreSkipped)
{
    // A GRAB of odd length before the header and a CAMG between: both are
    // skipped with their pad byte.  The BODY's three bytes are one literal of
    // two; its pad byte (0) would announce a literal past the chunk: the end.
    const Bytes file =
        Form({Chunk("GRAB", {1, 2, 3}), Chunk("BMHD", Header(16, 1, 1, 1)), Chunk("CAMG", {0, 0, 0x80, 0}),
              Chunk("CMAP", {10, 20, 30, 40, 50, 60}), Chunk("BODY", {0x01, 0xA5, 0x0F})});
    Bitmap bitmap;
    IffFailure failure;
    ASSERT_TRUE(LoadExact(file, bitmap, failure)) << failure.Message;
    EXPECT_EQ(Row(bitmap, 0), Bits({0xA5, 0x0F}));
    ASSERT_EQ(bitmap.PaletteCount, 2u);
    const uint8_t bgr0[8] = {30, 20, 10, 0, 60, 50, 40, 0};
    EXPECT_EQ(std::memcmp(bitmap.Palette.get(), bgr0, 8), 0);
}

TEST(IffReader, ControlByteMinus128RepeatsTheNextByte129Times)
{
    // 16 x 65, one plane: 130 plane bytes.  A run of 129 x 0xFF, then a
    // literal 0x00.  Read as a no-operation, the -128 would turn 0xFF into a
    // control byte and yield quite different rows.
    const Bytes file = Form({Chunk("BMHD", Header(16, 65, 1, 1)), Chunk("BODY", {0x80, 0xFF, 0x00, 0x00})});
    Bitmap bitmap;
    IffFailure failure;
    ASSERT_TRUE(LoadExact(file, bitmap, failure)) << failure.Message;
    for (int32_t y = 0; y < 64; ++y) ASSERT_EQ(Row(bitmap, y), Bits({0xFF, 0xFF})) << "row " << y;
    EXPECT_EQ(Row(bitmap, 64), Bits({0xFF, 0x00}));
}

TEST(IffReader, PlaneZeroIsTheLowBitAndEightPlanesFillTheByte)
{
    // 16 x 1, eight planes, uncompressed: plane p sets bit p of the pixels
    // whose bit in that plane's row is set.
    Bytes body;
    for (int p = 0; p < 8; ++p) body.insert(body.end(), {static_cast<uint8_t>(0x80 >> p), 0x01});
    Bitmap bitmap;
    IffFailure failure;
    ASSERT_TRUE(LoadExact(Form({Chunk("BMHD", Header(16, 1, 8, 0)), Chunk("BODY", body)}), bitmap, failure));
    Bytes expected(16, 0);
    for (int p = 0; p < 8; ++p) expected[p] = static_cast<uint8_t>(1 << p);
    expected[15] = 0xFF;
    EXPECT_EQ(Row(bitmap, 0), expected);
}

TEST(IffReader, MinimumPitchAndHeightWidenTheBitmap)
{
    const Bytes file = Form({Chunk("BMHD", Header(16, 2, 1, 0)), Chunk("BODY", {0xFF, 0xFF, 0x80, 0x01})});
    Bitmap bitmap;
    IffFailure failure;
    ASSERT_TRUE(LoadExact(file, bitmap, failure, 24, 5));
    EXPECT_EQ(bitmap.Width, 16);
    EXPECT_EQ(bitmap.Height, 5);
    EXPECT_EQ(bitmap.Pitch, 24u);
    EXPECT_EQ(Row(bitmap, 1), Bits({0x80, 0x01}));
    for (int32_t y = 2; y < 5; ++y) EXPECT_EQ(Row(bitmap, y), Bytes(16, 0)) << "row " << y;
}

// Every picture that cannot be read whole fails with its own line, a message
// naming the picture, and keeps only what was safely decoded.
TEST(IffReader, MalformedPicturesFailAndKeepWhatWasDecoded)
{
    const Bytes header16x2 = Header(16, 2, 1, 1);
    Bytes cutBody = Form({Chunk("BMHD", header16x2), Chunk("BODY", {0x01, 0xF0, 0x0F, 0x81, 0x00})});
    cutBody.resize(cutBody.size() - 3); // the BODY says 5 bytes; 3 arrive
    Bytes longCmap = Form({Chunk("BMHD", header16x2), Chunk("CMAP", {1, 2, 3})});
    longCmap[longCmap.size() - 5] = 9; // length 9, three bytes there
    struct Case {
        const char* what;
        Bytes file;
        int32_t line;
        int32_t width, height;
        Bytes row0; // expected row 0 when the bitmap exists
        // clang-format off
    } cases[] = {
        {"shorter than a form header", {'F', 'O', 'R', 'M', 0, 0}, 201, 0, 0, {}},
        {"chunk header cut short", Form({Chunk("BMHD", header16x2), {'B', 'O', 'D'}}), 202, 0, 0, {}},
        {"CMAP longer than the data", longCmap, 203, 0, 0, {}},
        {"BODY longer than the data", cutBody, 203, 16, 2, Bits({0xF0, 0x0F})},
        {"BMHD of 19 bytes", Form({Chunk("BMHD", Bytes(header16x2.begin(), header16x2.end() - 1))}), 204, 0, 0, {}},
        {"width 24", Form({Chunk("BMHD", Header(24, 1, 1, 0)), Chunk("BODY", {0, 0, 0})}), 205, 0, 0, {}},
        {"mask plane", Form({Chunk("BMHD", Header(16, 1, 1, 0, 1)), Chunk("BODY", {0, 0, 0, 0})}), 206, 0, 0, {}},
        {"nine planes", Form({Chunk("BMHD", Header(16, 1, 9, 0)), Chunk("BODY", Bytes(18, 0))}), 207, 0, 0, {}},
        {"no planes", Form({Chunk("BMHD", Header(65520, 65535, 0, 0)), Chunk("BODY", {})}), 207, 0, 0, {}},
        {"BODY before BMHD", Form({Chunk("BODY", {0, 0}), Chunk("BMHD", Header(16, 1, 1, 0))}), 208, 0, 0, {}},
        {"stream ends early", Form({Chunk("BMHD", header16x2), Chunk("BODY", {0x01, 0xF0, 0x0F})}), 209, 16, 2,
         Bits({0xF0, 0x0F})},
        {"far too short for its size", Form({Chunk("BMHD", Header(65520, 65535, 8, 1)), Chunk("BODY", {0x81, 0})}),
         209, 0, 0, {}},
        {"run past the picture", Form({Chunk("BMHD", Header(16, 1, 1, 1)), Chunk("BODY", {0xF0, 0x3C})}), 210, 16, 1,
         Bits({0x3C, 0x3C})},
        {"plain body too long", Form({Chunk("BMHD", Header(16, 1, 1, 0)), Chunk("BODY", Bytes(8, 0x81))}), 210, 16,
         1, Bits({0x81, 0x81})},
        {"no BODY", Form({Chunk("BMHD", header16x2)}), 212, 0, 0, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bitmap bitmap;
        IffFailure failure;
        EXPECT_FALSE(LoadExact(c.file, bitmap, failure));
        EXPECT_EQ(failure.Line, c.line);
        EXPECT_NE(failure.Message.find("Picture.iff"), std::string::npos) << failure.Message;
        EXPECT_EQ(bitmap.Width, c.width);
        EXPECT_EQ(bitmap.Height, c.height);
        if (!c.row0.empty()) {
            EXPECT_EQ(Row(bitmap, 0), c.row0);
        }
    }
}

TEST(IffReader, FailuresAreReportedOnceAndMissingPicturesOnlyByTheDataLayer)
{
    TempFolder folder;
    RecordingPrompt prompt;
    Bitmap bitmap;
    LoadLoose(folder, Form({Chunk("BODY", {0, 0})}), bitmap);
    ASSERT_EQ(prompt.Texts().size(), 1u);
    EXPECT_EQ(prompt.Texts()[0], BoxText("Error: Picture.iff: BODY before BMHD", "Iffimage", 208));
    EXPECT_EQ(folder.ReadText("debug.log"), "ASSERT: Error: Picture.iff: BODY before BMHD Iffimage 208\n");

    prompt.Texts().clear();
    Bitmap missing;
    missing.Load("Missing.iff", 0, 0);
    ASSERT_EQ(prompt.Texts().size(), 1u);
    EXPECT_NE(prompt.Texts()[0].find("File: File"), std::string::npos);
    EXPECT_EQ(missing.Pixels, nullptr);
}

} // namespace
