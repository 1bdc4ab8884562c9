// The global objects in their order of construction.  C++ builds the
// globals of one file in the order they stand here and destroys them in
// reverse, which is the order the program relies on.
#include "app/Globals.h"

// A test build traces that order: each mark stands right after its global,
// so it is built just after it and destroyed just before it.
#ifdef ZT_TRACE_GLOBALS
#include <cstdio>
namespace {
struct LifetimeMark {
    const char* name;
    explicit LifetimeMark(const char* what) : name(what) { std::fprintf(stderr, "construct %s\n", name); }
    ~LifetimeMark() { std::fprintf(stderr, "destroy %s\n", name); }
};
} // namespace
#define ZT_MARK(global) LifetimeMark global##Mark(#global);
#else
#define ZT_MARK(global)
#endif

Display TheDisplay;
ZT_MARK(TheDisplay)
Bitmap Logo;
ZT_MARK(Logo)
Bitmap Bars[5];
ZT_MARK(Bars)
Bitmap Sprites;
ZT_MARK(Sprites)
Bitmap Mask;
ZT_MARK(Mask)
Bitmap Pic1;
ZT_MARK(Pic1)
Bitmap Pic2;
ZT_MARK(Pic2)
BitmapFont SmallFont;
ZT_MARK(SmallFont)
BitmapFont Font2;
ZT_MARK(Font2)
#ifdef ZT_WAVEFORMS_FROM_OUTSIDE
// Built by whoever starts the program: a page that runs several instances
// builds it once and copies it into each.
WaveformBank Waveforms{WaveformBank::Unbuilt{}};
#else
WaveformBank Waveforms;
#endif
ZT_MARK(Waveforms)
ZelkWaveOut WaveOut;
ZT_MARK(WaveOut)
SongPlayer Songs[9];
ZT_MARK(Songs)

namespace {

// Destroyed first of all, on every way out (a fatal report's exit included):
// no song may be destroyed while the playback thread can still render it.
struct PlaybackStopper {
    ~PlaybackStopper()
    {
        WaveOut.StopBackgroundPlay();
#ifdef ZT_TRACE_GLOBALS
        std::fprintf(stderr, "playback stopped\n");
#endif
    }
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
