// A made disk's texts: laid out, checked, read back.
#include "disk/DiskTexts.h"

#include "graphics/BitmapFont.h"

#include <cstring>

namespace {

std::string Trimmed(const std::string& text)
{
    // Only spaces are trimmed, not tabs; a text made only of spaces gives "".
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The first character of text that map lacks, as "'C' (character N)", or "".
// Characters are counted as UTF-8 code points, and shown as they are typed.
std::string UndrawableCharacter(const std::string& text, const char* map)
{
    int count = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length; a stray continuation byte or an invalid lead
        // byte counts as one character of one byte.
        size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // A multi-byte sequence cut off by the end of the text is treated as a single byte.
        if (length > text.size() - i) length = 1;
        // Only single bytes can be in the map, so every multi-byte character is reported. The test
        // c != 0 is needed because strchr finds the map's own terminator for a zero byte.
        if (length == 1 && c != 0 && std::strchr(map, c) != nullptr) {
            ++i;
            continue;
        }
        // Printable ASCII and whole multi-byte sequences are quoted; control bytes, DEL and stray
        // high bytes are given by number instead. For example, "AB\x01" with a map lacking byte 1
        // gives "the byte 1 (character 3)".
        const std::string shown = c >= 0x20 && c != 0x7F && (c < 0x80 || length > 1)
                                      ? "'" + text.substr(i, length) + "'"
                                      : "the byte " + std::to_string(c);
        return shown + " (character " + std::to_string(count + 1) + ")";
    }
    return "";
}

} // namespace

std::string ShownText(const std::string& text)
{
    std::string shown = text;
    for (char& c : shown) {
        // Only ASCII letters are changed; other bytes, including multi-byte UTF-8, pass through.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return shown;
}

std::string TitleProblem(const std::string& title)
{
    // The checks run in order: empty, then font, then length; the length counts bytes, not
    // characters.
    if (title.empty()) return "a title cannot be empty";
    const std::string bad = UndrawableCharacter(title, kSmallFontMap);
    if (!bad.empty()) return "the small font cannot draw " + bad + " of the title \"" + title + "\"";
    if (title.size() > kLongestMenuTitle)
        return "the title \"" + title + "\" has " + std::to_string(title.size()) + " characters; the menu shows " +
               std::to_string(kLongestMenuTitle);
    return "";
}

std::string CreditProblem(const std::string& title, const std::string& credit)
{
    const std::string bad = UndrawableCharacter(credit, kSmallFontMap);
    if (!bad.empty()) return "the small font cannot draw " + bad + " of the credit \"" + credit + "\"";
    // The room keeps at least one space between the title and its credit.
    const size_t room = kLongestScreenLine - 1 - title.size();
    if (credit.size() > room)
        return "the credit \"" + credit + "\" has " + std::to_string(credit.size()) +
               " characters; beside its title the now-playing line has room for " + std::to_string(room);
    return "";
}

std::string ScrollerProblem(const std::string& text)
{
    const std::string bad = UndrawableCharacter(text, kLargeFontMap);
    if (!bad.empty()) return "the large font cannot draw " + bad + " of the scroller";
    if (text.size() > kLongestScrollText)
        return "the scroller has " + std::to_string(text.size()) + " characters; it scrolls at most " +
               std::to_string(kLongestScrollText);
    return "";
}

ScreenTexts LayOutScreenTexts(const std::vector<MenuEntry>& menu, const std::string& scroller, const std::string& title)
{
    ScreenTexts texts;
    texts.title = title;
    for (int line = 0; line < kMenuLines; ++line) {
        std::string text;
        // Each screen line carries two keys: line and line + kMenuLines. The second is skipped
        // whenever the first is, because it is larger.
        for (size_t key : {static_cast<size_t>(line), static_cast<size_t>(line + kMenuLines)}) {
            if (key >= menu.size()) continue;
            // The first entry is padded to the second column before the second is appended. For
            // example, "F1 INTRO" grows to 20 characters and then "F5 " follows.
            if (!text.empty()) text.resize(kSecondMenuColumn, ' ');
            text += "F" + std::to_string(key + 1) + " " + menu[key].title;
        }
        texts.menuLines.push_back(text);
    }
    for (int k = 0; k < kNowPlayingLines; ++k) {
        if (static_cast<size_t>(k) >= menu.size()) {
            texts.nowPlayingLines.push_back("");
            continue;
        }
        const MenuEntry& entry = menu[k];
        const size_t used = entry.title.size() + entry.credit.size();
        // The gap right-aligns the credit; an over-long pair still keeps one space.
        const size_t gap = used < kLongestScreenLine ? kLongestScreenLine - used : 1; // checked: at least 1
        // The whole width, always: the line is drawn over the one before.
        texts.nowPlayingLines.push_back(entry.title + std::string(gap, ' ') + entry.credit);
    }
    texts.scrollText = std::string(kScrollLeadingSpaces, ' ') + scroller;
    return texts;
}

std::vector<MenuEntry> MenuEntriesOf(const ScreenTexts& texts)
{
    std::vector<MenuEntry> menu;
    for (size_t key = 0; key < static_cast<size_t>(kNowPlayingLines); ++key) {
        // The key's row on the menu; which column it is in comes from comparing the key with
        // kMenuLines.
        const size_t lineIndex = key % kMenuLines;
        if (lineIndex >= texts.menuLines.size()) break;
        const std::string& line = texts.menuLines[lineIndex];
        const size_t start = key < static_cast<size_t>(kMenuLines) ? 0 : kSecondMenuColumn;
        const std::string label = "F" + std::to_string(key + 1) + " ";
        // Reading stops at the first key whose label is missing, so any entries after a gap are
        // not returned.
        if (line.compare(start, label.size(), label) != 0) break;
        const size_t end = key < static_cast<size_t>(kMenuLines) ? kSecondMenuColumn : line.size();
        MenuEntry entry;
        entry.title = Trimmed(line.substr(start + label.size(), end - start - label.size()));
        // A credit is read only when the now-playing line starts with the title just read; the
        // rest of that line, trimmed, is the credit.
        if (key < texts.nowPlayingLines.size() &&
            texts.nowPlayingLines[key].compare(0, entry.title.size(), entry.title) == 0)
            entry.credit = Trimmed(texts.nowPlayingLines[key].substr(entry.title.size()));
        menu.push_back(entry);
    }
    return menu;
}

std::string ScrollerTextOf(const ScreenTexts& texts)
{
    size_t spaces = 0;
    // At most kScrollLeadingSpaces are removed, so any spaces the scroller itself starts with
    // survive the round trip.
    while (spaces < kScrollLeadingSpaces && spaces < texts.scrollText.size() && texts.scrollText[spaces] == ' ')
        ++spaces;
    return texts.scrollText.substr(spaces);
}
