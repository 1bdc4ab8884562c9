// A second, plain mixer for the tests, written from the mixing rules one
// sample at a time (no runs, no table shared with the real one), to compare
// the real mixer against.
#pragma once

#include "replayer/SongPlayer.h"

#include <cstdint>

// One voice's output record as the mixer sees it.
struct VoiceRecord {
    int32_t volume = 0;
    int32_t period = 0;
    const int8_t* wave = nullptr; // 640 samples
};

inline void ReadRecords(const SongPlayer& player, VoiceRecord (&records)[4])
{
    for (int n = 0; n < 4; ++n) {
        const VoiceState& v = player.voices[n];
        records[n] = VoiceRecord{v.outputVolume, v.outputPeriod, v.outputWaveform};
    }
}

struct ReferenceMixer {
    int32_t phase[4] = {0, 0, 0, 0};
    bool interpolate = false;
    int32_t sampleRate = 44100;

    static int32_t Scaled(int32_t volume, int8_t sample) { return volume * sample / 64; }

    void Mix(const SongPlayer& player, int32_t* out, int32_t count)
    {
        VoiceRecord records[4];
        ReadRecords(player, records);
        Mix(records, out, count);
    }

    // Adds count samples of the four voices to out.
    void Mix(const VoiceRecord (&voices)[4], int32_t* out, int32_t count)
    {
        const int32_t loop = 640 * 65536;
        for (int n = 0; n < 4; ++n) {
            const VoiceRecord& v = voices[n];
            if (v.volume == 0 || v.period == 0) continue;
            const double rate = 3579545.25 / v.period / sampleRate;
            const int32_t step = static_cast<int32_t>(rate * 65536.0);
            for (int32_t k = 0; k < count; ++k) {
                if (phase[n] >= loop) phase[n] -= loop;
                const int32_t i = phase[n] >> 16;
                const int32_t frac = phase[n] & 0xFFFF;
                const int32_t a = Scaled(v.volume, v.wave[i]);
                if (interpolate) {
                    const int32_t b = Scaled(v.volume, v.wave[(i + 1) % 640]);
                    out[k] += (b * frac + a * (65536 - frac)) >> 16;
                } else {
                    out[k] += a;
                }
                phase[n] += step;
            }
        }
    }

    // One device buffer as the output would queue it: 2 x m ticks of
    // (rate / 50) / m samples, then each sum x 64 clipped to 16 bits.  tick()
    // advances the song one tick; read(records) fills the four records.
    template <class TickFunction, class ReadFunction>
    void RenderBuffer16(int32_t m, TickFunction tick, ReadFunction read, int16_t* out)
    {
        const int32_t length = 2 * sampleRate / 50;
        int32_t sums[2 * 44100 / 50 * 4] = {};
        const int32_t perTick = sampleRate / 50 / m;
        for (int32_t t = 0; t < 2 * m; ++t) {
            tick();
            VoiceRecord records[4];
            read(records);
            Mix(records, sums + t * perTick, perTick);
        }
        for (int32_t i = 0; i < length; ++i) {
            const int64_t scaled = int64_t{sums[i]} * 64;
            out[i] = static_cast<int16_t>(scaled < -32768 ? -32768 : scaled > 32767 ? 32767 : scaled);
        }
    }
};
