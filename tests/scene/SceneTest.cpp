// The scene on headless frames: the intro's rows and its song switch, the
// main screen's bar rows, logo, colour rows and scroller wrap, and the song
// selection by key.
#include "app/Texts.h"
#include "tests/scene/SceneSetup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const uint8_t* FrameRow(int32_t y)
{
    return PixelAddress(TheDisplay.Frame, 0, y);
}

bool RowIsBlack(int32_t y)
{
    const uint8_t* row = FrameRow(y);
    for (int32_t x = 0; x < 320; ++x) {
        if (row[x] != 0) return false;
    }
    return true;
}

SongPlayer* Playing()
{
    return WaveOut.player.load();
}

// What a small-font text line looks like once its rows are ANDed with bar
// rows barRow, barRow + 1, ...: drawn on its own, then masked pixel by pixel.
std::vector<uint8_t> ColouredLine(int32_t x, const char* text, const Bitmap& bar, int32_t barRow)
{
    Bitmap line;
    line.Create(320, 8, 8, 0);
    line.DrawText(x, 0, SmallFont, text);
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < 8; ++y) {
        const uint8_t* pattern = PixelAddress(bar, 0, barRow + y);
        for (int32_t column = 0; column < 320; ++column) {
            pixels.push_back(*PixelAddress(line, column, y) & pattern[column % 4]);
        }
    }
    return pixels;
}

std::vector<uint8_t> FrameRows(int32_t y0, int32_t y1)
{
    return std::vector<uint8_t>(FrameRow(y0), FrameRow(y1));
}

TEST(Intro, PictureRowsFollowTheTimeline)
{
    LoadSceneOnce();
    ASSERT_NE(0, std::memcmp(Pic1.Pixels, Pic2.Pixels, 320 * 200)) << "the pictures must differ to see which is drawn";
    struct Case {
        int32_t frame;
        int32_t top; // frame row of the picture's row 0
    };
    const Case cases[] = {{0, -200}, {1, -199}, {200, 0},    {219, 19},  {220, 20},
                          {369, 20}, {370, 20}, {589, -199}, {590, 999}, {599, 999}};
    for (const Case& c : cases) {
        RestartScene();
        std::memset(TheDisplay.Frame.Pixels, 0x55, 320 * 240); // the intro clears whatever was there
        FrameCount = c.frame;
        DrawFrame();
        EXPECT_EQ(FrameCount, c.frame + 1);
        const Bitmap& picture = c.frame % 2 != 0 ? Pic1 : Pic2;
        for (int32_t y = 0; y < 240; ++y) {
            const int32_t source = y - c.top;
            if (source >= 0 && source < 200) {
                ASSERT_EQ(0, std::memcmp(FrameRow(y), PixelAddress(picture, 0, source), 320))
                    << "frame " << c.frame << ", row " << y;
            } else {
                ASSERT_TRUE(RowIsBlack(y)) << "frame " << c.frame << ", row " << y;
            }
        }
    }
}

TEST(Intro, SwitchesToTheFirstMenuSongAtFrame599Only)
{
    for (const bool refused : {false, true}) {
        RestartScene();
        SongLoaded[1] = !refused;
        FrameCount = 590;
        for (int32_t n = 590; n < 599; ++n) DrawFrame();
        EXPECT_EQ(Playing(), &Songs[0]);
        DrawFrame();
        SongLoaded[1] = true;
        // A refused first menu song leaves the intro song playing.
        EXPECT_EQ(Playing(), refused ? &Songs[0] : &Songs[1]) << "refused " << refused;
        EXPECT_EQ(NowPlaying, 0);
    }
}

TEST(MainScreen, BarRowsFollowBarCount)
{
    struct Case {
        int32_t barCount;
        int32_t a;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {126, 63}, {127, 63}, {128, 0}};
    for (const Case& c : cases) {
        EnterMainScreen();
        NowPlaying = 5;
        BarCount = c.barCount;
        DrawFrame();
        EXPECT_EQ(BarCount, c.barCount + 1);
        const Bitmap* bars[4] = {&MenuBarA, &MenuBarB, &MenuBarB, &MenuBarA};
        const int32_t barRows[4] = {64 - c.a, 64 - c.a, c.a, c.a};
        for (int32_t line = 0; line < 4; ++line) {
            EXPECT_EQ(FrameRows(8 * line, 8 * line + 8), ColouredLine(8, MenuLines[line], *bars[line], barRows[line]))
                << "BarCount " << c.barCount << ", menu line " << line;
        }
        EXPECT_EQ(FrameRows(205, 213), ColouredLine(0, NowPlayingLines[5], NowPlayingBar, c.a / 2))
            << "BarCount " << c.barCount;
    }
    // The bar rows of the two ends of the cycle differ, so the table above tells them apart.
    EXPECT_NE(ColouredLine(8, MenuLines[0], MenuBarA, 64), ColouredLine(8, MenuLines[0], MenuBarA, 1));
}

// Gives the sprite sheet and its stencil no width for a while, so the logo
// can be seen whole: the drawing operations clip everything away.
class HiddenSpriteColumns {
public:
    HiddenSpriteColumns() : sprites_(Sprites.Width), mask_(Mask.Width) { Sprites.Width = Mask.Width = 0; }
    ~HiddenSpriteColumns()
    {
        Sprites.Width = sprites_;
        Mask.Width = mask_;
    }

private:
    int32_t sprites_, mask_;
};

TEST(MainScreen, FirstFrameShowsTheLinesLogoAndColourRows)
{
    EnterMainScreen();
    {
        HiddenSpriteColumns hidden;
        DrawFrame();
    }
    for (const int32_t y : {33, 200}) {
        for (int32_t x = 0; x < 320; ++x) ASSERT_EQ(FrameRow(y)[x], 1) << "row " << y << ", column " << x;
    }
    EXPECT_TRUE(RowIsBlack(32));
    for (int32_t y = 34; y < 200; ++y) {
        ASSERT_EQ(0, std::memcmp(FrameRow(y), PixelAddress(Logo, 0, y - 34), 320)) << "logo at column 0, row " << y;
    }
    // The scroller begins with spaces: its rows show only the colours, from
    // ScrollerBar rows 12..35 (m = 0), two pixels repeated across the row.
    for (int32_t j = 0; j < 24; ++j) {
        const uint8_t* colours = PixelAddress(ScrollerBar, 0, 12 + j);
        for (int32_t x = 0; x < 320; ++x) ASSERT_EQ(FrameRow(216 + j)[x], colours[x % 2]) << "row " << 216 + j;
    }
}

TEST(MainScreen, LogoColumnComesFromADoubleSineAndRow199StaysUncleared)
{
    // 90 x K180 lies just below pi/2: its double-precision sine is just below
    // 1, so the column is 63, where a single-precision sine would give 64.
    EnterMainScreen();
    std::memset(TheDisplay.Frame.Pixels, 0x55, 320 * 240);
    WobblePhase = 90;
    {
        HiddenSpriteColumns hidden;
        DrawFrame();
    }
    for (int32_t y = 34; y < 200; ++y) {
        // Rows 34..198 are cleared, row 199 is not: left of the logo it
        // keeps what was there.
        const uint8_t left = y == 199 ? 0x55 : 0;
        for (int32_t x = 0; x < 63; ++x) ASSERT_EQ(FrameRow(y)[x], left) << "row " << y << ", column " << x;
        ASSERT_EQ(0, std::memcmp(FrameRow(y) + 63, PixelAddress(Logo, 0, y - 34), 320 - 63)) << "row " << y;
    }
}

TEST(MainScreen, ScrollerWrapsAtTheTerminator)
{
    const int32_t end = static_cast<int32_t>(std::strlen(ScrollText)) * 24;
    ASSERT_EQ(end, 329 * 24);

    // The frame after the wrap shows the text from position 1.
    EnterMainScreen();
    ScrollPos = 1;
    DrawFrame();
    const std::vector<uint8_t> fromOne = FrameRows(216, 240);

    EnterMainScreen();
    ScrollPos = end - 1;
    DrawFrame();
    EXPECT_EQ(ScrollPos, end);
    DrawFrame(); // the frame of the wrap: colour rows only
    EXPECT_EQ(ScrollPos, 1);
    const int32_t m = 0; // trunc(sin(4 x K180) x 12), ColourPhase being 4
    for (int32_t j = 0; j < 24; ++j) {
        const uint8_t* colours = PixelAddress(ScrollerBar, 0, m + 12 + j);
        for (int32_t x = 0; x < 320; ++x) ASSERT_EQ(FrameRow(216 + j)[x], colours[x % 2]) << "row " << 216 + j;
    }
    ColourPhase = 0; // the colour rows as in the frame drawn from position 1
    DrawFrame();
    EXPECT_EQ(FrameRows(216, 240), fromOne);
    EXPECT_EQ(ScrollPos, 2);
}

TEST(MainScreen, CountersStartAgainFromZeroInsteadOfTurningNegative)
{
    EnterMainScreen();
    FrameCount = INT32_MAX;
    BarCount = INT32_MAX;
    WobblePhase = INT32_MAX - 1;
    ColourPhase = INT32_MAX - 3;
    DrawFrame();
    EXPECT_EQ(FrameCount, INT32_MAX); // stays on the main screen
    EXPECT_EQ(BarCount, 0);
    EXPECT_EQ(WobblePhase, 0);
    EXPECT_EQ(ColourPhase, 0);
}

TEST(SongSelection, KeysChooseSongsFromFrame600On)
{
    RestartScene();
    struct Case {
        int32_t frame;
        int32_t key;
        int32_t nowPlaying; // expected after the key
        int32_t song;       // expected playing
    };
    // clang-format off
    const Case cases[] = {
        {300, 114, 0, 0},          // F3 during the intro: nothing, and not remembered
        {599, 119, 0, 0},          // still the intro
        {600, 114, 2, 3},          // F3
        {600, 119, 7, 8},          // F8
        {600, 119, 7, 8},          // F8 again: the same song, restarted
        {600, 111, 7, 8},          // below F1
        {600, 120, 7, 8},          // F9
        {600, 112 + kRefusedSong - 1, 7, 8}, // the song the loader refused
        {601, 112, 0, 1},          // F1
    };
    // clang-format on
    for (const Case& c : cases) {
        FrameCount = c.frame;
        SelectSong(c.key);
        EXPECT_EQ(NowPlaying, c.nowPlaying) << "frame " << c.frame << ", key " << c.key;
        EXPECT_EQ(Playing(), &Songs[c.song]) << "frame " << c.frame << ", key " << c.key;
    }
}

TEST(SongSelection, AClickOnAMenuSongsHalfOfItsLineChoosesIt)
{
    RestartScene();
    FrameCount = 600;
    struct Case {
        int32_t x, y;
        int32_t nowPlaying; // expected after the click
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, 0},                                          // F1's line from its left edge
        {MenuRightColumn - 1, MenuLineHeight * 2 + 7, 2},   // the end of F3's half
        {MenuRightColumn, MenuLineHeight * 2, 6},           // the start of F7's half
        {319, MenuLineHeight * 3 + 7, 7},                   // F8's line to the frame's edge
        {100, MenuLineHeight * 4, 7},                       // below the menu: nothing
        {-1, 0, 7},                                         // outside the frame: nothing
    };
    // clang-format on
    for (const Case& c : cases) {
        SelectSongAt(c.x, c.y);
        EXPECT_EQ(NowPlaying, c.nowPlaying) << "click at " << c.x << ", " << c.y;
        EXPECT_EQ(Playing(), &Songs[NowPlaying + 1]) << "click at " << c.x << ", " << c.y;
    }
    FrameCount = 599; // as with keys, no click selects anything during the intro
    SelectSongAt(0, 0);
    EXPECT_EQ(NowPlaying, 7);
}

TEST(SongSelection, NextFrameShowsTheChosenNowPlayingLine)
{
    EnterMainScreen();
    SelectSong(119);
    ASSERT_EQ(NowPlaying, 7);
    DrawFrame();
    EXPECT_EQ(FrameRows(205, 213), ColouredLine(0, NowPlayingLines[7], NowPlayingBar, 0));
}

} // namespace
