// Reads the text file of the program's own on-screen texts and checks that
// they have exactly the form of ours, so a text that would be drawn wrongly
// stops the build instead.  Build-time tool code and tests only.
#pragma once

#include "data/ScreenTexts.h"

#include <string>

// The form every text of ours must have.
inline constexpr int MenuLineLengths[4] = {35, 35, 31, 31};
inline constexpr int SecondEntryColumn = 20;
inline constexpr int MaxFirstTitleLength = 16;
inline constexpr int NowPlayingLineLength = 40;
inline constexpr int ScrollTextLength = 329;
inline constexpr int ScrollLeadingSpaces = 15;

// Parses the file's contents (data/ScreenTexts.h) and checks their form.  On
// success fills texts and returns an empty string; otherwise returns a
// message that names the line ("line N: ...") or the text.
std::string ReadProgramTexts(const std::string& source, ScreenTexts& texts);

// Checks the form of already parsed texts; returns a message or "".
std::string CheckScreenTexts(const ScreenTexts& texts);

// The title of menu entry key (1..8) as the menu line shows it.
std::string MenuTitle(const ScreenTexts& texts, int key);

// The C++ source that defines MenuLines, NowPlayingLines and ScrollText.
std::string TextsSource(const ScreenTexts& texts);
