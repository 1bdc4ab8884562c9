// The music disk's fatal reports at start-up, seen as a user without a
// display sees them: the box text on standard error, the line in debug.log,
// exit status 1.
#include "tests/support/RecordingPrompt.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// No display to show a box on.  In a sanitized build the leak check stays
// off: what SDL's libraries keep until exit is not ours to report.
const std::string kWithoutDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 ";

TEST(StartupFailureTest, ReportsOfTheMissingItemAndOfNoDisplay)
{
    struct Case {
        std::string command;
        std::string message, module;
        int line;
    };
    // clang-format off
    const Case cases[] = {
        // SDL's offscreen driver gives a window without a display, so loading is reached.
        {std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") + ZONATRAK_WITHOUT_PIC2_PATH, "PIC2.IFF", "File",
         166},
        {std::string("SDL_VIDEODRIVER=x11 ") + ZONATRAK_PATH, "Error: DirectDrawCreate()", "Directx", 41},
        // No driver asked for: a driver that draws nowhere is no display either.
        {std::string("env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy ") + ZONATRAK_PATH, "Error: DirectDrawCreate()",
         "Directx", 41},
    };
    // clang-format on
    for (const Case& c : cases) {
        TempFolder folder;
        const ToolResult result = RunTool(kWithoutDisplay + c.command);
        EXPECT_EQ(result.status, 1) << c.command << "\n" << result.output;
        EXPECT_NE(result.output.find(BoxText(c.message, c.module, c.line)), std::string::npos) << result.output;
        EXPECT_EQ(folder.ReadText("debug.log"),
                  "ASSERT: " + c.message + " " + c.module + " " + std::to_string(c.line) + "\n");
    }
}

} // namespace

namespace {

// On the way out through a report's Abort, with the playback thread running:
// playback stops before any song goes, and the globals go in the reverse of
// the order they were built in.
TEST(StartupFailureTest, GlobalsAreBuiltInOrderAndDestroyedInReverseAfterPlaybackStops)
{
    TempFolder folder;
    const ToolResult result =
        RunTool(kWithoutDisplay + "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + ZONATRAK_TRACED_PATH);
    EXPECT_EQ(result.status, 1) << result.output;
    const std::vector<std::string> order = {"TheDisplay", "Logo",      "Bars",  "Sprites",   "Mask",    "Pic1",
                                            "Pic2",       "SmallFont", "Font2", "Waveforms", "WaveOut", "Songs"};
    std::string expected;
    for (const std::string& name : order) expected += "construct " + name + "\n";
    expected += BoxText("FONT2.IFF", "File", 166) + "\n";
    expected += "playback stopped\n";
    for (auto name = order.rbegin(); name != order.rend(); ++name) expected += "destroy " + *name + "\n";
    EXPECT_EQ(result.output, expected);
}

} // namespace
