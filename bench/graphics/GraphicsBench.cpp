// The per-frame drawing operations on a 320 x 240 frame, at the sizes the
// presentation uses them.
#include "graphics/Bitmap.h"
#include "graphics/BitmapFont.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Fills the bitmap so that pixel i holds (i * 7 + i / width) % modulo, which lies in 0 to modulo -
// 1. For example, with width 320 and i = 321, the value is (2247 + 1) % 16 = 8. The same arguments
// always give the same picture.
void Pattern(Bitmap& bitmap, int32_t width, int32_t height, uint8_t modulo)
{
    bitmap.Create(width, height, 8, 0);
    for (int32_t i = 0; i < width * height; ++i) bitmap.Pixels[i] = static_cast<uint8_t>((i * 7 + i / width) % modulo);
}

// A font built in memory like the loaded ones: cells of cellWidth, the map
// given, colour 11 transparent when masked.
void MakeFont(BitmapFont& font, const char* map, int32_t cellWidth, int32_t height, bool masked)
{
    // There is one cell per character of map, so the bitmap is cells * cellWidth wide and each
    // character's cell follows the previous one in map order.
    const int32_t cells = static_cast<int32_t>(std::strlen(map));
    Pattern(font, cells * cellWidth, height, 16);
    // The mask is taken from the patterned pixels. It is built before the glyph tables, which do
    // not depend on it.
    if (masked) font.BuildMask(11);
    font.CellWidth = static_cast<uint32_t>(cellWidth);
    for (int32_t i = 0; i < cells; ++i) {
        const uint8_t ch = static_cast<uint8_t>(map[i]);
        // A character's glyph starts at its index times cellWidth, so the third map character of
        // the large font starts at 2 * 24 = 48. If a character appears twice in map, its later
        // cell wins.
        font.GlyphOffset[ch] = static_cast<uint32_t>(i * cellWidth);
        font.GlyphWidth[ch] = static_cast<uint32_t>(cellWidth);
    }
}

// Holds every source and destination bitmap the benchmarks draw with, so building them happens
// outside the timed loops.
struct Scene {
    Scene()
    {
        frame.Create(320, 240, 8, 0);
        Pattern(picture, 320, 200, 16);
        Pattern(sprites, 256, 32, 16);
        sprites.BuildMask(0);
        Pattern(stencil, 256, 32, 2);
        // Modulo 2 leaves only 0 and 1, and this maps them to 0x00 and 0x0F.
        for (int32_t i = 0; i < 256 * 32; ++i) stencil.Pixels[i] = stencil.Pixels[i] ? 0x0F : 0x00;
        Pattern(bars, 16, 184, 16);
        MakeFont(small, kSmallFontMap, 8, 8, false);
        MakeFont(large, kLargeFontMap, 24, 23, true);
    }
    Bitmap frame, picture, sprites, stencil, bars;
    BitmapFont small, large;
};

Scene& TheScene()
{
    // Built on the first call, before any timed loop runs, then shared by every benchmark in the
    // run.
    static Scene scene;
    return scene;
}

void BM_Clear320x240(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        s.frame.Clear();
        // Forces the frame's writes to count as observable, so the drawing is not optimised out of
        // the loop.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Clear320x240);

void BM_Blit320x200(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        s.frame.Blit(s.picture, 0, 20);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Blit320x200);

// An odd destination column, as the wobbling sprites land anywhere.
void BM_BlitRectMasked32x32(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        s.frame.BlitRectMasked(s.sprites, 64, 0, 96, 32, 101, 50);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlitRectMasked32x32);

void BM_StencilFill32x32(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        s.frame.StencilFill(s.stencil, s.bars, 64, 0, 96, 32, 101, 50, 40);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StencilFill32x32);

void BM_DrawText40Characters(benchmark::State& state)
{
    Scene& s = TheScene();
    const char* line = "F1 THE FIRST SONG OF THE DISK, 4:05 MIN.";
    for (auto _ : state) {
        s.frame.DrawText(0, 100, s.small, line);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawText40Characters);

// The scroller: the large masked font, starting left of the frame.
void BM_DrawTextScroller(benchmark::State& state)
{
    Scene& s = TheScene();
    const char* line = "WELCOME TO ZONATRAK NUMBER FOUR, NINE SONGS";
    for (auto _ : state) {
        s.frame.DrawText(-11, 200, s.large, line);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawTextScroller);

void BM_AndRows8(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        s.frame.AndRows(120, 128, s.bars, 30);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AndRows8);

} // namespace
