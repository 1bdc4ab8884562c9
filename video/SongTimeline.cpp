// Rendering a song and its stems in step for the video views.
#include "video/SongTimeline.h"

#include <algorithm>
#include <cstring>

namespace {

int32_t TicksPerSecond(const zelk_song* song)
{
    zelk_info info{};
    zelk_get_info(song, &info);
    return info.ticks_per_second;
}

zelk_playback PlaybackOf(const zelk_song* song)
{
    zelk_playback playback{};
    zelk_get_playback(song, &playback);
    return playback;
}

int64_t PowerOfTwoAtLeast(int64_t n)
{
    int64_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

} // namespace

SongTimeline::SongTimeline(zelk_song* const voiceSongs[ZELK_VOICES], int32_t sampleRate, int64_t totalFrames)
    : rate(sampleRate), blockLength(sampleRate * 2 / 50), total(totalFrames),
      keptFrames(PowerOfTwoAtLeast(int64_t{4} * sampleRate)),
      clock(sampleRate, TicksPerSecond(voiceSongs[0]), PlaybackOf(voiceSongs[0]))
{
    std::copy(voiceSongs, voiceSongs + ZELK_VOICES, voices);
    const zelk_playback start = PlaybackOf(voices[0]);
    rows[0] = {0, {start.position, start.row}};
    rowCount = 1;
    voiceSamples.assign(static_cast<size_t>(keptFrames) * ZELK_VOICES, 0);
    voiceBlock.assign(static_cast<size_t>(blockLength), 0);
}

int32_t SongTimeline::RenderBlock()
{
    const auto want = static_cast<int32_t>(std::min<int64_t>(blockLength, total - rendered));
    if (want <= 0) return 0;
    // Whole 40 ms blocks of libzelk but for the last, so that after each the
    // playback is where the song stands after that block.  The handles play
    // the one song alike but for their muted voices: the first tells where
    // it stands and what every voice plays.
    int32_t got = want;
    for (int32_t v = 0; v < ZELK_VOICES; ++v) {
        const int voiceGot = zelk_render_s16(voices[v], voiceBlock.data(), want);
        std::fill(voiceBlock.begin() + std::max(voiceGot, 0), voiceBlock.begin() + want, int16_t{0});
        if (v == 0) got = std::max(voiceGot, 0);
        int16_t* ring = voiceSamples.data() + static_cast<size_t>(v) * static_cast<size_t>(keptFrames);
        for (int32_t i = 0; i < want; ++i) ring[(rendered + i) & (keptFrames - 1)] = voiceBlock[static_cast<size_t>(i)];
    }
    if (got <= 0) {
        total = rendered; // the song ended early: what was rendered is all there is
        return 0;
    }

    BlockState& block = blocks[blockCount % kBlocksKept];
    block.start = rendered;
    for (int32_t v = 0; v < ZELK_VOICES; ++v) {
        zelk_voice voice;
        zelk_get_voice(voices[0], v, &voice);
        block.instrument[v] = voice.instrument;
    }
    ++blockCount;
    zelk_playback now{};
    zelk_get_playback(voices[0], &now);
    int64_t rowFrame = 0;
    if (clock.BlockRendered(rendered, now, &rowFrame)) {
        rows[rowCount % kRowsKept] = {rowFrame, {now.position, now.row}};
        ++rowCount;
    }
    rendered += got;
    if (got < want) total = rendered;
    return got;
}

HeardRow SongTimeline::RowAt(int64_t frame) const
{
    const int64_t oldest = std::max<int64_t>(rowCount - kRowsKept, 0);
    for (int64_t k = rowCount - 1; k >= oldest; --k) {
        const RowStart& start = rows[k % kRowsKept];
        if (start.frame <= frame || k == oldest) return start.row;
    }
    return {};
}

int32_t SongTimeline::InstrumentAt(int32_t voice, int64_t frame) const
{
    const int64_t oldest = std::max<int64_t>(blockCount - kBlocksKept, 0);
    for (int64_t k = blockCount - 1; k >= oldest; --k) {
        const BlockState& block = blocks[k % kBlocksKept];
        if (block.start <= frame || k == oldest) return block.instrument[voice];
    }
    return 0;
}
