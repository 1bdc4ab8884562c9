// The texts of the main screen as a data item of their own ("TEXTS.TXT"):
// the menu lines, the now-playing lines, the scroller and the window's
// title, in a text whose lines show their spaces.  The build writes the
// program's own texts from one (assets/texts/Texts.txt); a made disk carries
// its own.  Pure; any thread.
//
//   # a comment
//   [Title]              optional: the window's title
//   |Zonatrak #4|
//   [MenuLines]          up to 4 lines
//   |F1 NEON HARBOUR     F5 GLASS GARDEN|
//   [NowPlayingLines]    up to 8 lines, one per key F1..F8
//   |NEON HARBOUR                   BY VEKTOR|
//   [ScrollText]         joined as the lines stand
//   |               ORVAK PRESENTS ... |
//
// Every text line stands between two '|', which neither font draws.
#pragma once

#include <string>
#include <vector>

struct ScreenTexts {
    std::string title;                        // empty: the program's own
    std::vector<std::string> menuLines;       // up to 4
    std::vector<std::string> nowPlayingLines; // up to 8
    std::string scrollText;
};

inline constexpr const char* kScreenTextsItem = "TEXTS.TXT";
inline constexpr int kMenuLines = 4;
inline constexpr int kNowPlayingLines = 8;
inline constexpr size_t kLongestScreenLine = 40; // the frame's width in small-font characters
inline constexpr size_t kLongestTitle = 64;
// The scroller's leading spaces, which let the text come in from the right
// edge, and the longest text a disk may scroll after them.
inline constexpr size_t kScrollLeadingSpaces = 15;
inline constexpr size_t kLongestScrollText = 4096;

// Parses the texts.  On success fills texts and returns an empty string;
// otherwise a message that names the line ("line N: ...").  Sections may
// hold fewer lines than their most; what a section lacks stays empty.
std::string ParseScreenTexts(const std::string& source, ScreenTexts& texts);

// The texts in the form ParseScreenTexts reads.
std::string WriteScreenTexts(const ScreenTexts& texts);
