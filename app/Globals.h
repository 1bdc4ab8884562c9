// The application's long-lived objects, constructed before main in this
// order and destroyed in reverse, and the two values of application state.
// Window thread only; the playback thread reaches the songs through WaveOut.
#pragma once

#include "audio/ZelkWaveOut.h"
#include "graphics/Bitmap.h"
#include "graphics/BitmapFont.h"
#include "graphics/Display.h"
#include "replayer/SongPlayer.h"
#include "replayer/WaveformBank.h"

#include <cstdint>

extern Display TheDisplay;
extern Bitmap Logo;
extern Bitmap Bars[5];
extern Bitmap Sprites;
extern Bitmap Mask;
extern Bitmap Pic1;
extern Bitmap Pic2;
extern BitmapFont SmallFont;
extern BitmapFont Font2;
extern WaveformBank Waveforms;
extern ZelkWaveOut WaveOut;
extern SongPlayer Songs[9];
// Whether LoadSong accepted each song at start-up; a refused song never starts.
extern bool SongLoaded[9];

extern Bitmap& MaskBar;       // Bars element 0, "Bars2.iff"
extern Bitmap& ScrollerBar;   // Bars element 1
extern Bitmap& MenuBarA;      // Bars element 2
extern Bitmap& MenuBarB;      // Bars element 3
extern Bitmap& NowPlayingBar; // Bars element 4

// Frames drawn so far: below 600 the intro, from then on the main screen.
extern int32_t FrameCount;
// The now-playing line shown: 0..7 for the songs of F1..F8.
extern int32_t NowPlaying;

// Loads the nine songs into Songs, each bound to Waveforms and started at
// subsong 0, and records in SongLoaded which ones the loader accepted.
void LoadSongs();

// Takes the items and texts a made disk carries after the program's own
// bytes, when it does; before the window opens, since its title is the
// disk's.  A program as built keeps its own.
void OpenDisk();

// Loads every song, picture and font, opens the audio output and starts
// background play, sets the display palette and starts the intro song.
void StartupLoading();
