// Song source parser: one line at a time into a draft, then the checks that
// need the whole source (track length, instrument names, track 0).  The
// warnings are the song model's own (CheckSong), put at the line and column
// where the source stated each value.
#include "song/SongSource.h"

#include "song/SongBytes.h"
#include "song/SongCheck.h"
#include "song/SongNotation.h"
#include "song/TextEscape.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace {

// Column is 1-based; quoted marks a token read from "...", which is never taken as a keyword,
// number, note or label.
struct Token {
    std::string text;
    int column = 0;
    bool quoted = false;
};

// A line of 0 means no place has been recorded, which namedAt_ relies on.
struct Location {
    int line = 0;
    int column = 0;
};

// Where a row of a track, a sequence or the position list was stated: its
// first token, and the column of each field in the row's order (0: not written).
struct RowAt {
    // The row's first token, which is the label when there is one; any field that was not written
    // falls back to it.
    Location start;
    // Sized by kVoiceCount because position rows have that many voices; track rows use three of
    // these slots and sequence rows four.
    std::array<int, zelk::kVoiceCount> columns{};

    Location Field(size_t k) const
    {
        // A field the row did not write, or an index past the array, reports the row's start so
        // the warning still gets a place.
        if (k >= columns.size() || columns[k] == 0) return start;
        return {start.line, columns[k]};
    }
};

// The fields of a row warnings can name, by their place in the row.
size_t TrackFieldIndex(const std::string& field)
{
    if (field == "note") return 0;
    if (field == "instrument") return 1;
    return 2; // command and parameter share a token
}

size_t SequenceFieldIndex(const std::string& field)
{
    // Sequence rows hold note, waveform, effect 1 and effect 2; command and parameter share one
    // token, so both map to it.
    if (field == "note" || field == "fixed note") return 0;
    if (field == "waveform") return 1;
    if (field == "command 1" || field == "parameter 1") return 2;
    return 3;
}

// The model's names of the values an instrument setting line states, in order.
struct SettingFields {
    const char* keyword;
    std::array<const char*, 4> fields;
};
// The field strings must equal the ones CheckInstrument puts into warnings; a name that does not
// match means Locate finds nothing and that warning is dropped.
constexpr SettingFields kInstrumentSettingFields[] = {
    {"volume", {"volume"}},
    {"wavelength", {"wave length"}},
    {"attack", {"attack length", "attack volume"}},
    {"decay", {"decay length", "decay volume"}},
    {"sustain", {"sustain length"}},
    {"release", {"release length", "release volume"}},
    {"vibrato", {"vibrato delay", "vibrato depth", "vibrato speed"}},
    {"hardcut", {"hard cut length", "hard cut release"}},
    {"square", {"square lower limit", "square upper limit", "square speed"}},
    {"filter", {"filter lower limit", "filter upper limit", "filter speed"}},
    {"unused", {"unused byte 9", "unused byte 10", "unused byte 11", "unused high bits"}},
    {"sequence", {"sequence speed"}},
};
// The song settings' values, as the model names them.
// clang-format off
constexpr SettingFields kSongSettingFields[] = {
    {"song", {"name"}},       {"version", {"version"}}, {"multiplier", {"tick-rate multiplier"}},
    {"steps", {"track length"}}, {"restart", {"restart"}}, {"nametable", {"name table offset"}},
};
// clang-format on

using FieldsAt = std::map<std::string, Location>;

// Notes the place of each value after the keyword under the name the table gives it.
template <size_t N>
void NoteFields(const SettingFields (&table)[N], const std::vector<Token>& tokens, int line, FieldsAt& at)
{
    for (const SettingFields& setting : table) {
        if (tokens[0].text != setting.keyword) continue;
        // Stops at the first null field (unset array slots) or when the line runs out of tokens,
        // so "attack 3 40" records "attack length" at the column of 3 and "attack volume" at the
        // column of 40.
        for (size_t k = 0; k < setting.fields.size() && setting.fields[k] && k + 1 < tokens.size(); ++k) {
            at[setting.fields[k]] = {line, tokens[k + 1].column};
        }
    }
}

// Gives nothing when the source never stated the field, for example a restart position with no
// restart line.
std::optional<Location> Find(const FieldsAt& at, const std::string& field)
{
    const auto found = at.find(field);
    if (found == at.end()) return std::nullopt;
    return found->second;
}

// Top keywords are accepted in any block, so each one ends the block before it.
const char* const kTopKeywords[] = {"song",      "version",    "multiplier", "steps",     "restart", "subsongs",
                                    "nametable", "instrument", "track",      "positions", "extra"};
const char* const kInstrumentKeywords[] = {"volume",  "wavelength", "attack", "decay",  "sustain", "release",
                                           "vibrato", "hardcut",    "square", "filter", "unused",  "sequence"};

template <size_t N>
bool IsOneOf(const Token& token, const char* const (&words)[N])
{
    if (token.quoted) return false;
    return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return token.text == w; });
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool AllDigits(std::string_view text)
{
    // An empty string is not all digits, so "" and a bare ":" are never numbers.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "low..high", as the messages give a range.
std::string Range(long low, long high)
{
    return std::to_string(low) + ".." + std::to_string(high);
}

// Decimal value of text when it is all digits and at most max.
std::optional<long> DecimalValue(std::string_view text, long max)
{
    // At most six digits keeps the value within what std::stol can hold, so a long run of digits
    // is refused instead of overflowing; leading zeros are allowed, so "007" reads as 7.
    if (!AllDigits(text) || text.size() > 6) return std::nullopt;
    const long value = std::stol(std::string(text));
    if (value > max) return std::nullopt;
    return value;
}

class SourceParser {
public:
    SourceParser(SongFile& song, SourceError& error) : song_(song), error_(error) {}

    bool Parse(std::string_view text)
    {
        // The song is reset first, so fields the source does not set keep the model's defaults
        // instead of an earlier value.
        song_ = SongFile{};
        // Some editors start a UTF-8 file with a byte order mark.
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        size_t start = 0;
        // Using <= lets a last line with no line break be read; text ending in a break reads one
        // more empty line, which has no tokens.
        while (start <= text.size()) {
            // Lines end with LF, CR LF or a lone CR (old Mac editors).
            size_t end = text.find_first_of("\r\n", start);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view line = text.substr(start, end - start);
            // For CR LF the LF is skipped here so it does not count as a second, empty line and
            // throw off the line numbers.
            if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
            ++line_;
            // Kept for FailAtEnd, which points one column past the last character.
            lineLength_ = static_cast<int>(line.size());
            std::vector<Token> tokens;
            if (!Tokenize(line, tokens)) return false;
            if (!tokens.empty() && !ParseLine(tokens)) return false;
            start = end + 1;
        }
        return Finish();
    }

    // Moves the warnings out, so a second call returns none.
    std::vector<SourceError> TakeWarnings() { return std::move(warnings_); }

private:
    enum class Block { None, Instrument, Track, Positions, Extra };

    struct TrackDraft {
        std::vector<SongStep> steps;
        std::vector<RowAt> rows;
    };
    struct NameReference {
        size_t track;
        size_t step;
        std::string name;
        Location where;
    };

    // Records the current line and the column and always returns false, so callers can return its
    // result directly.
    bool Fail(int column, std::string message)
    {
        error_.line = line_;
        error_.column = column;
        error_.message = std::move(message);
        return false;
    }
    bool Fail(const Token& token, std::string message) { return Fail(token.column, std::move(message)); }
    bool FailAt(Location where, std::string message)
    {
        // Used by the whole-source checks in Finish, which run after every line has been read, so
        // the line is taken from the stored place instead of the current line.
        line_ = where.line;
        return Fail(where.column, std::move(message));
    }
    bool FailAtEnd(std::string message) { return Fail(lineLength_ + 1, std::move(message)); }

    RowAt RowOf(const std::vector<Token>& tokens, size_t first) const
    {
        // The row's start is always the first token, even when the fields begin after a label.
        RowAt at{{line_, tokens[0].column}};
        for (size_t k = 0; k < at.columns.size() && first + k < tokens.size(); ++k) {
            at.columns[k] = tokens[first + k].column;
        }
        return at;
    }

    bool Tokenize(std::string_view line, std::vector<Token>& tokens)
    {
        size_t i = 0;
        while (i < line.size()) {
            const char c = line[i];
            if (c == ' ' || c == '\t') {
                ++i;
                continue;
            }
            // Comments start only where a token would start; inside an unquoted token '#' is kept,
            // so sharp notes such as "C#3" stay one token.
            if (c == '#' || c == ';') break;
            Token token;
            token.column = static_cast<int>(i) + 1;
            if (c == '"') {
                if (!QuotedToken(line, i, token)) return false;
            } else {
                // An unquoted token ends at a space, tab, ';' or '"', so "volume;x" is the word
                // "volume" followed by a comment.
                while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ';' && line[i] != '"') {
                    token.text += line[i++];
                }
                // A quote glued to a word, as in abc"d", is refused instead of being read as two
                // tokens.
                if (i < line.size() && line[i] == '"') {
                    return Fail(static_cast<int>(i) + 1, "expected a space before the opening quote");
                }
            }
            tokens.push_back(std::move(token));
        }
        return true;
    }

    // Reads "..." starting at line[i]; leaves i behind the closing quote.
    bool QuotedToken(std::string_view line, size_t& i, Token& token)
    {
        token.quoted = true;
        const int open = static_cast<int>(i) + 1;
        ++i;
        while (true) {
            // An unclosed quote is reported at the opening quote's column.
            if (i >= line.size()) return Fail(open, "expected a closing quote before the end of the line");
            const char c = line[i];
            if (c == '"') break;
            if (c != '\\') {
                token.text += c;
                ++i;
                continue;
            }
            const int escapeColumn = static_cast<int>(i) + 1;
            if (i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                token.text += line[i + 1];
                i += 2;
            } else if (i + 3 < line.size() && line[i + 1] == 'x' && HexDigit(line[i + 2]) >= 0 &&
                       HexDigit(line[i + 3]) >= 0) {
                const int value = HexDigit(line[i + 2]) * 16 + HexDigit(line[i + 3]);
                // A zero byte is refused because names end at a zero byte, so it would cut the
                // name short.
                if (value == 0)
                    return Fail(escapeColumn, "expected a byte other than \\x00 (names end at a zero byte)");
                token.text += static_cast<char>(value);
                i += 4;
            } else {
                return Fail(escapeColumn, "expected \\\", \\\\ or \\x and two hex digits after the backslash");
            }
        }
        ++i;
        // A closing quote must be followed by a space, tab, comment or the end of the line,
        // mirroring the check for an opening quote.
        if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ';' && line[i] != '#') {
            return Fail(static_cast<int>(i) + 1, "expected a space after the closing quote");
        }
        return true;
    }

    bool ParseLine(const std::vector<Token>& tokens)
    {
        const Token& first = tokens[0];
        // Top keywords are tried before any block row, so a track row can never start with one of
        // those words unquoted.
        if (IsOneOf(first, kTopKeywords)) return TopLine(tokens);
        if (block_ == Block::Instrument && IsOneOf(first, kInstrumentKeywords)) return InstrumentLine(tokens);
        switch (block_) {
        case Block::Track: return TrackRow(tokens);
        case Block::Positions: return PositionRow(tokens);
        case Block::Extra: return ExtraRow(tokens);
        case Block::Instrument:
            // In an instrument block, a bare word that is not a note name is taken as a misspelled
            // setting; labels, "+N", "---", "=--" and note names fall through to the sequence row.
            if (!first.quoted && IsIdentifier(first.text) && !ParseNoteName(first.text)) {
                return Fail(first, "expected an instrument setting (volume, wavelength, attack, decay, sustain, "
                                   "release, vibrato, hardcut, square, filter, unused, sequence) or a sequence "
                                   "entry, got '" +
                                       first.text + "'");
            }
            return SequenceRow(tokens);
        case Block::None: break;
        }
        return Fail(first, "expected a song setting (song, version, multiplier, steps, restart, subsongs, nametable) "
                           "or a block (instrument, track, positions, extra), got '" +
                               first.text + "'");
    }

    // Checks that least..most arguments follow the keyword.
    bool ArgumentCount(const std::vector<Token>& tokens, size_t least, size_t most, const std::string& expected)
    {
        // tokens is never empty here, so the count after the keyword is size - 1; too few points
        // past the end of the line, too many at the first extra token.
        if (tokens.size() - 1 < least) return FailAtEnd("expected " + expected);
        if (tokens.size() - 1 > most) return Fail(tokens[most + 1], "expected the end of the line");
        return true;
    }

    bool Number(const Token& token, long max, const char* what, long& value)
    {
        // A quoted token is never a number, so "12" in quotes is refused.
        const auto parsed = token.quoted ? std::nullopt : DecimalValue(token.text, max);
        if (!parsed) {
            return Fail(token, std::string("expected ") + what + " (a decimal number 0.." + std::to_string(max) +
                                   "), got '" + token.text + "'");
        }
        value = *parsed;
        return true;
    }

    template <typename T>
    bool NumberInto(const Token& token, long max, const char* what, T& field)
    {
        long value = 0;
        if (!Number(token, max, what, value)) return false;
        // The value has already been checked against max, so the cast keeps it whole as long as
        // max fits the field's type.
        field = static_cast<T>(value);
        return true;
    }

    bool Name(const Token& token, std::string& name)
    {
        // A quoted token is accepted as any text, including an empty one; a bare one must be an
        // identifier.
        if (!token.quoted && !IsIdentifier(token.text)) {
            return Fail(token, "expected a name (a word of letters, digits, '_' and '-', or a quoted text), got '" +
                                   token.text + "'");
        }
        name = token.text;
        return true;
    }

    // Each setting and block may be given once per scope.
    bool FirstTime(std::set<std::string>& seen, const Token& keyword)
    {
        // insert reports a duplicate, so the second occurrence is the one flagged.
        if (!seen.insert(keyword.text).second) return Fail(keyword, "'" + keyword.text + "' is given twice");
        return true;
    }

    // "N:" before a row must be the row's own number; in a track it may also
    // skip ahead, leaving the rows between empty. Sets row to the row's number.
    bool RowLabel(const std::vector<Token>& tokens, bool mayskip, size_t& row, size_t& first)
    {
        first = 0;
        const Token& token = tokens[0];
        // A first token that does not look like "digits:" is not a label; the row then starts at
        // token 0 and the caller's row is kept.
        if (token.quoted || token.text.size() < 2 || token.text.back() != ':') return true;
        const std::string_view digits(token.text.data(), token.text.size() - 1);
        if (!AllDigits(digits)) return true;
        const auto value = DecimalValue(digits, 99999);
        // With row 3 expected, "3:" passes; "8:" passes only in a track, where TrackRow fills rows
        // 3 to 7 with empty steps; "2:" always fails.
        if (!value || static_cast<size_t>(*value) < row || (!mayskip && static_cast<size_t>(*value) != row)) {
            return Fail(token, "expected label " + std::to_string(row) + ":" + (mayskip ? " or a later one" : "") +
                                   " (rows go in order), got '" + token.text + "'");
        }
        row = static_cast<size_t>(*value);
        first = 1;
        return true;
    }

    bool TopLine(const std::vector<Token>& tokens)
    {
        const Token& keyword = tokens[0];
        const std::string& k = keyword.text;
        if (k == "instrument") return InstrumentStart(tokens);
        if (k == "track") return TrackStart(tokens);
        // Any other top keyword closes the current block, so rows after a song setting are not
        // taken as rows of the block before it.
        block_ = Block::None;
        if (!FirstTime(topSeen_, keyword)) return false;
        // Each of the two blocks may appear only once, so positions and extra bytes cannot be
        // split over several blocks.
        if (k == "positions" || k == "extra") {
            if (!ArgumentCount(tokens, 0, 0, "")) return false;
            block_ = k == "positions" ? Block::Positions : Block::Extra;
            return true;
        }
        if (k == "subsongs") {
            // Checked before ArgumentCount so the error points at the first start past the limit,
            // with a message naming the limit.
            if (tokens.size() - 1 > static_cast<size_t>(zelk::kMaxSubsongs)) {
                return Fail(tokens[zelk::kMaxSubsongs + 1],
                            "too many subsongs: a song has at most " + std::to_string(zelk::kMaxSubsongs));
            }
            if (!ArgumentCount(tokens, 1, zelk::kMaxSubsongs, "start positions of subsongs 1, 2, ...")) return false;
            for (size_t i = 1; i < tokens.size(); ++i) {
                uint16_t start = 0;
                if (!NumberInto(tokens[i], zelk::kMaxWord, "a start position", start)) return false;
                song_.subsongStarts.push_back(start);
                // One place per start, in order, so Locate can find subsong k at element k - 1.
                subsongAt_.push_back({line_, tokens[i].column});
            }
            return true;
        }
        // Places are recorded before the value is read; if the value is refused, parsing stops, so
        // they are never used.
        NoteFields(kSongSettingFields, tokens, line_, songAt_);
        if (k == "song") {
            if (!ArgumentCount(tokens, 1, 1, "the song name")) return false;
            // Records where a name was written; Finish refuses names when a name-table offset is
            // set.
            namedAt_ = {line_, keyword.column};
            return Name(tokens[1], song_.name);
        }
        if (k == "version") {
            if (!ArgumentCount(tokens, 1, 1, "the format version (0 or 1)")) return false;
            return NumberInto(tokens[1], zelk::kHighestVersion, "the format version", song_.version);
        }
        if (k == "multiplier") {
            if (!ArgumentCount(tokens, 1, 1,
                               "the tick-rate multiplier (" + Range(0, zelk::kMaxTickRateMultiplier) + ")")) {
                return false;
            }
            return NumberInto(tokens[1], zelk::kMaxTickRateMultiplier, "the tick-rate multiplier",
                              song_.tickRateMultiplier);
        }
        if (k == "steps") {
            if (!ArgumentCount(tokens, 1, 1, "the number of steps in every track")) return false;
            return NumberInto(tokens[1], zelk::kMaxTrackLength, "the number of steps in every track",
                              song_.trackLength);
        }
        if (k == "restart") {
            if (!ArgumentCount(tokens, 1, 1, "the restart position")) return false;
            return NumberInto(tokens[1], zelk::kMaxWord, "the restart position", song_.restartPosition);
        }
        // nametable
        if (!ArgumentCount(tokens, 1, 1, "the byte offset of the name table")) return false;
        uint16_t offset = 0;
        if (!NumberInto(tokens[1], zelk::kMaxWord, "the byte offset of the name table", offset)) return false;
        song_.nameTableOffset = offset;
        nameTableAt_ = {line_, keyword.column};
        return true;
    }

    bool InstrumentStart(const std::vector<Token>& tokens)
    {
        if (!ArgumentCount(tokens, 1, 2, "the instrument number")) return false;
        const size_t number = song_.instruments.size(); // the next one: element 0 is never used
        long value = 0;
        // The number must equal the next free slot, so instruments are declared in order from 1
        // without gaps.
        if (!Number(tokens[1], zelk::kMaxInstruments, "the instrument number", value)) return false;
        if (static_cast<size_t>(value) != number) {
            return Fail(tokens[1], "expected instrument number " + std::to_string(number) +
                                       " (instruments are numbered in order from 1)");
        }
        SongInstrument instrument;
        if (tokens.size() == 3) {
            if (!Name(tokens[2], instrument.name)) return false;
            // Only the first name seen is recorded, so a name conflict is reported at the earliest
            // instrument name.
            if (!namedAt_.line) namedAt_ = {line_, tokens[2].column};
        }
        song_.instruments.push_back(std::move(instrument));
        // Both place lists are grown with the instruments, so element n always belongs to
        // instrument n.
        instrumentAt_.resize(song_.instruments.size());
        sequenceAt_.resize(song_.instruments.size());
        // Settings may repeat across instruments but not within one, so the seen set starts empty
        // for each instrument.
        instrumentSeen_.clear();
        block_ = Block::Instrument;
        return true;
    }

    bool InstrumentLine(const std::vector<Token>& tokens)
    {
        if (!FirstTime(instrumentSeen_, tokens[0]) || !InstrumentSetting(tokens)) return false;
        // Places are recorded only after the setting has parsed, under the field names
        // CheckInstrument uses.
        NoteFields(kInstrumentSettingFields, tokens, line_, instrumentAt_.back());
        return true;
    }

    bool InstrumentSetting(const std::vector<Token>& tokens)
    {
        const std::string& k = tokens[0].text;
        SongInstrument& in = song_.instruments.back();
        if (k == "volume") {
            return ArgumentCount(tokens, 1, 1, "the volume (" + Range(0, zelk::kMaxVolume) + ")") &&
                   NumberInto(tokens[1], zelk::kMaxByte, "the volume", in.volume);
        }
        if (k == "wavelength") {
            return ArgumentCount(tokens, 1, 1, "the wave length index (" + Range(0, zelk::kHighestWaveLength) + ")") &&
                   NumberInto(tokens[1], zelk::kMaxWaveLength, "the wave length index", in.waveLength);
        }
        if (k == "attack" || k == "decay" || k == "release") {
            // The three envelope stages share one path; the ternaries bind length and level to the
            // fields of the stage named.
            uint8_t& length = k == "attack" ? in.attackLength : k == "decay" ? in.decayLength : in.releaseLength;
            uint8_t& level = k == "attack" ? in.attackVolume : k == "decay" ? in.decayVolume : in.releaseVolume;
            return ArgumentCount(tokens, 2, 2, "length in ticks and the level at its end") &&
                   NumberInto(tokens[1], zelk::kMaxByte, "a length in ticks", length) &&
                   NumberInto(tokens[2], zelk::kMaxByte, "a level", level);
        }
        if (k == "sustain") {
            return ArgumentCount(tokens, 1, 1, "the sustain length in ticks") &&
                   NumberInto(tokens[1], zelk::kMaxByte, "the sustain length", in.sustainLength);
        }
        if (k == "vibrato") {
            return ArgumentCount(tokens, 3, 3, "delay, depth and speed") &&
                   NumberInto(tokens[1], zelk::kMaxByte, "the vibrato delay", in.vibratoDelay) &&
                   NumberInto(tokens[2], zelk::kMaxVibratoDepth, "the vibrato depth", in.vibratoDepth) &&
                   NumberInto(tokens[3], zelk::kMaxByte, "the vibrato speed", in.vibratoSpeed);
        }
        if (k == "hardcut") {
            if (!ArgumentCount(tokens, 1, 2,
                               "the hard-cut length (" + Range(0, zelk::kMaxHardCutLength) +
                                   ") and optionally 'release'")) {
                return false;
            }
            if (!NumberInto(tokens[1], zelk::kMaxHardCutLength, "the hard-cut length", in.hardCutLength)) return false;
            // The optional third token must be the bare word release; a quoted "release" is
            // refused.
            if (tokens.size() == 3 && (tokens[2].quoted || tokens[2].text != "release")) {
                return Fail(tokens[2], "expected 'release' or the end of the line");
            }
            // The flag follows the presence of the word, so "hardcut 5" clears it and "hardcut 5
            // release" sets it.
            in.hardCutRelease = tokens.size() == 3;
            return true;
        }
        if (k == "square") {
            return ArgumentCount(tokens, 3, 3, "lower limit, upper limit and speed") &&
                   NumberInto(tokens[1], zelk::kMaxByte, "the square lower limit", in.squareLowerLimit) &&
                   NumberInto(tokens[2], zelk::kMaxByte, "the square upper limit", in.squareUpperLimit) &&
                   NumberInto(tokens[3], zelk::kMaxByte, "the square speed", in.squareSpeed);
        }
        if (k == "filter") {
            return ArgumentCount(tokens, 3, 3, "lower limit, upper limit and speed") &&
                   NumberInto(tokens[1], zelk::kMaxFilterLowerLimit, "the filter lower limit", in.filterLowerLimit) &&
                   NumberInto(tokens[2], zelk::kMaxFilterUpperLimit, "the filter upper limit", in.filterUpperLimit) &&
                   NumberInto(tokens[3], zelk::kMaxFilterSpeed, "the filter speed", in.filterSpeed);
        }
        if (k == "unused") {
            return ArgumentCount(tokens, 4, 4, "header bytes 9, 10, 11 and the two spare bits") &&
                   NumberInto(tokens[1], zelk::kMaxByte, "header byte 9", in.unusedBytes[0]) &&
                   NumberInto(tokens[2], zelk::kMaxByte, "header byte 10", in.unusedBytes[1]) &&
                   NumberInto(tokens[3], zelk::kMaxByte, "header byte 11", in.unusedBytes[2]) &&
                   NumberInto(tokens[4], zelk::kMaxUnusedHighBits, "the spare bits", in.unusedHighBits);
        }
        // sequence
        return ArgumentCount(tokens, 1, 1, "the sequence speed in ticks per entry") &&
               NumberInto(tokens[1], zelk::kMaxByte, "the sequence speed", in.sequenceSpeed);
    }

    bool SequenceRow(const std::vector<Token>& tokens)
    {
        SongInstrument& in = song_.instruments.back();
        size_t row = in.sequence.size();
        size_t i = 0;
        if (!RowLabel(tokens, false, row, i)) return false;
        const size_t first = i;
        // The limit is checked after the label so an over-long sequence is reported at the row's
        // first token.
        if (in.sequence.size() == zelk::kMaxSequenceLength) {
            return Fail(tokens[0], "a sequence has at most " + std::to_string(zelk::kMaxSequenceLength) + " entries");
        }
        if (i == tokens.size()) return FailAtEnd("expected a sequence note");
        SongSequenceEntry entry;
        const Token& note = tokens[i++];
        if (!SequenceNote(note, entry)) return false;
        if (i < tokens.size()) {
            const Token& wave = tokens[i++];
            // Any empty field (---) means waveform 0; named waveforms and digits go through
            // ParseWaveformName.
            const auto waveform = IsEmptyField(wave.text) ? std::optional<uint8_t>(0) : ParseWaveformName(wave.text);
            if (wave.quoted || !waveform) {
                return Fail(wave, "expected a waveform (tri, saw, sqr, noi, " + Range(0, zelk::kMaxSequenceWaveform) +
                                      ", or --- to keep it), got '" + wave.text + "'");
            }
            entry.waveform = *waveform;
        }
        const int lastCommand = zelk::kLastSequenceCommand;
        // Waveform and both effects are optional, so a row may hold only a note; fields left out
        // keep the entry's defaults.
        if (i < tokens.size() && !Effect(tokens[i++], lastCommand, entry.command1, entry.parameter1)) return false;
        if (i < tokens.size() && !Effect(tokens[i++], lastCommand, entry.command2, entry.parameter2)) return false;
        if (i < tokens.size()) return Fail(tokens[i], "expected the end of the sequence entry");
        in.sequence.push_back(entry);
        // The row's place is kept in step with the entries, so sequence row r can be found for
        // warnings.
        sequenceAt_.back().push_back(RowOf(tokens, first));
        return true;
    }

    bool SequenceNote(const Token& token, SongSequenceEntry& entry)
    {
        const std::string& t = token.text;
        if (!token.quoted) {
            if (IsEmptyField(t)) return true;
            if (t.size() >= 2 && t[0] == '=' && IsEmptyField(std::string_view(t).substr(1))) {
                entry.fixedNote = true;
                return true;
            }
            if (t.size() >= 2 && t[0] == '+') {
                if (const auto offset = DecimalValue(std::string_view(t).substr(1), zelk::kMaxRelativeNote)) {
                    // Offsets are stored one above their value so that 0 stays "no note": "+12"
                    // becomes note 13.
                    entry.note = static_cast<uint8_t>(*offset + 1);
                    return true;
                }
            }
            if (const auto note = ParseNoteName(t)) {
                entry.note = *note;
                // A note name marks the entry fixed; relative entries never are.
                entry.fixedNote = true;
                return true;
            }
        }
        return Fail(token, "expected a sequence note (+0..+" + std::to_string(zelk::kMaxRelativeNote) +
                               " relative, C-1.." + NoteName(zelk::kMaxNote) + " fixed, --- none), got '" + t + "'");
    }

    // "CPP" in hex, or an empty field for command 0 with parameter 0.
    bool Effect(const Token& token, int maxCommand, uint8_t& command, uint8_t& parameter)
    {
        const std::string& t = token.text;
        // A quoted token is never an empty field, so "..." in quotes is refused.
        if (!token.quoted && IsEmptyField(t)) {
            command = parameter = 0;
            return true;
        }
        // Three hex digits, the first at most maxCommand: "F06" gives command 15 and parameter 6.
        if (!token.quoted && t.size() == 3 && HexDigit(t[0]) >= 0 && HexDigit(t[0]) <= maxCommand &&
            HexDigit(t[1]) >= 0 && HexDigit(t[2]) >= 0) {
            command = static_cast<uint8_t>(HexDigit(t[0]));
            parameter = static_cast<uint8_t>(HexDigit(t[1]) * 16 + HexDigit(t[2]));
            return true;
        }
        char range[8];
        std::snprintf(range, sizeof range, "0..%X", maxCommand);
        // The example in the message matches the command range being asked for.
        const char* example = maxCommand == zelk::kLastSequenceCommand ? "401" : "F06";
        return Fail(token, std::string("expected a command (") + range + " and two hex digits, such as " + example +
                               ", or ... for none), got '" + t + "'");
    }

    bool TrackStart(const std::vector<Token>& tokens)
    {
        if (!ArgumentCount(tokens, 1, 1, "the track number (" + Range(0, zelk::kMaxTrackNumber) + ")")) return false;
        long number = 0;
        if (!Number(tokens[1], zelk::kMaxTrackNumber, "the track number", number)) return false;
        // The map is keyed by number, so tracks may come in any order with gaps, but each number
        // only once.
        if (!tracks_.emplace(static_cast<size_t>(number), TrackDraft{}).second) {
            return Fail(tokens[1], "track " + std::to_string(number) + " is given twice");
        }
        currentTrack_ = static_cast<size_t>(number);
        block_ = Block::Track;
        return true;
    }

    bool TrackRow(const std::vector<Token>& tokens)
    {
        // currentTrack_ always names a draft, because a track row is only parsed after TrackStart
        // set the block.
        TrackDraft& track = tracks_[currentTrack_];
        size_t row = track.steps.size();
        size_t i = 0;
        if (!RowLabel(tokens, true, row, i)) return false;
        const size_t first = i;
        // Limited here to the format's maximum; the song's own step count may be stated later, so
        // Finish checks that.
        if (row >= zelk::kMaxTrackLength) {
            return Fail(tokens[0], "a track has at most " + std::to_string(zelk::kMaxTrackLength) + " steps");
        }
        if (i == tokens.size()) return FailAtEnd("expected a note");
        SongStep step;
        const Token& note = tokens[i++];
        // "---" is no note; any quoted token falls to the error.
        if (!note.quoted && IsEmptyField(note.text)) {
            step.note = 0;
        } else if (const auto value = note.quoted ? std::nullopt : ParseNoteName(note.text)) {
            step.note = *value;
        } else {
            return Fail(note, "expected a note (C-1.." + NoteName(zelk::kHighestNote) + " such as C-3 or C#3, up to " +
                                  NoteName(zelk::kMaxNote) + ", or --- for none), got '" + note.text + "'");
        }
        if (i < tokens.size()) {
            const Token& instrument = tokens[i++];
            if (!instrument.quoted && IsEmptyField(instrument.text)) {
                step.instrument = 0;
            } else if (!instrument.quoted && AllDigits(instrument.text)) {
                if (!NumberInto(instrument, zelk::kMaxStepInstrument, "an instrument number", step.instrument))
                    return false;
            } else if (!instrument.quoted && IsIdentifier(instrument.text)) {
                // A name is resolved in Finish, because the instrument may be declared after the
                // track; until then the step keeps its default instrument.
                references_.push_back({currentTrack_, row, instrument.text, {line_, instrument.column}});
            } else {
                return Fail(instrument, "expected an instrument (a name, a number " +
                                            Range(1, zelk::kMaxStepInstrument) + ", or -- for none), got '" +
                                            instrument.text + "'");
            }
        }
        if (i < tokens.size() && !Effect(tokens[i++], zelk::kLastStepCommand, step.command, step.parameter))
            return false;
        if (i < tokens.size()) return Fail(tokens[i], "expected the end of the row (note, instrument, command)");
        // For a label that skips ahead the steps between are filled with empty steps; their places
        // point at this row, so any warning about them lands here.
        track.steps.resize(row);
        track.rows.resize(row, RowAt{{line_, tokens[0].column}});
        track.steps.push_back(step);
        track.rows.push_back(RowOf(tokens, first));
        return true;
    }

    bool PositionRow(const std::vector<Token>& tokens)
    {
        size_t row = song_.positions.size();
        size_t i = 0;
        if (!RowLabel(tokens, false, row, i)) return false;
        const size_t first = i;
        if (song_.positions.size() == zelk::kMaxPositions) {
            return Fail(tokens[0], "a song has at most " + std::to_string(zelk::kMaxPositions) + " positions");
        }
        SongPosition position;
        // Exactly kVoiceCount entries are required; a short row fails at the end of the line,
        // naming the missing voice.
        for (int v = 0; v < zelk::kVoiceCount; ++v, ++i) {
            if (i == tokens.size()) {
                return FailAtEnd("expected the track of voice " + std::to_string(v) + " (such as 3, 3+12 or 3-5)");
            }
            if (!VoiceEntry(tokens[i], position.track[v], position.transpose[v])) return false;
        }
        if (i < tokens.size()) return Fail(tokens[i], "expected the end of the position (four voices)");
        song_.positions.push_back(position);
        positionAt_.push_back(RowOf(tokens, first));
        return true;
    }

    bool VoiceEntry(const Token& token, uint8_t& track, int8_t& transpose)
    {
        const std::string& t = token.text;
        // The first '+' or '-' splits track from transpose, so "3-5" gives track 3 and -5, "3+12"
        // gives 12, and "3" gives 0.
        const size_t sign = t.find_first_of("+-");
        const std::string_view number = std::string_view(t).substr(0, sign);
        const auto trackValue = DecimalValue(number, zelk::kMaxTrackNumber);
        std::optional<long> semitones = 0;
        if (sign != std::string::npos) {
            // The size limit depends on the sign: a minus allows up to -kMinTranspose, a plus up
            // to kMaxTranspose.
            semitones = DecimalValue(std::string_view(t).substr(sign + 1),
                                     t[sign] == '-' ? -zelk::kMinTranspose : zelk::kMaxTranspose);
            if (semitones && t[sign] == '-') semitones = -*semitones;
        }
        // A leading sign leaves an empty track number, so "-5" is refused as well.
        if (token.quoted || !trackValue || !semitones) {
            return Fail(token, "expected a track " + Range(0, zelk::kMaxTrackNumber) + " with an optional transpose " +
                                   std::to_string(zelk::kMinTranspose) + "..+" + std::to_string(zelk::kMaxTranspose) +
                                   " (such as 3, 3+12 or 3-5), got '" + t + "'");
        }
        track = static_cast<uint8_t>(*trackValue);
        transpose = static_cast<int8_t>(*semitones);
        return true;
    }

    bool ExtraRow(const std::vector<Token>& tokens)
    {
        for (const Token& token : tokens) {
            // Each token is one byte of exactly two hex digits; a line may hold any number of
            // them.
            if (token.quoted || token.text.size() != 2 || HexDigit(token.text[0]) < 0 || HexDigit(token.text[1]) < 0) {
                return Fail(token, "expected a byte as two hex digits, got '" + token.text + "'");
            }
            song_.extraBytes.push_back(static_cast<uint8_t>(HexDigit(token.text[0]) * 16 + HexDigit(token.text[1])));
        }
        return true;
    }

    bool Finish()
    {
        size_t highest = 0;
        // With no track blocks, highest stays 0, so the song still gets one track (track 0), not
        // stored.
        for (const auto& [number, draft] : tracks_) highest = std::max(highest, number);
        song_.trackZeroStored = tracks_.count(0) != 0;
        // Every track from 0 to the highest gets trackLength empty steps; numbers never written
        // stay empty, and shorter drafts keep empty steps at their end.
        song_.tracks.assign(highest + 1, std::vector<SongStep>(song_.trackLength));
        for (auto& [number, draft] : tracks_) {
            if (draft.steps.size() > song_.trackLength) {
                // The error points at the first row past the song's step count, which is known
                // only now.
                return FailAt(draft.rows[song_.trackLength].start, "expected the end of track " +
                                                                       std::to_string(number) + ": tracks have " +
                                                                       std::to_string(song_.trackLength) + " steps");
            }
            std::copy(draft.steps.begin(), draft.steps.end(), song_.tracks[number].begin());
        }
        // Names are resolved after the tracks are built, because ResolveName writes into
        // song_.tracks.
        for (const NameReference& reference : references_) {
            if (!ResolveName(reference)) return false;
        }
        // With a name-table offset the names come from the raw bytes, so any song or instrument
        // name in the source is refused.
        if (song_.nameTableOffset && namedAt_.line) {
            return FailAt(namedAt_, "expected no names: with 'nametable' the names are in the raw bytes "
                                    "(see line " +
                                        std::to_string(nameTableAt_.line) + ")");
        }
        Warn();
        return true;
    }

    // Values the file can hold but the player does not play as meant compile
    // as written, with the model's warning at the place the source stated
    // them.  A warning about a value the source never stated (the restart
    // position of a song without positions or a restart line) is left out:
    // there is nothing in the text to change.
    void Warn()
    {
        for (SongWarning& warning : CheckSong(song_)) {
            if (const std::optional<Location> where = Locate(warning.place)) {
                // A warning whose place cannot be found, because the source never stated that
                // value, is dropped.
                warnings_.push_back({where->line, where->column, std::move(warning.message)});
            }
        }
        // Sorted by line and column; stable, so warnings at the same place keep CheckSong's order.
        std::stable_sort(warnings_.begin(), warnings_.end(), [](const SourceError& a, const SourceError& b) {
            return a.line != b.line ? a.line < b.line : a.column < b.column;
        });
    }

    std::optional<Location> Locate(const SongPlace& place) const
    {
        using Part = SongPlace::Part;
        switch (place.part) {
        case Part::Song: return Find(songAt_, place.field);
        case Part::Subsong:
            // Subsongs in a place are numbered from 1; index 0 and numbers past the stated starts
            // have no place.
            if (place.index == 0 || place.index > subsongAt_.size()) return std::nullopt;
            return subsongAt_[place.index - 1];
        case Part::Position:
            if (place.index >= positionAt_.size()) return std::nullopt;
            // For positions the place's row is the voice, which selects that voice's column.
            return positionAt_[place.index].Field(place.row);
        case Part::Track: {
            const auto track = tracks_.find(place.index);
            // Steps beyond the stated rows, such as the padding Finish adds, have no place.
            if (track == tracks_.end() || place.row >= track->second.rows.size()) return std::nullopt;
            return track->second.rows[place.row].Field(TrackFieldIndex(place.field));
        }
        case Part::Instrument:
            if (place.index >= instrumentAt_.size()) return std::nullopt;
            return Find(instrumentAt_[place.index], place.field);
        case Part::Sequence:
            if (place.index >= sequenceAt_.size() || place.row >= sequenceAt_[place.index].size()) return std::nullopt;
            return sequenceAt_[place.index][place.row].Field(SequenceFieldIndex(place.field));
        }
        return std::nullopt;
    }

    bool ResolveName(const NameReference& reference)
    {
        std::vector<size_t> numbers;
        // Every instrument with that name is collected, so both a missing and a shared name can be
        // reported.
        for (size_t n = 1; n <= song_.InstrumentCount(); ++n) {
            if (song_.instruments[n].name == reference.name) numbers.push_back(n);
        }
        if (numbers.empty())
            return FailAt(reference.where, "expected an instrument name; no instrument is called " +
                                               EscapeText(reference.name, TextEscape::Quoted));
        if (numbers.size() > 1) {
            return FailAt(reference.where, "instrument name " + EscapeText(reference.name, TextEscape::Quoted) +
                                               " is used by instruments " + std::to_string(numbers[0]) + " and " +
                                               std::to_string(numbers[1]) + "; expected the number instead");
        }
        // A step's instrument field holds at most kMaxStepInstrument, so a higher instrument can
        // only be named, never started by a step.
        if (numbers[0] > zelk::kMaxStepInstrument) {
            return FailAt(reference.where, "instrument " + EscapeText(reference.name, TextEscape::Quoted) +
                                               " is number " + std::to_string(numbers[0]) +
                                               "; steps can only start instruments " +
                                               Range(1, zelk::kMaxStepInstrument));
        }
        song_.tracks[reference.track][reference.step].instrument = static_cast<uint8_t>(numbers[0]);
        return true;
    }

    SongFile& song_;
    SourceError& error_;
    int line_ = 0;
    int lineLength_ = 0;
    Block block_ = Block::None;
    std::set<std::string> topSeen_;
    std::set<std::string> instrumentSeen_;
    // Keyed by track number in ascending order, holding each track's steps and row places until
    // Finish copies them into the song.
    std::map<size_t, TrackDraft> tracks_;
    size_t currentTrack_ = 0;
    // Instrument names used in track steps, resolved in Finish once every instrument is known.
    std::vector<NameReference> references_;
    // Where each value was stated, for the warnings; instruments and their
    // sequences by instrument number (element 0 unused).
    FieldsAt songAt_;
    std::vector<Location> subsongAt_;
    std::vector<RowAt> positionAt_;
    std::vector<FieldsAt> instrumentAt_ = std::vector<FieldsAt>(1);
    std::vector<std::vector<RowAt>> sequenceAt_ = std::vector<std::vector<RowAt>>(1);
    std::vector<SourceError> warnings_;
    // Where the first name was written; a line of 0 means none.
    Location namedAt_;
    // The nametable line, named in the error when names clash with it.
    Location nameTableAt_;
};

} // namespace

bool ParseSongSource(std::string_view text, SongFile& song, SourceError& error, std::vector<SourceError>* warnings)
{
    SourceParser parser(song, error);
    if (!parser.Parse(text)) return false;
    // Warnings are handed over only on success, and only when a list is given.
    if (warnings) *warnings = parser.TakeWarnings();
    return true;
}

std::string FormatSourceError(const std::string& file, const SourceError& error)
{
    // Gives "song.txt:12:5: message", the file:line:column form many editors can jump to.
    return file + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": " + error.message;
}

bool CompileSongSource(const std::string& path, std::string_view text, std::vector<uint8_t>& bytes, std::string& error,
                       std::vector<std::string>& warnings)
{
    // Cleared first so a failed compile never leaves warnings from an earlier call.
    warnings.clear();
    SongFile song;
    SourceError mistake;
    std::vector<SourceError> found;
    if (!ParseSongSource(text, song, mistake, &found)) {
        error = FormatSourceError(path, mistake);
        return false;
    }
    for (SourceError& warning : found) {
        // Each warning keeps its line and column, with "warning: " placed before the message.
        warning.message = "warning: " + warning.message;
        warnings.push_back(FormatSourceError(path, warning));
    }
    std::string problem;
    if (!EncodeSong(song, bytes, problem)) {
        // Encoding errors have no source position, so only the path is put in front.
        error = path + ": " + problem;
        return false;
    }
    return true;
}
