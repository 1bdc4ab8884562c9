// The IFF ILBM reader.  Runs once per picture at start-up on the window
// thread; every buffer it allocates is released before it returns, except
// the palette, which the Bitmap owns.
#include "graphics/IffReader.h"

#include "data/DataFile.h"
#include "data/FailureReport.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr const char* kModule = "Iffimage";

// One line per kind of failure, so a report tells them apart.
enum Line : int32_t {
    kLineTooShort = 201,
    kLineChunkHeader = 202,
    kLineChunkLength = 203,
    kLineShortHeader = 204,
    kLineOddWidth = 205,
    kLineMaskPlane = 206,
    kLinePlaneCount = 207,
    kLineBodyFirst = 208,
    kLineShortBody = 209,
    kLineLongBody = 210,
    kLineBodyMemory = 211,
    kLineNoBody = 212,
    kLinePaletteMemory = 213,
};

uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint16_t BigEndian16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

bool Fail(IffFailure& failure, int32_t line, const char* format, ...)
{
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    failure.Line = line;
    failure.Message = message;
    return false;
}

// A chunk identifier fit for a message: anything unprintable becomes '?'.
std::string Printable(const uint8_t* id)
{
    std::string text(reinterpret_cast<const char*>(id), 4);
    for (char& c : text) {
        if (c < 0x20 || c > 0x7E) c = '?';
    }
    return text;
}

bool Is(const uint8_t* id, const char* wanted)
{
    return std::memcmp(id, wanted, 4) == 0;
}

// Bytes of plane data a body must deliver: every plane row of every row.
uint64_t PlaneBytes(const BitmapHeader& header)
{
    return static_cast<uint64_t>(header.Width) * header.Planes * header.Height / 8;
}

// The most plane data a body of this length can deliver.  Checked before
// anything is allocated, so a tiny file cannot ask for gigabytes.
uint64_t MostBodyCanHold(size_t bodyLength, uint8_t compression)
{
    if (compression == 0) return bodyLength;
    return (static_cast<uint64_t>(bodyLength) + 1) / 2 * 129; // two bytes repeat one up to 129 times
}

bool CheckHeader(const char* name, const BitmapHeader& header, IffFailure& failure)
{
    // Plane rows of other widths carry padding this reader does not expect.
    if (header.Width % 16 != 0) {
        return Fail(failure, kLineOddWidth, "Error: %s: width %u is not a multiple of 16", name, header.Width);
    }
    if (header.Masking == 1) {
        return Fail(failure, kLineMaskPlane, "Error: %s: pictures with a mask plane are not supported", name);
    }
    // No planes would describe a blank picture of any size from no data at all.
    if (header.Planes < 1 || header.Planes > 8) {
        return Fail(failure, kLinePlaneCount, "Error: %s: %u planes, 1 to 8 fit a colour index", name, header.Planes);
    }
    return true;
}

bool ReadBody(const char* name, const uint8_t* body, size_t length, const BitmapHeader& header, Bitmap& bitmap,
              uint32_t minPitch, uint32_t minHeight, IffFailure& failure)
{
    if (PlaneBytes(header) > MostBodyCanHold(length, header.Compression)) {
        return Fail(failure, kLineShortBody, "Error: %s: BODY too short for a %u x %u picture", name, header.Width,
                    header.Height);
    }
    const uint32_t height = std::max<uint32_t>(header.Height, minHeight);
    if (height > INT32_MAX || !bitmap.Create(header.Width, static_cast<int32_t>(height), 8, minPitch)) {
        return Fail(failure, kLineBodyMemory, "Error: %s: no memory for a %u x %u picture", name, header.Width,
                    static_cast<unsigned>(height));
    }
    switch (IffReader::DecodeBody(body, length, bitmap.Pixels, header, bitmap.Pitch)) {
    case BodyResult::Whole: return true;
    case BodyResult::Short:
        return Fail(failure, kLineShortBody, "Error: %s: BODY too short for a %u x %u picture", name, header.Width,
                    header.Height);
    case BodyResult::Overflow:
        return Fail(failure, kLineLongBody, "Error: %s: BODY holds more than a %u x %u picture", name, header.Width,
                    header.Height);
    case BodyResult::NoMemory: return Fail(failure, kLineBodyMemory, "Error: %s: no memory to decode the BODY", name);
    }
    return true;
}

bool ReadColourMap(const char* name, const uint8_t* cmap, size_t length, Bitmap& bitmap, IffFailure& failure)
{
    // A partial triple at the end is not a colour.
    const size_t count = length / 3;
    bitmap.Palette.reset(new (std::nothrow) uint8_t[count * 4]);
    bitmap.PaletteCount = 0;
    if (!bitmap.Palette) return Fail(failure, kLinePaletteMemory, "Error: %s: no memory for the palette", name);
    for (size_t i = 0; i < count; ++i) {
        bitmap.Palette[4 * i + 0] = cmap[3 * i + 2];
        bitmap.Palette[4 * i + 1] = cmap[3 * i + 1];
        bitmap.Palette[4 * i + 2] = cmap[3 * i + 0];
        bitmap.Palette[4 * i + 3] = 0;
    }
    bitmap.PaletteCount = static_cast<uint32_t>(count);
    return true;
}

// ORs one plane byte into eight pixels: plane p is bit p of the colour index.
inline void SpreadPlaneByte(uint8_t b, uint8_t* pixel, unsigned p)
{
    pixel[0] |= static_cast<uint8_t>(((b >> 7) & 1) << p);
    pixel[1] |= static_cast<uint8_t>(((b >> 6) & 1) << p);
    pixel[2] |= static_cast<uint8_t>(((b >> 5) & 1) << p);
    pixel[3] |= static_cast<uint8_t>(((b >> 4) & 1) << p);
    pixel[4] |= static_cast<uint8_t>(((b >> 3) & 1) << p);
    pixel[5] |= static_cast<uint8_t>(((b >> 2) & 1) << p);
    pixel[6] |= static_cast<uint8_t>(((b >> 1) & 1) << p);
    pixel[7] |= static_cast<uint8_t>((b & 1) << p);
}

} // namespace

BitmapHeader ParseBitmapHeader(const uint8_t* bytes)
{
    BitmapHeader header;
    header.Width = BigEndian16(bytes + 0);
    header.Height = BigEndian16(bytes + 2);
    header.X = static_cast<int16_t>(BigEndian16(bytes + 4));
    header.Y = static_cast<int16_t>(BigEndian16(bytes + 6));
    header.Planes = bytes[8];
    header.Masking = bytes[9];
    header.Compression = bytes[10];
    header.Pad = bytes[11];
    header.TransparentColour = BigEndian16(bytes + 12);
    header.XAspect = bytes[14];
    header.YAspect = bytes[15];
    header.PageWidth = static_cast<int16_t>(BigEndian16(bytes + 16));
    header.PageHeight = static_cast<int16_t>(BigEndian16(bytes + 18));
    return header;
}

void IffReader::Load(const char* name, Bitmap& bitmap, uint32_t minPitch, uint32_t minHeight)
{
    DataFile file;
    file.Open(name, "r1");
    if (!file.GetData()) return; // not found: DataFile has reported it
    IffFailure failure;
    if (!LoadBytes(name, file.GetData(), file.GetSize(), bitmap, minPitch, minHeight, failure)) {
        ReportFailure(failure.Message.c_str(), kModule, failure.Line);
    }
    file.Close();
}

bool IffReader::LoadBytes(const char* name, const uint8_t* data, size_t size, Bitmap& bitmap, uint32_t minPitch,
                          uint32_t minHeight, IffFailure& failure)
{
    if (size < 12) return Fail(failure, kLineTooShort, "Error: %s is too short for an IFF picture", name);
    // The container identifier and form type are not checked: anything
    // shaped like chunks is read.
    const uint64_t formLength = BigEndian32(data + 4);
    size_t at = 12;
    bool haveHeader = false;
    bool haveBody = false;
    BitmapHeader header;

    while (at - 8 < formLength) {
        if (at == size) break; // the form claims more than there is, but every chunk was whole
        if (size - at < 8) {
            return Fail(failure, kLineChunkHeader, "Error: %s: chunk header cut short at byte %zu", name, at);
        }
        const uint8_t* id = data + at;
        const uint32_t length = BigEndian32(data + at + 4);
        at += 8;
        const size_t remaining = size - at;
        // The pad byte after an odd chunk belongs to it; only a missing pad
        // byte at the very end is forgiven.
        const uint64_t padded = static_cast<uint64_t>(length) + (length & 1);
        const size_t present = static_cast<size_t>(std::min<uint64_t>(padded, remaining));
        if (length > remaining) {
            // Whatever the body holds is still decoded, so the picture shows
            // as much as arrived.
            if (Is(id, "BODY") && haveHeader) {
                IffFailure ignored;
                ReadBody(name, data + at, present, header, bitmap, minPitch, minHeight, ignored);
            }
            return Fail(failure, kLineChunkLength, "Error: %s: chunk %s of %u bytes runs past the end of the data",
                        name, Printable(id).c_str(), length);
        }

        if (Is(id, "BMHD")) {
            if (length < kBitmapHeaderSize) {
                return Fail(failure, kLineShortHeader, "Error: %s: BMHD of %u bytes, %zu needed", name, length,
                            kBitmapHeaderSize);
            }
            // Longer headers are read for their first 20 bytes.
            header = ParseBitmapHeader(data + at);
            if (!CheckHeader(name, header, failure)) return false;
            haveHeader = true;
        } else if (Is(id, "BODY")) {
            if (!haveHeader) return Fail(failure, kLineBodyFirst, "Error: %s: BODY before BMHD", name);
            // The pad byte is part of the stream, as the ByteRun1 count
            // includes it: a 0 there announces a literal past the end, which
            // ends the decoding.
            if (!ReadBody(name, data + at, present, header, bitmap, minPitch, minHeight, failure)) return false;
            haveBody = true;
        } else if (Is(id, "CMAP")) {
            if (!ReadColourMap(name, data + at, length, bitmap, failure)) return false;
        }
        at += present;
    }
    if (!haveBody) return Fail(failure, kLineNoBody, "Error: %s: no BODY chunk", name);
    return true;
}

BodyResult IffReader::DecodeBody(const uint8_t* body, size_t bodyLength, uint8_t* pixels, const BitmapHeader& header,
                                 uint32_t pitch)
{
    const uint64_t needed = PlaneBytes(header);
    const uint64_t bufferSize = needed + 4;
    if (bufferSize > SIZE_MAX) return BodyResult::NoMemory;
    std::unique_ptr<uint8_t[]> planes(new (std::nothrow) uint8_t[bufferSize]());
    if (!planes) return BodyResult::NoMemory;

    size_t filled = 0;
    bool overflow = false;
    if (header.Compression == 0) {
        filled = static_cast<size_t>(std::min<uint64_t>(bodyLength, bufferSize));
        std::memcpy(planes.get(), body, filled);
        overflow = bodyLength > bufferSize;
    } else {
        // One continuous stream: runs may cross row and plane boundaries.
        size_t in = 0;
        while (in < bodyLength) {
            const int8_t n = static_cast<int8_t>(body[in]);
            if (n >= 0) {
                const size_t count = static_cast<size_t>(n) + 1;
                if (count > bodyLength - in - 1) break; // literal past the data: the end (the pad byte's case)
                const size_t fits = std::min<size_t>(count, bufferSize - filled);
                std::memcpy(planes.get() + filled, body + in + 1, fits);
                filled += fits;
                if (fits < count) {
                    overflow = true;
                    break;
                }
                in += count + 1;
            } else {
                if (bodyLength - in < 2) break; // run byte past the data
                // -128 is a run of 129, not a no-operation.
                const size_t count = static_cast<size_t>(1 - n);
                const size_t fits = std::min<size_t>(count, bufferSize - filled);
                std::memset(planes.get() + filled, body[in + 1], fits);
                filled += fits;
                if (fits < count) {
                    overflow = true;
                    break;
                }
                in += 2;
            }
        }
    }

    // Planes to pixels; a short stream leaves zeros for the rest.
    const size_t bytesPerPlaneRow = header.Width / 8;
    const uint8_t* next = planes.get();
    for (uint32_t r = 0; r < header.Height; ++r) {
        uint8_t* row = pixels + static_cast<size_t>(r) * pitch;
        for (unsigned p = 0; p < header.Planes; ++p) {
            for (size_t k = 0; k < bytesPerPlaneRow; ++k) SpreadPlaneByte(*next++, row + 8 * k, p);
        }
    }

    if (overflow) return BodyResult::Overflow;
    return filled < needed ? BodyResult::Short : BodyResult::Whole;
}
