// The scopes view: a steady note stands still, while the song moves on.
#include "video/ScopeView.h"
#include "tests/support/SongBuilder.h"
#include "video/SongTimeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using Handle = std::unique_ptr<zelk_song, decltype(&zelk_close)>;

// Where voice 1's trace runs in each pixel column of its scope (the top
// left quarter of a 640 x 360 frame, under the label): the middle of its
// green, which stands out from the panel's grey.
std::vector<double> TraceOfVoice1(const FramePixels& picture)
{
    std::vector<double> trace;
    for (int32_t x = 10; x < 310; ++x) {
        double weight = 0, sum = 0;
        for (int32_t y = 32; y < 128; ++y) {
            const uint32_t pixel = picture.frame.Row(y)[x];
            const double green = std::max(0.0, double(pixel >> 8 & 0xFF) - double(pixel >> 16 & 0xFF) - 8);
            weight += green;
            sum += green * y;
        }
        trace.push_back(weight > 0 ? sum / weight : -1);
    }
    return trace;
}

double LargestShift(const std::vector<double>& a, const std::vector<double>& b)
{
    double largest = 0;
    for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

TEST(ScopeView, ASteadyNoteStandsStill)
{
    // One long note of a triangle, steady after its attack, on voice 0, at a
    // pitch whose period is no whole number of frames.
    SongBuilder song;
    song.trackLength = 64;
    song.instruments[1].sequence = {SongSequenceEntry{.note = 1, .waveform = 1}};
    song.Step(0, 0) = StepOf(30, 1, 0, 0);
    song.positions[0].track[1] = song.positions[0].track[2] = song.positions[0].track[3] = 1;
    song.Step(1, 0) = StepOf(0, 0, 0, 0);
    const std::vector<uint8_t> bytes = EncodeOrThrow(song);
    Handle handles[ZELK_VOICES] = {
        {nullptr, &zelk_close}, {nullptr, &zelk_close}, {nullptr, &zelk_close}, {nullptr, &zelk_close}};
    zelk_song* songs[ZELK_VOICES];
    for (int v = 0; v < ZELK_VOICES; ++v) {
        handles[v].reset(zelk_open(bytes.data(), bytes.size(), nullptr, 0));
        zelk_set_mute_mask(handles[v].get(), 15u & ~(1u << v));
        songs[v] = handles[v].get();
    }
    SongTimeline timeline(songs, ZELK_DEFAULT_SAMPLE_RATE, 3 * 44100);
    const PixelFont font;
    ScopeView view(640, 360, font, ScopeStyle{}, "steady");
    auto trace = [&](int64_t at) {
        FramePixels picture(640, 360);
        timeline.RenderUntil(at + view.Lookahead(44100));
        view.Draw(picture.frame, timeline, at, 1.0);
        return TraceOfVoice1(picture);
    };
    // The wave fills its scope from top to bottom...
    const std::vector<double> first = trace(44100);
    const auto [low, high] = std::minmax_element(first.begin(), first.end());
    EXPECT_GT(*high - *low, 60);
    EXPECT_GE(*low, 0) << "a column without the trace";
    // ...and 1,234 frames on, the wave elsewhere in its period, and a second
    // later, the trigger finds the same edge again: the trace moves by no
    // more than the sampling of the wave, less than a pixel.
    EXPECT_LT(LargestShift(first, trace(44100 + 1234)), 1.0);
    EXPECT_LT(LargestShift(first, trace(2 * 44100 + 1234)), 1.0);
}

} // namespace
