// Song selection by function key, or by a click on the menu, on the main
// screen.  Window thread only;
// the switch itself runs under the audio output's lock, apart from any refill.
#include "app/Globals.h"
#include "app/Scene.h"

namespace {

constexpr int32_t kKeyF1 = 112;
constexpr int32_t kKeyF8 = 119;

} // namespace

void SelectSong(int32_t key)
{
    if (FrameCount < 600) return; // no key selects anything during the intro
    if (key < kKeyF1 || key > kKeyF8) return;
    const int32_t k = key - (kKeyF1 - 1);
    // A song the loader refused is never started; its key does nothing.
    if (!SongLoaded[k]) return;
    WaveOut.SwitchSong(&Songs[k], 0); // without sound it fails; the screen still follows
    NowPlaying = k - 1;
}

void SelectSongAt(int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || y >= 4 * MenuLineHeight) return; // not on the menu
    const int32_t line = y / MenuLineHeight;
    SelectSong(kKeyF1 + line + (x < MenuRightColumn ? 0 : 4));
}
