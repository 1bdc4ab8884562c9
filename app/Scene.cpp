// The frame scene: the intro pictures sliding in and out while the intro song
// plays, then the main screen drawn from a few counters.  Window thread only;
// nothing here allocates.
#include "app/Scene.h"

#include "app/Globals.h"
#include "app/Sine.h"
#include "app/Texts.h"
#include "graphics/BlockMemory.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

int32_t BarCount = 0;
int32_t WobblePhase = 0;
int32_t ColourPhase = 0;
int32_t ScrollPos = 0;

namespace {

constexpr int32_t kMainScreenFrame = 600;

// The angle steps are single-precision values; every product, sum and sine
// made from them is double precision.  The sprite wave's shape depends on
// this mix, so keep it.
constexpr float K180 = static_cast<float>(3.14159265358979323846 / 180.0); // 0.017453292
constexpr float K256 = static_cast<float>(3.14159265358979323846 / 256.0); // 0.012271847

// Truncates toward zero, as every conversion of the scene does.
inline int32_t Trunc(double value)
{
    return static_cast<int32_t>(value);
}

// Top row of the intro picture for frame n, below 590.
int32_t IntroPictureRow(int32_t n)
{
    if (n < 220) return n - 200;
    if (n < 370) return 20;
    return 390 - n;
}

void DrawIntroFrame(int32_t n)
{
    Bitmap& frame = TheDisplay.Frame;
    frame.Clear();
    // Alternate frames show the two pictures, which the eye mixes into one.
    if (n < 590) frame.Blit(n % 2 != 0 ? Pic1 : Pic2, 0, IntroPictureRow(n));
    // A song refused at start-up never starts: the intro song then plays on.
    if (n == 599 && SongLoaded[1]) WaveOut.SwitchSong(&Songs[1], 0);
}

// Fills one frame row with a 16-bit pattern, low byte on the left.
void FillRow(Bitmap& frame, int32_t row, uint16_t pattern)
{
    if (!frame.Pixels || row < 0 || row >= frame.Height) return;
    FillWords16(PixelAddress(frame, 0, row), pattern, static_cast<size_t>(frame.Width / 2));
}

// The first two pixels of a picture row as a 16-bit pattern; 0 outside the
// picture, so a strip that failed to load leaves its rows black.
uint16_t PixelPair(const Bitmap& picture, int32_t row)
{
    if (!picture.Pixels || picture.Width < 2 || row < 0 || row >= picture.Height) return 0;
    const uint8_t* pixels = PixelAddress(picture, 0, row);
    return static_cast<uint16_t>(pixels[0] | pixels[1] << 8);
}

// Small-font texts carry 15 in their strokes, so ANDing bar rows over them
// gives the letters the bars' colours and leaves the background black.
void DrawTexts(Bitmap& frame)
{
    for (int32_t line = 0; line < 4; ++line) {
        frame.DrawText(MenuLeft, MenuLineHeight * line, SmallFont, MenuLines[line]);
    }
    const int32_t a = (BarCount / 2) % 64;
    frame.AndRows(0, 8, MenuBarA, 64 - a);
    frame.AndRows(8, 16, MenuBarB, 64 - a);
    frame.AndRows(16, 24, MenuBarB, a);
    frame.AndRows(24, 32, MenuBarA, a);
    frame.DrawText(0, 205, SmallFont, NowPlayingLines[NowPlaying]);
    frame.AndRows(205, 213, NowPlayingBar, a / 2);
}

void DrawLogo(Bitmap& frame)
{
    FillRow(frame, 33, 0x0101);
    // Row 199 is not cleared: the logo covers it only where it stands, and
    // what the logo leaves there beside it stays from earlier frames.
    frame.ClearRect(0, 34, 320, 199);
    frame.Blit(Logo, Trunc(Sine(WobblePhase * static_cast<double>(K180)) * 64.0), 34);
    FillRow(frame, 200, 0x0101);
}

// Eight 32-pixel columns of the sprite sheet riding a wave over the logo,
// coloured through the stencil by the mask bar, which stays fixed to the
// screen while the columns move through it.
void DrawSpriteWave(Bitmap& frame)
{
    const int32_t phase = WobblePhase;
    float u = static_cast<float>(Sine((phase / 2) * static_cast<double>(K256)) * 64.0 + 80.0);
    const float v = static_cast<float>(Sine((phase / 16) * static_cast<double>(K256)) * 16.0 + 8.0);
    for (int32_t w = 0; w < 8; ++w) {
        const double f = 32.0 * w + phase; // double: no 32-bit overflow near the counter's top
        const int32_t x = Trunc(u + std::trunc(Sine(f * K256) * 32.0));
        const int32_t y = Trunc(Sine((f + u) * K256) * 64.0) + 100;
        const int32_t sx = 32 * w;
        frame.StencilFill(Mask, MaskBar, sx, 0, sx + 32, 32, x, y, y - 34);
        frame.BlitRectMasked(Sprites, sx, 0, sx + 32, 32, x, y);
        u = static_cast<float>(static_cast<double>(u) + v);
    }
}

int32_t ScrollTextLength()
{
    static const int32_t length = static_cast<int32_t>(std::strlen(ScrollText));
    return length;
}

void DrawScroller(Bitmap& frame)
{
    const int32_t m = std::abs(Trunc(Sine(ColourPhase * static_cast<double>(K180)) * 12.0));
    for (int32_t j = 0; j < 24; ++j) FillRow(frame, 216 + j, PixelPair(ScrollerBar, m + 12 + j));
    // At the terminator this draws nothing: the frame of the wrap shows only
    // the colour rows.
    const int32_t index = ScrollPos / 24;
    if (index < ScrollTextLength()) frame.DrawText(-(ScrollPos % 24), 216, Font2, ScrollText + index);
    // Wrapping before the counters advance makes the text start again one
    // pixel into its first character; that is how the scroller has always run.
    if (index >= ScrollTextLength()) ScrollPos = 0;
}

// Past the largest 32-bit value a counter starts again from 0 instead of
// turning negative.  For BarCount that is seamless: 2^31 is a whole number of
// its 128-frame cycles.
inline int32_t Advance(int32_t counter, int32_t step)
{
    return static_cast<int32_t>((static_cast<uint32_t>(counter) + static_cast<uint32_t>(step)) & 0x7FFFFFFFu);
}

void DrawMainScreen()
{
    Bitmap& frame = TheDisplay.Frame;
    DrawTexts(frame);
    DrawLogo(frame);
    DrawSpriteWave(frame);
    DrawScroller(frame);
    BarCount = Advance(BarCount, 1);
    WobblePhase = Advance(WobblePhase, 2);
    ColourPhase = Advance(ColourPhase, 4);
    ScrollPos = Advance(ScrollPos, ScrollSpeed);
}

} // namespace

void DrawFrame()
{
    const int32_t n = FrameCount;
    if (n >= kMainScreenFrame) DrawMainScreen();
    else DrawIntroFrame(n);
    // Stops at the top rather than wrapping back into the intro.
    if (FrameCount < INT32_MAX) ++FrameCount;
}
