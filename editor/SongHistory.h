// The undo history in a form that outlives the page that made it: each step
// as its label, the place it was made at and the bytes of the song it
// changed, so that a history written after every step can be read back onto
// the song after a reload or a crash.  Reading takes any bytes without
// reading outside them and refuses what is not a history.  Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The cursor: a column of a row of the track that a position plays on a
// voice.  Every step keeps the place it was made at, for undo and redo to
// go back to.
struct PatternPlace {
    int position = 0;
    int voice = 0;
    int row = 0;
    int column = 0;
    bool operator==(const PatternPlace&) const = default;
};

// What one step did to the song's bytes: from offset on, `before` became
// `after`, and every other byte stayed.
struct ByteSplice {
    size_t offset = 0;
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
    bool operator==(const ByteSplice&) const = default;
};

// The least splice that turns `from` into `to`: what lies between the bytes
// they begin with and end with alike.
ByteSplice SpliceBetween(const std::vector<uint8_t>& from, const std::vector<uint8_t>& to);

// Turns bytes holding the splice's `before` at its offset into bytes holding
// its `after` (forward), or back; false, with the bytes left as they were,
// when they do not hold the side that is replaced.
bool ApplySplice(const ByteSplice& splice, bool forward, std::vector<uint8_t>& bytes);

struct StoredStep {
    std::string label;
    PatternPlace place;
    ByteSplice splice;
    bool operator==(const StoredStep&) const = default;
};

struct StoredHistory {
    std::vector<StoredStep> undo; // oldest first
    std::vector<StoredStep> redo; // the next to redo first
};

// The stored form: "ZTH1", the counts of undo and redo steps, then the steps
// in StoredHistory's order, each its label, place and splice; numbers are
// 32-bit little-endian, a place's four signed.
constexpr size_t kHistoryHeaderSize = 12;
void WriteHistoryHeader(size_t undoSteps, size_t redoSteps, std::vector<uint8_t>& out);
void WriteStoredStep(const StoredStep& step, std::vector<uint8_t>& out);
// The bytes WriteStoredStep adds for the step.
size_t StoredSize(const StoredStep& step);

// On failure returns false and says why in error; history is then empty.
bool ReadHistory(const uint8_t* data, size_t size, StoredHistory& history, std::string& error);
