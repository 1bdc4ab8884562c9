// Small Zelk song files made in the tests: positions, tracks, instruments and
// subsongs given as plain fields (any value; each is cut to its bits) and
// packed by the format's own encoders.  Defaults make a song that sounds: one
// instrument at full volume after a one-tick attack.
#pragma once

#include "replayer/ZelkFormat.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One track step. Each field is cut to its low byte when packed, so note 300 is written as 44 and
// -1 as 255.
struct StepFields {
    int note = 0;
    int instrument = 0;
    int command = 0;
    int parameter = 0;
};

// One instrument-sequence entry, packed the same way, with each number cut to a byte.
struct SequenceFields {
    int command1 = 0;
    int parameter1 = 0;
    int command2 = 0;
    int parameter2 = 0;
    int waveform = 0; // 0 keep, 1 triangle, 2 sawtooth, 3 square, 4 noise
    int note = 0;
    bool fixedNote = false;
};

// The defaults give an instrument that sounds: full volume, a one-tick attack to 64, and no decay,
// sustain or release length. The name is written to the name table, not to the instrument header.
struct InstrumentFields {
    std::string name = "lead";
    int volume = 64;
    int waveLength = 5;
    int attackLength = 1;
    int attackVolume = 64;
    int decayLength = 0;
    int decayVolume = 64;
    int sustainLength = 0;
    int releaseLength = 0;
    int releaseVolume = 64;
    int filterLower = 32;
    int filterUpper = 32;
    int filterSpeed = 0;
    int squareLower = 0;
    int squareUpper = 0;
    int squareSpeed = 0;
    int vibratoDelay = 0;
    int vibratoDepth = 0;
    int vibratoSpeed = 0;
    bool hardCutRelease = false;
    int hardCutLength = 0;
    int sequenceSpeed = 0;
    std::vector<SequenceFields> sequence;
};

// Track numbers are cut to unsigned bytes and transposes to signed ones, so a transpose of 200 is
// stored as -56.
struct PositionFields {
    std::array<int, 4> track{0, 0, 0, 0};
    std::array<int, 4> transpose{0, 0, 0, 0};
};

// Holds a song as plain fields. Build packs them in file order: header, subsong starts, positions,
// tracks, instruments with their sequences, then the name table.
struct SongBuilder {
    std::string name = "fixture";
    int version = 1;
    int multiplier = 1; // stored in bits 6..4 of byte 6
    // When false, Build leaves track 0 out of the file and the header says so.
    bool trackZeroStored = true;
    int restartPosition = 0;
    // Build writes exactly this many steps per track: shorter tracks are padded with empty steps
    // and longer ones are cut.
    int trackLength = 4;
    std::vector<PositionFields> positions{PositionFields{}};
    // One track of four empty steps, matching the default trackLength.
    std::vector<std::vector<StepFields>> tracks{std::vector<StepFields>(4)};
    // Instrument n is element n; element 0 is never used or written.
    std::vector<InstrumentFields> instruments{InstrumentFields{}, InstrumentFields{}};
    // Each start is written as one word after the header.
    std::vector<int> subsongStarts;

    // Header counts written as they are, so tests can make them disagree with the data.
    int positionCountOverride = -1;
    // By default the highest track is tracks.size() - 1, which counts track 0 even when it is not
    // stored.
    int highestTrackOverride = -1;
    int instrumentCountOverride = -1;
    // Overrides only the offset written into the header; the name table itself still follows the
    // data.
    int nameTableOffsetOverride = -1;

    // The track's step, growing the track list as needed.
    StepFields& Step(int track, int step)
    {
        // New tracks come with trackLength empty steps.
        if (static_cast<int>(tracks.size()) <= track) tracks.resize(track + 1, std::vector<StepFields>(trackLength));
        // Every track is fitted to the current trackLength, so setting trackLength before calling
        // Step pads or trims them all. The step index is not checked and must be below
        // trackLength.
        for (auto& t : tracks) t.resize(trackLength);
        return tracks[track][step];
    }

    std::vector<uint8_t> Build() const
    {
        std::vector<uint8_t> out;
        // Header() takes its counts from the fields or from the overrides; the offset word is
        // written only once the data's size is known.
        zelk::EncodeHeader(Header(), Append(out, zelk::kHeaderSize)); // the name table offset comes last
        for (int start : subsongStarts) zelk::WriteWord(Append(out, zelk::kSubsongEntrySize), start);
        for (const PositionFields& p : positions) zelk::EncodePosition(Stored(p), Append(out, zelk::kPositionSize));
        // Track 0 is skipped when it is not stored, and the rest are written in order.
        for (size_t t = trackZeroStored ? 0 : 1; t < tracks.size(); ++t) {
            for (int s = 0; s < trackLength; ++s) {
                // Steps past a track's end are written empty.
                const StepFields step = s < static_cast<int>(tracks[t].size()) ? tracks[t][s] : StepFields{};
                zelk::EncodeStep(Stored(step), Append(out, zelk::kStepSize));
            }
        }
        // Instruments are written from 1 on, each header carrying its sequence length and followed
        // by its entries.
        for (size_t n = 1; n < instruments.size(); ++n) {
            const InstrumentFields& i = instruments[n];
            zelk::EncodeInstrumentHeader(Stored(i), static_cast<int32_t>(i.sequence.size()),
                                         Append(out, zelk::kInstrumentHeaderSize));
            for (const SequenceFields& e : i.sequence) {
                zelk::EncodeSequenceEntry(Stored(e), Append(out, zelk::kSequenceEntrySize));
            }
        }
        // Everything written so far is data, so its size is the offset where the name table
        // starts.
        const int nameTable = static_cast<int>(out.size());
        // The override replaces only this word, so a test can point it anywhere while the names
        // still follow the data.
        zelk::WriteWord(out.data() + zelk::kNameTableOffsetAt,
                        nameTableOffsetOverride >= 0 ? nameTableOffsetOverride : nameTable);
        // The name table holds the song name, then each instrument's name from 1 up, each ended by
        // a 0 byte.
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
        for (size_t n = 1; n < instruments.size(); ++n) {
            out.insert(out.end(), instruments[n].name.begin(), instruments[n].name.end());
            out.push_back(0);
        }
        return out;
    }

private:
    // Each count comes from the fields unless its override is 0 or more.
    zelk::Header Header() const
    {
        zelk::Header header;
        header.version = version;
        header.trackZeroStored = trackZeroStored;
        header.tickRateMultiplier = multiplier;
        header.positionCount = positionCountOverride >= 0 ? positionCountOverride : static_cast<int>(positions.size());
        header.restartPosition = restartPosition;
        header.trackLength = trackLength;
        header.highestTrack = highestTrackOverride >= 0 ? highestTrackOverride : static_cast<int>(tracks.size()) - 1;
        // Element 0 is not an instrument, so the default two elements count as one.
        header.instrumentCount =
            instrumentCountOverride >= 0 ? instrumentCountOverride : static_cast<int>(instruments.size()) - 1;
        header.subsongCount = static_cast<int>(subsongStarts.size());
        return header;
    }

    static zelk::PositionEntry Stored(const PositionFields& p)
    {
        zelk::PositionEntry entry;
        for (int v = 0; v < zelk::kVoiceCount; ++v) {
            entry.track[v] = static_cast<uint8_t>(p.track[v]);
            entry.transpose[v] = static_cast<int8_t>(p.transpose[v]);
        }
        return entry;
    }

    static zelk::Step Stored(const StepFields& s)
    {
        return zelk::Step{static_cast<uint8_t>(s.note), static_cast<uint8_t>(s.instrument),
                          static_cast<uint8_t>(s.command), static_cast<uint8_t>(s.parameter)};
    }

    static zelk::SequenceEntryFields Stored(const SequenceFields& e)
    {
        return zelk::SequenceEntryFields{static_cast<uint8_t>(e.note),       e.fixedNote,
                                         static_cast<uint8_t>(e.waveform),   static_cast<uint8_t>(e.command1),
                                         static_cast<uint8_t>(e.parameter1), static_cast<uint8_t>(e.command2),
                                         static_cast<uint8_t>(e.parameter2)};
    }

    static zelk::InstrumentHeader Stored(const InstrumentFields& i)
    {
        zelk::InstrumentHeader h;
        h.volume = static_cast<uint8_t>(i.volume);
        h.waveLength = static_cast<uint8_t>(i.waveLength);
        h.attackLength = static_cast<uint8_t>(i.attackLength);
        h.attackVolume = static_cast<uint8_t>(i.attackVolume);
        h.decayLength = static_cast<uint8_t>(i.decayLength);
        h.decayVolume = static_cast<uint8_t>(i.decayVolume);
        h.sustainLength = static_cast<uint8_t>(i.sustainLength);
        h.releaseLength = static_cast<uint8_t>(i.releaseLength);
        h.releaseVolume = static_cast<uint8_t>(i.releaseVolume);
        h.unusedBytes = {0xAA, 0xBB, 0xCC}; // not read by the player
        h.filterLowerLimit = static_cast<uint8_t>(i.filterLower);
        h.filterUpperLimit = static_cast<uint8_t>(i.filterUpper);
        h.filterSpeed = static_cast<uint8_t>(i.filterSpeed);
        h.vibratoDelay = static_cast<uint8_t>(i.vibratoDelay);
        h.vibratoDepth = static_cast<uint8_t>(i.vibratoDepth);
        h.vibratoSpeed = static_cast<uint8_t>(i.vibratoSpeed);
        h.hardCutRelease = i.hardCutRelease;
        h.hardCutLength = static_cast<uint8_t>(i.hardCutLength);
        h.squareLowerLimit = static_cast<uint8_t>(i.squareLower);
        h.squareUpperLimit = static_cast<uint8_t>(i.squareUpper);
        h.squareSpeed = static_cast<uint8_t>(i.squareSpeed);
        h.sequenceSpeed = static_cast<uint8_t>(i.sequenceSpeed);
        return h;
    }

    // Appends size bytes to fill in; returns where they start.
    static uint8_t* Append(std::vector<uint8_t>& out, size_t size)
    {
        out.resize(out.size() + size);
        // The pointer is only good until out grows again, so each caller fills its bytes before
        // the next Append.
        return out.data() + out.size() - size;
    }
};

// A short song in which all four voices sound at once, using every kind of
// waveform, modulation and most step commands: for renders, benchmarks and
// fuzz seeds.  Three positions, restart at 1, one subsong from position 2.
inline SongBuilder DemoSong(int multiplier = 1)
{
    SongBuilder song;
    song.name = "demo";
    song.multiplier = multiplier;
    song.trackLength = 16;
    song.restartPosition = 1;
    song.subsongStarts = {2};
    // Position 1 transposes voice 0 by 5 and voice 1 by -7. Position 2 puts track 4 on voice 0 and
    // raises voice 1 by 12; the subsong starts there.
    song.positions = {PositionFields{{0, 1, 2, 3}, {0, 0, 0, 0}}, PositionFields{{0, 1, 2, 3}, {5, -7, 0, 0}},
                      PositionFields{{4, 1, 2, 3}, {0, 12, 0, 0}}};

    // Instrument 1 has a three-tick attack, a decay to 40, a release of 20 to 8 and vibrato after
    // 6, with sequence notes 1, 13 and 8.
    InstrumentFields tri;
    tri.name = "triangle lead";
    tri.attackLength = 3;
    tri.decayLength = 6;
    tri.decayVolume = 40;
    tri.sustainLength = 10;
    tri.releaseLength = 20;
    tri.releaseVolume = 8;
    tri.vibratoDelay = 6;
    tri.vibratoDepth = 6;
    tri.vibratoSpeed = 5;
    tri.sequenceSpeed = 2;
    tri.sequence = {SequenceFields{.waveform = 1, .note = 1}, SequenceFields{.note = 13},
                    SequenceFields{.command1 = 5, .parameter1 = 0, .note = 8}};

    // Instrument 2 has volume 50 and filter limits 8 and 56 at speed 2, and its first sequence
    // entry selects the sawtooth.
    InstrumentFields saw;
    saw.name = "filtered saw";
    saw.waveLength = 4;
    saw.volume = 50;
    saw.filterLower = 8;
    saw.filterUpper = 56;
    saw.filterSpeed = 2;
    saw.sequence = {SequenceFields{.command1 = 4, .parameter1 = 0x10, .waveform = 2, .note = 1},
                    SequenceFields{.command1 = 2, .parameter1 = 3}};

    // Instrument 3 has square limits 8 and 56 at speed 1, and its sequence selects the square.
    InstrumentFields square;
    square.name = "pulse";
    square.attackLength = 2;
    square.squareLower = 8;
    square.squareUpper = 56;
    square.squareSpeed = 1;
    square.sequence = {SequenceFields{.command1 = 3, .parameter1 = 32, .command2 = 4, .parameter2 = 1, .waveform = 3,
                                    .note = 1}};

    // Instrument 4 plays noise at fixed note 40, then triangle, with hard cut length 2,
    // hardCutRelease set and release volume 0.
    InstrumentFields noise;
    noise.name = "hat";
    noise.waveLength = 0;
    noise.decayLength = 4;
    noise.decayVolume = 10;
    noise.hardCutLength = 2;
    noise.hardCutRelease = true;
    noise.releaseVolume = 0;
    noise.sequence = {SequenceFields{.waveform = 4, .note = 40, .fixedNote = true},
                      SequenceFields{.command1 = 6, .parameter1 = 100, .waveform = 1}};
    // Element 0 is the unused slot, so tri, saw, square and noise are instruments 1 to 4.
    song.instruments = {InstrumentFields{}, tri, saw, square, noise};

    // Grows the list to five tracks and sizes every track to 16 steps before the loop fills them.
    song.Step(4, 15);
    // Bass notes, with 0 for a rest. Track 0 plays each one 12 above with instrument 1 and track 4
    // plays it 24 above, so 13 becomes 25 and 37. Track 3 plays note 37 with the noise instrument
    // on even steps.
    const int bass[16] = {13, 0, 13, 0, 20, 0, 18, 0, 13, 0, 25, 0, 23, 0, 20, 0};
    for (int s = 0; s < 16; ++s) {
        song.Step(0, s) = {bass[s] ? bass[s] + 12 : 0, bass[s] ? 1 : 0, 0, 0};
        song.Step(3, s) = {s % 2 ? 0 : 37, s % 2 ? 0 : 4, 0, 0};
        song.Step(4, s) = {bass[s] ? bass[s] + 24 : 0, bass[s] ? 1 : 0, s == 6 ? 0x4 : 0, 0};
    }
    // The steps below overwrite ones the loop wrote, so they must come after it.
    song.Step(0, 5) = {0, 0, 0x3, 0x08};
    song.Step(0, 6) = {30, 0, 0x3, 0x00};
    song.Step(0, 14) = {0, 0, 0xA, 0x02};
    // C 48 is C 0x30, which sets note volume 48 in the sequencer tests.
    song.Step(1, 0) = {25, 2, 0xC, 48};
    song.Step(1, 4) = {0, 0, 0x1, 0x02};
    // E 0x13 is a fine slide up by 3.
    song.Step(1, 8) = {32, 2, 0xE, 0x13};
    song.Step(1, 12) = {0, 0, 0x2, 0x01};
    song.Step(2, 0) = {37, 3, 0xF, 5};
    // Command 9 with 20, inside the 0..64 square widths.
    song.Step(2, 8) = {44, 3, 0x9, 20};
    // E D2 delays note 42 by two ticks.
    song.Step(2, 12) = {42, 0, 0xE, 0xD2};
    // E C1 cuts after one tick.
    song.Step(3, 15) = {0, 0, 0xE, 0xC1};
    // Voice 0 plays track 4 only in position 2, the last one, so this break goes to the restart:
    // position 1, step 4.
    song.Step(4, 15) = {0, 0, 0xD, 0x04};
    return song;
}
