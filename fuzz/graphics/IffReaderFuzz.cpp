// Any bytes read as a picture stay inside the data and the buffers, and
// whatever bitmap results can be masked and drawn from at any position.
#include "graphics/Bitmap.h"
#include "graphics/BitmapFont.h"
#include "graphics/IffReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bitmap picture;
    IffFailure failure;
    IffReader::LoadBytes("FUZZ.IFF", data, size, picture, 0, 0, failure);

    // The last bytes choose a key colour and where to draw: the same bytes
    // are also part of the picture, which keeps inputs short.
    const uint8_t key = size > 0 ? data[size - 1] : 0;
    const int32_t dx = size > 1 ? static_cast<int8_t>(data[size - 2]) : 0;
    const int32_t dy = size > 2 ? static_cast<int8_t>(data[size - 3]) : 0;
    Bitmap frame;
    frame.Create(64, 48, 8, 0);
    frame.Blit(picture, dx, dy);
    picture.BuildMask(key);
    frame.BlitRectMasked(picture, 1, 1, picture.Width - 1, picture.Height, dx, dy);
    frame.StencilFill(picture, picture, 0, 0, picture.Width, picture.Height, dx, dy, dy);
    frame.AndRows(dy, dy + 8, picture, dx);

    // The same picture as a font with a cell width of 1 to 32.
    BitmapFont font;
    IffReader::LoadBytes("FUZZ.IFF", data, size, font, 0, 0, failure);
    font.BuildMask(11);
    const uint32_t cellWidth = 1 + key % 32;
    for (uint32_t i = 0; kLargeFontMap[i] != '\0'; ++i) {
        font.GlyphOffset[static_cast<uint8_t>(kLargeFontMap[i])] = i * cellWidth;
        font.GlyphWidth[static_cast<uint8_t>(kLargeFontMap[i])] = cellWidth;
    }
    frame.DrawText(dx, dy, font, "ZONATRAK 4: NINE SONGS!");
    return 0;
}
