// Start-up loading: fills the global objects once, before the main loop.
// Window thread; the playback thread starts here but plays nothing until the
// intro song is handed to it at the end.
#include "app/Globals.h"

#include "app/Texts.h"
#include "data/DataFile.h"
#include "data/DiskItems.h"
#include "data/FailureReport.h"

#include <cstdio>

namespace {

// Pixels of colour 0 become 15 and all others 0, so that the shapes and
// strokes keep the low four bits of whatever colour is ANDed over them.
void InvertToMask(Bitmap& bitmap)
{
    for (int32_t y = 0; y < bitmap.Height; ++y) {
        uint8_t* row = bitmap.Pixels + static_cast<size_t>(y) * bitmap.Pitch;
        for (int32_t x = 0; x < bitmap.Width; ++x) row[x] = row[x] == 0 ? 15 : 0;
    }
}

} // namespace

void LoadSongs()
{
    for (int k = 0; k < 9; ++k) {
        char name[8];
        std::snprintf(name, sizeof name, "%d.zlk", k);
        DataFile file;
        file.Open(name, "r0");
        Songs[k].SetWaveformBank(&Waveforms);
        // Remembered so that a refused song is never started later.
        SongLoaded[k] = Songs[k].LoadSong(file.GetData(), static_cast<int32_t>(file.GetSize()));
        Songs[k].InitSubsong(0);
        file.Close();
    }
}

void OpenDisk()
{
    OpenOwnDiskItems();
    LoadTexts();
}

void StartupLoading()
{
    Pic1.Load("Pic1.iff", 0, 0);
    Pic2.Load("Pic2.iff", 0, 0);
    LoadSongs();

    WaveOut.Open(44100, 16, 2, 16, 1.0f); // without a device the program runs silent
    if (!WaveOut.StartBackgroundPlay()) ReportFailure("Error: ZelkWaveOut::StartBackgroundPlay()", "Main", 74);

    Logo.Load("Orvak.iff", 0, 0);
    const char* const barNames[5] = {"Bars2.iff", "Bars3.iff", "Bars4.iff", "Bars5.iff", "Bars6.iff"};
    for (int i = 0; i < 5; ++i) Bars[i].Load(barNames[i], 0, 0);
    Sprites.Load("Sprites.iff", 0, 0);
    Sprites.BuildMask(0);
    Mask.Load("Mask.iff", 0, 0);
    InvertToMask(Mask);
    SmallFont.Load("Smallfont.iff", kSmallFontMap, 0, 8);
    InvertToMask(SmallFont);
    Font2.Load("Font2.iff", kLargeFontMap, 11, 24);

    // The logo's palette is stored blue, green, red; the display's entries
    // are red, green, blue, flags.
    const uint32_t colours = Logo.PaletteCount < 16 ? Logo.PaletteCount : 16;
    for (uint32_t i = 0; i < colours; ++i) {
        TheDisplay.PaletteEntries[i][0] = Logo.Palette[4 * i + 2];
        TheDisplay.PaletteEntries[i][1] = Logo.Palette[4 * i + 1];
        TheDisplay.PaletteEntries[i][2] = Logo.Palette[4 * i];
    }
    TheDisplay.ApplyPalette();

    if (SongLoaded[0]) WaveOut.PlaySong(&Songs[0]);
}
