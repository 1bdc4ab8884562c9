// Small Zelk song files made in the tests: positions, tracks, instruments and
// subsongs given as plain fields, encoded byte by byte as the format lays
// them out.  Defaults make a song that sounds: one instrument at full volume
// after a one-tick attack.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct StepFields {
    int note = 0;
    int instrument = 0;
    int command = 0;
    int parameter = 0;
};

struct SequenceFields {
    int command1 = 0;
    int parameter1 = 0;
    int command2 = 0;
    int parameter2 = 0;
    int waveform = 0; // 0 keep, 1 triangle, 2 sawtooth, 3 square, 4 noise
    int note = 0;
    bool fixedNote = false;
};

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

struct PositionFields {
    std::array<int, 4> track{0, 0, 0, 0};
    std::array<int, 4> transpose{0, 0, 0, 0};
};

struct SongBuilder {
    std::string name = "fixture";
    int version = 1;
    int multiplier = 1; // stored in bits 6..4 of byte 6
    bool trackZeroStored = true;
    int restartPosition = 0;
    int trackLength = 4;
    std::vector<PositionFields> positions{PositionFields{}};
    std::vector<std::vector<StepFields>> tracks{std::vector<StepFields>(4)};
    std::vector<InstrumentFields> instruments{InstrumentFields{}};
    std::vector<int> subsongStarts;

    // Header counts written as they are, so tests can make them disagree with the data.
    int positionCountOverride = -1;
    int highestTrackOverride = -1;
    int instrumentCountOverride = -1;
    int nameTableOffsetOverride = -1;

    // The track's step, growing the track list as needed.
    StepFields& Step(int track, int step)
    {
        if (static_cast<int>(tracks.size()) <= track) tracks.resize(track + 1, std::vector<StepFields>(trackLength));
        for (auto& t : tracks) t.resize(trackLength);
        return tracks[track][step];
    }

    std::vector<uint8_t> Build() const
    {
        std::vector<uint8_t> out{'Z', 'L', 'K', static_cast<uint8_t>(version), 0, 0};
        const int positionCount = positionCountOverride >= 0 ? positionCountOverride : static_cast<int>(positions.size());
        const int highestTrack = highestTrackOverride >= 0 ? highestTrackOverride : static_cast<int>(tracks.size()) - 1;
        const int instrumentCount =
            instrumentCountOverride >= 0 ? instrumentCountOverride : static_cast<int>(instruments.size());
        out.push_back(static_cast<uint8_t>((trackZeroStored ? 0 : 0x80) | ((multiplier & 7) << 4) |
                                           ((positionCount >> 8) & 15)));
        out.push_back(static_cast<uint8_t>(positionCount));
        Put16(out, restartPosition);
        out.push_back(static_cast<uint8_t>(trackLength));
        out.push_back(static_cast<uint8_t>(highestTrack));
        out.push_back(static_cast<uint8_t>(instrumentCount));
        out.push_back(static_cast<uint8_t>(subsongStarts.size()));
        for (int start : subsongStarts) Put16(out, start);
        for (const PositionFields& p : positions) {
            for (int v = 0; v < 4; ++v) {
                out.push_back(static_cast<uint8_t>(p.track[v]));
                out.push_back(static_cast<uint8_t>(static_cast<int8_t>(p.transpose[v])));
            }
        }
        for (size_t t = 0; t < tracks.size(); ++t) {
            if (t == 0 && !trackZeroStored) continue;
            for (int s = 0; s < trackLength; ++s) {
                const StepFields step = s < static_cast<int>(tracks[t].size()) ? tracks[t][s] : StepFields{};
                out.push_back(static_cast<uint8_t>((step.note << 2) | ((step.instrument >> 4) & 3)));
                out.push_back(static_cast<uint8_t>(((step.instrument & 15) << 4) | (step.command & 15)));
                out.push_back(static_cast<uint8_t>(step.parameter));
            }
        }
        for (const InstrumentFields& i : instruments) {
            const uint8_t header[22] = {
                static_cast<uint8_t>(i.volume),
                static_cast<uint8_t>(((i.filterSpeed & 31) << 3) | (i.waveLength & 7)),
                static_cast<uint8_t>(i.attackLength),
                static_cast<uint8_t>(i.attackVolume),
                static_cast<uint8_t>(i.decayLength),
                static_cast<uint8_t>(i.decayVolume),
                static_cast<uint8_t>(i.sustainLength),
                static_cast<uint8_t>(i.releaseLength),
                static_cast<uint8_t>(i.releaseVolume),
                0xAA, 0xBB, 0xCC, // not read
                static_cast<uint8_t>(((i.filterSpeed & 32) << 2) | (i.filterLower & 0x7F)),
                static_cast<uint8_t>(i.vibratoDelay),
                static_cast<uint8_t>((i.hardCutRelease ? 0x80 : 0) | ((i.hardCutLength & 7) << 4) | (i.vibratoDepth & 15)),
                static_cast<uint8_t>(i.vibratoSpeed),
                static_cast<uint8_t>(i.squareLower),
                static_cast<uint8_t>(i.squareUpper),
                static_cast<uint8_t>(i.squareSpeed),
                static_cast<uint8_t>(i.filterUpper & 0x3F),
                static_cast<uint8_t>(i.sequenceSpeed),
                static_cast<uint8_t>(i.sequence.size()),
            };
            out.insert(out.end(), header, header + 22);
            for (const SequenceFields& e : i.sequence) {
                out.push_back(static_cast<uint8_t>(((e.command2 & 7) << 5) | ((e.command1 & 7) << 2) | ((e.waveform >> 1) & 3)));
                out.push_back(static_cast<uint8_t>(((e.waveform & 1) << 7) | (e.fixedNote ? 0x40 : 0) | (e.note & 0x3F)));
                out.push_back(static_cast<uint8_t>(e.parameter1));
                out.push_back(static_cast<uint8_t>(e.parameter2));
            }
        }
        const size_t nameTable = out.size();
        const size_t offset = nameTableOffsetOverride >= 0 ? static_cast<size_t>(nameTableOffsetOverride) : nameTable;
        out[4] = static_cast<uint8_t>(offset >> 8);
        out[5] = static_cast<uint8_t>(offset);
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
        for (const InstrumentFields& i : instruments) {
            out.insert(out.end(), i.name.begin(), i.name.end());
            out.push_back(0);
        }
        return out;
    }

private:
    static void Put16(std::vector<uint8_t>& out, int value)
    {
        out.push_back(static_cast<uint8_t>(value >> 8));
        out.push_back(static_cast<uint8_t>(value));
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
    song.positions = {PositionFields{{0, 1, 2, 3}, {0, 0, 0, 0}}, PositionFields{{0, 1, 2, 3}, {5, -7, 0, 0}},
                      PositionFields{{4, 1, 2, 3}, {0, 12, 0, 0}}};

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

    InstrumentFields saw;
    saw.name = "filtered saw";
    saw.waveLength = 4;
    saw.volume = 50;
    saw.filterLower = 8;
    saw.filterUpper = 56;
    saw.filterSpeed = 2;
    saw.sequence = {SequenceFields{.command1 = 4, .parameter1 = 0x10, .waveform = 2, .note = 1},
                    SequenceFields{.command1 = 2, .parameter1 = 3}};

    InstrumentFields square;
    square.name = "pulse";
    square.attackLength = 2;
    square.squareLower = 8;
    square.squareUpper = 56;
    square.squareSpeed = 1;
    square.sequence = {SequenceFields{.command1 = 3, .parameter1 = 32, .command2 = 4, .parameter2 = 1, .waveform = 3,
                                    .note = 1}};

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
    song.instruments = {tri, saw, square, noise};

    song.Step(4, 15);
    const int bass[16] = {13, 0, 13, 0, 20, 0, 18, 0, 13, 0, 25, 0, 23, 0, 20, 0};
    for (int s = 0; s < 16; ++s) {
        song.Step(0, s) = {bass[s] ? bass[s] + 12 : 0, bass[s] ? 1 : 0, 0, 0};
        song.Step(3, s) = {s % 2 ? 0 : 37, s % 2 ? 0 : 4, 0, 0};
        song.Step(4, s) = {bass[s] ? bass[s] + 24 : 0, bass[s] ? 1 : 0, s == 6 ? 0x4 : 0, 0};
    }
    song.Step(0, 5) = {0, 0, 0x3, 0x08};
    song.Step(0, 6) = {30, 0, 0x3, 0x00};
    song.Step(0, 14) = {0, 0, 0xA, 0x02};
    song.Step(1, 0) = {25, 2, 0xC, 48};
    song.Step(1, 4) = {0, 0, 0x1, 0x02};
    song.Step(1, 8) = {32, 2, 0xE, 0x13};
    song.Step(1, 12) = {0, 0, 0x2, 0x01};
    song.Step(2, 0) = {37, 3, 0xF, 5};
    song.Step(2, 8) = {44, 3, 0x9, 20};
    song.Step(2, 12) = {42, 0, 0xE, 0xD2};
    song.Step(3, 15) = {0, 0, 0xE, 0xC1};
    song.Step(4, 15) = {0, 0, 0xD, 0x04};
    return song;
}
