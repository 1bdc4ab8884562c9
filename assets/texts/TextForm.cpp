// Parsing and form checks of the on-screen texts (see TextForm.h).
// Build-time tool code and tests only.
#include "assets/texts/TextForm.h"

#include "graphics/BitmapFont.h"

#include <cstring>

namespace {

constexpr int kMenuLineCount = 4;
constexpr int kNowPlayingCount = 8;

std::string TrimRight(const std::string& s)
{
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// Returns the first character of text missing from map, as a message, or "".
std::string UnmappedCharacter(const std::string& text, const char* map, const char* fontName)
{
    for (char ch : text) {
        if (ch == '\0' || std::strchr(map, ch) == nullptr) {
            std::string shown = (ch >= 32 && ch < 127) ? std::string("'") + ch + "'"
                                                       : "code " + std::to_string(static_cast<unsigned char>(ch));
            return "character " + shown + " is not in the " + fontName + " font";
        }
    }
    return "";
}

// One entry "Fn TITLE" starting at column start of a menu line, ending at end.
std::string CheckMenuEntry(const std::string& line, int start, int end, int key, std::string& title)
{
    std::string label = "F" + std::to_string(key) + " ";
    if (line.compare(start, label.size(), label) != 0)
        return "entry for F" + std::to_string(key) + " must start with \"" + label + "\" at character " +
               std::to_string(start);
    std::string field = line.substr(start + label.size(), end - start - label.size());
    title = TrimRight(field);
    if (title.empty() || title[0] == ' ')
        return "title of F" + std::to_string(key) + " must start right after \"" + label + "\"";
    return "";
}

std::string CheckMenuLine(const std::string& line, int index)
{
    int expected = MenuLineLengths[index];
    if (static_cast<int>(line.size()) != expected)
        return "menu line " + std::to_string(index + 1) + " has " + std::to_string(line.size()) +
               " characters, expected " + std::to_string(expected);
    std::string first, second;
    std::string error = CheckMenuEntry(line, 0, SecondEntryColumn, index + 1, first);
    if (error.empty()) error = CheckMenuEntry(line, SecondEntryColumn, expected, index + 5, second);
    if (error.empty() && static_cast<int>(first.size()) > MaxFirstTitleLength)
        error = "title of F" + std::to_string(index + 1) + " is longer than 16 characters";
    if (error.empty() && second.size() != line.size() - SecondEntryColumn - 3)
        error = "title of F" + std::to_string(index + 5) + " must reach the end of the line";
    if (error.empty()) error = UnmappedCharacter(line, kSmallFontMap, "small");
    return error.empty() ? "" : "menu line " + std::to_string(index + 1) + ": " + error;
}

std::string CheckNowPlayingLine(const ScreenTexts& texts, int index)
{
    const std::string& line = texts.nowPlayingLines[index];
    std::string prefix = "now-playing line " + std::to_string(index + 1) + ": ";
    if (static_cast<int>(line.size()) != NowPlayingLineLength)
        return prefix + "has " + std::to_string(line.size()) + " characters, expected 40";
    std::string title = MenuTitle(texts, index + 1);
    if (line.compare(0, title.size(), title) != 0 || line[title.size()] != ' ')
        return prefix + "must start with the menu title \"" + title + "\" and a space";
    if (line.back() == ' ' || line.find_first_not_of(' ', title.size()) == std::string::npos)
        return prefix + "needs a credit right-aligned to character 39";
    std::string error = UnmappedCharacter(line, kSmallFontMap, "small");
    return error.empty() ? "" : prefix + error;
}

std::string CheckScrollText(const std::string& text)
{
    if (static_cast<int>(text.size()) != ScrollTextLength)
        return "scroll text has " + std::to_string(text.size()) + " characters, expected 329";
    if (text.find_first_not_of(' ') != static_cast<size_t>(ScrollLeadingSpaces))
        return "scroll text must begin with exactly 15 spaces";
    std::string error = UnmappedCharacter(text, kLargeFontMap, "large");
    return error.empty() ? "" : "scroll text: " + error;
}

void AppendLiteral(std::string& out, const std::string& text)
{
    out += '"';
    for (char ch : text) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    out += '"';
}

} // namespace

std::string MenuTitle(const ScreenTexts& texts, int key)
{
    const std::string& line = texts.menuLines[(key - 1) % kMenuLineCount];
    std::string field = key <= 4 ? line.substr(3, SecondEntryColumn - 3) : line.substr(SecondEntryColumn + 3);
    return TrimRight(field);
}

std::string CheckScreenTexts(const ScreenTexts& texts)
{
    if (texts.menuLines.size() != kMenuLineCount)
        return "expected 4 menu lines, found " + std::to_string(texts.menuLines.size());
    if (texts.nowPlayingLines.size() != kNowPlayingCount)
        return "expected 8 now-playing lines, found " + std::to_string(texts.nowPlayingLines.size());
    for (int i = 0; i < kMenuLineCount; ++i) {
        std::string error = CheckMenuLine(texts.menuLines[i], i);
        if (!error.empty()) return error;
    }
    for (int i = 0; i < kNowPlayingCount; ++i) {
        std::string error = CheckNowPlayingLine(texts, i);
        if (!error.empty()) return error;
    }
    return CheckScrollText(texts.scrollText);
}

std::string ReadProgramTexts(const std::string& source, ScreenTexts& texts)
{
    const std::string error = ParseScreenTexts(source, texts);
    return error.empty() ? CheckScreenTexts(texts) : error;
}

std::string TextsSource(const ScreenTexts& texts)
{
    std::string out = "// Generated from assets/texts/Texts.txt by zt-textgen; do not edit.\n"
                      "#include \"app/Texts.h\"\n\n"
                      "const char* MenuLines[4] = {\n";
    for (const std::string& line : texts.menuLines) {
        out += "    ";
        AppendLiteral(out, line);
        out += ",\n";
    }
    out += "};\n\nconst char* NowPlayingLines[8] = {\n";
    for (const std::string& line : texts.nowPlayingLines) {
        out += "    ";
        AppendLiteral(out, line);
        out += ",\n";
    }
    out += "};\n\nconst char* ScrollText =\n    ";
    AppendLiteral(out, texts.scrollText);
    out += ";\n";
    return out;
}
