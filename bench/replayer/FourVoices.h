// The benchmarks' song: four voices sounding on every tick.
#pragma once

#include "tests/replayer/SongBuilder.h"

// Four sustained notes, one per voice: triangle with vibrato, sawtooth with
// filter modulation, square with width modulation, noise.  Every voice sounds
// on every tick.
inline SongBuilder FourVoices(int multiplier)
{
    SongBuilder song;
    song.multiplier = multiplier;
    song.trackLength = 16;
    song.positions = {PositionFields{{0, 1, 2, 3}, {0, 0, 0, 0}}};
    InstrumentFields tri, saw, square, noise;
    tri.vibratoDepth = 8;
    tri.vibratoSpeed = 3;
    tri.sequence = {SequenceFields{.waveform = 1, .note = 1}};
    saw.filterLower = 4;
    saw.filterUpper = 60;
    saw.filterSpeed = 1;
    saw.sequence = {SequenceFields{.command1 = 4, .parameter1 = 0x10, .waveform = 2, .note = 1}};
    square.squareLower = 4;
    square.squareUpper = 60;
    square.squareSpeed = 1;
    square.sequence = {SequenceFields{.command1 = 4, .parameter1 = 1, .waveform = 3, .note = 1}};
    noise.sequence = {SequenceFields{.waveform = 4, .note = 1}};
    song.instruments = {{}, tri, saw, square, noise}; // element 0 is never used
    song.Step(3, 15);
    for (int v = 0; v < 4; ++v) song.Step(v, 0) = {13 + 12 * v, v + 1, 0, 0};
    return song;
}

