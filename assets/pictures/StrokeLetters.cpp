// The stroke shapes of our letters (see StrokeLetters.h).  Corners are cut
// at 45 degrees, which gives the rounded-tube face its techno look.
// Build-time generator code; single-threaded.
#include "assets/pictures/StrokeLetters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// One character's shape: ch is matched by Find, and strokes is split and parsed by PlaceLetter
// into pixel polylines.
struct LetterSource {
    char ch;
    // Polylines as "x,y x,y ..." separated by ';' on the 4 x 6 grid (y down).
    // A single point is a dot.
    const char* strokes;
};

// Find scans this table in order, so the first entry for a character wins. A space has empty
// strokes, so it still takes a place in a word but draws nothing. For example, 'L' is one polyline
// down the left side and along the bottom.
const LetterSource kLetters[] = {
    {'A', "0,6 0,1.5 1.5,0 2.5,0 4,1.5 4,6; 0,3.9 4,3.9"},
    {'B', "0,0 3,0 4,1 4,2 3,3 0,3; 3,3 4,4 4,5 3,6 0,6 0,0"},
    {'C', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5"},
    {'D', "0,0 2.8,0 4,1.2 4,4.8 2.8,6 0,6 0,0"},
    {'E', "4,0 0,0 0,6 4,6; 0,3 3,3"},
    {'F', "4,0 0,0 0,6; 0,3 3,3"},
    {'G', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3.2 2.2,3.2"},
    {'H', "0,0 0,6; 4,0 4,6; 0,3 4,3"},
    {'I', "1,0 3,0; 2,0 2,6; 1,6 3,6"},
    {'J', "1.5,0 4,0 4,5 3,6 1,6 0,5"},
    {'K', "0,0 0,6; 4,0 1,3 0,3; 1,3 4,6"},
    {'L', "0,0 0,6 4,6"},
    {'M', "0,6 0,0 2,2.5 4,0 4,6"},
    {'N', "0,6 0,0 4,6 4,0"},
    {'O', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0"},
    {'P', "0,6 0,0 3,0 4,1 4,2.2 3,3.2 0,3.2"},
    {'Q', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0; 2.4,4.4 4,6"},
    {'R', "0,6 0,0 3,0 4,1 4,2 3,3 0,3; 1.8,3 4,6"},
    {'S', "4,1 3,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 1,6 0,5"},
    {'T', "0,0 4,0; 2,0 2,6"},
    {'U', "0,0 0,5 1,6 3,6 4,5 4,0"},
    {'V', "0,0 0,3 2,6 4,3 4,0"},
    {'W', "0,0 0,6 2,3.8 4,6 4,0"},
    {'X', "0,0 4,6; 4,0 0,6"},
    {'Y', "0,0 0,1 2,3 4,1 4,0; 2,3 2,6"},
    {'Z', "0,0 4,0 4,0.8 0,5.2 0,6 4,6"},
    {'0', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0; 1.2,4.2 2.8,1.8"},
    {'1', "0.8,1.2 2,0 2,6; 0.8,6 3.2,6"},
    {'2', "0,1 1,0 3,0 4,1 4,2.2 0,5.2 0,6 4,6"},
    {'3', "0,1 1,0 3,0 4,1 4,2 3,3 4,4 4,5 3,6 1,6 0,5; 1.4,3 3,3"},
    {'4', "3,6 3,0 0,4 0,4.3 4,4.3"},
    {'5', "4,0 0,0 0,3 3,3 4,4 4,5 3,6 0,6"},
    {'6', "3.5,0 1,0 0,1 0,5 1,6 3,6 4,5 4,4 3,3 0,3"},
    {'7', "0,0 4,0 4,0.8 1.5,6"},
    {'8', "1,0 3,0 4,1 4,2 3,3 1,3 0,2 0,1 1,0; 1,3 0,4 0,5 1,6 3,6 4,5 4,4 3,3"},
    {'9', "4,3 1,3 0,2 0,1 1,0 3,0 4,1 4,5 3,6 0.5,6"},
    {':', "2,1.6; 2,4.8"},
    {';', "2,1.6; 2,4.8 1.4,6.4"},
    {'?', "0,1 1,0 3,0 4,1 4,2 2,3.4 2,4; 2,6"},
    {'!', "2,0 2,4; 2,6"},
    {'\'', "2,0 2,1.6"},
    {'"', "1.2,0 1.2,1.6; 2.8,0 2.8,1.6"},
    {',', "2.2,5.6 1.5,6.8"},
    {'-', "0.8,3 3.2,3"},
    {'.', "2,6"},
    {' ', ""},
};

// Characters not in the table, such as lower case, return nullptr, which PlaceLetter turns into a
// letter with no strokes.
const LetterSource* Find(char ch)
{
    for (const LetterSource& letter : kLetters)
        if (letter.ch == ch) return &letter;
    return nullptr;
}

// The projection of p onto the line through a and b is clamped to 0..1, so points past either end
// measure to that endpoint. For example, with a (0,0), b (4,0) and p (6,3), t is 24/16 = 1.5,
// clamped to 1, giving a distance of sqrt(4 + 9), about 3.6. When a equals b, len2 is 0 and t is
// 0, so a dot measures as a plain point distance.
double SegmentDistance(StrokePoint a, StrokePoint b, double px, double py)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    double ex = px - (a.x + t * dx), ey = py - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

} // namespace

PlacedLetter PlaceLetter(char ch, double x0, double y0, double sx, double sy)
{
    PlacedLetter placed;
    const LetterSource* letter = Find(ch);
    if (!letter) return placed;
    std::string all = letter->strokes;
    size_t start = 0;
    // Each ';'-separated chunk becomes one stroke, and start = end + 1 steps past the separator.
    // An empty strokes string never enters the loop.
    while (start < all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        std::vector<StrokePoint> stroke;
        const char* p = all.c_str() + start;
        const char* stop = all.c_str() + end;
        while (p < stop) {
            char* next;
            // strtod skips leading blanks, so the spaces between pairs and after ';' need no
            // handling. The next + 1 below skips the comma. When nothing more can be read, next
            // equals p and the chunk ends.
            double x = std::strtod(p, &next);
            if (next == p) break;
            double y = std::strtod(next + 1, &next);
            // Grid units become pixels. With x0 10, y0 20 and sx = sy = 4, the grid point 2,6
            // lands at (18, 44).
            stroke.push_back({x0 + x * sx, y0 + y * sy});
            p = next;
        }
        placed.strokes.push_back(stroke);
        start = end + 1;
    }
    return placed;
}

// Each stroke contributes its nearest segment, and a one-point stroke is measured as a degenerate
// segment. A letter with no strokes stays at infinity, so it never wins a minimum.
double PlacedLetter::Distance(double px, double py) const
{
    double best = std::numeric_limits<double>::infinity();
    for (const auto& stroke : strokes) {
        if (stroke.size() == 1) best = std::min(best, SegmentDistance(stroke[0], stroke[0], px, py));
        for (size_t i = 1; i < stroke.size(); ++i)
            best = std::min(best, SegmentDistance(stroke[i - 1], stroke[i], px, py));
    }
    return best;
}

std::vector<PlacedLetter> PlaceWord(const char* text, double x0, double y0, double sx, double sy, double advance)
{
    std::vector<PlacedLetter> word;
    // Letter i starts at x0 + i * advance, whether or not it has strokes, so spaces and unknown
    // characters still take up room.
    for (size_t i = 0; text[i]; ++i) word.push_back(PlaceLetter(text[i], x0 + i * advance, y0, sx, sy));
    return word;
}

double WordDistance(const std::vector<PlacedLetter>& word, double px, double py)
{
    // An empty word, or one with only spaces, returns infinity.
    double best = std::numeric_limits<double>::infinity();
    for (const PlacedLetter& letter : word) best = std::min(best, letter.Distance(px, py));
    return best;
}
