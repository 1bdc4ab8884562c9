// The global objects in their order of construction.  C++ builds the
// globals of one file in the order they stand here and destroys them in
// reverse, which is the order the program relies on.
#include "app/Globals.h"

Display TheDisplay;
Bitmap Logo;
Bitmap Bars[5];
Bitmap Sprites;
Bitmap Mask;
Bitmap Pic1;
Bitmap Pic2;
BitmapFont SmallFont;
BitmapFont Font2;
WaveformBank Waveforms;
ZelkWaveOut WaveOut;
SongPlayer Songs[9];

namespace {

// Destroyed first of all, on every way out (a fatal report's exit included):
// no song may be destroyed while the playback thread can still render it.
struct PlaybackStopper {
    ~PlaybackStopper() { WaveOut.StopBackgroundPlay(); }
} StopPlaybackBeforeSongs;

} // namespace

Bitmap& MaskBar = Bars[0];
Bitmap& ScrollerBar = Bars[1];
Bitmap& MenuBarA = Bars[2];
Bitmap& MenuBarB = Bars[3];
Bitmap& NowPlayingBar = Bars[4];

bool SongLoaded[9] = {};
int32_t FrameCount = 0;
int32_t NowPlaying = 0;
