// The scopes view.  A trace is drawn column by column: each column covers
// the stretch of the line through it, widened by the line's width and
// smoothed at its ends, which keeps steep edges (a square wave's) solid.
#include "video/ScopeView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kVoiceFullScale = 8192.0; // one voice at volume 64 (the mix: four)
constexpr double kHeadroom = 0.9;          // of a plot's half-height at full scale

// Voice v's sample, or all four together for the master scope.
int32_t SampleOf(const SongTimeline& timeline, int32_t voice, int64_t frame)
{
    if (voice < ZELK_VOICES) return timeline.VoiceSample(voice, frame);
    int32_t sum = 0;
    for (int32_t v = 0; v < ZELK_VOICES; ++v) sum += timeline.VoiceSample(v, frame);
    return sum;
}

// The frame, with its fraction, where the steepest rising zero crossing in
// the span before `at` lies; `at` when there is none.  A periodic wave gives
// the same crossing in every period, so the trace stands still.
double Trigger(const SongTimeline& timeline, int32_t voice, int64_t at, int32_t span)
{
    double best = static_cast<double>(at);
    int32_t steepest = 0;
    int32_t before = SampleOf(timeline, voice, at - span);
    for (int64_t i = at - span + 1; i <= at; ++i) {
        const int32_t sample = SampleOf(timeline, voice, i);
        if (before < 0 && sample >= 0) {
            const int32_t slope = SampleOf(timeline, voice, i + 2) - SampleOf(timeline, voice, i - 3);
            if (slope >= steepest) {
                steepest = slope;
                best = static_cast<double>(i - 1) + static_cast<double>(before) / (before - sample);
            }
        }
        before = sample;
    }
    return best;
}

} // namespace

ScopeView::ScopeView(int32_t frameWidth, int32_t frameHeight, const PixelFont& pixelFont, const ScopeStyle& scopeStyle,
                     std::string songTitle)
    : width(frameWidth), height(frameHeight), font(pixelFont), style(scopeStyle), colours(ColoursOn(style.background)),
      title(std::move(songTitle)), scale(TextScale(width, height)), margin(Margin(width, height))
{
    const double lineWidth = style.lineWidth > 0 ? style.lineWidth : std::max(1.0, height / 360.0);
    halfLine = lineWidth / 2;
    reach = static_cast<int32_t>(std::floor(halfLine - 0.5 + 1e-9));

    const int32_t cell = PixelFont::kCell * scale;
    const int32_t top = margin + cell + margin; // under the title line
    const int32_t gap = margin / 2;
    const int32_t innerWidth = width - 2 * margin;
    const int32_t innerHeight = height - top - margin;
    // Grid: voices 1 and 2, 3 and 4, then the master across; rows: one each.
    const int32_t rowCount = style.layout == ScopeLayout::Grid ? 3 : ZELK_VOICES + 1;
    const int32_t rowHeight = (innerHeight - (rowCount - 1) * gap) / rowCount;
    const int32_t halfWidth = (innerWidth - gap) / 2;
    for (int32_t p = 0; p <= kMaster; ++p) {
        VideoRect box;
        if (style.layout == ScopeLayout::Grid && p < kMaster) {
            box = {margin + (p % 2) * (halfWidth + gap), top + (p / 2) * (rowHeight + gap), halfWidth, rowHeight};
        } else {
            const int32_t row = style.layout == ScopeLayout::Grid ? 2 : p;
            box = {margin, top + row * (rowHeight + gap), innerWidth, rowHeight};
        }
        const int32_t label = cell + gap;
        panels[p] = {box,
                     {box.x + gap, box.y + label, box.width - 2 * gap, box.height - label - gap},
                     p < kMaster ? style.voices[p] : style.master};
    }
    ys.resize(static_cast<size_t>(std::max(innerWidth, 0)) + 1);
    tops.resize(ys.size());
    bottoms.resize(ys.size());
}

void ScopeView::Draw(const VideoFrame& frame, const SongTimeline& timeline, int64_t at, double gain)
{
    frame.Fill(colours.background);
    const int32_t cell = PixelFont::kCell * scale;
    DrawTitleLine(frame, font, scale, colours, margin, margin, width - 2 * margin, title,
                  static_cast<double>(at) / timeline.Rate(), static_cast<double>(timeline.Total()) / timeline.Rate());
    for (int32_t p = 0; p <= kMaster; ++p) {
        const Panel& panel = panels[p];
        frame.FillRect(panel.box, colours.panel);
        frame.FillRect({panel.plot.x, panel.plot.y + panel.plot.height / 2, panel.plot.width, 1}, colours.line);
        const int32_t labelX = panel.box.x + margin / 2, labelY = panel.box.y + margin / 2;
        const int32_t labelCells = std::max(panel.box.width - margin, 0) / cell;
        if (p == kMaster) {
            frame.DrawText(font, labelX, labelY, scale, "MASTER", colours.dim, labelCells);
        } else {
            char number[4] = {static_cast<char>('1' + p), ' ', '\0', '\0'};
            const int32_t used = frame.DrawText(font, labelX, labelY, scale, number, panel.colour, labelCells);
            const char* name = zelk_instrument_name(timeline.Song(), timeline.InstrumentAt(p, at));
            if (name) frame.DrawText(font, labelX + used * cell, labelY, scale, name, colours.text, labelCells - used);
        }
        DrawTrace(frame, panel, timeline, p, at, gain);
    }
}

void ScopeView::DrawTrace(const VideoFrame& frame, const Panel& panel, const SongTimeline& timeline, int32_t voice,
                          int64_t at, double gain)
{
    const VideoRect& plot = panel.plot;
    if (plot.width <= 0 || plot.height <= 0) return;
    const int32_t window = WindowFrames(timeline.Rate());
    const int32_t span = timeline.Rate() / 30; // longer than a period of the lowest notes
    const double start = Trigger(timeline, voice, at, span) - window / 2.0;
    // The four voices seldom peak together: the master scope shows twice a voice's range.
    const double fullScale = voice == kMaster ? kVoiceFullScale * 2 : kVoiceFullScale;
    const double middle = plot.y + plot.height / 2.0;
    const double amplitude = plot.height / 2.0 * kHeadroom * gain / fullScale;

    const int32_t columns = plot.width;
    const double step = static_cast<double>(window) / columns;
    for (int32_t c = 0; c < columns; ++c) {
        const double position = start + (c + 0.5) * step;
        const double floor = std::floor(position);
        const auto i = static_cast<int64_t>(floor);
        const double f = position - floor;
        const double value = SampleOf(timeline, voice, i) * (1 - f) + SampleOf(timeline, voice, i + 1) * f;
        ys[static_cast<size_t>(c)] = static_cast<float>(middle - value * amplitude);
    }
    // Each column covers the line from halfway to its left neighbour to
    // halfway to its right one; then the stroke's width around that.
    for (int32_t c = 0; c < columns; ++c) {
        const float y = ys[static_cast<size_t>(c)];
        const float left = c > 0 ? (ys[static_cast<size_t>(c - 1)] + y) / 2 : y;
        const float right = c + 1 < columns ? (ys[static_cast<size_t>(c + 1)] + y) / 2 : y;
        tops[static_cast<size_t>(c)] = std::min({y, left, right});
        bottoms[static_cast<size_t>(c)] = std::max({y, left, right});
    }
    const auto top = static_cast<float>(plot.y), bottom = static_cast<float>(plot.y + plot.height);
    for (int32_t c = 0; c < columns; ++c) {
        float low = tops[static_cast<size_t>(c)], high = bottoms[static_cast<size_t>(c)];
        for (int32_t k = std::max(c - reach, 0); k <= std::min(c + reach, columns - 1); ++k) {
            low = std::min(low, tops[static_cast<size_t>(k)]);
            high = std::max(high, bottoms[static_cast<size_t>(k)]);
        }
        const float from = std::max(low - static_cast<float>(halfLine), top);
        const float to = std::min(high + static_cast<float>(halfLine), bottom);
        const int32_t x = plot.x + c;
        for (auto y = static_cast<int32_t>(std::floor(from)); y < to; ++y) {
            const float covered = std::min(to, y + 1.0f) - std::max(from, static_cast<float>(y));
            frame.Blend(x, y, panel.colour, static_cast<int32_t>(covered * 256 + 0.5f));
        }
    }
}
