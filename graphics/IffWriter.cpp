// The IFF ILBM writer.  Pure functions over caller-owned buffers.
#include "graphics/IffWriter.h"

#include <algorithm>
#include <cstddef>

namespace {

void PutU16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    PutU16(out, value >> 16);
    PutU16(out, value & 0xFFFF);
}

void PutId(std::vector<uint8_t>& out, const char* id)
{
    out.insert(out.end(), id, id + 4);
}

// Starts a chunk and returns the offset of its length field.
size_t BeginChunk(std::vector<uint8_t>& out, const char* id)
{
    PutId(out, id);
    size_t lengthAt = out.size();
    PutU32(out, 0);
    return lengthAt;
}

// Fills in the length (without the pad byte) and pads odd chunks.
void EndChunk(std::vector<uint8_t>& out, size_t lengthAt)
{
    const uint32_t length = static_cast<uint32_t>(out.size() - lengthAt - 4);
    for (int i = 0; i < 4; ++i) out[lengthAt + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    if (length & 1) out.push_back(0);
}

// PackBits over one plane row.  Runs stop at 128 bytes, so the control byte
// -128 (which readers disagree on) is never written.
void PackRow(const uint8_t* row, size_t length, std::vector<uint8_t>& out)
{
    size_t i = 0;
    while (i < length) {
        size_t run = 1;
        while (i + run < length && run < 128 && row[i + run] == row[i]) ++run;
        if (run >= 3) {
            out.push_back(static_cast<uint8_t>(257 - run)); // -(run - 1)
            out.push_back(row[i]);
            i += run;
            continue;
        }
        // Literal bytes up to the next run of three or the 128-byte limit.
        size_t start = i;
        while (i < length && i - start < 128) {
            if (i + 2 < length && row[i] == row[i + 1] && row[i] == row[i + 2]) break;
            ++i;
        }
        out.push_back(static_cast<uint8_t>(i - start - 1));
        out.insert(out.end(), row + start, row + i);
    }
}

} // namespace

bool WriteIlbm(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t planes,
               const std::vector<uint8_t>& paletteRgb, std::vector<uint8_t>& out, IlbmCompression compression)
{
    out.clear();
    if (!pixels || width == 0 || height == 0 || width > 65535 || height > 65535) return false;
    if (planes < 1 || planes > 8) return false;
    if (paletteRgb.size() % 3 != 0 || paletteRgb.size() > 3 * 256) return false;
    const size_t pixelCount = static_cast<size_t>(width) * height;
    const uint32_t limit = 1u << planes;
    for (size_t i = 0; i < pixelCount; ++i) {
        if (pixels[i] >= limit) return false;
    }

    PutId(out, "FORM");
    PutU32(out, 0); // form length, filled in at the end
    PutId(out, "ILBM");

    size_t at = BeginChunk(out, "BMHD");
    PutU16(out, width);
    PutU16(out, height);
    PutU32(out, 0); // position
    out.push_back(static_cast<uint8_t>(planes));
    out.push_back(0); // no mask plane
    out.push_back(static_cast<uint8_t>(compression));
    out.push_back(0); // pad
    PutU16(out, 0);   // transparent colour
    out.push_back(1); // square pixels
    out.push_back(1);
    PutU16(out, width); // page size
    PutU16(out, height);
    EndChunk(out, at);

    if (!paletteRgb.empty()) {
        at = BeginChunk(out, "CMAP");
        out.insert(out.end(), paletteRgb.begin(), paletteRgb.end());
        EndChunk(out, at);
    }

    // Plane rows are a whole number of 16-bit words; the padding bits are 0.
    const size_t rowBytes = ((width + 15) / 16) * 2;
    std::vector<uint8_t> planeRow(rowBytes);
    at = BeginChunk(out, "BODY");
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * width;
        for (uint32_t p = 0; p < planes; ++p) {
            std::fill(planeRow.begin(), planeRow.end(), 0);
            for (uint32_t x = 0; x < width; ++x) {
                if ((row[x] >> p) & 1) planeRow[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
            }
            if (compression == IlbmCompression::None) {
                out.insert(out.end(), planeRow.begin(), planeRow.end());
            } else {
                PackRow(planeRow.data(), rowBytes, out);
            }
        }
    }
    EndChunk(out, at);

    if (out.size() - 8 > UINT32_MAX) { // too big for the form's length field
        out.clear();
        return false;
    }
    const uint32_t formLength = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(formLength >> (24 - 8 * i));
    return true;
}
