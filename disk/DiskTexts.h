// A made disk's texts laid out as ours are (the menu lines made from the
// titles, F1..F4 at character 0 and F5..F8 at character 20; each now-playing
// line the title from the left and the credit right-aligned to character 39;
// the scroller after its leading spaces), the checks that they fit the
// fonts and the screen, and ours read back.  Pure; any thread.
#pragma once

#include "data/ScreenTexts.h"

#include <string>
#include <vector>

// The longest title: "F1 " and 16 characters leave a space before the F5
// entry at character 20, and "F5 " and 16 end at character 39, the last the
// menu shows from its left margin of 8 pixels.
inline constexpr size_t kLongestMenuTitle = 16;
inline constexpr size_t kSecondMenuColumn = 20;

struct MenuEntry {
    std::string title;
    std::string credit;
};

// A text as the fonts draw it: lower-case letters become capitals.
std::string ShownText(const std::string& text);

// Why a title (as shown) cannot be drawn in the menu, or "".
std::string TitleProblem(const std::string& title);
// Why a credit cannot stand beside its title on the now-playing line, or "".
std::string CreditProblem(const std::string& title, const std::string& credit);
// Why a scroller's text cannot scroll, or "".
std::string ScrollerProblem(const std::string& text);

// The texts of a menu of these entries (F1 first; at most eight, each
// checked) with this scroller text and window title.
ScreenTexts LayOutScreenTexts(const std::vector<MenuEntry>& menu, const std::string& scroller,
                              const std::string& title);

// The entries of a menu laid out so, F1 first, as far as there are any.
std::vector<MenuEntry> MenuEntriesOf(const ScreenTexts& texts);

// A scroller's text without its leading spaces.
std::string ScrollerTextOf(const ScreenTexts& texts);
