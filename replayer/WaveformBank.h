// Every oscillator waveform a voice can play: 63 sets (filter positions
// 1..63, 32 unfiltered) of triangles, sawtooths, 32 squares and noise.
// Built once, read-only afterwards, so any thread may read.
#pragma once

#include <cstdint>

class WaveformBank {
public:
    static constexpr int32_t kSetCount = 63;
    static constexpr int32_t kSetLength = 6520;
    static constexpr int32_t kSampleCount = kSetCount * kSetLength; // 410,760
    static constexpr int32_t kUnfilteredPosition = 32;
    static constexpr int32_t kTriangleOffset = 0;
    static constexpr int32_t kSawtoothOffset = 252;
    static constexpr int32_t kSquareOffset = 504;
    static constexpr int32_t kSquareLength = 128;
    static constexpr int32_t kNoiseOffset = 4600;
    static constexpr int32_t kNoiseLength = 1920;
    static constexpr int32_t kFilterPasses = 31;

    static const int8_t NoiseTable[kNoiseLength];

    // Builds the bank.
    WaveformBank();
    // Leaves every sample zero, for a bank that is built later or copied in
    // from one built elsewhere.
    struct Unbuilt {};
    explicit WaveformBank(Unbuilt) : samples{} {}

    // Computes every sample; the same bytes each time.
    void Build();

    // Start of the set of filter position f (1..63).
    static constexpr int32_t SetStart(int32_t f) { return kSetLength * (f - 1); }
    // Sub-offset of length index L (0..5) inside the triangle or sawtooth group.
    static constexpr int32_t LengthOffset(int32_t L) { return 4 * ((1 << L) - 1); }

    int8_t samples[kSampleCount];
};
