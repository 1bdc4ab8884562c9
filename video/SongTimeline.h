// A song rendered ahead for the video views: each voice's own output (its
// stem) kept for the last four seconds, with where the song stood (the heard
// row, each voice's instrument), so that the views can draw any moment just
// rendered.  The handles are the caller's, set up alike, mono, each muting
// the other three voices; the timeline renders them in step, at a rate of
// its own whatever the rate of the sound heard, so that a view looks the
// same in every file.  One thread; nothing allocates after construction.
#pragma once

#include "video/RowClock.h"
#include "zelk/zelk.h"

#include <cstdint>
#include <vector>

struct HeardRow {
    int32_t position = 0;
    int32_t row = 0;
};

class SongTimeline {
public:
    // voices[v]: voice v alone.  total: the frames the song lasts at rate.
    SongTimeline(zelk_song* const voices[ZELK_VOICES], int32_t rate, int64_t total);

    int32_t Rate() const { return rate; }
    int64_t Total() const { return total; }
    int64_t Rendered() const { return rendered; }
    bool Ended() const { return rendered >= total; }
    const zelk_song* Song() const { return voices[0]; } // its names and rows

    // Renders the next block of at most 40 ms; returns its frames, 0 at the end.
    int32_t RenderBlock();
    // Renders blocks until frame `until` is rendered or the song ends.
    void RenderUntil(int64_t until)
    {
        while (rendered < until && RenderBlock() > 0) continue;
    }

    // Voice v's sample at a frame rendered within the last four seconds; 0
    // for any other frame.  Full scale is +-8192: the four voices sum to the mix.
    int32_t VoiceSample(int32_t voice, int64_t frame) const
    {
        if (frame < 0 || frame >= rendered || rendered - frame > keptFrames) return 0;
        return voiceSamples[static_cast<size_t>(voice) * keptFrames + static_cast<size_t>(frame & (keptFrames - 1))];
    }
    // The row heard at a frame rendered within the last four seconds.
    HeardRow RowAt(int64_t frame) const;
    // The instrument voice v played at a frame, as of its block; 0 for none.
    int32_t InstrumentAt(int32_t voice, int64_t frame) const;

private:
    static constexpr int32_t kBlocksKept = 128;
    static constexpr int32_t kRowsKept = 256;
    struct BlockState {
        int64_t start = 0;
        int32_t instrument[ZELK_VOICES] = {};
    };
    struct RowStart {
        int64_t frame = 0;
        HeardRow row;
    };

    zelk_song* voices[ZELK_VOICES];
    int32_t rate;
    int32_t blockLength;
    int64_t total;
    int64_t rendered = 0;
    int64_t keptFrames;                // a power of two, at least four seconds
    std::vector<int16_t> voiceSamples; // voice-major rings of keptFrames
    std::vector<int16_t> voiceBlock;
    BlockState blocks[kBlocksKept];
    int64_t blockCount = 0;
    RowStart rows[kRowsKept];
    int64_t rowCount = 0;
    RowClock clock;
};
