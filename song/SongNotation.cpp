// Spellings of the song source.
#include "song/SongNotation.h"

#include "song/TextEscape.h"

#include <cctype>
#include <cstdio>

namespace {

const char* const kNoteLetters[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
// Index 0 is an empty placeholder so a waveform number indexes the table directly; WaveformName
// never returns it.
const char* const kWaveformNames[zelk::kHighestWaveform + 1] = {"", "tri", "saw", "sqr", "noi"};

} // namespace

std::string NoteName(uint8_t note)
{
    const int index = note - 1;
    // Note 1 is index 0; index % 12 picks the letters and index / 12 the octave, so note 16 gives
    // index 15, "D#" and octave '2', "D#2".
    return std::string(kNoteLetters[index % 12]) + static_cast<char>('1' + index / 12);
}

std::optional<uint8_t> ParseNoteName(std::string_view text)
{
    if (text.size() != 3 || text[2] < '1' || text[2] > '6') return std::nullopt;
    // Only the letter is upper-cased; the second character must be exactly '-' or '#' as in the
    // table.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    for (int semitone = 0; semitone < 12; ++semitone) {
        if (kNoteLetters[semitone][0] == letter && kNoteLetters[semitone][1] == text[1]) {
            // "d#2" matches semitone 3 in octave digit '2', giving (1 * 12) + 3 + 1 = 16, the same
            // number NoteName turns back into "D#2".
            const int note = (text[2] - '1') * 12 + semitone + 1;
            if (note > zelk::kMaxNote) return std::nullopt;
            return static_cast<uint8_t>(note);
        }
    }
    return std::nullopt;
}

bool IsEmptyField(std::string_view text)
{
    // An empty string is not an empty field, so a missing field is told apart from "---".
    if (text.empty()) return false;
    const char mark = text[0];
    // Every character must equal the first, so "---" and "..." qualify but a mix such as "-." does
    // not.
    if (mark != '-' && mark != '.') return false;
    for (char c : text) {
        if (c != mark) return false;
    }
    return true;
}

std::string WaveformName(uint8_t waveform)
{
    // Waveforms outside 1..kHighestWaveform are written as plain decimal digits.
    if (waveform >= 1 && waveform <= zelk::kHighestWaveform) return kWaveformNames[waveform];
    return std::to_string(waveform);
}

std::optional<uint8_t> ParseWaveformName(std::string_view text)
{
    for (uint8_t w = 1; w <= zelk::kHighestWaveform; ++w) {
        if (text == kWaveformNames[w]) return w;
    }
    // A single digit up to kMaxSequenceWaveform is accepted, so values without a name can still be
    // written.
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '0' + zelk::kMaxSequenceWaveform) {
        return static_cast<uint8_t>(text[0] - '0');
    }
    return std::nullopt;
}

bool IsIdentifier(std::string_view text)
{
    // The first character must be a letter or '_'; later ones may also be digits or '-', so "C-3"
    // also counts as an identifier.
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) return false;
    for (char c : text) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    }
    return true;
}

std::string NameText(std::string_view name)
{
    return IsIdentifier(name) ? std::string(name) : EscapeText(name, TextEscape::Quoted);
}

std::string EffectText(uint8_t command, uint8_t parameter)
{
    // Both zero gives "..."; a zero command with a nonzero parameter is still written in hex so
    // its parameter survives.
    if (command == 0 && parameter == 0) return "...";
    char text[4];
    std::snprintf(text, sizeof text, "%X%02X", command & zelk::kMaxStepCommand, parameter);
    return text;
}

std::string HexText(int value, int digits)
{
    std::string text;
    // The do-while emits at least one digit, so HexText(0, 0) gives "0", and it keeps prepending
    // zeros until digits is reached.
    do {
        text.insert(text.begin(), "0123456789ABCDEF"[value & 15]);
        value >>= 4;
    } while (value > 0 || static_cast<int>(text.size()) < digits);
    return text;
}
