// zelk video's own work per frame, apart from the encoders': each view drawn
// at 1280 x 720 and 1920 x 1080 from a song already rendered, and the four
// voices rendered for one frame at 60 a second.  At 60 frames a second a
// frame has 16.7 ms for everything, the encoders' share included.
#include "data/FailureReport.h"
#include "tools/video/DiskView.h"
#include "video/PatternView.h"
#include "video/ScopeView.h"
#include "video/SongTimeline.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace {

using Handle = std::unique_ptr<zelk_song, decltype(&zelk_close)>;

constexpr int32_t kRate = ZELK_DEFAULT_SAMPLE_RATE;
constexpr int32_t kFrame = kRate / 60; // sound frames a video frame

std::vector<uint8_t> SongBytes()
{
    std::ifstream in(std::string(ZT_SONG_DIR) + "/1.zlk", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Song 1's voices, each on a handle of its own, as zelk video plays them.
struct Song {
    Song()
    {
        for (int v = 0; v < ZELK_VOICES; ++v) {
            handles[v].reset(zelk_open(bytes.data(), bytes.size(), nullptr, 0));
            zelk_set_mute_mask(handles[v].get(), 15u & ~(1u << v));
            zelk_set_passes(handles[v].get(), 0);
            songs[v] = handles[v].get();
        }
    }
    std::vector<uint8_t> bytes = SongBytes();
    Handle handles[ZELK_VOICES] = {
        {nullptr, &zelk_close}, {nullptr, &zelk_close}, {nullptr, &zelk_close}, {nullptr, &zelk_close}};
    zelk_song* songs[ZELK_VOICES] = {};
};

const PixelFont& Font()
{
    static const PixelFont font = [] {
        PixelFont loaded;
        LoadSmallFont(loaded);
        return loaded;
    }();
    return font;
}

// Draws with view from the song's first seconds, a frame's time apart.
template <typename View>
void DrawFrames(benchmark::State& state, View& view, int32_t width, int32_t height)
{
    Song song;
    SongTimeline timeline(song.songs, kRate, int64_t{60} * kRate);
    timeline.RenderUntil(3 * kRate); // within the four seconds kept
    FramePixels picture(width, height);
    int64_t at = kRate / 2;
    for (auto _ : state) {
        view.Draw(picture.frame, timeline, at);
        benchmark::DoNotOptimize(picture.pixels.data());
        at = at + kFrame < 5 * kRate / 2 ? at + kFrame : kRate / 2;
    }
}

// The scopes' Draw takes a gain; the pattern's does not.
struct Scopes {
    ScopeView view;
    void Draw(const VideoFrame& frame, const SongTimeline& timeline, int64_t at)
    {
        view.Draw(frame, timeline, at, 1.0);
    }
};

void BM_ScopesFrame(benchmark::State& state)
{
    const auto width = static_cast<int32_t>(state.range(0)), height = static_cast<int32_t>(state.range(1));
    Scopes scopes{ScopeView(width, height, Font(), ScopeStyle{}, "NEON HARBOUR")};
    DrawFrames(state, scopes, width, height);
}
BENCHMARK(BM_ScopesFrame)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

void BM_ScopesRowsFrame(benchmark::State& state)
{
    ScopeStyle style;
    style.layout = ScopeLayout::Rows;
    Scopes scopes{ScopeView(1920, 1080, Font(), style, "NEON HARBOUR")};
    DrawFrames(state, scopes, 1920, 1080);
}
BENCHMARK(BM_ScopesRowsFrame)->Unit(benchmark::kMillisecond);

void BM_PatternFrame(benchmark::State& state)
{
    const auto width = static_cast<int32_t>(state.range(0)), height = static_cast<int32_t>(state.range(1));
    PatternView view(width, height, Font(), ScopeStyle{}.background, "NEON HARBOUR");
    DrawFrames(state, view, width, height);
}
BENCHMARK(BM_PatternFrame)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

ReportAnswer GoOn(const char*)
{
    return ReportAnswer::Ignore;
}

void BM_DiskFrame(benchmark::State& state)
{
    const auto width = static_cast<int32_t>(state.range(0)), height = static_cast<int32_t>(state.range(1));
    SetReportPrompt(&GoOn);
    static DiskView view(width, height, SongBytes(), "NEON HARBOUR"); // the disk's globals: once a program
    FramePixels picture(width, height);
    int64_t index = 0;
    for (auto _ : state) {
        view.Draw(picture.frame, index++, 60);
        benchmark::DoNotOptimize(picture.pixels.data());
    }
}
BENCHMARK(BM_DiskFrame)->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// The four voices' output for one frame at 60 a second.
void BM_VoicesPerFrame(benchmark::State& state)
{
    Song song;
    SongTimeline timeline(song.songs, kRate, int64_t{1} << 40);
    for (auto _ : state) timeline.RenderUntil(timeline.Rendered() + kFrame);
}
BENCHMARK(BM_VoicesPerFrame)->Unit(benchmark::kMicrosecond);

} // namespace
