// The real scene loaded once per test process: the pictures from the store,
// small songs given as loose files (song 2 refused by the loader), and a
// sound device the test plays by hand so song switches can be seen.
#pragma once

#include "app/Globals.h"
#include "app/Scene.h"
#include "tests/support/ManualWaveDevice.h"
#include "tests/support/RecordingPrompt.h"
#include "tests/support/SongBuilder.h"
#include "tests/support/TempFolder.h"

#include <string>

inline constexpr int kRefusedSong = 2;

// Writes the nine song files into the current folder: all playable but one.
inline void WriteSongFixtures(const TempFolder& folder)
{
    SongBuilder song;
    song.Step(0, 0).note = 25;
    song.Step(0, 0).instrument = 1;
    const std::vector<uint8_t> bytes = song.Build();
    for (int k = 0; k < 9; ++k) {
        const std::string content =
            k == kRefusedSong ? std::string("not a song") : std::string(bytes.begin(), bytes.end());
        folder.Write(std::to_string(k) + ".ZLK", content);
    }
}

inline ManualWaveDevice& SoundDevice()
{
    // Outlives WaveOut, which closes it at process end.
    static ManualWaveDevice* const device = new ManualWaveDevice;
    return *device;
}

// Loads the scene with the given sound device, the first time only.
inline void LoadSceneOnce(WaveDevice* device = &SoundDevice())
{
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    TempFolder folder;
    WriteSongFixtures(folder);
    RecordingPrompt prompt;
    WaveOut.UseDevice(device);
    StartupLoading();
}

// The state at the start of the run: frame 0, every counter 0, the intro
// song playing.
inline void RestartScene()
{
    LoadSceneOnce();
    FrameCount = 0;
    NowPlaying = 0;
    BarCount = WobblePhase = ColourPhase = ScrollPos = 0;
    WaveOut.PlaySong(&Songs[0]);
}

// The first main-screen frame is next, over the black frame the intro ends with.
inline void EnterMainScreen()
{
    RestartScene();
    FrameCount = 600;
    TheDisplay.Frame.Clear();
}
