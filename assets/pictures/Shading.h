// Colour arithmetic and ordered dithering into the common palette: the
// pictures are painted in continuous colour and then reduced to 16 colours.
// Build-time generator code; single-threaded.
#pragma once

#include "assets/pictures/Picture.h"

#include <cstdint>

// A colour with channels 0..1 on the display's (gamma) scale.
struct Rgb {
    double r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb operator*(Rgb a, double k)
{
    return {a.r * k, a.g * k, a.b * k};
}
inline Rgb Mix(Rgb a, Rgb b, double t)
{
    return a * (1 - t) + b * t;
}
Rgb FromBytes(int r, int g, int b);
Rgb PaletteColour(Colour c);

// Colour of a smooth gradient through the given stops at t (0..1).
Rgb Gradient(const Rgb* stops, int count, double t);

double Clamp01(double v);
double SmoothStep(double edge0, double edge1, double v);

// Ordered-dither threshold of pixel (x, y) in 0..1 (8 x 8 Bayer matrix).
double DitherThreshold(int x, int y);

// The palette colour for target at pixel (x, y): the mix of two allowed
// colours that comes nearest, split by the ordered-dither threshold.  Mixes
// of far-apart colours are penalised, so flat areas stay calm.  Phase 1
// shifts every threshold by a half: two pictures dithered with phases 0 and 1
// average, shown on alternate frames, to twice as many levels.
uint8_t DitherColour(Rgb target, int x, int y, ColourSet allowed = AllColours, int phase = 0);

// Deterministic pseudo-random numbers from integer coordinates.
uint32_t Hash(uint32_t a, uint32_t b = 0, uint32_t c = 0);
double HashUnit(uint32_t a, uint32_t b = 0, uint32_t c = 0); // 0..1

// The intro's scenery (sky, striped sun, mountains, grid floor) without its
// title, in continuous colour at intro pixel (x, y); the icon shows it too.
Rgb IntroScenery(double x, double y);
