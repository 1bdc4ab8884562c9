// What the compiler warns about in a song model: values the file holds but the
// player does not play as meant, each with its place in the song.  The song
// source reader warns with the same words, at the line it read them from.
// Any thread.
#pragma once

#include "song/SongFile.h"

#include <cstddef>
#include <string>
#include <vector>

// A place in the song, as an editor shows it.
struct SongPlace {
    enum class Part { Song, Subsong, Position, Track, Instrument, Sequence };
    Part part = Part::Song;
    size_t index = 0;  // subsong (from 1), position, track or instrument
    size_t row = 0;    // track row, sequence row, or a position's voice
    std::string field; // "note", "volume", "restart", ...
    bool operator==(const SongPlace&) const = default;
};

// "track 3 row 5 note", "instrument 2 volume", "position 4 voice 1 track".
std::string DescribePlace(const SongPlace& place);

struct SongWarning {
    SongPlace place;
    std::string message;
    bool operator==(const SongWarning&) const = default;
};

// Every warning in song order: song settings, subsongs, instruments and their
// sequences, tracks, then positions.
std::vector<SongWarning> CheckSong(const SongFile& song);
