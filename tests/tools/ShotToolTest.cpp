// zonatrak-shot as users run it: the frames it writes are the scene's own,
// key releases land before the frame they name, and bad arguments fail
// clearly without leaving files.
#include "tests/scene/SceneSetup.h"
#include "tests/support/PngFile.h"
#include "tests/support/RunTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

ToolResult Shot(const std::string& arguments)
{
    return RunTool(std::string(ZT_SHOT_PATH) + " " + arguments);
}

// The display's frame as the screen shows it, three bytes a pixel.
std::vector<uint8_t> FrameColours()
{
    std::vector<uint8_t> rgb;
    for (int32_t y = 0; y < 240; ++y) {
        for (int32_t x = 0; x < 320; ++x) {
            const uint8_t* entry = TheDisplay.PaletteEntries[*PixelAddress(TheDisplay.Frame, x, y)];
            rgb.insert(rgb.end(), entry, entry + 3);
        }
    }
    return rgb;
}

TEST(ShotTool, WritesTheScenesFramesWithTheDisplayPalette)
{
    LoadSceneOnce();
    TempFolder folder;
    WriteSongFixtures(folder); // used where the tool has no songs of its own
    const ToolResult result = Shot("--frames 1000,0,200,700 --keys 700:F8,650:F3 -o out");
    ASSERT_EQ(result.status, 0) << result.output;

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("out")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame-0.png", "frame-1000.png", "frame-200.png", "frame-700.png"}));

    // The same run in this process: frame n as it stands after DrawFrame with
    // FrameCount n, each key released just before the frame it names.
    RestartScene();
    for (int32_t n = 0; n <= 1000; ++n) {
        if (n == 650) SelectSong(114);
        if (n == 700) SelectSong(119);
        DrawFrame();
        if (n != 0 && n != 200 && n != 700 && n != 1000) continue;
        PngPicture picture;
        ASSERT_TRUE(ReadPng("out/frame-" + std::to_string(n) + ".png", picture)) << n;
        EXPECT_TRUE(picture.indexed);
        EXPECT_EQ(picture.colours, 256u);
        ASSERT_EQ(picture.width, 320u);
        ASSERT_EQ(picture.height, 240u);
        EXPECT_TRUE(picture.rgb == FrameColours()) << "frame " << n;
    }
    EXPECT_EQ(NowPlaying, 7);
}

TEST(ShotTool, HelpAndBadArguments)
{
    const ToolResult help = Shot("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("usage: zonatrak-shot --frames LIST"), std::string::npos) << help.output;

    struct Case {
        const char* arguments;
        const char* message;
    };
    const Case cases[] = {
        {"", "missing --frames"},
        {"--frames 1", "missing -o"},
        {"--frames 1 -o", "-o needs a value"},
        {"--frames 1,,2 -o out", "bad frame ''"},
        {"--frames -3 -o out", "bad frame '-3'"},
        {"--frames 10000000 -o out", "bad frame '10000000'"},
        {"--frames 5x -o out", "bad frame '5x'"},
        {"--frames 800 --keys 700 -o out", "bad key release '700'"},
        {"--frames 800 --keys 700:F13 -o out", "bad key release '700:F13'"},
        {"--frames 800 --keys 700:G3 -o out", "bad key release '700:G3'"},
        {"--frames 800 --keys 900:F3 -o out", "comes after the last frame written (800)"},
        {"--frames 1 --frames 2 -o out", "--frames given twice"},
        {"--frames 1 -o out --size 3", "unknown option '--size'"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const ToolResult result = Shot(c.arguments);
        EXPECT_EQ(result.status, 2) << c.arguments;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.arguments << "\n" << result.output;
        EXPECT_FALSE(std::filesystem::exists("out")) << c.arguments;
    }
}

TEST(ShotTool, AFrameThatCannotBeWrittenTakesTheOthersWithIt)
{
    TempFolder folder;
    std::filesystem::create_directories("out/frame-5.png"); // in the way of the second frame
    const ToolResult result = Shot("--frames 0,5,9 -o out");
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("cannot write out/frame-5.png"), std::string::npos) << result.output;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("out"), std::filesystem::directory_iterator()), 1);
}

TEST(ShotTool, AnOutputFolderThatCannotBeMadeFails)
{
    TempFolder folder;
    folder.Write("taken", "a file");
    const ToolResult result = Shot("--frames 0 -o taken");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("cannot make the folder taken"), std::string::npos) << result.output;
    EXPECT_EQ(folder.Read("taken"), "a file");
}

} // namespace
