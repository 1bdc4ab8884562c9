// The one image type: 8-bit colour indices with an optional transparency
// mask and palette, plus the drawing operations of the frame scene.
// Window thread only; nothing here allocates while drawing.
#pragma once

#include <cstdint>
#include <memory>

class BitmapFont;

class Bitmap {
public:
    Bitmap() = default;
    ~Bitmap() { Free(); }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // Sizes the bitmap and zeroes its pixels.  Pitch is minPitch when that is
    // nonzero and at least width x BytesPerPixel, else the plain row length.
    // Any earlier pixel block and its mask are released; Palette and
    // KeyColour stay.  A size that cannot be allocated is reported ("Bitmap")
    // and leaves the bitmap empty; returns whether the pixels exist.
    bool Create(int32_t width, int32_t height, uint32_t bitsPerPixel, uint32_t minPitch);

    // Reads a picture whose name ends in ".iff" (any letter case) through the
    // IFF reader; any other name leaves the bitmap as it is.
    void Load(const char* name, uint32_t minPitch, uint32_t minHeight);

    // On an 8-bit bitmap: pixels of keyColour's low byte become colour 0 under
    // mask byte 0xFF, all others keep their colour under 0x00.  An earlier
    // mask is released.  KeyColour is set in every case.
    void BuildMask(uint32_t keyColour);

    // Releases everything and zeroes every field; harmless to repeat.
    void Free();

    // Drawing, with this bitmap as the destination.  Rectangles are half-open
    // (x0 <= x < x1).  Only 8-bit bitmaps are drawn on or from.
    void Clear();
    void ClearRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void Blit(const Bitmap& source, int32_t dx, int32_t dy);
    void BlitRect(const Bitmap& source, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t dx, int32_t dy);
    // destination = (destination AND mask) OR source; a source without a mask
    // is opaque everywhere.
    void BlitRectMasked(const Bitmap& source, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t dx,
                        int32_t dy);
    // Each destination row k takes colour c from column 0 of colourSource row
    // colourRow + k: destination = (c AND stencil) OR (destination AND NOT stencil).
    void StencilFill(const Bitmap& stencil, const Bitmap& colourSource, int32_t sx0, int32_t sy0, int32_t sx1,
                     int32_t sy1, int32_t dx, int32_t dy, int32_t colourRow);
    // ANDs rows y0..y1-1 with the first four bytes of patternSource rows
    // patternRow, patternRow + 1, ...
    void AndRows(int32_t y0, int32_t y1, const Bitmap& patternSource, int32_t patternRow);
    // Draws a zero-terminated text with its first glyph's top-left at (x, y).
    void DrawText(int32_t x, int32_t y, const BitmapFont& font, const char* text);

    int32_t Width = 0;
    int32_t Height = 0;
    uint32_t Pitch = 0;
    uint32_t BitsPerPixel = 0;
    uint32_t BytesPerPixel = 0;
    uint8_t* Pixels = nullptr;                   // 8-aligned, inside Storage
    std::unique_ptr<uint8_t[]> TransparencyMask; // Pitch x Height; 0xFF transparent
    std::unique_ptr<uint8_t[]> Storage;          // Pitch x Height + 16 bytes
    uint32_t KeyColour = 0;
    std::unique_ptr<uint8_t[]> Palette; // blue, green, red, 0 per colour
    uint32_t PaletteCount = 0;          // colours in Palette
};

// Pixel (x, y) is at Pixels + y * Pitch + x * BytesPerPixel.
inline uint8_t* PixelAddress(const Bitmap& bitmap, int32_t x, int32_t y)
{
    return bitmap.Pixels + static_cast<intptr_t>(y) * bitmap.Pitch + static_cast<intptr_t>(x) * bitmap.BytesPerPixel;
}
