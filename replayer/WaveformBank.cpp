// Construction of the waveform bank: the unfiltered set, then 31 passes of a
// state-variable filter writing one low-pass and one high-pass set each.
#include "replayer/WaveformBank.h"

#include <cstring>

namespace {

// Every filter value is computed in double and stored as float, then clamped.
float Clamp(float value)
{
    if (value < -128.0f) return -128.0f;
    if (value > 127.0f) return 127.0f;
    return value;
}

void FillTriangle(int8_t* out, int32_t n)
{
    const int32_t q = n / 4;
    const int32_t d = 128 / q;
    for (int32_t i = 0; i < q; ++i) out[i] = static_cast<int8_t>(i * d);
    out[q] = 127;
    for (int32_t i = 1; i < q; ++i) out[q + i] = static_cast<int8_t>(128 - i * d);
    // The second half mirrors the first below zero; +127 becomes -128.
    for (int32_t i = 0; i < n / 2; ++i) {
        const int8_t s = out[i];
        out[n / 2 + i] = static_cast<int8_t>(s == 127 ? -128 : -s);
    }
}

void FillSawtooth(int8_t* out, int32_t n)
{
    const int32_t d = 256 / (n - 1);
    for (int32_t i = 0; i < n; ++i) out[i] = static_cast<int8_t>(-128 + i * d);
}

void FillSquare(int8_t* out, int32_t width)
{
    const int32_t low = (64 - width) * 2;
    for (int32_t i = 0; i < WaveformBank::kSquareLength; ++i) out[i] = static_cast<int8_t>(i < low ? -128 : 127);
}

// Runs one waveform through the filter twice; the second run writes the
// truncated low and high outputs into their sets.
void FilterWaveform(const int8_t* in, int32_t length, float c, int8_t* lowOut, int8_t* highOut)
{
    float band = 0.0f;
    float low = 0.0f;
    for (int run = 0; run < 2; ++run) {
        for (int32_t i = 0; i < length; ++i) {
            const double x = in[i];
            const float high = Clamp(static_cast<float>(x - static_cast<double>(low) - static_cast<double>(band)));
            band = Clamp(
                static_cast<float>(static_cast<double>(band) + static_cast<double>(c) * static_cast<double>(high)));
            low = Clamp(
                static_cast<float>(static_cast<double>(low) + static_cast<double>(c) * static_cast<double>(band)));
            if (run == 1) {
                lowOut[i] = static_cast<int8_t>(static_cast<int32_t>(low));
                highOut[i] = static_cast<int8_t>(static_cast<int32_t>(high));
            }
        }
    }
}

} // namespace

WaveformBank::WaveformBank()
{
    Build();
}

void WaveformBank::Build()
{
    int8_t* plain = samples + SetStart(kUnfilteredPosition);
    for (int32_t L = 0; L < 6; ++L) {
        FillTriangle(plain + kTriangleOffset + LengthOffset(L), 4 << L);
        FillSawtooth(plain + kSawtoothOffset + LengthOffset(L), 4 << L);
    }
    for (int32_t k = 1; k <= 32; ++k) FillSquare(plain + kSquareOffset + kSquareLength * (k - 1), k);
    std::memcpy(plain + kNoiseOffset, NoiseTable, kNoiseLength);

    // The 45 waveforms in layout order: 6 triangles, 6 sawtooths, 32 squares, noise.
    struct Span {
        int32_t offset, length;
    };
    Span spans[45];
    int32_t count = 0;
    for (int32_t L = 0; L < 6; ++L) spans[count++] = {kTriangleOffset + LengthOffset(L), 4 << L};
    for (int32_t L = 0; L < 6; ++L) spans[count++] = {kSawtoothOffset + LengthOffset(L), 4 << L};
    for (int32_t k = 0; k < 32; ++k) spans[count++] = {kSquareOffset + kSquareLength * k, kSquareLength};
    spans[count++] = {kNoiseOffset, kNoiseLength};

    const float step = 0.0125f;
    for (int32_t p = 0; p < kFilterPasses; ++p) {
        const float c = static_cast<float>(static_cast<double>(8 + 3 * p) * static_cast<double>(step));
        int8_t* lowSet = samples + SetStart(p + 1);
        int8_t* highSet = samples + SetStart(p + 33);
        for (const Span& span : spans) {
            FilterWaveform(plain + span.offset, span.length, c, lowSet + span.offset, highSet + span.offset);
        }
    }
}
