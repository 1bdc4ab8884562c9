// ilbm info: what a picture file holds: its chunks, its header, its palette,
// and whether it decodes whole.
#include "graphics/Bitmap.h"
#include "graphics/IffReader.h"
#include "song/TextEscape.h"
#include "tools/CommandLine.h"
#include "tools/ilbm/Commands.h"

#include <algorithm>
#include <cstdio>

namespace ilbm_tool {

namespace {

// One positional argument, IN.iff, is required.
const CommandSyntax kSyntax{
    .tool = "ilbm",
    .command = "info",
    .usage = "usage: ilbm info IN.iff\n"
             "  Prints the picture's form, chunks, header and palette, and whether its\n"
             "  pixels decode whole.",
    .arguments = {"IN.iff"},
    .required = 1,
};

// Reads four bytes most significant first, the order IFF uses for its lengths.
uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Shows a four-byte chunk or form id with each non-printable byte as '?', so the id always takes
// four characters.
std::string Printable(const uint8_t* id)
{
    return EscapeText(std::string_view(reinterpret_cast<const char*>(id), 4), TextEscape::Terminal);
}

void PrintHeader(const BitmapHeader& h)
{
    // Any compression value other than 0 is labelled ByteRun1.
    std::printf("header: %u x %u, %u planes, masking %u, compression %u (%s)\n", h.Width, h.Height, h.Planes, h.Masking,
                h.Compression, h.Compression == 0 ? "none" : "ByteRun1");
    std::printf("        position %d,%d, transparent colour %u, aspect %u:%u, page %d x %d\n", h.X, h.Y,
                h.TransparentColour, h.XAspect, h.YAspect, h.PageWidth, h.PageHeight);
}

// Lists the chunks of the form; prints the header when it meets one.
void PrintChunks(const std::vector<uint8_t>& bytes)
{
    // The form length counts from byte 8 onwards, so it covers the form type and the chunks but
    // not the FORM id or the length itself.
    const uint64_t formLength = BigEndian32(bytes.data() + 4);
    std::printf("form: %s %s, length %llu, file %zu bytes\n", Printable(bytes.data()).c_str(),
                Printable(bytes.data() + 8).c_str(), static_cast<unsigned long long>(formLength), bytes.size());
    std::printf("chunks:\n");
    std::vector<uint8_t> header;
    size_t at = 12;
    // A chunk is listed while its offset from byte 8 lies inside the form length and its 8-byte
    // header fits in the file. With a form length of 4, only the type fits, 12 - 8 is not below 4,
    // and no chunk is listed.
    while (at - 8 < formLength && at + 8 <= bytes.size()) {
        const uint32_t length = BigEndian32(bytes.data() + at + 4);
        // Cannot underflow, because the loop condition keeps at + 8 within the file.
        const size_t remaining = bytes.size() - at - 8;
        std::printf("  %s at %zu, %u bytes%s\n", Printable(bytes.data() + at).c_str(), at, length,
                    length > remaining ? " (runs past the end of the file)" : "");
        // Stops at the first chunk whose body is cut short, and returns before the header is
        // printed, even when a BMHD was seen earlier.
        if (length > remaining) return;
        // Only the first kBitmapHeaderSize bytes are kept. A later BMHD replaces an earlier one.
        if (std::equal(bytes.begin() + at, bytes.begin() + at + 4, "BMHD") && length >= kBitmapHeaderSize) {
            header.assign(bytes.begin() + at + 8, bytes.begin() + at + 8 + kBitmapHeaderSize);
        }
        // Chunk bodies are padded to an even length. A 5-byte chunk at 12 moves the next one to 12
        // + 8 + 5 + 1 = 26.
        at += 8 + static_cast<size_t>(length) + (length & 1);
    }
    if (!header.empty()) PrintHeader(ParseBitmapHeader(header.data()));
}

} // namespace

int RunInfo(int argc, char** argv)
{
    CommandLine line;
    if (const std::optional<int> status = ParseCommandLine(kSyntax, argc, argv, line)) return *status;
    const std::string& in = line.Argument(0);
    std::vector<uint8_t> bytes;
    if (!ReadIffFile(in, bytes)) return 1;
    std::printf("%s\n", in.c_str());
    PrintChunks(bytes);

    Bitmap picture;
    IffFailure failure;
    const bool whole = IffReader::LoadBytes(in.c_str(), bytes.data(), bytes.size(), picture, 0, 0, failure);
    // The palette is printed before the decode result is checked.
    std::printf("palette: %u colours\n", picture.PaletteCount);
    for (uint32_t i = 0; i < picture.PaletteCount; ++i) {
        // Each palette entry takes four bytes, blue, green, red and one more, and is shown as
        // #rrggbb.
        const uint8_t* bgr0 = picture.Palette.get() + 4 * i;
        std::printf("  %3u  #%02x%02x%02x\n", i, bgr0[2], bgr0[1], bgr0[0]);
    }
    if (!whole) {
        // Flushes what has been printed so far, so that it reaches the output ahead of the failure
        // on standard error.
        std::fflush(stdout);
        PrintFailure(failure.Message);
        return 1;
    }
    std::printf("pixels: %d x %d decoded whole\n", picture.Width, picture.Height);
    return 0;
}

} // namespace ilbm_tool
