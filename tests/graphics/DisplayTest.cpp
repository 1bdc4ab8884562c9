// The display on a scripted video device: what each event does in either
// mode, the report of each failing step and that nothing uses what was
// never created, the palette, and the frame's conversion for each depth.
#include "graphics/Display.h"

#include "tests/support/RecordingPrompt.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// A fake video device. It records each call in order, and for the step named in `failing` it calls
// Fail with `failure`, then returns failingStepGoesOn instead of true.
class ScriptedVideo final : public VideoDevice {
public:
    std::string failing;                               // the step that fails
    VideoFailure failure = VideoFailure::DeviceCreate; // what it names
    bool failingStepGoesOn = false;                    // a failure reported on the way, not the end
    std::vector<std::string> calls;                    // every call in order
    int32_t bitsPerPixel = 32;
    // The 400 × 240 image is wider than the 320-wide frame, so columns past the frame can be
    // checked as untouched. LockImage reports a pitch of 400 × 4 bytes.
    std::vector<uint32_t> image = std::vector<uint32_t>(400 * 240);

    bool OpenWindow(const char*, int32_t, int32_t, bool fullScreen) override
    {
        return Step(fullScreen ? "open full screen" : "open window");
    }
    bool CreateSurfaces() override { return Step("surfaces"); }
    void SetPalette(const uint8_t (*)[4]) override { calls.push_back("palette"); }
    void LockImage(VideoImage& locked) override
    {
        // The locked image is reset first, so a failed lock hands back an empty image.
        locked = VideoImage{};
        // When bitsPerPixel is 8, the same buffer is read as bytes with a 1600-byte row.
        if (Step("lock")) locked = {image.data(), 400 * 4, bitsPerPixel};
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
        if (name != failing) return true;
        Fail(failure);
        return failingStepGoesOn;
    }
};

// These are file-scope vectors because the display takes plain function pointers, which cannot
// capture state. The fixture constructor empties them before each test.
std::vector<int32_t> keysReleased;
void RememberKey(int32_t key)
{
    keysReleased.push_back(key);
}
std::vector<std::pair<int32_t, int32_t>> clicks;
void RememberClick(int32_t x, int32_t y)
{
    clicks.emplace_back(x, y);
}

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
        clicks.clear();
        display.UseDevice(&video);
        display.OnKeyReleased(&RememberKey);
        display.OnClicked(&RememberClick);
    }
    // Creates the window and surfaces, then forgets their calls, so later expectations see only
    // the device calls of the event under test.
    void Open()
    {
        display.CreateMainWindow();
        display.InitSurfaces();
        video.calls.clear();
    }
    TempFolder folder; // debug.log stays inside
    RecordingPrompt prompt;
    ScriptedVideo video;
    // Members are destroyed in reverse order, so the display goes before the device it points to,
    // and the prompt and folder last.
    Display display;
};

TEST_F(DisplayTest, FullScreenEvents)
{
    Open();
    // In this mode a key release goes to the handler, but a press (113) does not.
    EXPECT_TRUE(display.HandleEvent(Event(VideoEvent::Kind::KeyUp, 112)));
    EXPECT_TRUE(display.HandleEvent(Event(VideoEvent::Kind::KeyDown, 113))); // presses select nothing
    EXPECT_EQ(keysReleased, std::vector<int32_t>{112});
    VideoEvent click = Event(VideoEvent::Kind::Click);
    click.x = 17;
    click.y = 9;
    EXPECT_TRUE(display.HandleEvent(click));
    EXPECT_EQ(clicks, (std::vector<std::pair<int32_t, int32_t>>{{17, 9}}));

    // Losing focus clears Active, and Present then makes no device calls. Regaining focus sets it
    // back and presents at once: lock, unlock, show.
    display.HandleEvent(Event(VideoEvent::Kind::FocusLost));
    EXPECT_EQ(display.Active, 0u);
    display.Present(); // inactive: nothing shown
    EXPECT_TRUE(video.calls.empty());
    display.HandleEvent(Event(VideoEvent::Kind::FocusGained));
    EXPECT_EQ(display.Active, 1u);
    EXPECT_EQ(video.calls, (std::vector<std::string>{"lock", "unlock", "show"})); // shown again at once

    video.calls.clear();
    // KeyDown 27 only asks the device to close. The Quit event then returns false, releases the
    // device and nulls Window. A later Present adds no calls.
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
    // With FullScreen 0, key releases and clicks are not passed to the handlers, but Escape still
    // requests a close.
    display.HandleEvent(Event(VideoEvent::Kind::KeyUp, 112));
    display.HandleEvent(Event(VideoEvent::Kind::Click));
    EXPECT_TRUE(keysReleased.empty());
    EXPECT_TRUE(clicks.empty());
    display.HandleEvent(Event(VideoEvent::Kind::KeyDown, 27));
    EXPECT_EQ(video.calls, std::vector<std::string>{"close request"});
    // An Exposed event while the device reports itself minimised adds no lock or show.
    video.minimized = true;
    display.HandleEvent(Event(VideoEvent::Kind::Exposed)); // a minimised window is not drawn
    EXPECT_EQ(video.calls, std::vector<std::string>{"close request"});
}

TEST_F(DisplayTest, EachFailingStepIsReportedAndNothingUsesWhatWasNeverMade)
{
    // Each case fails one step and gives the expected box text, its line number, and the device
    // calls of a later Present. Steps that do not go on leave nothing, so Present makes no calls.
    // Those that go on, and a failed lock, still lock, unlock and show.
    struct Case {
        const char* step;
        VideoFailure failure;
        bool goesOn;
        std::string message;
        int line;
        std::vector<std::string> callsAfter; // device calls of a later Present
    };
    // clang-format off
    const Case cases[] = {
        {"open full screen", VideoFailure::DeviceCreate, false, "Error: DirectDrawCreate()", 41, {}},
        {"open full screen", VideoFailure::Window, false, "Error: CreateWindowEx()", 77, {}},
        {"open full screen", VideoFailure::WindowClass, true, "RegisterClass()", 58, {"lock", "unlock", "show"}},
        {"surfaces", VideoFailure::DisplayMode, true, "Error: DirectDraw->SetDisplayMode()", 94, {"lock", "unlock", "show"}},
        {"surfaces", VideoFailure::PrimarySurface, false, "Error: DirectDraw->CreateSurface(Primary)", 101, {}},
        {"surfaces", VideoFailure::BackBuffer, true, "PrimarySurface->GetBackBuffer()", 131, {"lock", "unlock", "show"}},
        // A failed lock leaves nothing to write; the frame is still shown.
        {"lock", VideoFailure::BackBufferLock, false, "Error: LockSurface(BackBuffer)", 227, {"lock", "unlock", "show"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        ScriptedVideo device;
        device.failing = c.step;
        device.failure = c.failure;
        device.failingStepGoesOn = c.goesOn;
        Display fresh;
        fresh.UseDevice(&device);
        // Texts() is reached through the class here and cleared per case, so each case's single
        // expected text is not mixed with earlier ones.
        RecordingPrompt::Texts().clear();
        fresh.CreateMainWindow();
        fresh.InitSurfaces();
        device.calls.clear();
        fresh.Present();
        // Exactly one box per case: only the failing step is reported, and the later calls add
        // none.
        const std::vector<std::string> expected = {BoxText(c.message, "Directx", c.line)};
        EXPECT_EQ(RecordingPrompt::Texts(), expected) << c.message;
        EXPECT_EQ(device.calls, c.callsAfter) << c.message;
    }
}

TEST_F(DisplayTest, WithoutADeviceTheFirstStepIsReportedAndNothingElseHappens)
{
    Display fresh;
    fresh.CreateMainWindow();
    fresh.InitSurfaces();
    fresh.ApplyPalette();
    fresh.Present();
    EXPECT_EQ(RecordingPrompt::Texts(), std::vector<std::string>{BoxText("Error: DirectDrawCreate()", "Directx", 41)});
    EXPECT_EQ(fresh.Window, nullptr);
}

TEST_F(DisplayTest, PaletteGoesToTheDeviceInFullScreenOnly)
{
    Open();
    // In full screen, ApplyPalette passes the palette to the device once.
    display.ApplyPalette();
    EXPECT_EQ(video.calls, std::vector<std::string>{"palette"});

    ScriptedVideo windowed;
    Display window;
    window.FullScreen = 0;
    window.UseDevice(&windowed);
    window.CreateMainWindow();
    window.InitSurfaces();
    windowed.calls.clear();
    window.ApplyPalette(); // a window converts through PaletteEntries instead
    EXPECT_TRUE(windowed.calls.empty());
}

TEST_F(DisplayTest, FrameIsConvertedThroughThePaletteRowByRow)
{
    Open();
    display.PaletteEntries[7][0] = 0x12; // red
    display.PaletteEntries[7][1] = 0x34; // green
    display.PaletteEntries[7][2] = 0x56; // blue
    display.PaletteEntries[7][3] = 0xFF; // flags are not a colour
    // Writes index 7 into the frame's last pixel (column 319, row 239).
    display.Frame.Pixels[239 * display.Frame.Pitch + 319] = 7;
    display.Present();
    // The entry is packed as 0x00RRGGBB: 0x12, 0x34, 0x56 give 0x123456, and the flags byte 0xFF
    // is dropped. Row 239 starts at word 239 × 400.
    EXPECT_EQ(video.image[239 * 400 + 319], 0x123456u);
    EXPECT_EQ(video.image[239 * 400 + 318], 0u);
    EXPECT_EQ(video.image[239 * 400 + 320], 0u); // past the frame's width: untouched
}

TEST_F(DisplayTest, EightBitImagesTakeTheIndicesAndOtherDepthsNothing)
{
    Open();
    display.Frame.Pixels[239 * display.Frame.Pitch + 319] = 7;
    video.bitsPerPixel = 8;
    display.Present();
    const auto* bytes = reinterpret_cast<const uint8_t*>(video.image.data());
    // At 8 bits the index is copied as-is. A row is 1600 bytes, and byte 320 of row 239 stays 0.
    EXPECT_EQ(bytes[239 * 1600 + 319], 7);
    EXPECT_EQ(bytes[239 * 1600 + 320], 0);

    std::fill(video.image.begin(), video.image.end(), 0);
    video.bitsPerPixel = 16; // a 16-bit desktop is not converted
    display.Present();
    // After zeroing the image, a 16-bit present must leave every word zero.
    EXPECT_TRUE(std::all_of(video.image.begin(), video.image.end(), [](uint32_t pixel) { return pixel == 0; }));
}

TEST_F(DisplayTest, ReleaseTwiceIsHarmless)
{
    Open();
    // The second Release must find nothing left to release and still leave Window null.
    display.Release();
    display.Release();
    EXPECT_EQ(display.Window, nullptr);
}

} // namespace
