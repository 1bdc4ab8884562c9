// Our own letter shapes for the large font, the logo and the intro title:
// each character is a few strokes (polylines) on a grid 4 units wide and
// 6 units tall, drawn as thick rounded lines at any scale.  Build-time
// generator code; single-threaded.
#pragma once

#include <vector>

struct StrokePoint {
    double x, y;
};

// A letter placed on a picture: its strokes in pixel coordinates.
struct PlacedLetter {
    std::vector<std::vector<StrokePoint>> strokes;

    // Distance from pixel centre (px, py) to the nearest stroke's centre line.
    double Distance(double px, double py) const;
};

// Places ch (no strokes for space or an unknown character) with its grid origin at pixel (x0, y0) and sx, sy pixels per unit.
PlacedLetter PlaceLetter(char ch, double x0, double y0, double sx, double sy);

// A word of letters side by side, each advance pixels after the last.
std::vector<PlacedLetter> PlaceWord(const char* text, double x0, double y0, double sx, double sy, double advance);

// Distance to the nearest stroke of any of the letters.
double WordDistance(const std::vector<PlacedLetter>& word, double px, double py);
