// The ilbm tool as users run it: PNGs that carry the picture's own palette,
// the info listing, and clear failures that leave no output behind.
#include "graphics/IffWriter.h"
#include "tests/graphics/IlbmBytes.h"
#include "tests/graphics/Netpbm.h"
#include "tests/support/PngFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Runs the tool with the given arguments; keeps its output in out.txt and err.txt.
int Ilbm(const std::string& arguments)
{
    // The shell redirections overwrite out.txt and err.txt on every run, so each check reads only
    // the latest run's output. The returned status is compared below against 0, 1 and 2.
    return RunCommand(std::string(ZT_ILBM_PATH) + " " + arguments + " >out.txt 2>err.txt");
}

TEST(IlbmTool, ToPngKeepsThePicturesOwnPalette)
{
    TempFolder folder;
    std::vector<uint8_t> pixels(32 * 4);
    // The index (i*5 + i/32) % 16 shifts by one on each row and cycles through all 16 colours. For
    // example, pixel 33 gets (165 + 1) % 16 = 6, so every palette entry is used and a wrong index
    // would show.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 5 + i / 32) % 16);
    std::vector<uint8_t> palette;
    for (uint8_t i = 0; i < 16; ++i)
        palette.insert(palette.end(), {static_cast<uint8_t>(i * 16), 7, static_cast<uint8_t>(255 - i)});
    Bytes file;
    ASSERT_TRUE(WriteIlbm(pixels.data(), 32, 4, 4, palette, file));
    WriteBytes("pic.iff", file);

    ASSERT_EQ(Ilbm("topng pic.iff pic.png"), 0) << folder.Read("err.txt");
    PngPicture png;
    ASSERT_TRUE(ReadPng("pic.png", png));
    EXPECT_TRUE(png.indexed);
    EXPECT_EQ(png.colours, 16u);
    ASSERT_EQ(png.width, 32u);
    ASSERT_EQ(png.height, 4u);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Each PNG pixel must equal the palette entry its index names, which holds only if the
        // tool carried the picture's CMAP colours into the PNG.
        for (int k = 0; k < 3; ++k) ASSERT_EQ(png.rgb[3 * i + k], palette[3 * pixels[i] + k]) << "pixel " << i;
    }
}

TEST(IlbmTool, ToPngShowsAPictureWithoutColourMapInGreys)
{
    TempFolder folder;
    const uint8_t pixels[16] = {0, 1, 1, 0, 0, 0, 0, 0, 1};
    Bytes file;
    // With one plane and an empty palette the indices are only 0 or 1, and the check below expects
    // them as 0 and 255 in the red channel.
    ASSERT_TRUE(WriteIlbm(pixels, 16, 1, 1, {}, file));
    WriteBytes("pic.iff", file);
    ASSERT_EQ(Ilbm("topng pic.iff pic.png"), 0) << folder.Read("err.txt");
    PngPicture png;
    ASSERT_TRUE(ReadPng("pic.png", png));
    for (int x = 0; x < 16; ++x) EXPECT_EQ(png.rgb[3 * x], pixels[x] ? 255 : 0) << x;
}

TEST(IlbmTool, InfoListsChunksHeaderAndPalette)
{
    TempFolder folder;
    const uint8_t pixels[16] = {};
    Bytes file;
    ASSERT_TRUE(WriteIlbm(pixels, 16, 1, 2, {0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF}, file));
    WriteBytes("pic.iff", file);
    ASSERT_EQ(Ilbm("info pic.iff"), 0) << folder.Read("err.txt");
    const std::string out = folder.Read("out.txt");
    // The offsets follow from the file layout. The 12-byte FORM header puts BMHD at 12, its 8-byte
    // chunk header plus 20 bytes puts CMAP at 40, and 40 + 8 + 6 puts BODY at 54. BODY's size is
    // left unchecked.
    for (const char* line : {"  BMHD at 12, 20 bytes", "  CMAP at 40, 6 bytes", "  BODY at 54,",
                             "header: 16 x 1, 2 planes, masking 0, compression 1 (ByteRun1)", "palette: 2 colours",
                             "    0  #123456", "    1  #abcdef", "pixels: 16 x 1 decoded whole"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\nin:\n" << out;
    }
}

TEST(IlbmTool, BadArgumentsAndBadInputFailClearlyAndLeaveNoFile)
{
    TempFolder folder;
    WriteBytes("body-first.iff", Form({Chunk("BODY", {0, 0}), Chunk("BMHD", Header(16, 1, 1, 0))}));
    WriteBytes("not-iff.iff", Bytes(40, 'x'));
    // Status 2 marks a bad command line and 1 an unreadable or malformed input, and each row names
    // text that err.txt must contain. "info -- -x.iff" shows that "--" ends option parsing, so the
    // name is then tried as a file.
    struct Case {
        const char* arguments;
        int status;
        const char* message;
    } cases[] = {
        {"", 2, "missing command"},
        {"tojpeg a b", 2, "unknown command 'tojpeg'"},
        {"topng body-first.iff", 2, "topng: missing OUT.png"},
        {"info a b", 2, "info: unexpected argument 'b'"},
        {"info -x.iff", 2, "info: unknown option '-x.iff'"},
        {"info -- -x.iff", 1, "cannot read -x.iff"},
        {"topng missing.iff out.png", 1, "cannot read missing.iff"},
        {"topng not-iff.iff out.png", 1, "not-iff.iff is not an IFF file"},
        {"topng body-first.iff out.png", 1, "ilbm: body-first.iff: BODY before BMHD"},
        {"info body-first.iff", 1, "ilbm: body-first.iff: BODY before BMHD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(Ilbm(c.arguments), c.status);
        EXPECT_NE(folder.Read("err.txt").find(c.message), std::string::npos) << folder.Read("err.txt");
        // Checked after every row, so no failing run, not even one that reached the input file,
        // may leave out.png behind.
        EXPECT_FALSE(std::filesystem::exists("out.png"));
    }
    // Help exits with 0 and prints its usage on standard output, not standard error.
    EXPECT_EQ(Ilbm("--help"), 0);
    EXPECT_NE(folder.Read("out.txt").find("topng IN.iff OUT.png"), std::string::npos);
}

} // namespace
