// The sprite sheet (eight 32 x 32 sprites on colour 0) and the stencil that
// puts a coloured halo around each one: the sprite's silhouette grown by two
// pixels, shapes colour 0 on colour 1.  Build-time generator code.
#include "assets/pictures/Picture.h"
#include "assets/pictures/Shading.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kCell = 32;
constexpr int kSpriteCount = 8;
constexpr double kHaloRadius = 2.0;

// Every sprite colour but colour 0, which is transparent on screen.
constexpr ColourSet kOpaque = AllColours & ~Colours({Background});

struct Vec3 {
    double x, y, z;
};
double Dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Normalise(Vec3 v)
{
    double len = std::sqrt(Dot(v, v));
    return {v.x / len, v.y / len, v.z / len};
}

const Vec3 kLight = Normalise({-0.55, -0.65, 0.6});

// Diffuse and specular light of a surface normal (z towards the viewer).
double Diffuse(Vec3 n)
{
    return std::max(0.0, Dot(n, kLight));
}
double Specular(Vec3 n, double power)
{
    Vec3 half = Normalise({kLight.x, kLight.y, kLight.z + 1});
    return std::pow(std::max(0.0, Dot(n, half)), power);
}

// Shading in flat bands of the ramp's colours, the way a pixel artist
// would, rather than dithered: at 32 pixels dither reads as noise.
Rgb Lit(const Colour* ramp, int count, Vec3 n, double shine)
{
    if (Specular(n, shine) > 0.55) return PaletteColour(White);
    double level = 0.2 + 0.8 * Diffuse(n);
    return PaletteColour(ramp[std::min(count - 1, static_cast<int>(level * count))]);
}

// Each sprite: true when (x, y) (pixels from the cell centre) is inside,
// with its colour.
using SpriteShader = bool (*)(double x, double y, Rgb& colour);

bool Ball(double x, double y, Rgb& colour)
{
    constexpr double r = 12.5;
    double d2 = (x * x + y * y) / (r * r);
    if (d2 > 1) return false;
    static const Colour ramp[] = {Navy, Blue, Azure, Cyan};
    colour = Lit(ramp, 4, {x / r, y / r, std::sqrt(1 - d2)}, 40);
    return true;
}

bool Note(double x, double y, Rgb& colour)
{
    // Two beamed eighth notes: tilted oval heads, stems, a slanted beam.
    auto head = [](double x, double y, double cx, double cy, double& u, double& v) {
        double dx = x - cx, dy = y - cy;
        u = (dx * 0.9 - dy * 0.44) / 5.4; // long axis rising to the right
        v = (dx * 0.44 + dy * 0.9) / 4.0;
        return u * u + v * v <= 1;
    };
    double u, v;
    bool inHead = head(x, y, -7, 8, u, v) || head(x, y, 7.5, 5.5, u, v);
    bool inStem = (x >= -3.6 && x <= -1.4 && y >= -9 && y <= 7) || (x >= 11.0 && x <= 13.2 && y >= -11.5 && y <= 4.5);
    double beamTop = -9.5 - (x + 3.6) * (2.5 / 16.8);
    bool inBeam = x >= -3.6 && x <= 13.2 && y >= beamTop - 1 && y <= beamTop + 3.5;
    if (!inHead && !inStem && !inBeam) return false;
    static const Colour ramp[] = {Magenta, Line, Coral};
    if (inHead) {
        double d2 = std::min(1.0, u * u + v * v);
        colour = Lit(ramp, 3, Normalise({u, v, std::sqrt(1 - d2) + 0.2}), 30);
    } else {
        colour = PaletteColour(Line);
        if (inStem && (x < -2.8 || (x > 10 && x < 11.8))) colour = PaletteColour(Coral); // the lit edge of each stem
        if (inBeam && y < beamTop) colour = PaletteColour(Coral);
    }
    return true;
}

bool Gem(double x, double y, Rgb& colour)
{
    // A cut gem seen from the side: table, crown facets, pavilion to a point.
    constexpr double tableY = -9, girdleY = -2.5, tipY = 12.5;
    if (y < tableY || y > tipY) return false;
    double halfWidth = y < girdleY ? 6.5 + 6 * (y - tableY) / (girdleY - tableY) : 12.5 * (tipY - y) / (tipY - girdleY);
    if (std::abs(x) > halfWidth) return false;
    static const Colour crown[] = {White, Cyan, FontKey, Cyan, White, Lavender};
    static const Colour pavilion[] = {FontKey, DeepTeal, FontKey, Cyan, FontKey, DeepTeal};
    double across = (x / halfWidth + 1) / 2; // 0..1 left to right
    int facet = std::min(5, static_cast<int>(across * 6));
    Rgb base = PaletteColour(y < girdleY ? crown[facet] : pavilion[facet]);
    if (y < girdleY && y < tableY + 2 && std::abs(x) < 5)
        base = Mix(base, PaletteColour(White), 0.6); // the table catches the light
    colour = base;
    return true;
}

bool Star(double x, double y, Rgb& colour)
{
    constexpr double outer = 14, inner = 5.8;
    double cy = y - 1;                 // the star's centre of mass sits a little low
    double angle = std::atan2(x, -cy); // 0 points up
    double sector = std::numbers::pi / 5;
    double a = std::fmod(angle + sector + 2 * std::numbers::pi, 2 * sector) - sector; // 0 at a tip
    double r = std::sqrt(x * x + cy * cy);
    // Edge from the tip (outer, 0) to the notch (inner, sector), in polar form.
    double tipX = outer, notchX = inner * std::cos(sector), notchY = inner * std::sin(sector);
    double px = r * std::cos(std::abs(a)), py = r * std::sin(std::abs(a));
    double side = (notchX - tipX) * py - notchY * (px - tipX);
    if (side < 0) return false;
    // Each point has a lit and a shaded half, like a folded paper star.
    bool lit = a < 0;
    colour = PaletteColour(lit ? (r < 3.5 ? White : Yellow) : (r > 9.5 ? Coral : Orange));
    return true;
}

bool Heart(double x, double y, Rgb& colour)
{
    double hx = x / 12.5, hy = -(y + 1.5) / 12.5;
    double f = std::pow(hx * hx + hy * hy - 0.7, 3) - hx * hx * hy * hy * hy * 1.1;
    if (f > 0) return false;
    // Light it like a cushion: normal from the distance to the centre line.
    double depth = Clamp01(-f * 40);
    Vec3 n = Normalise({hx * 0.9, -hy * 0.9 - 0.1, 0.25 + depth});
    static const Colour ramp[] = {Magenta, Line, Coral};
    colour = Lit(ramp, 3, n, 60);
    return true;
}

bool Ring(double x, double y, Rgb& colour)
{
    double r = std::sqrt(x * x + y * y);
    constexpr double centre = 9.6, tube = 3.6;
    double u = (r - centre) / tube;
    if (std::abs(u) > 1) return false;
    double w = std::sqrt(1 - u * u);
    Vec3 n = r > 0 ? Normalise({x / r * u, y / r * u, w}) : Vec3{0, 0, 1};
    static const Colour ramp[] = {Coral, Orange, Yellow};
    colour = Lit(ramp, 3, n, 30);
    return true;
}

bool Cube(double x, double y, Rgb& colour)
{
    // Isometric cube: top rhombus and two side faces.
    constexpr double s = 13;
    double up = s * 0.5; // half height of the top rhombus
    double top = std::abs(x) / s + std::abs(y + up) / up;
    if (top <= 1) {
        // The top face, its two front edges catching the light.
        colour = PaletteColour(top > 0.8 && y > -up ? White : Lavender);
        return true;
    }
    if (std::abs(x) > s) return false;
    double edgeY = -std::abs(x) * up / s; // lower edge of the top rhombus at x
    double bottom = s + edgeY;
    if (y < edgeY || y > bottom) return false;
    colour = x < 0 ? PaletteColour(Slate) : PaletteColour(Plum);
    if (x < 0 && x > -1.2) colour = PaletteColour(Lavender);
    return true;
}

bool Floppy(double x, double y, Rgb& colour)
{
    constexpr double s = 12.5;
    if (std::abs(x) > s || std::abs(y) > s || x - y > 2 * s - 4) return false; // the cut corner at the top right
    bool rim = std::abs(x) > s - 1.2 || std::abs(y) > s - 1.2 || x - y > 2 * s - 5.2;
    colour = PaletteColour(rim ? Navy : Blue);
    if (x > -6.5 && x < 7.5 && y < -3.5) {
        colour = PaletteColour(Lavender); // the metal shutter with its window
        if (x > 2 && x < 5.5 && y > -10.5 && y < -5) colour = PaletteColour(Slate);
    }
    if (x > -9 && x < 9 && y > 0.5 && y < s - 1.2) {
        colour = PaletteColour(White); // the label, with a stripe and two lines
        if (y < 3) colour = PaletteColour(Line);
        else if (std::fmod(y, 3.5) < 1 && y > 5 && std::abs(x) < 7) colour = PaletteColour(Lavender);
    }
    return true;
}

const SpriteShader kSprites[kSpriteCount] = {Ball, Note, Gem, Star, Heart, Ring, Cube, Floppy};

} // namespace

Picture MakeSprites()
{
    Picture sheet("SPRITES.IFF", kCell * kSpriteCount, kCell, 4);
    sheet.UseCommonPalette();
    for (int i = 0; i < kSpriteCount; ++i) {
        for (int y = 0; y < kCell; ++y) {
            for (int x = 0; x < kCell; ++x) {
                Rgb colour;
                if (kSprites[i](x + 0.5 - kCell / 2.0, y + 0.5 - kCell / 2.0, colour))
                    sheet.At(i * kCell + x, y) = DitherColour(colour, x, y, kOpaque);
            }
        }
    }
    return sheet;
}

Picture MakeMask(const Picture& sprites)
{
    Picture mask("MASK.IFF", sprites.width, sprites.height, 1);
    mask.UseTwoColourPalette();
    mask.Fill(1);
    int reach = static_cast<int>(kHaloRadius);
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            int cell = x / kCell;
            for (int dy = -reach; dy <= reach && mask.At(x, y); ++dy) {
                for (int dx = -reach; dx <= reach; ++dx) {
                    int sx = x + dx, sy = y + dy;
                    if (dx * dx + dy * dy > kHaloRadius * kHaloRadius + 0.5 || sy < 0 || sy >= kCell ||
                        sx / kCell != cell || sx < 0)
                        continue;
                    if (sprites.At(sx, sy) != Background) {
                        mask.At(x, y) = 0;
                        break;
                    }
                }
            }
        }
    }
    return mask;
}
