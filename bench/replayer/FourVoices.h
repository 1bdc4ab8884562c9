// The benchmarks' song: four voices sounding on every tick.
#pragma once

#include "tests/support/SongBuilder.h"

// Four sustained notes, one per voice: triangle with vibrato, sawtooth with
// filter modulation, square with width modulation, noise.  Every voice sounds
// on every tick.
inline SongBuilder FourVoices(int multiplier)
{
    SongBuilder song;
    song.tickRateMultiplier = static_cast<uint8_t>(multiplier);
    song.trackLength = 16;
    song.positions = {SongPosition{{0, 1, 2, 3}, {0, 0, 0, 0}}};
    SongInstrument tri = LeadInstrument(), saw = LeadInstrument(), square = LeadInstrument(), noise = LeadInstrument();
    tri.vibratoDepth = 8;
    tri.vibratoSpeed = 3;
    tri.sequence = {SongSequenceEntry{.note = 1, .waveform = 1}};
    saw.filterLowerLimit = 4;
    saw.filterUpperLimit = 60;
    saw.filterSpeed = 1;
    saw.sequence = {SongSequenceEntry{.note = 1, .waveform = 2, .command1 = 4, .parameter1 = 0x10}};
    square.squareLowerLimit = 4;
    square.squareUpperLimit = 60;
    square.squareSpeed = 1;
    square.sequence = {SongSequenceEntry{.note = 1, .waveform = 3, .command1 = 4, .parameter1 = 1}};
    noise.sequence = {SongSequenceEntry{.note = 1, .waveform = 4}};
    song.instruments = {SongInstrument{}, tri, saw, square, noise};
    song.Step(3, 15);
    for (int v = 0; v < 4; ++v) song.Step(v, 0) = StepOf(13 + 12 * v, v + 1, 0, 0);
    return song;
}
