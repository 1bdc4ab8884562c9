// The display on a scripted video device: what each event does in either
// mode, the report of each failing step and that nothing uses what was
// never created, and the frame's conversion through the palette.
#include "graphics/Display.h"

#include "tests/support/RecordingPrompt.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ScriptedVideo final : public VideoDevice {
public:
    std::string failing;              // the step that fails
    std::vector<std::string> calls;   // every call in order
    std::vector<uint32_t> image = std::vector<uint32_t>(400 * 240);

    bool Init() override { return Step("init"); }
    bool OpenWindow(const char*, int32_t, int32_t, bool fullScreen) override
    {
        return Step(fullScreen ? "open full screen" : "open window");
    }
    bool EnterFullScreen() override { return Step("full screen"); }
    bool CreateSurfaces() override { return Step("surfaces"); }
    bool LockImage(uint32_t*& pixels, int32_t& pitch) override
    {
        pixels = image.data();
        pitch = 400;
        return Step("lock");
    }
    void UnlockImage() override { calls.push_back("unlock"); }
    void ShowImage() override { calls.push_back("show"); }
    bool PollEvent(VideoEvent&) override { return false; }
    void WaitEvent() override {}
    void RequestClose() override { calls.push_back("close request"); }
    bool Minimized() const override { return minimized; }
    void Release() override { calls.push_back("release"); }

    bool minimized = false;

private:
    bool Step(const std::string& name)
    {
        calls.push_back(name);
        return name != failing;
    }
};

std::vector<int32_t> keysReleased;
void RememberKey(int32_t key) { keysReleased.push_back(key); }

VideoEvent Event(VideoEvent::Kind kind, int32_t key = 0)
{
    VideoEvent event;
    event.kind = kind;
    event.virtualKey = key;
    return event;
}

struct DisplayTest : testing::Test {
    DisplayTest()
    {
        keysReleased.clear();
        display.UseDevice(&video);
        display.OnKeyReleased(&RememberKey);
    }
    void Open()
    {
        display.CreateMainWindow();
        display.InitSurfaces();
        video.calls.clear();
    }
    TempFolder folder; // debug.log stays inside
    RecordingPrompt prompt;
    ScriptedVideo video;
    Display display;
};

TEST_F(DisplayTest, FullScreenEvents)
{
    Open();
    EXPECT_TRUE(display.HandleEvent(Event(VideoEvent::Kind::KeyUp, 112)));
    EXPECT_TRUE(display.HandleEvent(Event(VideoEvent::Kind::KeyDown, 113))); // presses select nothing
    EXPECT_EQ(keysReleased, std::vector<int32_t>{112});

    display.HandleEvent(Event(VideoEvent::Kind::FocusLost));
    EXPECT_EQ(display.Active, 0u);
    display.Present(); // inactive: nothing shown
    EXPECT_TRUE(video.calls.empty());
    display.HandleEvent(Event(VideoEvent::Kind::FocusGained));
    EXPECT_EQ(display.Active, 1u);
    EXPECT_EQ(video.calls, (std::vector<std::string>{"lock", "unlock", "show"})); // shown again at once

    video.calls.clear();
    display.HandleEvent(Event(VideoEvent::Kind::KeyDown, 27));
    EXPECT_EQ(video.calls, std::vector<std::string>{"close request"});
    EXPECT_FALSE(display.HandleEvent(Event(VideoEvent::Kind::Quit)));
    EXPECT_EQ(display.Window, nullptr);
    display.Present(); // released: nothing is touched
    EXPECT_EQ(video.calls, (std::vector<std::string>{"close request", "release"}));
}

TEST_F(DisplayTest, WindowedEventsIgnoreKeyReleasesButCloseOnEscape)
{
    display.FullScreen = 0;
    Open();
    display.HandleEvent(Event(VideoEvent::Kind::KeyUp, 112));
    EXPECT_TRUE(keysReleased.empty());
    display.HandleEvent(Event(VideoEvent::Kind::KeyDown, 27));
    EXPECT_EQ(video.calls, std::vector<std::string>{"close request"});
    video.minimized = true;
    display.HandleEvent(Event(VideoEvent::Kind::Exposed)); // a minimised window is not drawn
    EXPECT_EQ(video.calls, std::vector<std::string>{"close request"});
}

TEST_F(DisplayTest, EachFailingStepIsReportedAndNothingUsesWhatWasNeverMade)
{
    struct Case {
        const char* step;
        std::string message;
        int line;
        std::vector<std::string> callsAfter; // device calls of a later Present
    };
    const Case cases[] = {
        {"init", "Error: DirectDrawCreate()", 41, {}},
        {"open full screen", "Error: CreateWindowEx()", 77, {}},
        {"full screen", "Error: DirectDraw->SetDisplayMode()", 94, {"lock", "unlock", "show"}},
        {"surfaces", "Error: DirectDraw->CreateSurface(Primary)", 101, {}},
        {"lock", "Error: LockSurface(BackBuffer)", 227, {"lock"}},
    };
    for (const Case& c : cases) {
        ScriptedVideo device;
        device.failing = c.step;
        Display fresh;
        fresh.UseDevice(&device);
        RecordingPrompt::Texts().clear();
        fresh.CreateMainWindow();
        fresh.InitSurfaces();
        device.calls.clear();
        fresh.Present();
        const std::vector<std::string> expected = {BoxText(c.message, "Directx", c.line)};
        EXPECT_EQ(RecordingPrompt::Texts(), expected) << c.step;
        EXPECT_EQ(device.calls, c.callsAfter) << c.step;
    }
}

TEST_F(DisplayTest, FrameIsConvertedThroughThePaletteRowByRow)
{
    Open();
    display.PaletteEntries[7][0] = 0x12; // red
    display.PaletteEntries[7][1] = 0x34; // green
    display.PaletteEntries[7][2] = 0x56; // blue
    display.PaletteEntries[7][3] = 0xFF; // flags are not a colour
    display.Frame.Pixels[239 * display.Frame.Pitch + 319] = 7;
    display.Present();
    EXPECT_EQ(video.image[239 * 400 + 319], 0x123456u);
    EXPECT_EQ(video.image[239 * 400 + 318], 0u);
    EXPECT_EQ(video.image[239 * 400 + 320], 0u); // past the frame's width: untouched
}

TEST_F(DisplayTest, ReleaseTwiceIsHarmless)
{
    Open();
    display.Release();
    display.Release();
    EXPECT_EQ(display.Window, nullptr);
}

} // namespace
