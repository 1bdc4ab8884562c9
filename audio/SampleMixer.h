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

    // Sums in the mix buffer: framesPerBuffer x sampleRate / 50 (0 before Init).
    int32_t MixBufferLength() const { return mixBuffer ? mixBufferLength : 0; }

    // Puts the shared phases back to 0: for tests and offline renders only,
    // since a playing output carries them from song to song.
    static void ResetVoicePhases();

    int32_t bitsPerSample = 0;
    int32_t sampleRate = 0;
    int32_t framesPerBuffer = 0;
    std::atomic<int32_t> playing{0};
    std::atomic<SongPlayer*> player{nullptr};
    int32_t interpolate = 0;
    float boost = 0.0f;
    std::unique_ptr<int32_t[]> mixBuffer;
    int32_t volumeTable[65][256] = {};

    // One 16.16 phase per voice, shared by every mixer and never reset by a
    // song change, so a voice carries its phase from one song to the next.
    static int32_t voicePhase[4];

private:
    void BuildVolumeTable();

    int32_t mixBufferLength = 0;
};
