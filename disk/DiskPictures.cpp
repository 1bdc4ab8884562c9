// A made disk's pictures, checked against the screen and converted.
#include "disk/DiskPictures.h"

#include "graphics/Bitmap.h"
#include "graphics/IffReader.h"
#include "graphics/IffWriter.h"

#include <cstdio>
#include <map>

namespace {

constexpr uint32_t kPlanes = 4;

// Formats the low 24 bits as "#" and six lower-case hex digits; the 8-byte buffer holds those
// seven characters and the terminator.
std::string Hex(uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb & 0xFFFFFF));
    return text;
}

// Packs three bytes, red first, into one 0xRRGGBB value so that colours can be compared and used
// as map keys.
uint32_t RgbAt(const uint8_t* rgb)
{
    return static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
}

// Turns a pixel's position in row order back into column and row: at 650 with width 320 gives "at
// 10, 2".
std::string Where(uint32_t at, uint32_t width)
{
    return "at " + std::to_string(at % width) + ", " + std::to_string(at / width);
}

std::string PaletteList(const std::vector<uint8_t>& paletteRgb)
{
    std::string list;
    // Stops at the last whole triple, so a trailing one or two bytes are left out.
    for (size_t i = 0; i + 2 < paletteRgb.size(); i += 3)
        list += (list.empty() ? "" : " ") + Hex(RgbAt(&paletteRgb[i]));
    return list;
}

} // namespace

bool DecodeIlbm(const std::vector<uint8_t>& iff, IndexedImage& image, std::string& error)
{
    Bitmap bitmap;
    IffFailure failure;
    if (!IffReader::LoadBytes("the picture", iff.data(), iff.size(), bitmap, 0, 0, failure)) {
        // Drops a leading "Error: " (seven characters) from the reader's message, because the
        // caller puts its own context in front of the reason.
        error = failure.Message.rfind("Error: ", 0) == 0 ? failure.Message.substr(7) : failure.Message;
        return false;
    }
    // Only one byte per pixel can be copied as indices; deeper pictures are refused here rather
    // than truncated.
    if (!bitmap.Pixels || bitmap.BytesPerPixel != 1) {
        error = "the picture has no pixels of 8 bits or fewer";
        return false;
    }
    image.width = static_cast<uint32_t>(bitmap.Width);
    image.height = static_cast<uint32_t>(bitmap.Height);
    image.pixels.resize(size_t{image.width} * image.height);
    // Copies each row through PixelAddress into the packed layout of width bytes per row that
    // IndexedImage promises.
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = PixelAddress(bitmap, 0, static_cast<int32_t>(y));
        std::copy(row, row + image.width, image.pixels.begin() + size_t{y} * image.width);
    }
    image.paletteRgb.clear();
    for (uint32_t i = 0; i < bitmap.PaletteCount; ++i) {
        const uint8_t* entry = bitmap.Palette.get() + 4 * i; // blue, green, red, 0
        // Reorders each entry into red, green, blue, so that paletteRgb grows by three bytes per
        // colour.
        image.paletteRgb.insert(image.paletteRgb.end(), {entry[2], entry[1], entry[0]});
    }
    return true;
}

RgbaImage ColoursOf(const IndexedImage& image)
{
    RgbaImage colours{image.width, image.height, {}};
    colours.pixels.reserve(image.pixels.size() * 4);
    for (uint8_t index : image.pixels) {
        // An index beyond the palette shows black, as an unset display colour does.
        const size_t at = size_t{index} * 3;
        for (size_t c = 0; c < 3; ++c)
            colours.pixels.push_back(at + 2 < image.paletteRgb.size() ? image.paletteRgb[at + c] : 0);
        colours.pixels.push_back(255);
    }
    return colours;
}

bool ScreenPaletteOf(const std::vector<uint8_t>& logoIff, std::vector<uint8_t>& paletteRgb, std::string& error)
{
    IndexedImage logo;
    if (!DecodeIlbm(logoIff, logo, error)) return false;
    // The logo must give at least 16 colours (48 bytes); any colours past the sixteenth are
    // dropped.
    if (logo.paletteRgb.size() < 3 * kScreenColours) {
        error = "the logo's palette has fewer than 16 colours";
        return false;
    }
    paletteRgb.assign(logo.paletteRgb.begin(), logo.paletteRgb.begin() + 3 * kScreenColours);
    return true;
}

bool PictureItem(const RgbaImage& image, uint32_t width, uint32_t height, const std::vector<uint8_t>& paletteRgb,
                 std::vector<uint8_t>& iff, std::string& error)
{
    if (image.width != width || image.height != height) {
        error = "is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                "; the screen shows it at " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    if (image.pixels.size() != size_t{width} * height * 4) {
        error = "has pixels missing";
        return false;
    }
    // emplace keeps the first index when the palette repeats a colour, so a repeated colour always
    // maps to its lowest index.
    std::map<uint32_t, uint8_t> screen; // colour -> its first index
    for (uint32_t i = 0; i < kScreenColours && 3 * i + 2 < paletteRgb.size(); ++i)
        screen.emplace(RgbAt(&paletteRgb[3 * i]), static_cast<uint8_t>(i));

    // This map is keyed by colour, so begin() is the lowest RGB value, not the first one met in
    // the scan; its position is where that colour first appears.
    std::map<uint32_t, uint32_t> others; // colour the screen lacks -> where it is first
    // Its size is the number of distinct colours in the picture, used only for the error message.
    std::map<uint32_t, bool> used;
    std::vector<uint8_t> indices(size_t{width} * height);
    for (uint32_t at = 0; at < width * height; ++at) {
        const uint8_t* pixel = &image.pixels[size_t{at} * 4];
        // The picture is refused at the first pixel that is not fully opaque, before any colour
        // checks are made.
        if (pixel[3] != 255) {
            error = "has a pixel that is not opaque (" + Where(at, width) + "); the screen draws the picture opaque";
            return false;
        }
        const uint32_t colour = RgbAt(pixel);
        used[colour] = true;
        const auto found = screen.find(colour);
        if (found != screen.end()) indices[at] = found->second;
        else others.emplace(colour, at);
    }
    if (!others.empty()) {
        const auto& [colour, at] = *others.begin();
        // With more than 16 distinct colours, no palette could match, so only the count is
        // reported; otherwise one missing colour and its place are named.
        if (used.size() > kScreenColours) {
            error = "has " + std::to_string(used.size()) + " colours; the screen has 16";
        } else {
            error = "has " + std::to_string(others.size()) + " colour" + (others.size() > 1 ? "s" : "") +
                    " the screen lacks, such as " + Hex(colour) + " " + Where(at, width);
        }
        error += "; the screen's 16 colours, which the bars, fonts and sprites share, are " + PaletteList(paletteRgb);
        return false;
    }
    // Four planes give 2^4 = 16 indices, exactly the screen's colours, so every index in indices
    // fits.
    if (!WriteIlbm(indices.data(), width, height, kPlanes, paletteRgb, iff)) {
        error = "cannot be written as an IFF ILBM picture";
        return false;
    }
    return true;
}
