// Reads IFF ILBM pictures into a Bitmap: the chunk walk, the picture header,
// the colour map and the (ByteRun1 or plain) body.  Window thread only; the
// reader keeps nothing between pictures.
#pragma once

#include "graphics/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The BMHD chunk, converted from big-endian.
struct BitmapHeader {
    uint16_t Width = 0;
    uint16_t Height = 0;
    int16_t X = 0;
    int16_t Y = 0;
    uint8_t Planes = 0;
    uint8_t Masking = 0;     // 1 = a mask plane follows the colour planes
    uint8_t Compression = 0; // 0 = none, anything else ByteRun1
    uint8_t Pad = 0;
    uint16_t TransparentColour = 0;
    uint8_t XAspect = 0;
    uint8_t YAspect = 0;
    int16_t PageWidth = 0;
    int16_t PageHeight = 0;
};

inline constexpr size_t kBitmapHeaderSize = 20;

// Reads the first kBitmapHeaderSize bytes of a BMHD chunk.
BitmapHeader ParseBitmapHeader(const uint8_t* bytes);

enum class BodyResult {
    Whole,    // the stream filled every plane row of the picture
    Short,    // the stream ended before the picture did
    Overflow, // the stream held more than the plane buffer; the excess is dropped
    NoMemory, // no plane buffer could be allocated; nothing was written
};

// Why a picture could not be read whole: the report's message and line.
struct IffFailure {
    int32_t Line = 0;
    std::string Message;
};

class IffReader {
public:
    // Reads the data item `name` into bitmap, which should be empty.  The
    // bitmap is created width x max(height, minHeight) with minPitch as its
    // least pitch; extra rows stay 0.  A picture that cannot be read whole is
    // reported ("Iffimage") naming it; the bitmap keeps what was safely
    // decoded.  A missing item is reported by DataFile alone.
    virtual void Load(const char* name, Bitmap& bitmap, uint32_t minPitch, uint32_t minHeight);

    // The same over bytes in memory, without a report: returns false and
    // fills failure when the picture could not be read whole.
    static bool LoadBytes(const char* name, const uint8_t* data, size_t size, Bitmap& bitmap, uint32_t minPitch,
                          uint32_t minHeight, IffFailure& failure);

    // Decompresses one BODY chunk and ORs its planes into rows of `pitch`
    // bytes from `pixels`, which must be zero and hold header.Width x
    // header.Height pixels.  Expects a width that is a multiple of 16 and at
    // most 8 planes.  A ByteRun1 control byte of -128 repeats the next byte
    // 129 times.  Never reads past bodyLength bytes.
    static BodyResult DecodeBody(const uint8_t* body, size_t bodyLength, uint8_t* pixels, const BitmapHeader& header,
                                 uint32_t pitch);
};
