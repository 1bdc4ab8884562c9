// zelk play as a user runs it: through SDL's silent "dummy" driver, ended by
// Ctrl-C; without a sound device it says so.
#include "tests/support/RunTool.h"

#include <gtest/gtest.h>

namespace {

const std::string kPlay = std::string(ZELK_PATH) + " play ";

TEST(ZelkPlayTest, PlaysUntilInterruptedAndEndsCleanly)
{
    // timeout sends SIGINT after a second; the exit status is then zelk's own.
    const ToolResult result =
        RunTool("SDL_AUDIODRIVER=dummy timeout --preserve-status -s INT 1 " + kPlay + EXAMPLE_SONG);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("00:00  position"), std::string::npos);
}

TEST(ZelkPlayTest, ErrorsHaveTheirStatus)
{
    struct Case {
        std::string arguments;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"", 2, "missing SONG.zlk"},
        {std::string(EXAMPLE_SONG) + " --subsong x", 2, "--subsong wants"},
        {"/nonexistent/song.zlk", 2, "/nonexistent/song.zlk"},
        {std::string(EXAMPLE_SONG) + " --subsong 200", 2, "no subsong 200"},
    };
    for (const Case& c : cases) {
        const ToolResult result = RunTool(kPlay + c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    }
    const ToolResult noDevice = RunTool("SDL_AUDIODRIVER=none-such " + kPlay + EXAMPLE_SONG);
    EXPECT_EQ(noDevice.status, 1);
    EXPECT_NE(noDevice.output.find("no sound device"), std::string::npos);
}

} // namespace
