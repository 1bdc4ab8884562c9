// WAV header and sample packing; little-endian whatever the host.
#include "audio/WavFile.h"

namespace {

// Writes the low byte first and then the next one, so the bytes come out little-endian on any
// host; bits above the low 16 are dropped.
void Put16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Writes the low half at at and the high half two bytes on, so all four bytes go least significant
// first: 0x12345678 becomes 78 56 34 12.
void Put32(uint8_t* at, uint32_t value)
{
    Put16(at, value & 0xFFFF);
    Put16(at + 2, value >> 16);
}

} // namespace

std::array<uint8_t, kWavHeaderSize> MakeWavHeader16Mono(uint32_t sampleCount, int32_t sampleRate)
{
    const uint32_t dataBytes = sampleCount * 2;
    std::array<uint8_t, kWavHeaderSize> header{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                                               'f', 'm', 't', ' ', 0, 0, 0, 0, 0, 0, 0, 0,
                                               0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0,
                                               'd', 'a', 't', 'a', 0, 0, 0, 0};
    // The RIFF size counts every byte after its own eight: the 36 remaining header bytes plus the
    // data, so 1000 samples give 2000 + 36 = 2036.
    Put32(&header[4], 36 + dataBytes);
    Put32(&header[16], 16);                                    // fmt chunk size
    Put16(&header[20], 1);                                     // PCM
    Put16(&header[22], 1);                                     // mono
    Put32(&header[24], static_cast<uint32_t>(sampleRate));
    // The byte rate is the sample rate times the two-byte block, so 44100 Hz gives 88200.
    Put32(&header[28], static_cast<uint32_t>(sampleRate) * 2); // bytes per second
    Put16(&header[32], 2);                                     // block alignment
    Put16(&header[34], 16);                                    // bits per sample
    Put32(&header[40], dataBytes);
    return header;
}

void AppendSamples16(std::vector<uint8_t>& bytes, const int16_t* samples, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        // The cast keeps the two's-complement bit pattern, so -1 is written as FF FF and -32768 as
        // 00 80.
        const uint16_t word = static_cast<uint16_t>(samples[i]);
        bytes.push_back(static_cast<uint8_t>(word));
        bytes.push_back(static_cast<uint8_t>(word >> 8));
    }
}

std::vector<uint8_t> MakeWav16Mono(const int16_t* samples, size_t count, int32_t sampleRate)
{
    const auto header = MakeWavHeader16Mono(static_cast<uint32_t>(count), sampleRate);
    std::vector<uint8_t> bytes(header.begin(), header.end());
    // The header is already in bytes; reserving the whole file's size lets the pushes of
    // AppendSamples16 run without regrowing the vector.
    bytes.reserve(kWavHeaderSize + 2 * count);
    AppendSamples16(bytes, samples, count);
    return bytes;
}
