// Colour arithmetic and ordered dithering (see Shading.h).  Build-time
// generator code; single-threaded.
#include "assets/pictures/Shading.h"

#include <algorithm>
#include <cmath>

namespace {

// Mixing happens in the eye in linear light, so colours are compared there.
struct Linear {
    double r, g, b;
};

double ToLinear(double c)
{
    // Inputs are clamped to 0..1 and raised to the power 2.2, an approximation of sRGB decoding;
    // out-of-range colours are therefore treated as the nearest valid one.
    return std::pow(std::clamp(c, 0.0, 1.0), 2.2);
}
Linear ToLinear(Rgb c)
{
    return {ToLinear(c.r), ToLinear(c.g), ToLinear(c.b)};
}

// The table is filled on the first call and reused after that. The fill step is not guarded for
// concurrent first calls.
const Linear* LinearPalette()
{
    static Linear table[CommonColourCount];
    static bool ready = false;
    if (!ready) {
        for (int i = 0; i < CommonColourCount; ++i) table[i] = ToLinear(PaletteColour(static_cast<Colour>(i)));
        ready = true;
    }
    return table;
}

double Dot(Linear a, Linear b)
{
    return a.r * b.r + a.g * b.g + a.b * b.b;
}
Linear Sub(Linear a, Linear b)
{
    return {a.r - b.r, a.g - b.g, a.b - b.b};
}

// How much a mix of far-apart colours is penalised (0 = not at all).
constexpr double kSpreadPenalty = 0.35;

} // namespace

Rgb FromBytes(int r, int g, int b)
{
    return {r / 255.0, g / 255.0, b / 255.0};
}

Rgb PaletteColour(Colour c)
{
    return FromBytes(CommonPaletteRgb[c][0], CommonPaletteRgb[c][1], CommonPaletteRgb[c][2]);
}

Rgb Gradient(const Rgb* stops, int count, double t)
{
    // For count 6 and t = 0.5, pos is 2.5, giving an even blend of stops 2 and 3. At t = 1, pos is
    // 5 and i is capped at 4, giving stops[5]. This needs count to be at least 2.
    double pos = Clamp01(t) * (count - 1);
    int i = std::min(static_cast<int>(pos), count - 2);
    return Mix(stops[i], stops[i + 1], pos - i);
}

double Clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

double SmoothStep(double edge0, double edge1, double v)
{
    // With equal edges this divides by zero. Clamp01 maps the infinite result to 0 or 1, but a NaN
    // result (v == edge0) passes through.
    double t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

double DitherThreshold(int x, int y)
{
    // Bit-interleaved Bayer index of an 8 x 8 tile.
    int value = 0;
    for (int bit = 2; bit >= 0; --bit) {
        int bx = (x >> (2 - bit)) & 1;
        int by = (y >> (2 - bit)) & 1;
        value |= ((bx ^ by) << (2 * bit + 1)) | (by << (2 * bit));
    }
    // The Bayer value is 0..63, so the threshold lies between 1/128 and 127/128 and is never
    // exactly 0 or 1. A mix of 0 therefore always shows colour a, and a mix of 1 always shows
    // colour b.
    return (value + 0.5) / 64.0;
}

uint8_t DitherColour(Rgb target, int x, int y, ColourSet allowed, int phase)
{
    const Linear* palette = LinearPalette();
    Linear t = ToLinear(target);
    double bestError = 1e30, bestMix = 0;
    int bestA = 0, bestB = 0;
    for (int a = 0; a < CommonColourCount; ++a) {
        if (!(allowed & (1u << a))) continue;
        Linear e = Sub(t, palette[a]);
        // b starts at a, so each allowed colour also competes alone; there dd is 0 and mix stays
        // 0.
        for (int b = a; b < CommonColourCount; ++b) {
            if (!(allowed & (1u << b))) continue;
            Linear d = Sub(palette[b], palette[a]);
            double dd = Dot(d, d);
            double mix = 0;
            if (dd > 0)
                mix = std::clamp((Dot(e, d) - 0.5 * kSpreadPenalty * dd) / ((1 - kSpreadPenalty) * dd), 0.0, 1.0);
            Linear r = {e.r - mix * d.r, e.g - mix * d.g, e.b - mix * d.b};
            double error = Dot(r, r) + kSpreadPenalty * mix * (1 - mix) * dd;
            if (error < bestError) {
                bestError = error;
                bestMix = mix;
                bestA = a;
                bestB = b;
            }
        }
    }
    double threshold = DitherThreshold(x, y);
    // Any nonzero phase shifts the threshold by half, so a pixel that shows a in phase 0 tends to
    // show b, which is how the paired intro frames differ.
    if (phase) threshold = std::fmod(threshold + 0.5, 1.0);
    // Across an 8 x 8 tile, about mix × 64 pixels take colour b.
    return static_cast<uint8_t>(bestMix > threshold ? bestB : bestA);
}

uint32_t Hash(uint32_t a, uint32_t b, uint32_t c)
{
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

double HashUnit(uint32_t a, uint32_t b, uint32_t c)
{
    // The low 24 bits are divided by 2^24, so the result lies in [0, 1).
    return (Hash(a, b, c) & 0xFFFFFF) / double(0x1000000);
}
