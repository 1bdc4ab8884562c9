// Any bytes the player takes as a song, drawn by the video views: the
// scopes and the pattern read its names, order list and rows and its
// voices' output at any moment, and must stay inside the song and the frame.
#include "video/PatternView.h"
#include "video/ScopeView.h"
#include "video/SongTimeline.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

using Handle = std::unique_ptr<zelk_song, decltype(&zelk_close)>;

constexpr int32_t kRate = 8000; // the lowest rate: the most song for the work
constexpr int32_t kWidth = 320, kHeight = 240;

// A font with every glyph inked, so that every character drawn touches pixels.
PixelFont InkedFont()
{
    PixelFont font;
    for (int ch = 0; ch < 128; ++ch) {
        font.has[ch] = true;
        for (uint8_t& row : font.rows[ch]) row = static_cast<uint8_t>(ch * 37 + 11);
    }
    return font;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const PixelFont font = InkedFont();
    static FramePixels picture(kWidth, kHeight);
    Handle handles[ZELK_VOICES] = {
        {nullptr, &zelk_close}, {nullptr, &zelk_close}, {nullptr, &zelk_close}, {nullptr, &zelk_close}};
    zelk_song* songs[ZELK_VOICES];
    for (int v = 0; v < ZELK_VOICES; ++v) {
        handles[v].reset(zelk_open(data, size, nullptr, 0));
        if (!handles[v]) return 0;
        zelk_set_sample_rate(handles[v].get(), kRate);
        zelk_set_mute_mask(handles[v].get(), 15u & ~(1u << v));
        zelk_set_passes(handles[v].get(), 0);
        songs[v] = handles[v].get();
    }
    const char* name = zelk_song_name(songs[0]);
    ScopeView scopes(kWidth, kHeight, font, ScopeStyle{}, name ? name : "");
    ScopeStyle rows;
    rows.layout = ScopeLayout::Rows;
    rows.lineWidth = 7.5;
    ScopeView scopeRows(kWidth, kHeight, font, rows, "rows");
    PatternView pattern(kWidth, kHeight, font, 0xffffff, name ? name : "");
    // Three seconds, drawn every quarter of a second, past the end too.
    SongTimeline timeline(songs, kRate, 3 * kRate);
    for (int64_t at = 0; at <= 3 * kRate + kRate / 4; at += kRate / 4) {
        timeline.RenderUntil(at + scopes.Lookahead(kRate));
        scopes.Draw(picture.frame, timeline, at, 1.0);
        scopeRows.Draw(picture.frame, timeline, at, 0.5);
        pattern.Draw(picture.frame, timeline, at);
    }
    return 0;
}
