// The disk's scene runs as the music disk runs it, from the main screen on
// (the intro plays another song).  The items come from the program's own
// data store, where a made disk's items, once in use, take the place of
// ours.  A missing item is reported through the program's report prompt,
// as the disk reports it.
#include "tools/video/DiskView.h"

#include "app/Globals.h"
#include "app/Scene.h"
#include "app/Texts.h"
#include "data/DataFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kDiskFps = 60;
constexpr int32_t kMainScreenFrame = 600;
constexpr int32_t kNowPlayingRow = 205;

// Which of the menu's songs (1..8) these bytes are; 0 for none.  A made disk
// of fewer songs has no line for the keys it leaves out, though our songs
// are still found under their names.
int32_t MenuSongOf(const std::vector<uint8_t>& song)
{
    for (int32_t k = 1; k <= 8; ++k) {
        if (NowPlayingLines[k - 1][0] == '\0') continue;
        char name[8];
        std::snprintf(name, sizeof name, "%d.zlk", k);
        DataFile file;
        file.Open(name, "r0");
        const bool same = file.GetData() && file.GetSize() == song.size() &&
                          std::memcmp(file.GetData(), song.data(), song.size()) == 0;
        file.Close();
        if (same) return k;
    }
    return 0;
}

} // namespace

DiskView::DiskView(int32_t frameWidth, int32_t frameHeight, const std::vector<uint8_t>& song, const std::string& title)
    : width(frameWidth), height(frameHeight)
{
    factor = std::max(1, std::min(width / 320, height / 240));
    left = (width - 320 * factor) / 2;
    top = (height - 240 * factor) / 2;
    const int32_t menuSong = MenuSongOf(song); // before the start-up, which reads the songs too
    StartupLoading();                          // no video device and no sound device: nothing shows, nothing sounds
    FrameCount = kMainScreenFrame;
    if (menuSong > 0) {
        NowPlaying = menuSong - 1;
    } else {
        // The title in the small font's characters, as the disk's own lines are.
        std::memset(line, ' ', 40);
        for (size_t i = 0; i < std::min<size_t>(title.size(), 40); ++i) {
            char ch = title[i];
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            line[i] = ch != '\0' && std::strchr(kSmallFontMap, ch) ? ch : ' ';
        }
    }
}

void DiskView::DrawDiskFrame()
{
    const int32_t barPhase = (BarCount / 2) % 64; // as the scene colours the line of this frame
    DrawFrame();
    if (line[0] == '\0') return;
    Bitmap& screen = TheDisplay.Frame;
    screen.DrawText(0, kNowPlayingRow, SmallFont, line);
    screen.AndRows(kNowPlayingRow, kNowPlayingRow + 8, NowPlayingBar, barPhase / 2);
}

void DiskView::Draw(const VideoFrame& frame, int64_t index, int32_t fps)
{
    // The disk frame on screen at this video frame's start.
    const int64_t wanted = index * kDiskFps / fps;
    while (drawn <= wanted) {
        DrawDiskFrame();
        ++drawn;
    }
    uint32_t colours[256];
    for (int32_t i = 0; i < 256; ++i) {
        const uint8_t* entry = TheDisplay.PaletteEntries[i];
        colours[i] = static_cast<uint32_t>(entry[0]) << 16 | static_cast<uint32_t>(entry[1]) << 8 | entry[2];
    }
    frame.Fill(0);
    const Bitmap& screen = TheDisplay.Frame;
    for (int32_t y = 0; y < screen.Height; ++y) {
        const uint8_t* pixels = PixelAddress(screen, 0, y);
        uint32_t* row = frame.Row(top + y * factor) + left;
        for (int32_t x = 0; x < screen.Width; ++x) std::fill_n(row + x * factor, factor, colours[pixels[x]]);
        for (int32_t k = 1; k < factor; ++k)
            std::copy_n(row, screen.Width * factor, frame.Row(top + y * factor + k) + left);
    }
}
