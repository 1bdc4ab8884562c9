// The one way the tests, benchmarks and fuzz seeds make songs: a song model
// (song/SongFile.h) with defaults that sound, encoded by the model's own
// encoder.  Every field holds any value its bits hold, so the player's
// handling of odd but storable values can be tested; files no model can
// hold (counts that disagree with the data, cut files) are made by changing
// the encoded bytes (PatchHeader, or the bytes themselves).
#pragma once

#include "replayer/ZelkFormat.h"
#include "song/SongBytes.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The default instrument: "lead", a full-volume sawtooth of wave length 5
// after a one-tick attack.  Header bytes 9..11, never read by the player, are
// not zero so that a loader reading them by mistake shows.
inline SongInstrument LeadInstrument()
{
    SongInstrument lead;
    lead.name = "lead";
    lead.volume = 64;
    lead.waveLength = 5;
    lead.attackLength = 1;
    lead.attackVolume = 64;
    lead.decayVolume = 64;
    lead.releaseVolume = 64;
    lead.unusedBytes = {0xAA, 0xBB, 0xCC};
    lead.filterLowerLimit = 32;
    lead.filterUpperLimit = 32;
    return lead;
}

// A track step from numbers computed as int; each must fit its bits, or Build
// refuses the song.
inline SongStep StepOf(int note, int instrument, int command, int parameter)
{
    return SongStep{static_cast<uint8_t>(note), static_cast<uint8_t>(instrument), static_cast<uint8_t>(command),
                    static_cast<uint8_t>(parameter)};
}

// Encodes song, which must be one a file can hold.
inline std::vector<uint8_t> EncodeOrThrow(const SongFile& song)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!EncodeSong(song, bytes, error)) throw std::invalid_argument("the test song does not encode: " + error);
    return bytes;
}

// A song of one position playing track 0 on every voice, one track of four
// empty steps (track 0 stored) and the lead instrument.
struct SongBuilder : SongFile {
    SongBuilder()
    {
        name = "fixture";
        trackLength = 4;
        trackZeroStored = true;
        positions = {SongPosition{}};
        tracks = {std::vector<SongStep>(trackLength)};
        instruments = {SongInstrument{}, LeadInstrument()};
    }

    // The track's step, growing the track list as needed; every track takes
    // the current track length.
    SongStep& Step(size_t track, size_t step)
    {
        if (tracks.size() <= track) tracks.resize(track + 1);
        for (auto& t : tracks) t.resize(trackLength);
        return tracks[track][step];
    }

    // Puts the name table at offset, as raw bytes; no names are written.
    void RawNameTable(uint16_t offset)
    {
        nameTableOffset = offset;
        name.clear();
        for (SongInstrument& instrument : instruments) instrument.name.clear();
    }

    // The file's bytes; tracks shorter or longer than the track length are
    // first cut or filled with empty steps.
    std::vector<uint8_t> Build() const
    {
        SongFile song = *this;
        for (auto& track : song.tracks) track.resize(song.trackLength);
        return EncodeOrThrow(song);
    }
};

// Changes header fields of encoded bytes, for files whose counts or offsets
// disagree with their data (which no model holds).
template <typename Change>
void PatchHeader(std::vector<uint8_t>& bytes, Change change)
{
    zelk::Header header = zelk::DecodeHeader(bytes.data());
    change(header);
    zelk::EncodeHeader(header, bytes.data());
}

// A short song in which all four voices sound at once, using every kind of
// waveform, modulation and most step commands: for renders, benchmarks and
// fuzz seeds.  Three positions, restart at 1, one subsong from position 2.
inline SongBuilder DemoSong(int multiplier = 1)
{
    SongBuilder song;
    song.name = "demo";
    song.tickRateMultiplier = static_cast<uint8_t>(multiplier);
    song.trackLength = 16;
    song.restartPosition = 1;
    song.subsongStarts = {2};
    song.positions = {SongPosition{{0, 1, 2, 3}, {0, 0, 0, 0}}, SongPosition{{0, 1, 2, 3}, {5, -7, 0, 0}},
                      SongPosition{{4, 1, 2, 3}, {0, 12, 0, 0}}};

    SongInstrument tri = LeadInstrument();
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
    tri.sequence = {SongSequenceEntry{.note = 1, .waveform = 1}, SongSequenceEntry{.note = 13},
                    SongSequenceEntry{.note = 8, .command1 = 5, .parameter1 = 0}};

    SongInstrument saw = LeadInstrument();
    saw.name = "filtered saw";
    saw.waveLength = 4;
    saw.volume = 50;
    saw.filterLowerLimit = 8;
    saw.filterUpperLimit = 56;
    saw.filterSpeed = 2;
    saw.sequence = {SongSequenceEntry{.note = 1, .waveform = 2, .command1 = 4, .parameter1 = 0x10},
                    SongSequenceEntry{.command1 = 2, .parameter1 = 3}};

    SongInstrument square = LeadInstrument();
    square.name = "pulse";
    square.attackLength = 2;
    square.squareLowerLimit = 8;
    square.squareUpperLimit = 56;
    square.squareSpeed = 1;
    square.sequence = {
        SongSequenceEntry{.note = 1, .waveform = 3, .command1 = 3, .parameter1 = 32, .command2 = 4, .parameter2 = 1}};

    SongInstrument noise = LeadInstrument();
    noise.name = "hat";
    noise.waveLength = 0;
    noise.decayLength = 4;
    noise.decayVolume = 10;
    noise.hardCutLength = 2;
    noise.hardCutRelease = true;
    noise.releaseVolume = 0;
    noise.sequence = {SongSequenceEntry{.note = 40, .fixedNote = true, .waveform = 4},
                      SongSequenceEntry{.waveform = 1, .command1 = 6, .parameter1 = 100}};
    song.instruments = {SongInstrument{}, tri, saw, square, noise};

    song.Step(4, 15);
    const int bass[16] = {13, 0, 13, 0, 20, 0, 18, 0, 13, 0, 25, 0, 23, 0, 20, 0};
    for (size_t s = 0; s < 16; ++s) {
        song.Step(0, s) = StepOf(bass[s] ? bass[s] + 12 : 0, bass[s] ? 1 : 0, 0, 0);
        song.Step(3, s) = StepOf(s % 2 ? 0 : 37, s % 2 ? 0 : 4, 0, 0);
        song.Step(4, s) = StepOf(bass[s] ? bass[s] + 24 : 0, bass[s] ? 1 : 0, s == 6 ? 0x4 : 0, 0);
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

// Two positions, track 0 not stored, one track with notes and one instrument
// with a two-entry sequence; the names follow the instruments.  Every value is
// given, none taken from the builder's defaults, so the song tests can spell
// out its bytes.
inline SongBuilder SmallSong()
{
    SongBuilder song;
    song.name = "Tiny";
    song.version = 1;
    song.tickRateMultiplier = 2;
    song.trackLength = 4;
    song.restartPosition = 1;
    song.subsongStarts = {1};
    song.trackZeroStored = false;
    SongPosition first;
    first.track = {1, 0, 0, 0};
    SongPosition second;
    second.track = {1, 1, 0, 0};
    second.transpose = {0, -12, 0, 0};
    song.positions = {first, second};
    song.tracks.assign(2, std::vector<SongStep>(4));
    song.tracks[1][0] = {25, 1, 0xF, 3};
    song.tracks[1][2] = {32, 0, 0xE, 0xC2};
    SongInstrument lead;
    lead.name = "Lead";
    lead.volume = 64;
    lead.waveLength = 3;
    lead.attackLength = 2;
    lead.attackVolume = 64;
    lead.sequenceSpeed = 1;
    lead.sequence = {{1, false, 3, 4, 0x01, 0, 0}, {13, false, 0, 5, 0x00, 0, 0}};
    song.instruments = {{}, lead}; // element 0 is never used
    return song;
}
