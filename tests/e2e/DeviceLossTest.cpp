// The music disk when its sound device goes away and comes back: it keeps
// running without a report and the intro's song goes on where it stood.
// SDL's dummy video driver, asked for, draws nowhere: the intro's song
// plays for ten seconds at least, long enough for the whole run on a machine
// that is not too busy; on a busier one the streams are judged up to its end.
#include "tests/libzelk/ZelkHandle.h"
#include "tests/support/LostDevice.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(MusicDiskDeviceLoss, PlaysOnWhenTheDeviceGoesAwayAndComesBack)
{
    TempFolder folder;
    const LostDeviceRun run =
        PlayThroughALostDevice(folder, std::string("SDL_VIDEODRIVER=dummy ") + ZONATRAK_PATH, "TERM");
    // SDL turns the SIGTERM into a request to quit, which the disk obeys.
    EXPECT_NE(run.result.output.find("exit 0"), std::string::npos) << run.result.output;
    EXPECT_FALSE(std::filesystem::exists("debug.log")) << folder.Read("debug.log");

    ZelkHandle intro = OpenSong(ReadSongFile(ZT_SONG_DIR "/0.zlk"));
    ASSERT_TRUE(intro);
    zelk_set_passes(intro.get(), 0);
    // The intro's song plays for 600 frames, which start once the device has
    // opened: ten seconds at the soonest from its first sound, of which one
    // allows for the listener hearing that late.
    ExpectTheSongGoesOn(run, RenderAll<int16_t>(intro.get(), 1, 20 * 44100), 9000);
}

} // namespace
