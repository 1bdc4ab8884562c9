// A song file as it is stored: every field of every part as a raw value, so a
// file decoded into this model and encoded again comes out byte for byte the
// same. Plain data; any thread may use its own copy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr int kSongVoiceCount = 4;
constexpr size_t kSongHeaderSize = 14;
constexpr size_t kSongStepSize = 3;
constexpr size_t kSongPositionSize = 8;
constexpr size_t kSongInstrumentHeaderSize = 22;
constexpr size_t kSongSequenceEntrySize = 4;
constexpr size_t kSongMaxPositions = 4095;
constexpr size_t kSongMaxTracks = 256;
constexpr size_t kSongMaxInstruments = 255;
constexpr size_t kSongMaxSubsongs = 255;
constexpr size_t kSongMaxSequenceLength = 255;
// The player refuses a file of exactly this size (and only this large size).
constexpr size_t kSongRefusedSize = 65536;

struct SongStep {
    uint8_t note = 0;       // 0..63: 0 none, 1..60 playable
    uint8_t instrument = 0; // 0..63: 0 none
    uint8_t command = 0;    // 0..15
    uint8_t parameter = 0;
    bool operator==(const SongStep&) const = default;
};

struct SongPosition {
    std::array<uint8_t, kSongVoiceCount> track{};
    std::array<int8_t, kSongVoiceCount> transpose{};
    bool operator==(const SongPosition&) const = default;
};

struct SongSequenceEntry {
    uint8_t note = 0; // 0..63: 0 no change; relative notes are stored as semitones + 1
    bool fixedNote = false;
    uint8_t waveform = 0; // 0..7: 0 keep, 1 triangle, 2 sawtooth, 3 square, 4 noise
    uint8_t command1 = 0; // 0..7, runs first
    uint8_t parameter1 = 0;
    uint8_t command2 = 0; // 0..7
    uint8_t parameter2 = 0;
    bool operator==(const SongSequenceEntry&) const = default;
};

struct SongInstrument {
    std::string name;
    uint8_t volume = 0;
    uint8_t waveLength = 0; // 0..7 (3 bits)
    uint8_t attackLength = 0;
    uint8_t attackVolume = 0;
    uint8_t decayLength = 0;
    uint8_t decayVolume = 0;
    uint8_t sustainLength = 0;
    uint8_t releaseLength = 0;
    uint8_t releaseVolume = 0;
    std::array<uint8_t, 3> unusedBytes{}; // header bytes 9..11, never read by the player
    uint8_t filterLowerLimit = 0;         // 0..127 (7 bits)
    uint8_t filterUpperLimit = 0;         // 0..63 (6 bits)
    uint8_t filterSpeed = 0;              // 0..63 (6 bits, split over two bytes)
    uint8_t unusedHighBits = 0;           // 0..3: bits 7..6 of the filter upper limit byte
    uint8_t vibratoDelay = 0;
    uint8_t vibratoDepth = 0; // 0..15
    uint8_t vibratoSpeed = 0;
    bool hardCutRelease = false;
    uint8_t hardCutLength = 0; // 0..7
    uint8_t squareLowerLimit = 0;
    uint8_t squareUpperLimit = 0;
    uint8_t squareSpeed = 0;
    uint8_t sequenceSpeed = 0;
    std::vector<SongSequenceEntry> sequence; // at most 255 entries
    bool operator==(const SongInstrument&) const = default;
};

struct SongFile {
    std::string name;
    uint8_t version = 1;
    uint8_t tickRateMultiplier = 1; // 0..7 as stored; the player reads 0 as 1
    uint16_t restartPosition = 0;
    uint8_t trackLength = 64;
    // When false, track 0 takes no bytes and plays as empty steps.
    bool trackZeroStored = false;
    std::vector<uint16_t> subsongStarts;          // start of subsong 1, 2, ...
    std::vector<SongPosition> positions;          // at most 4095
    std::vector<std::vector<SongStep>> tracks;    // 1..256 tracks of trackLength steps
    std::vector<SongInstrument> instruments;      // instrument 1 is element 0; at most 255
    // Unset: the name table follows the instruments and extraBytes follow the
    // names. Set: the names are not written from this model; extraBytes are
    // every byte after the instruments, and the table lies at this offset.
    std::optional<uint16_t> nameTableOffset;
    std::vector<uint8_t> extraBytes;
    bool operator==(const SongFile&) const = default;
};
