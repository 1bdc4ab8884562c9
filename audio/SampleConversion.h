// Conversion of the mixer's 32-bit sums to device samples, shared by every
// output (the wave-out device, offline renders).  Pure functions: any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// 16 bits: the sum x 64, clipped to -32,768..32,767.  Four full voices at
// boost 1.0 sum to -512..508 and stay in range.
inline int16_t SumToSample16(int32_t sum)
{
    // Clipping the sum first gives the same result and cannot overflow.
    if (sum <= -512) return -32768;
    if (sum >= 512) return 32767;
    return static_cast<int16_t>(sum * 64);
}

// 8 bits: the sum shifted right by 2 (arithmetic), clipped to -128..127,
// stored unsigned as value + 128.
inline uint8_t SumToSample8(int32_t sum)
{
    int32_t value = sum >> 2;
    if (value < -128) value = -128;
    if (value > 127) value = 127;
    return static_cast<uint8_t>(value + 128);
}

inline void ConvertSums16(const int32_t* sums, size_t count, int16_t* out)
{
    for (size_t i = 0; i < count; ++i) out[i] = SumToSample16(sums[i]);
}

inline void ConvertSums8(const int32_t* sums, size_t count, uint8_t* out)
{
    for (size_t i = 0; i < count; ++i) out[i] = SumToSample8(sums[i]);
}
