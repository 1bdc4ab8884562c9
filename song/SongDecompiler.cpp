// Writes the song source: header, instruments, positions, tracks, then any
// extra bytes; fields in aligned columns so that sources diff well.
#include "song/SongDecompiler.h"

#include "song/SongNotation.h"

#include <algorithm>
#include <cstdio>

namespace {

// Pads on the right only; text already at or over width is returned unchanged, so a long token
// widens its column instead of being cut.
std::string Padded(std::string text, size_t width)
{
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string Label(size_t index, size_t width)
{
    char text[16];
    // The width is passed through '*' and zero-fills, so index 5 at width 2 gives "05:" and at
    // width 3 gives "005:".
    std::snprintf(text, sizeof text, "%0*zu:", static_cast<int>(width), index);
    return text;
}

size_t DigitsOf(size_t value)
{
    return std::to_string(value).size();
}

std::string Number(unsigned value)
{
    return std::to_string(value);
}

class Decompiler {
public:
    explicit Decompiler(const SongFile& song) : song_(song) {}

    // The order of sections matches the source layout the parser reads, and ChooseInstrumentTokens
    // must run before any Track call, because Track reads instrumentTokens_ and instrumentWidth_.
    std::string Run()
    {
        Header();
        for (size_t n = 1; n <= song_.InstrumentCount(); ++n) Instrument(n);
        Positions();
        ChooseInstrumentTokens();
        // Track 0 is written only when the file stores it; the parser sets trackZeroStored only
        // when a "track 0" block appears, so both directions agree.
        for (size_t t = song_.trackZeroStored ? 0 : 1; t < song_.tracks.size(); ++t) Track(t);
        Extra();
        return out_;
    }

private:
    void Line(const std::string& text) { out_ += text + "\n"; }

    void Header()
    {
        Line("# Zelk song source; 'zelk compile' turns it into a song file.");
        // An empty song name writes no "song" line, and the parser then leaves the name empty.
        if (!song_.name.empty()) Line("song " + NameText(song_.name));
        Line("version " + Number(song_.version));
        Line("multiplier " + Number(song_.tickRateMultiplier));
        Line("steps " + Number(song_.trackLength));
        Line("restart " + Number(song_.restartPosition));
        if (!song_.subsongStarts.empty()) {
            std::string line = "subsongs";
            for (uint16_t start : song_.subsongStarts) line += " " + Number(start);
            Line(line);
        }
        // The nametable line is written only for a set offset, so an unset offset stays unset
        // after parsing.
        if (song_.nameTableOffset) {
            Line("# The name table does not follow the instruments: it is read at this byte offset.");
            Line("nametable " + Number(*song_.nameTableOffset));
        }
    }

    void Instrument(size_t number)
    {
        const SongInstrument& in = song_.instruments[number];
        Line("");
        Line("instrument " + Number(static_cast<unsigned>(number)) + (in.name.empty() ? "" : " " + NameText(in.name)));
        Line("  volume " + Number(in.volume));
        Line("  wavelength " + Number(in.waveLength));
        // A setting whose values are all zero is not written; the parser assigns only the settings
        // it reads.
        if (in.attackLength || in.attackVolume)
            Line("  attack " + Number(in.attackLength) + " " + Number(in.attackVolume));
        if (in.decayLength || in.decayVolume) Line("  decay " + Number(in.decayLength) + " " + Number(in.decayVolume));
        if (in.sustainLength) Line("  sustain " + Number(in.sustainLength));
        if (in.releaseLength || in.releaseVolume) {
            Line("  release " + Number(in.releaseLength) + " " + Number(in.releaseVolume));
        }
        if (in.vibratoDelay || in.vibratoDepth || in.vibratoSpeed) {
            Line("  vibrato " + Number(in.vibratoDelay) + " " + Number(in.vibratoDepth) + " " +
                 Number(in.vibratoSpeed));
        }
        if (in.hardCutLength || in.hardCutRelease) {
            // The word "release" is written only when hardCutRelease is set, which is how the
            // parser reads it back.
            Line("  hardcut " + Number(in.hardCutLength) + (in.hardCutRelease ? " release" : ""));
        }
        if (in.squareLowerLimit || in.squareUpperLimit || in.squareSpeed) {
            Line("  square " + Number(in.squareLowerLimit) + " " + Number(in.squareUpperLimit) + " " +
                 Number(in.squareSpeed));
        }
        if (in.filterLowerLimit || in.filterUpperLimit || in.filterSpeed) {
            Line("  filter " + Number(in.filterLowerLimit) + " " + Number(in.filterUpperLimit) + " " +
                 Number(in.filterSpeed));
        }
        // The unused header bytes and spare bits are kept so that a file with odd values in them
        // still compiles to the same bytes.
        if (in.unusedBytes[0] || in.unusedBytes[1] || in.unusedBytes[2] || in.unusedHighBits) {
            Line("  unused " + Number(in.unusedBytes[0]) + " " + Number(in.unusedBytes[1]) + " " +
                 Number(in.unusedBytes[2]) + " " + Number(in.unusedHighBits));
        }
        // The speed line is also written when the speed is 0 but entries follow.
        if (in.sequenceSpeed || !in.sequence.empty()) Line("  sequence " + Number(in.sequenceSpeed));
        for (const SongSequenceEntry& e : in.sequence) {
            std::string note = "---";
            // A fixed entry without a note is written "=--" so the parser can still tell it from
            // an empty "---" entry.
            if (e.fixedNote) note = e.note ? NoteName(e.note) : "=--";
            else if (e.note) note = "+" + Number(e.note - 1u);
            const std::string wave = e.waveform ? WaveformName(e.waveform) : "---";
            Line("    " + Padded(note, 4) + Padded(wave, 4) + EffectText(e.command1, e.parameter1) + " " +
                 EffectText(e.command2, e.parameter2));
        }
    }

    void Positions()
    {
        if (song_.positions.empty()) return;
        // The label width follows the highest index, so 150 positions give labels 000: to 149:,
        // and never fewer than two digits.
        const size_t width = std::max<size_t>(2, DigitsOf(song_.positions.size() - 1));
        Line("");
        Line("positions");
        // The header's blank run is one wider than the label to cover its colon, and each entry is
        // padded to 7, the width of "voice N", so the heading lines up over the columns.
        Line("# " + std::string(width + 1, ' ') + " voice 0 voice 1 voice 2 voice 3");
        for (size_t p = 0; p < song_.positions.size(); ++p) {
            const SongPosition& position = song_.positions[p];
            std::string line = "  " + Label(p, width);
            for (int v = 0; v < zelk::kVoiceCount; ++v) {
                std::string entry = Number(position.track[v]);
                if (position.transpose[v] > 0) entry += "+" + std::to_string(position.transpose[v]);
                if (position.transpose[v] < 0) entry += std::to_string(position.transpose[v]);
                // The last voice is not padded, so lines carry no trailing spaces.
                line += " " + (v == zelk::kVoiceCount - 1 ? entry : Padded(entry, 7));
            }
            Line(line);
        }
    }

    // Steps name an instrument when its name is a word no other instrument
    // shares; otherwise they give its number.
    void ChooseInstrumentTokens()
    {
        // The table is indexed directly by step.instrument, and slot 0 ("--") is the empty
        // instrument.
        instrumentTokens_.assign(zelk::kMaxStepInstrument + 1, "");
        instrumentTokens_[0] = "--";
        for (size_t n = 1; n <= zelk::kMaxStepInstrument; ++n) {
            char number[4];
            std::snprintf(number, sizeof number, "%02zu", n);
            instrumentTokens_[n] = number;
            // Numbers above the song's instrument count keep their two-digit form, so steps that
            // name a missing instrument still round-trip.
            if (n > song_.InstrumentCount()) continue;
            const std::string& name = song_.instruments[n].name;
            // Counts from element 1 because element 0 is the unused placeholder; an instrument's
            // own name is counted too, so 1 means no other instrument shares it.
            const bool unique = std::count_if(song_.instruments.begin() + 1, song_.instruments.end(),
                                              [&](const SongInstrument& other) { return other.name == name; }) == 1;
            // An empty name is never an identifier, so unnamed instruments always get their
            // number.
            if (IsIdentifier(name) && unique) instrumentTokens_[n] = name;
        }
        // The column is as wide as the widest token any step actually uses, at least 2.
        instrumentWidth_ = 2;
        for (const auto& track : song_.tracks) {
            for (const SongStep& step : track) {
                instrumentWidth_ = std::max(instrumentWidth_, instrumentTokens_[step.instrument].size());
            }
        }
    }

    void Track(size_t number)
    {
        // Step labels are as wide as the highest step index: steps 64 gives labels 00 to 63, and a
        // length of 0 still gets width 2.
        const size_t width = std::max<size_t>(2, song_.trackLength ? DigitsOf(song_.trackLength - 1u) : 1);
        Line("");
        Line("track " + Number(static_cast<unsigned>(number)));
        for (size_t s = 0; s < song_.tracks[number].size(); ++s) {
            const SongStep& step = song_.tracks[number][s];
            // Empty notes are written "---" and padded to 4, the width of a note name plus a
            // space.
            Line("  " + Label(s, width) + " " + Padded(step.note ? NoteName(step.note) : "---", 4) +
                 Padded(instrumentTokens_[step.instrument], instrumentWidth_ + 1) +
                 EffectText(step.command, step.parameter));
        }
    }

    void Extra()
    {
        if (song_.extraBytes.empty()) return;
        Line("");
        // The heading follows the model's two meanings of extraBytes: all bytes after the
        // instruments when a name-table offset is set, otherwise only the bytes after the names.
        Line(song_.nameTableOffset ? "# Every byte after the instruments." : "# Bytes after the names.");
        Line("extra");
        for (size_t i = 0; i < song_.extraBytes.size(); i += 16) {
            // Sixteen bytes per line, each as " %02X" after a leading space, so a line reads "  0A
            // FF ...", which ExtraRow reads back as two-hex-digit tokens.
            std::string line = " ";
            for (size_t j = i; j < std::min(i + 16, song_.extraBytes.size()); ++j) {
                char byte[4];
                std::snprintf(byte, sizeof byte, " %02X", song_.extraBytes[j]);
                line += byte;
            }
            Line(line);
        }
    }

    const SongFile& song_;
    std::string out_;
    std::vector<std::string> instrumentTokens_;
    size_t instrumentWidth_ = 2;
};

} // namespace

std::string DecompileSong(const SongFile& song)
{
    return Decompiler(song).Run();
}
