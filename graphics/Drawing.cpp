// The drawing operations of Bitmap, run for every frame on the window thread.
// Nothing here allocates; every operation stays inside the bitmaps it touches.
#include "graphics/Bitmap.h"
#include "graphics/BlockMemory.h"

#include <algorithm>
#include <cstring>

namespace {

// A source rectangle and where its corner lands, after clipping.  64-bit so
// that no sum of the callers' 32-bit values can overflow.
struct Span {
    int64_t sx0, sy0, sx1, sy1, dx, dy;
    int64_t colourRow; // only StencilFill uses it; raised with sy0
};

bool IsDrawable(const Bitmap& bitmap)
{
    return bitmap.BitsPerPixel == 8 && bitmap.Pixels != nullptr;
}

// Callers keep the rectangle inside the source; cutting off what lies outside
// it (and moving the destination with a cut left or top edge) keeps a wrong
// rectangle, such as a glyph past the end of a short font picture, from
// reading beyond the source's pixels.  Inside the source nothing changes.
bool ClipToSource(const Bitmap& source, Span& s)
{
    if (s.sx0 < 0) {
        s.dx -= s.sx0;
        s.sx0 = 0;
    }
    if (s.sy0 < 0) {
        s.dy -= s.sy0;
        s.colourRow -= s.sy0;
        s.sy0 = 0;
    }
    if (s.sx1 > source.Width) s.sx1 = source.Width;
    if (s.sy1 > source.Height) s.sy1 = source.Height;
    return s.sx1 > s.sx0 && s.sy1 > s.sy0;
}

// The clipping rule shared by the rectangle operations.  A rectangle whose
// right or bottom edge lies left of or above its start draws nothing (it
// would otherwise be a copy of negative length).
bool ClipToDestination(const Bitmap& destination, Span& s)
{
    const int64_t W = destination.Width;
    const int64_t H = destination.Height;
    const int64_t w = s.sx1 - s.sx0;
    const int64_t h = s.sy1 - s.sy0;
    if (s.dx > W || s.dy > H) return false;
    if (s.dx + w < 0 || s.dy + h < 0) return false;
    if (s.dx + w > W) s.sx1 = s.sx0 + (W - s.dx);
    if (s.dy + h > H) s.sy1 = s.sy0 + (H - s.dy);
    if (s.dx < 0) {
        s.sx0 -= s.dx;
        s.dx = 0;
    }
    if (s.dy < 0) {
        s.sy0 -= s.dy;
        s.colourRow -= s.dy;
        s.dy = 0;
    }
    return s.sx1 > s.sx0 && s.sy1 > s.sy0;
}

bool Clip(const Bitmap& destination, const Bitmap& source, Span& s)
{
    return IsDrawable(destination) && IsDrawable(source) && ClipToSource(source, s) &&
           ClipToDestination(destination, s);
}

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
}

inline void Store32(uint8_t* p, uint32_t word)
{
    std::memcpy(p, &word, 4);
}

// One row of the masked copy: bytes until the destination is 4-aligned, then
// words, then the rest.
void MaskedRow(const uint8_t* source, const uint8_t* mask, uint8_t* destination, size_t count)
{
    size_t head = (4 - (reinterpret_cast<uintptr_t>(destination) & 3)) & 3;
    if (head > count) head = count;
    size_t i = 0;
    for (; i < head; ++i) destination[i] = static_cast<uint8_t>((destination[i] & mask[i]) | source[i]);
    for (; i + 4 <= count; i += 4) {
        Store32(destination + i, (Load32(destination + i) & Load32(mask + i)) | Load32(source + i));
    }
    for (; i < count; ++i) destination[i] = static_cast<uint8_t>((destination[i] & mask[i]) | source[i]);
}

// One row of the stencil fill, four pixels per step where it can.
void StencilRow(const uint8_t* stencil, uint8_t colour, uint8_t* destination, size_t count)
{
    const uint32_t colours = colour * 0x01010101u;
    size_t j = 0;
    for (; j + 4 <= count; j += 4) {
        const uint32_t s = Load32(stencil + j);
        Store32(destination + j, (colours & s) | (Load32(destination + j) & ~s));
    }
    for (; j < count; ++j)
        destination[j] = static_cast<uint8_t>((colour & stencil[j]) | (destination[j] & ~stencil[j]));
}

} // namespace

void Bitmap::Clear()
{
    if (Pixels) ZeroBytes(Pixels, static_cast<size_t>(Pitch) * static_cast<uint32_t>(Height));
}

void Bitmap::ClearRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (!IsDrawable(*this)) return;
    // Kept inside the bitmap; callers may pass edges beyond it.
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > Width) x1 = Width;
    if (y1 > Height) y1 = Height;
    if (y0 >= y1 || x1 <= x0) return;
    for (int32_t y = y0; y < y1; ++y) ZeroBytes(PixelAddress(*this, x0, y), static_cast<size_t>(x1 - x0));
}

void Bitmap::Blit(const Bitmap& source, int32_t dx, int32_t dy)
{
    BlitRect(source, 0, 0, source.Width, source.Height, dx, dy);
}

void Bitmap::BlitRect(const Bitmap& source, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t dx, int32_t dy)
{
    Span s{sx0, sy0, sx1, sy1, dx, dy, 0};
    if (!Clip(*this, source, s)) return;
    const size_t rowBytes = static_cast<size_t>(s.sx1 - s.sx0);
    const uint8_t* from = PixelAddress(source, static_cast<int32_t>(s.sx0), static_cast<int32_t>(s.sy0));
    uint8_t* to = PixelAddress(*this, static_cast<int32_t>(s.dx), static_cast<int32_t>(s.dy));
    for (int64_t rows = s.sy1 - s.sy0; rows > 0; --rows, from += source.Pitch, to += Pitch) {
        CopyBytes(from, to, rowBytes);
    }
}

void Bitmap::BlitRectMasked(const Bitmap& source, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t dx,
                            int32_t dy)
{
    if (!source.TransparencyMask) {
        BlitRect(source, sx0, sy0, sx1, sy1, dx, dy);
        return;
    }
    Span s{sx0, sy0, sx1, sy1, dx, dy, 0};
    if (!Clip(*this, source, s)) return;
    const size_t rowBytes = static_cast<size_t>(s.sx1 - s.sx0);
    const size_t offset = static_cast<size_t>(s.sy0) * source.Pitch + static_cast<size_t>(s.sx0);
    const uint8_t* from = source.Pixels + offset;
    const uint8_t* mask = source.TransparencyMask.get() + offset;
    uint8_t* to = PixelAddress(*this, static_cast<int32_t>(s.dx), static_cast<int32_t>(s.dy));
    for (int64_t rows = s.sy1 - s.sy0; rows > 0; --rows, from += source.Pitch, mask += source.Pitch, to += Pitch) {
        MaskedRow(from, mask, to, rowBytes);
    }
}

void Bitmap::StencilFill(const Bitmap& stencil, const Bitmap& colourSource, int32_t sx0, int32_t sy0, int32_t sx1,
                         int32_t sy1, int32_t dx, int32_t dy, int32_t colourRow)
{
    Span s{sx0, sy0, sx1, sy1, dx, dy, colourRow};
    if (!IsDrawable(colourSource) || colourSource.Width < 1 || !Clip(*this, stencil, s)) return;
    const size_t width = static_cast<size_t>(s.sx1 - s.sx0);
    const int64_t rows = s.sy1 - s.sy0;
    for (int64_t k = 0; k < rows; ++k) {
        // A row whose colour would come from outside the strip is left alone.
        const int64_t stripRow = s.colourRow + k;
        if (stripRow < 0 || stripRow >= colourSource.Height) continue;
        const uint8_t c = *PixelAddress(colourSource, 0, static_cast<int32_t>(stripRow));
        const uint8_t* st = PixelAddress(stencil, static_cast<int32_t>(s.sx0), static_cast<int32_t>(s.sy0 + k));
        uint8_t* to = PixelAddress(*this, static_cast<int32_t>(s.dx), static_cast<int32_t>(s.dy + k));
        StencilRow(st, c, to, width);
    }
}

void Bitmap::AndRows(int32_t y0, int32_t y1, const Bitmap& patternSource, int32_t patternRow)
{
    if (!IsDrawable(*this) || !IsDrawable(patternSource) || patternSource.Width < 4) return;
    // Only rows inside this bitmap whose pattern row lies inside the pattern
    // source are touched; each of them gets exactly its own pattern row.
    const int64_t shift = static_cast<int64_t>(patternRow) - y0; // pattern row = y + shift
    const int64_t first = std::max<int64_t>({y0, 0, -shift});
    const int64_t end = std::min<int64_t>({y1, Height, patternSource.Height - shift});
    const size_t words = static_cast<size_t>(Width) / 4;
    for (int64_t y = first; y < end; ++y) {
        const uint32_t pattern = Load32(PixelAddress(patternSource, 0, static_cast<int32_t>(y + shift)));
        uint8_t* row = PixelAddress(*this, 0, static_cast<int32_t>(y));
        for (size_t i = 0; i < words; ++i, row += 4) Store32(row, Load32(row) & pattern);
    }
}
