// A song file as it is stored: every field of every part as a raw value, so a
// file decoded into this model and encoded again comes out byte for byte the
// same. Plain data; any thread may use its own copy.
#pragma once

#include "replayer/ZelkFormat.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The parts' fields and their packing are the format's own (replayer/ZelkFormat.h).
using SongStep = zelk::Step;
using SongPosition = zelk::PositionEntry;
using SongSequenceEntry = zelk::SequenceEntryFields;

struct SongInstrument : zelk::InstrumentHeader {
    std::string name;
    std::vector<SongSequenceEntry> sequence; // at most kMaxSequenceLength entries
    bool operator==(const SongInstrument&) const = default;
};

// Everything of a song but its three lists (positions, tracks, instruments),
// as one record: an edit keeps and restores it whole.
struct SongSettings {
    std::string name;
    uint8_t version = 1;
    uint8_t tickRateMultiplier = 1; // 0..kMaxTickRateMultiplier as stored; the player reads 0 as 1
    uint16_t restartPosition = 0;
    uint8_t trackLength = 64;
    // When false, track 0 takes no bytes and plays as empty steps.
    bool trackZeroStored = false;
    std::vector<uint16_t> subsongStarts; // start of subsong 1, 2, ...
    // Unset: the name table follows the instruments and extraBytes follow the
    // names. Set: the names are not written from this model; extraBytes are
    // every byte after the instruments, and the table lies at this offset.
    std::optional<uint16_t> nameTableOffset;
    std::vector<uint8_t> extraBytes;
    bool operator==(const SongSettings&) const = default;
};

// The settings are the song's first part, so each is a field of the song
// itself (song.name) and the whole record is song.Settings().
struct SongFile : SongSettings {
    std::vector<SongPosition> positions;       // at most kMaxPositions
    std::vector<std::vector<SongStep>> tracks; // 1..kMaxTracks tracks of trackLength steps
    // Instrument n is element n (at most kMaxInstruments); element 0 is never used or stored.
    std::vector<SongInstrument> instruments = std::vector<SongInstrument>(1);
    bool operator==(const SongFile&) const = default;

    SongSettings& Settings() { return *this; }
    const SongSettings& Settings() const { return *this; }

    size_t InstrumentCount() const { return instruments.empty() ? 0 : instruments.size() - 1; }
};
