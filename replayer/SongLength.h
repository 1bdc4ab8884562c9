// How long one pass of a song lasts: from its start until the sequencer
// first returns to a position it has already played.  Any one thread.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

class SongPlayer;

struct PassLength {
    int64_t ticks = 0;   // ticks until the return, or maxTicks when none came
    bool looped = false; // false when the cap was reached first (or nothing plays)
};

// Follows a playing song tick by tick and tells when a pass ends: on the tick
// that takes the sequencer back to a position entered before in the pass, or
// after maxTicks ticks.  The next pass starts where the last one ended.
class PassTracker {
public:
    explicit PassTracker(int64_t maxTicks) : maxTicks(maxTicks) {}

    // A pass starts at the player's position.
    void Start(const SongPlayer& player);
    // Called after every Tick; returns the pass that this tick ended, if any
    // (ticks 0 when the pass goes on).
    PassLength AfterTick(const SongPlayer& player);

private:
    std::bitset<4096> played; // position counts are 12 bits
    int64_t ticks = 0;
    int64_t maxTicks;
};

// Ticks a started player until the loop, at most maxTicks times.  The player
// is left where the measurement stopped.
PassLength MeasurePass(SongPlayer& player, int64_t maxTicks);

// One pass of each of a loaded player's subsongs, all within totalTicks: each
// gets an equal share of what is left, at most maxPassTicks.  A pass that did
// not end within its share is not looped, with the ticks it was given.
std::vector<PassLength> MeasureSubsongPasses(SongPlayer& player, int64_t totalTicks, int64_t maxPassTicks);
