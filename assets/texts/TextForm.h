// Reads the text file of the on-screen texts and checks their form, so a
// text that would be drawn wrongly stops the build instead.  Build-time tool
// code and tests only.
#pragma once

#include <string>
#include <vector>

struct ScreenTexts {
    std::vector<std::string> menuLines;       // 4
    std::vector<std::string> nowPlayingLines; // 8
    std::string scrollText;                   // 329 characters
};

// The form every text must have.
inline constexpr int MenuLineLengths[4] = {35, 35, 31, 31};
inline constexpr int SecondEntryColumn = 20;
inline constexpr int MaxFirstTitleLength = 16;
inline constexpr int NowPlayingLineLength = 40;
inline constexpr int ScrollTextLength = 329;
inline constexpr int ScrollLeadingSpaces = 15;

// Parses the file's contents.  On success fills texts and returns an empty
// string; otherwise returns a message that names the line ("line N: ...").
std::string ParseScreenTexts(const std::string& source, ScreenTexts& texts);

// Checks the form of already parsed texts; returns a message or "".
std::string CheckScreenTexts(const ScreenTexts& texts);

// The title of menu entry key (1..8) as the menu line shows it.
std::string MenuTitle(const ScreenTexts& texts, int key);

// The C++ source that defines MenuLines, NowPlayingLines and ScrollText.
std::string TextsSource(const ScreenTexts& texts);
