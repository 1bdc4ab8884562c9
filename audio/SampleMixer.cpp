// The mixer's buffer, parameters, volume table and the two hot operations.
// RenderBuffer and MixVoices run on the playback thread only.
#include "audio/SampleMixer.h"

#include "replayer/SongPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

namespace {

// Init refuses rates so low that a voice could pass a whole 640-sample loop
// in one output sample, and buffers of more than six minutes at 44.1 kHz.
constexpr int32_t kMinSampleRate = 1000;
constexpr int64_t kMaxMixBufferLength = int64_t{1} << 24;

// Adds run samples of one voice, returning the phase after them.  Both
// variants are chosen once per run and are bit-exact to the per-sample rule.
template <bool kInterpolate>
int32_t MixRun(int32_t* out, int32_t run, int32_t phase, int32_t step, const int32_t* row, const int8_t* wave)
{
    for (int32_t k = 0; k < run; ++k) {
        const int32_t i = phase >> 16;
        if constexpr (kInterpolate) {
            const int64_t frac = phase & 0xFFFF;
            const int64_t a = row[wave[i] + 128];
            const int64_t b = row[wave[i + 1 == SampleMixer::kWaveformLength ? 0 : i + 1] + 128];
            out[k] += static_cast<int32_t>((b * frac + a * (65536 - frac)) >> 16);
        } else {
            out[k] += row[wave[i] + 128];
        }
        phase += step;
    }
    return phase;
}

} // namespace

int32_t SampleMixer::Init(int32_t newSampleRate, int32_t newBitsPerSample, int32_t newFramesPerBuffer, float newBoost)
{
    const int64_t length = int64_t{newFramesPerBuffer} * newSampleRate / 50;
    if (newSampleRate < kMinSampleRate || newFramesPerBuffer <= 0 || length < 1 || length > kMaxMixBufferLength)
        return 0;
    sampleRate = newSampleRate;
    bitsPerSample = newBitsPerSample;
    framesPerBuffer = newFramesPerBuffer;
    mixBuffer.reset(new (std::nothrow) int32_t[length]());
    mixBufferLength = mixBuffer ? static_cast<int32_t>(length) : 0;
    if (!mixBuffer) return 0;
    return SetParameter(static_cast<int32_t>(ParamBoost), newBoost);
}

int32_t SampleMixer::Close()
{
    mixBuffer.reset();
    mixBufferLength = 0;
    return 1;
}

int32_t SampleMixer::SetParameter(int32_t id, float value)
{
    if (id != ParamBoost) return 0;
    boost = value;
    BuildVolumeTable();
    return 1;
}

int32_t SampleMixer::SetParameter(int32_t id, int32_t value)
{
    if (id != ParamInterpolation) return 0;
    interpolate = value;
    return 1;
}

int32_t SampleMixer::GetParameter(int32_t id, float* value)
{
    if (id != ParamBoost || !value) return 0;
    *value = boost;
    return 1;
}

int32_t SampleMixer::GetParameter(int32_t id, int32_t* value)
{
    if (id != ParamInterpolation || !value) return 0;
    *value = interpolate;
    return 1;
}

void SampleMixer::BuildVolumeTable()
{
    // A boost so large that an entry leaves 32 bits (or one that is not a
    // number) would make the conversion undefined; such entries are held at
    // the 32-bit limits (0 for not-a-number).  Boost 1.0 never comes near.
    constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
    for (int32_t v = 0; v <= 64; ++v) {
        for (int32_t j = 0; j < 256; ++j) {
            float scaled = static_cast<float>(v * (j - 128)) * boost;
            if (std::isnan(scaled)) scaled = 0.0f;
            scaled = std::clamp(scaled, -kLimit, kLimit);
            volumeTable[v][j] = static_cast<int32_t>(scaled) / 64;
        }
    }
}

void SampleMixer::MixVoice(int32_t n, int32_t count, int32_t* out)
{
    const SongPlayer* song = player.load(std::memory_order_relaxed);
    if (!song || count <= 0) return;
    const VoiceState& voice = song->voices[n];
    const int32_t vol = voice.outputVolume;
    // Period 0 (nothing published yet) is skipped like volume 0: nothing is
    // added and the phase stays.  The replayer publishes volumes 0..64 only;
    // the table has no other rows.
    if (vol <= 0 || vol > 64 || voice.outputPeriod <= 0) return;
    const int32_t step = static_cast<int32_t>(kClockRate / voice.outputPeriod / sampleRate * 65536.0);
    if (step <= 0) return;
    int32_t phase = voicePhase[n];
    if (phase >= kPhaseLoop) phase -= kPhaseLoop;
    if (!out) {
        // Where the runs below would leave it: the phase of the last sample,
        // taken round the loop, plus one step (not wrapped, as after a run).
        voicePhase[n] = static_cast<int32_t>((phase + int64_t{count - 1} * step) % kPhaseLoop) + step;
        return;
    }
    const int32_t* row = volumeTable[vol];
    int32_t remaining = count;
    while (remaining > 0) {
        if (phase >= kPhaseLoop) phase -= kPhaseLoop;
        const int32_t run = std::min((kPhaseLoop - 1 - phase) / step + 1, remaining);
        phase = interpolate ? MixRun<true>(out, run, phase, step, row, voice.outputWaveform)
                            : MixRun<false>(out, run, phase, step, row, voice.outputWaveform);
        out += run;
        remaining -= run;
    }
    voicePhase[n] = phase;
}

int32_t SampleMixer::MixVoices(int32_t count, int32_t*& cursor)
{
    for (int32_t n = 0; n < 4; ++n) MixVoice(n, count, cursor);
    cursor += std::max(count, 0);
    return std::max(count, 0) * 4;
}

void SampleMixer::RenderBuffer()
{
    if (!mixBuffer) return;
    std::memset(mixBuffer.get(), 0, sizeof(int32_t) * static_cast<size_t>(mixBufferLength));
    ClockTicks(true);
}

void SampleMixer::SkipBuffer()
{
    if (mixBuffer) ClockTicks(false);
}

void SampleMixer::ResetPhases()
{
    std::fill(std::begin(voicePhase), std::end(voicePhase), 0);
}

void SampleMixer::ClockTicks(bool mix)
{
    SongPlayer* song = player.load(std::memory_order_acquire);
    // A song that never started (refused, or no bank) is never ticked.
    if (!song || !song->IsStarted()) return;
    const int32_t m = std::clamp(song->song.tickRateMultiplier, 1, 7);
    const int32_t perTick = (sampleRate / 50) / m;
    int32_t* cursor = mixBuffer.get();
    for (int32_t t = 0; t < m * framesPerBuffer; ++t) {
        mix ? song->Tick() : song->TickUnheard();
        AfterTick(*song, static_cast<int32_t>(cursor - mixBuffer.get()));
        if (mix) {
            MixVoices(perTick, cursor);
        } else {
            for (int32_t n = 0; n < 4; ++n) MixVoice(n, perTick, nullptr);
            cursor += perTick;
        }
    }
}
