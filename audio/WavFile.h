// Standard WAV files of 16-bit mono PCM, for offline renders and the headless
// audio device.  Pure functions: any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kWavHeaderSize = 44;

// The 44-byte RIFF header of a file holding sampleCount 16-bit mono samples.
std::array<uint8_t, kWavHeaderSize> MakeWavHeader16Mono(uint32_t sampleCount, int32_t sampleRate);

// Appends samples as little-endian 16-bit words.
void AppendSamples16(std::vector<uint8_t>& bytes, const int16_t* samples, size_t count);

// A whole file: header and samples.
std::vector<uint8_t> MakeWav16Mono(const int16_t* samples, size_t count, int32_t sampleRate);
