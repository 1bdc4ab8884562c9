// The texts item, read and written.
#include "data/ScreenTexts.h"

namespace {

// WriteScreenTexts cuts the scroller into pieces of this many characters, and ParseScreenTexts
// joins them back as they stand, so the cut never changes the text. For example, the longest
// scroller of 15 + 4096 = 4111 characters is written as 65 lines: 64 full lines and one of 15.
constexpr size_t kScrollLineLength = 64; // how the writer breaks the scroller

// The '|' on each side keep leading and trailing spaces visible and intact. ParseScreenTexts
// refuses a line with a '|' inside it, so a text holding '|' would not read back.
void AppendLine(std::string& out, const std::string& text)
{
    out += '|' + text + "|\n";
}

// Used only for the title. Bytes above 127 fail whether char is signed (they are below ' ') or
// unsigned (they are above '~').
bool PrintableAscii(const std::string& text)
{
    for (char c : text) {
        if (c < ' ' || c > '~') return false;
    }
    return true;
}

} // namespace

std::string ParseScreenTexts(const std::string& source, ScreenTexts& texts)
{
    // The texts start empty, so they hold only this source's texts. After a failure they keep
    // whatever was read before the bad line.
    texts = ScreenTexts();
    std::string section;
    // Holds the section names in the order met. It is used to refuse a repeated header and, at the
    // end, to check for the required sections.
    std::vector<std::string> seen;
    int lineNumber = 0;
    // Line by line, without a stream: the program reads these at start-up,
    // and streams would bring the C library's locales into it.
    for (size_t start = 0; start < source.size();) {
        size_t end = source.find('\n', start);
        if (end == std::string::npos) end = source.size();
        std::string line = source.substr(start, end - start);
        start = end + 1;
        // Comment and blank lines are counted too, so "line N" matches the line's place in the
        // file.
        ++lineNumber;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A comment must start in the first column. A line such as "  # x" is taken as a text line
        // and fails the '|' check.
        if (line.empty() || line[0] == '#') continue;
        if (line == "[Title]" || line == "[MenuLines]" || line == "[NowPlayingLines]" || line == "[ScrollText]") {
            // Strips the brackets, so "[Title]" becomes "Title".
            section = line.substr(1, line.size() - 2);
            for (const std::string& s : seen) {
                if (s == section) return where + "section [" + section + "] appears twice";
            }
            seen.push_back(section);
            continue;
        }
        // The first '|' after the opening one must be the last character. "|a|b|" is refused (the
        // next '|' is at 2, not 4), while "||" is an empty text.
        if (line.size() < 2 || line.front() != '|' || line.back() != '|' || line.find('|', 1) != line.size() - 1)
            return where + "a text line must stand between two '|'";
        if (section.empty()) return where + "text before the first section";
        const std::string text = line.substr(1, line.size() - 2);
        if (section == "ScrollText") {
            // The limit is on the joined text, leading spaces included: at most 15 + 4096 = 4111
            // characters over all scroll lines.
            if (texts.scrollText.size() + text.size() > kScrollLeadingSpaces + kLongestScrollText)
                return where + "the scroll text is longer than " +
                       std::to_string(kScrollLeadingSpaces + kLongestScrollText) + " characters";
            texts.scrollText += text;
            continue;
        }
        if (section == "Title") {
            if (!texts.title.empty()) return where + "the title is one line";
            // An empty title is refused here. A file that wants the program's own title leaves out
            // [Title], which is also what WriteScreenTexts does for an empty one.
            if (text.empty() || text.size() > kLongestTitle || !PrintableAscii(text))
                return where + "the title has 1.." + std::to_string(kLongestTitle) + " printable ASCII characters";
            texts.title = text;
            continue;
        }
        // Section can only be one of the four header names, so here it is MenuLines or
        // NowPlayingLines.
        std::vector<std::string>& lines = section == "MenuLines" ? texts.menuLines : texts.nowPlayingLines;
        const size_t most = section == "MenuLines" ? kMenuLines : kNowPlayingLines;
        // Checked before adding, so a fifth menu line or a ninth now-playing line fails on its own
        // line.
        if (lines.size() == most) return where + "[" + section + "] holds at most " + std::to_string(most) + " lines";
        if (text.size() > kLongestScreenLine)
            return where + "a line has at most " + std::to_string(kLongestScreenLine) + " characters";
        lines.push_back(text);
    }
    // [Title] is optional, but the other three must appear, even when they are empty.
    for (const char* required : {"MenuLines", "NowPlayingLines", "ScrollText"}) {
        bool found = false;
        for (const std::string& s : seen) found = found || s == required;
        if (!found) return "the file needs the sections [MenuLines], [NowPlayingLines] and [ScrollText]";
    }
    return "";
}

std::string WriteScreenTexts(const ScreenTexts& texts)
{
    std::string out;
    if (!texts.title.empty()) {
        out += "[Title]\n";
        AppendLine(out, texts.title);
    }
    out += "[MenuLines]\n";
    for (const std::string& line : texts.menuLines) AppendLine(out, line);
    out += "[NowPlayingLines]\n";
    for (const std::string& line : texts.nowPlayingLines) AppendLine(out, line);
    out += "[ScrollText]\n";
    // An empty scroller writes only its header, which ParseScreenTexts accepts as an empty
    // scroller.
    for (size_t at = 0; at < texts.scrollText.size(); at += kScrollLineLength)
        AppendLine(out, texts.scrollText.substr(at, kScrollLineLength));
    return out;
}
