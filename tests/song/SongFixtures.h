// Small songs built in code for the song source tests.
#pragma once

#include "song/SongBytes.h"

#include <gtest/gtest.h>

// Two positions, track 0 not stored, one track with notes and one instrument
// with a two-entry sequence; the names follow the instruments.
inline SongFile SmallSong()
{
    SongFile song;
    song.name = "Tiny";
    song.version = 1;
    song.tickRateMultiplier = 2;
    song.trackLength = 4;
    song.restartPosition = 1;
    song.subsongStarts = {1};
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

inline std::vector<uint8_t> Encoded(const SongFile& song)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(EncodeSong(song, bytes, error)) << error;
    return bytes;
}
