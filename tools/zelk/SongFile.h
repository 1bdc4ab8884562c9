// Reading a song file for the zelk subcommands, and the one-pass length
// that render and info share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SongPlayer;
class WaveformBank;
struct PassLength;

// Ten minutes: the longest pass that is measured or rendered.
constexpr int64_t kMaxPassSeconds = 600;

// Reads the whole file; on failure prints "zelk: PATH: reason" to standard
// error and returns false.
bool ReadSongFile(const std::string& path, std::vector<uint8_t>& bytes);

// Binds the player to bank and loads bytes; on refusal prints
// "zelk: PATH: not a playable song: reason" and returns false.
bool LoadSongFile(const std::string& path, const std::vector<uint8_t>& bytes, const WaveformBank& bank,
                  SongPlayer& player);

// One pass of subsong index of a freshly loaded song, capped at ten minutes.
PassLength MeasureSubsong(const std::vector<uint8_t>& bytes, const WaveformBank& bank, int32_t index);
