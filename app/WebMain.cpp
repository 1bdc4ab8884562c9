// The music disk's entry points in a browser page, called by the page's
// script (web/zonatrak.js).  One WebAssembly module serves three callers:
// the page's music disk, the same presentation drawn frame by frame for
// pictures (as zonatrak-shot draws it), and the audio worklet, whose own
// instance of the module renders the songs.  Each instance is used by one
// of them only, on one thread.
#include "app/Globals.h"
#include "app/MusicDisk.h"
#include "app/Scene.h"
#include "app/Texts.h"
#include "audio/OfflineMixer.h"
#include "audio/SampleConversion.h"
#include "data/FailureReport.h"
#include "platform/Platform.h"
#include "platform/SongHost.h"

#include <cstdio>

#define ZT_EXPORT(name) extern "C" __attribute__((export_name(name)))

// --- The music disk ----------------------------------------------------------

// Opens the display, loads everything and hands the main loop to the page's
// animation callback; returns at once after that.
ZT_EXPORT("zt_start") int32_t Start()
{
    return RunMusicDisk();
}

// What the page tells the system's media controls: song k's name as its file
// gives it (once the songs are loaded), empty for none.
ZT_EXPORT("zt_song_name") const char* SongName(int32_t k)
{
    return k >= 0 && k < 9 && SongLoaded[k] ? Songs[k].song.name.c_str() : "";
}

// The now-playing line of song k (1..8: title and credit), empty for the intro song.
ZT_EXPORT("zt_now_playing_line") const char* NowPlayingLine(int32_t k)
{
    return k >= 1 && k <= 8 ? NowPlayingLines[k - 1] : "";
}

// --- Frames for pictures -----------------------------------------------------

namespace {

// Missing data items are reported as the program would, but the frames go
// on showing whatever did load.
ReportAnswer WarnAndGoOn(const char* boxText)
{
    std::fprintf(stderr, "zonatrak: warning: %s\n", boxText);
    return ReportAnswer::Ignore;
}

} // namespace

// Loads everything without a window; the songs go to the sound device, which
// plays nothing when the page made no audio worklet.
ZT_EXPORT("zt_shots_start") void ShotsStart()
{
    SetReportPrompt(&WarnAndGoOn);
    const PlatformDevices platform = OpenPlatformDevices();
    WaveOut.UseDevice(platform.sound, platform.songHost);
    OpenDisk();
    StartupLoading();
}

// A key released before the next frame is drawn.
ZT_EXPORT("zt_shots_release_key") void ShotsReleaseKey(int32_t key)
{
    SelectSong(key);
}

// Draws the next frame; returns its pixels, 320 x 240 colour indices row by row.
ZT_EXPORT("zt_shots_draw") const uint8_t* ShotsDraw()
{
    DrawFrame();
    return TheDisplay.Frame.Pixels;
}

// The 256 palette entries: red, green, blue, flags.
ZT_EXPORT("zt_shots_palette") const uint8_t* ShotsPalette()
{
    return &TheDisplay.PaletteEntries[0][0];
}

// --- The audio worklet -------------------------------------------------------

namespace {

// The worklet's own mixer: 1,764-sample buffers of two 20 ms frames, as the
// wave-out output renders them.
OfflineMixer WorkletMixer;
float WorkletSamples[44100 * 2 / 50];

} // namespace

// Loads the songs; false when the mixer cannot be set up.
ZT_EXPORT("zt_audio_start") int32_t AudioStart()
{
    OpenDisk();
    LoadSongs();
    return WorkletMixer.Init(44100, 16, 2, 1.0f);
}

// The address of song k's player, which names it to zt_audio_play; 0 for none.
ZT_EXPORT("zt_audio_song") uint32_t AudioSong(int32_t k)
{
    if (k < 0 || k >= 9) return 0;
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&Songs[k]));
}

// Plays the player at this address from the next buffer on, as the wave-out
// output's SwitchSong does (subsong 0 and above) or its PlaySong (-1, the
// song as it stands).  A song that cannot start leaves the current one playing.
ZT_EXPORT("zt_audio_play") void AudioPlay(uint32_t player, int32_t subsong)
{
    for (int32_t k = 0; k < 9; ++k) {
        if (AudioSong(k) != player || !SongLoaded[k]) continue;
        if (subsong != SongHost::kAsItStands && !Songs[k].InitSubsong(subsong)) return;
        WorkletMixer.player = &Songs[k];
    }
}

ZT_EXPORT("zt_audio_stop") void AudioStop()
{
    WorkletMixer.player = nullptr;
}

// Renders the next buffer of the song playing and returns its 1,764 samples
// as floats (the 16-bit sample / 32,768); null while nothing plays.
ZT_EXPORT("zt_audio_render") const float* AudioRender()
{
    if (!WorkletMixer.player.load()) return nullptr;
    WorkletMixer.RenderBuffer();
    const int32_t* sums = WorkletMixer.mixBuffer.get();
    for (int32_t i = 0; i < WorkletMixer.MixBufferLength(); ++i) WorkletSamples[i] = SumToSample16(sums[i]) / 32768.0f;
    return WorkletSamples;
}

// --- The waveform bank ---------------------------------------------------------

// An instance starts with an empty bank: before anything else the page either
// builds it here or copies in the 410,760 bytes of one built in another
// instance, which are the same.
ZT_EXPORT("zt_waveforms_build") void WaveformsBuild()
{
    Waveforms.Build();
}

// The bank's 410,760 signed bytes, to read or to fill.
ZT_EXPORT("zt_waveforms") int8_t* WaveformSamples()
{
    return Waveforms.samples;
}
