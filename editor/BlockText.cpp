// The block's text both ways: each field has one written form, and the
// reader expects, field by field, the form the writer gives it.
#include "editor/BlockText.h"

#include "song/SongNotation.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace {

// Reading compares the title word by word, ignoring case and spacing, so "ZONATRAK   block:" reads
// too.
constexpr std::string_view kTitle = "Zonatrak block:";
constexpr std::string_view kVoiceMark = "|";

// Column k holds the field k places after the block's first field, counted modulo kFieldsPerVoice,
// so a block that starts inside a voice wraps on into the next voice.
StepField FieldAt(const SongBlock& block, int column)
{
    return static_cast<StepField>((static_cast<int>(block.firstField) + column) % kFieldsPerVoice);
}

// Fills the digits from the last one, four bits at a time; bits beyond them are dropped, so
// Hex(0x123, 2) gives "23".
std::string Hex(int value, int digits)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<size_t>(digits), '0');
    for (int k = digits - 1; k >= 0; --k, value >>= 4) text[static_cast<size_t>(k)] = kDigits[value & 15];
    return text;
}

// A field's written form alone: an empty one as the pattern shows it.
std::string FieldText(StepField field, int value)
{
    switch (field) {
    case StepField::Note: return value ? NoteName(static_cast<uint8_t>(value)) : "---";
    case StepField::Instrument: return value ? Hex(value, 2) : "--";
    case StepField::Command: return value ? Hex(value, 1) : ".";
    case StepField::Parameter: return value ? Hex(value, 2) : "..";
    }
    return {};
}

// Plural(1, "row") gives "1 row", Plural(2, "row") gives "2 rows".
std::string Plural(int count, const char* word)
{
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// --- Reading -----------------------------------------------------------------

bool IsSpace(char c)
{
    // No '\n' here, since Lines splits on it first; '\r' counts as space so that CRLF line ends
    // read.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// A line of only spaces and tabs has no words; Lines and ReadBlockText take it as blank.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && IsSpace(line[at])) ++at;
        const size_t start = at;
        while (at < line.size() && !IsSpace(line[at])) ++at;
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

// Words of different lengths never match; letters compare without case.
bool SameWord(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k]))) {
            return false;
        }
    }
    return true;
}

std::optional<int> Count(std::string_view text, int most)
{
    // At most three digits, so "008" reads as 8 and long numbers are refused before they can
    // overflow.
    if (text.empty() || text.size() > 3) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // Zero and anything above most are refused, so a block always has at least one row and one
    // field.
    if (value < 1 || value > most) return std::nullopt;
    return value;
}

std::optional<int> HexValue(std::string_view text, size_t digits)
{
    if (text.size() != digits) return std::nullopt;
    int value = 0;
    for (char c : text) {
        // A character that is neither digit nor letter gives a digit below 0 or above 15 ('-'
        // below, 'g' gives 16), and is refused.
        const int digit = std::isdigit(static_cast<unsigned char>(c))
                              ? c - '0'
                              : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        if (digit < 0 || digit > 15) return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

// "Zonatrak block: R rows of F fields, from the FIELD"
bool ReadTitle(std::string_view line, SongBlock& block, std::string& error)
{
    const std::vector<std::string_view> words = Words(line);
    const std::vector<std::string_view> title = Words(kTitle);
    // is() is false past the last word, so a short title fails here and not by indexing out of
    // range.
    const auto is = [&](size_t at, std::string_view word) { return at < words.size() && SameWord(words[at], word); };
    if (!is(0, title[0]) || !is(1, title[1])) {
        error = "the text is no block of the pattern: its first line does not begin \"" + std::string(kTitle) + "\"";
        return false;
    }
    // Singular and plural forms are both accepted whatever the count, so "1 rows" reads.
    const std::optional<int> rows = words.size() > 2 ? Count(words[2], zelk::kMaxTrackLength) : std::nullopt;
    const std::optional<int> columns = words.size() > 5 ? Count(words[5], kBlockColumns) : std::nullopt;
    int first = -1;
    // The field is found only when the title has exactly ten words; any extra word leaves first at
    // -1 and refuses the title.
    for (int field = 0; field < kFieldsPerVoice && words.size() == 10; ++field) {
        if (SameWord(words[9], FieldOf(static_cast<StepField>(field)).words)) first = field;
    }
    if (!rows || !columns || !(is(3, "rows") || is(3, "row")) || !is(4, "of") ||
        !(is(6, "fields,") || is(6, "field,")) || !is(7, "from") || !is(8, "the") || first < 0) {
        error = "line 1 does not say \"" + std::string(kTitle) + " R rows of F fields, from the FIELD\" with 1.." +
                std::to_string(zelk::kMaxTrackLength) + " rows, 1.." + std::to_string(kBlockColumns) +
                " fields and a note, instrument, command or parameter";
        return false;
    }
    // Values start empty; ReadRow appends each row's values in order.
    block = SongBlock{*rows, *columns, {}, static_cast<StepField>(first)};
    return true;
}

// One field's written form, or with the parameter after it the effect.
std::optional<int> ReadField(std::string_view word, StepField field)
{
    // The empty form reads as 0 whatever the field.
    if (IsEmptyField(word)) return 0;
    std::optional<int> value;
    switch (field) {
    case StepField::Note: {
        const std::optional<uint8_t> note = ParseNoteName(word);
        if (note) value = *note;
        break;
    }
    case StepField::Instrument: value = HexValue(word, 2); break;
    case StepField::Command: value = HexValue(word, 1); break;
    case StepField::Parameter: value = HexValue(word, 2); break;
    }
    // A value above the field's highest is refused like an unreadable one.
    if (value && *value > FieldOf(field).high) return std::nullopt;
    return value;
}

bool ReadRow(std::string_view line, int lineNumber, SongBlock& block, std::string& error)
{
    const std::vector<std::string_view> words = Words(line);
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    size_t at = 0;
    // Takes the next word, or writes the error naming what was expected and returns nothing.
    const auto next = [&](const char* what) -> std::optional<std::string_view> {
        if (at < words.size()) return words[at++];
        error =
            where + "the row ends before the " + what + " (the block has " + Plural(block.columns, "field") + " a row)";
        return std::nullopt;
    };
    for (int column = 0; column < block.columns; ++column) {
        const StepField field = FieldAt(block, column);
        // Each voice after the first must open with a '|' word of its own; "01|D#3" is one word
        // and is refused.
        if (column > 0 && field == StepField::Note) {
            const std::optional<std::string_view> mark = next("'|' between two voices");
            if (!mark) return false;
            if (*mark != kVoiceMark) {
                error = where + "'" + std::string(*mark) + "' stands where the '|' between two voices belongs";
                return false;
            }
        }
        // The command and its parameter are written as one effect word only when the parameter's
        // column is in the block; a block ending on a command reads the command alone as one hex
        // digit.
        const bool effect = field == StepField::Command && column + 1 < block.columns;
        const char* what = effect ? "effect" : FieldOf(field).words;
        const std::optional<std::string_view> word = next(what);
        if (!word) return false;
        std::optional<int> value = ReadField(*word, field);
        std::optional<int> parameter = 0;
        // An empty effect word keeps the 0 from ReadField and leaves the parameter 0.
        if (effect && !IsEmptyField(*word)) {
            // "F06": the command's digit and the parameter's two.
            const bool three = word->size() == 3;
            // "F06" gives command 0xF and parameter 0x06; a word of any other length is refused.
            value = three ? ReadField(word->substr(0, 1), field) : std::nullopt;
            parameter = three ? ReadField(word->substr(1), StepField::Parameter) : std::nullopt;
        }
        if (!value || !parameter) {
            error = where + "'" + std::string(*word) + "' is no " + what;
            return false;
        }
        // Values go in row by row, so after every row values holds rows * columns entries in the
        // order BlockText indexes them.
        block.values.push_back(static_cast<uint8_t>(*value));
        if (effect) {
            block.values.push_back(static_cast<uint8_t>(*parameter));
            // Skips the parameter's column, already read as part of the effect.
            ++column;
        }
    }
    if (at < words.size()) {
        error = where + "'" + std::string(words[at]) + "' follows the row's last field (the block has " +
                Plural(block.columns, "field") + " a row)";
        return false;
    }
    return true;
}

std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    // Taking start up to the text's size pushes the piece after the last '\n' too; for "a\n" that
    // gives "a" and "", and the trailing blank is then dropped.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    while (!lines.empty() && Words(lines.back()).empty()) lines.pop_back();
    return lines;
}

} // namespace

std::string BlockText(const SongBlock& block)
{
    // The title counts words the way ReadTitle expects them: "2 rows of 6 fields, from the note".
    std::string text = std::string(kTitle) + " " + Plural(block.rows, "row") + " of " + Plural(block.columns, "field") +
                       ", from the " + FieldOf(block.firstField).words + "\n";
    for (int row = 0; row < block.rows; ++row) {
        // Expects values to hold rows * columns entries, as ReadRow leaves them.
        const uint8_t* values = block.values.data() + static_cast<size_t>(row) * static_cast<size_t>(block.columns);
        for (int column = 0; column < block.columns; ++column) {
            const StepField field = FieldAt(block, column);
            // " | " before each voice's note after the first column gives the '|' word ReadRow
            // looks for.
            if (column > 0) text += field == StepField::Note ? " | " : " ";
            if (field == StepField::Command && column + 1 < block.columns) {
                text += EffectText(values[column], values[column + 1]);
                ++column;
            } else {
                text += FieldText(field, values[column]);
            }
        }
        text += "\n";
    }
    return text;
}

bool ReadBlockText(std::string_view text, SongBlock& block, std::string& error)
{
    const std::vector<std::string_view> lines = Lines(text);
    // Text copied from elsewhere may begin with blank lines.
    size_t first = 0;
    while (first < lines.size() && Words(lines[first]).empty()) ++first;
    if (first == lines.size()) {
        error = "the text is empty";
        return false;
    }
    // Reads into a local block so that block is touched only once everything has read.
    SongBlock read;
    if (!ReadTitle(lines[first], read, error)) return false;
    // Every line after the title must be a row, since trailing blank lines are already gone.
    const size_t rowLines = lines.size() - first - 1;
    if (rowLines != static_cast<size_t>(read.rows)) {
        error = "the block says it has " + Plural(read.rows, "row") + " but " + std::to_string(rowLines) +
                (rowLines == 1 ? " line follows" : " lines follow");
        return false;
    }
    read.values.reserve(static_cast<size_t>(read.rows) * static_cast<size_t>(read.columns));
    for (int row = 0; row < read.rows; ++row) {
        const size_t line = first + 1 + static_cast<size_t>(row);
        // Lines number from 1 in the messages, so the line index is one more.
        if (!ReadRow(lines[line], static_cast<int>(line) + 1, read, error)) return false;
    }
    block = std::move(read);
    return true;
}
