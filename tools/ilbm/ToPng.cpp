// ilbm topng: a picture as an indexed PNG that carries the picture's palette.
#include "graphics/Bitmap.h"
#include "graphics/IffReader.h"
#include "tools/AtomicFile.h"
#include "tools/CommandLine.h"
#include "tools/IndexedPng.h"
#include "tools/ilbm/Commands.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace ilbm_tool {

namespace {

const CommandSyntax kSyntax{
    .tool = "ilbm",
    .command = "topng",
    .usage = "usage: ilbm topng IN.iff OUT.png\n"
             "  Writes the picture as an 8-bit indexed PNG that carries the picture's\n"
             "  palette (indices beyond it as a grey ramp); OUT.png - is standard output.",
    .arguments = {"IN.iff", "OUT.png"},
    .required = 2,
};

// The PNG palette: the picture's colours, then, for indices the picture uses
// but its colour map lacks (or when it has none), a grey ramp from black at
// 0 to white at the highest index of as many bits as the highest one used.
std::vector<uint8_t> PngPalette(const Bitmap& picture, uint32_t& entries)
{
    uint32_t highest = 0;
    for (int32_t y = 0; y < picture.Height; ++y) {
        for (int32_t x = 0; x < picture.Width; ++x) {
            highest = std::max<uint32_t>(highest, picture.Pixels[y * picture.Pitch + x]);
        }
    }
    entries = std::min<uint32_t>(256, std::max(picture.PaletteCount, highest + 1));
    uint32_t top = 1;
    while (top < highest) top = top * 2 + 1;
    std::vector<uint8_t> rgb;
    for (uint32_t i = 0; i < entries; ++i) {
        if (i < picture.PaletteCount) {
            const uint8_t* bgr0 = picture.Palette.get() + 4 * i;
            rgb.insert(rgb.end(), {bgr0[2], bgr0[1], bgr0[0]});
        } else {
            const uint8_t grey = static_cast<uint8_t>(i * 255 / top);
            rgb.insert(rgb.end(), {grey, grey, grey});
        }
    }
    return rgb;
}

} // namespace

int RunToPng(int argc, char** argv)
{
    CommandLine line;
    if (const std::optional<int> status = ParseCommandLine(kSyntax, argc, argv, line)) return *status;
    const std::string& in = line.Argument(0);
    const std::string& out = line.Argument(1);
    std::vector<uint8_t> bytes;
    if (!ReadIffFile(in, bytes)) return 1;

    Bitmap picture;
    IffFailure failure;
    if (!IffReader::LoadBytes(in.c_str(), bytes.data(), bytes.size(), picture, 0, 0, failure)) {
        PrintFailure(failure.Message);
        return 1;
    }
    if (picture.Width == 0 || picture.Height == 0) {
        std::fprintf(stderr, "ilbm: %s has no pixels to show\n", in.c_str());
        return 1;
    }

    uint32_t entries = 0;
    const std::vector<uint8_t> palette = PngPalette(picture, entries);
    std::vector<uint8_t> png;
    std::string error;
    if (!EncodeIndexedPng(picture.Pixels, static_cast<uint32_t>(picture.Width), static_cast<uint32_t>(picture.Height),
                          picture.Pitch, palette.data(), entries, png, error)) {
        std::fprintf(stderr, "ilbm: cannot encode %s as PNG: %s\n", in.c_str(), error.c_str());
        return 1;
    }
    return WriteFileAtomically(out, png.data(), png.size()) ? 0 : 1;
}

} // namespace ilbm_tool
