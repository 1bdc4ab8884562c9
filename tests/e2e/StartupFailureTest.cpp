// The music disk's fatal reports at start-up, seen as a user without a
// display sees them: the box text on standard error, the line in debug.log,
// exit status 1.
#include "tests/support/RecordingPrompt.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(StartupFailureTest, ReportsOfTheMissingItemAndOfNoDisplay)
{
    struct Case {
        std::string command;
        std::string message, module;
        int line;
    };
    const Case cases[] = {
        // SDL's offscreen driver gives a window without a display, so loading is reached.
        {std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") + ZONATRAK_WITHOUT_PIC2_PATH, "PIC2.IFF", "File",
         166},
        {std::string("SDL_VIDEODRIVER=x11 ") + ZONATRAK_PATH, "Error: DirectDrawCreate()", "Directx", 41},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const ToolResult result = RunTool("env -u DISPLAY -u WAYLAND_DISPLAY " + c.command);
        EXPECT_EQ(result.status, 1) << c.command << "\n" << result.output;
        EXPECT_NE(result.output.find(BoxText(c.message, c.module, c.line)), std::string::npos) << result.output;
        EXPECT_EQ(folder.Read("debug.log"), "ASSERT: " + c.message + " " + c.module + " " + std::to_string(c.line) + "\n");
    }
}

} // namespace
