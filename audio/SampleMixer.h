// The abstract audio output: clocks a SongPlayer and sums its four voices
// into 32-bit mono sums, one device buffer at a time.  RenderBuffer and
// MixVoices run on the playback thread; the window thread only sets player and
// playing (between refills, as the derived output arranges).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class SongPlayer;

class SampleMixer {
public:
    enum : int32_t {
        ParamBoost = 0,
        ParamInterpolation = 1,
    };
    static constexpr int32_t kWaveformLength = 640;
    static constexpr int32_t kPhaseLoop = kWaveformLength << 16; // 640 samples in 16.16
    static constexpr double kClockRate = 3579545.25;

    SampleMixer() = default;
    SampleMixer(const SampleMixer&) = delete;
    SampleMixer& operator=(const SampleMixer&) = delete;

    // The sixteen operations in their slot order; 6..13 belong to the device.
    virtual int32_t Init(int32_t sampleRate, int32_t bitsPerSample, int32_t framesPerBuffer, float boost);
    virtual int32_t Close();
    virtual int32_t SetParameter(int32_t id, float value);
    virtual int32_t SetParameter(int32_t id, int32_t value);
    virtual int32_t GetParameter(int32_t id, float* value);
    virtual int32_t GetParameter(int32_t id, int32_t* value);
    virtual int32_t StartBackgroundPlay() = 0;
    virtual int32_t StopBackgroundPlay() = 0;
    virtual int32_t PlaySong(SongPlayer* song) = 0;
    virtual int32_t Stop() = 0;
    virtual int32_t Pause() = 0;
    virtual int32_t Resume() = 0;
    virtual int32_t SetVolume(int32_t volume) = 0;
    virtual int32_t Reserved(int32_t a, int32_t b) = 0;
    // Adds count samples of the four voices at cursor and advances it;
    // returns the bytes covered (count x 4).
    virtual int32_t MixVoices(int32_t count, int32_t*& cursor);
    // Fills the whole mix buffer: m x framesPerBuffer ticks, each followed by
    // its slice of samples.  A player that was never started leaves it silent.
    virtual void RenderBuffer();
    // Declared after the slots so that it does not take one of theirs.
    virtual ~SampleMixer() = default;
    // Called by RenderBuffer and SkipBuffer after each Tick, before that
    // tick's samples are mixed, with where in the mix buffer they start: for
    // a mixer that follows the song's progress.
    virtual void AfterTick(const SongPlayer&, int32_t /*frame*/) {}

    // Clocks the player through one buffer as RenderBuffer does, its ticks
    // unheard, and moves every voice's phase as mixing its samples would,
    // without mixing them: the buffer after it is the one RenderBuffer would
    // have given next.
    void SkipBuffer();
    // Every voice's phase back at 0, where a new mixer's stand.
    void ResetPhases();

    // Sums in the mix buffer: framesPerBuffer x sampleRate / 50 (0 before Init).
    int32_t MixBufferLength() const { return mixBuffer ? mixBufferLength : 0; }

    // Adds count samples of voice n at out, or with out null only moves its
    // phase as if it had; a voice that is silent or has no period stays put.
    void MixVoice(int32_t n, int32_t count, int32_t* out);

    int32_t bitsPerSample = 0;
    int32_t sampleRate = 0;
    int32_t framesPerBuffer = 0;
    std::atomic<int32_t> playing{0};
    std::atomic<SongPlayer*> player{nullptr};
    int32_t interpolate = 0;
    float boost = 0.0f;
    std::unique_ptr<int32_t[]> mixBuffer;
    int32_t volumeTable[65][256] = {};

    // One 16.16 phase per voice, never reset by a song change: the output
    // carries each voice's phase from one song to the next.  Each mixer has
    // its own, so mixers on different threads do not meet.
    int32_t voicePhase[4] = {0, 0, 0, 0};

private:
    void BuildVolumeTable();
    // The ticks of one buffer, each followed by its samples, mixed into the
    // buffer or (mix false) only passed by the phases.
    void ClockTicks(bool mix);

    int32_t mixBufferLength = 0;
};
