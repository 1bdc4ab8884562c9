// Players for the tests: one shared waveform bank, and a fixture song loaded
// and started in one call.
#pragma once

#include "replayer/SongPlayer.h"
#include "replayer/WaveformBank.h"
#include "tests/support/SongBuilder.h"

#include <memory>

inline const WaveformBank& SharedBank()
{
    static const auto bank = std::make_unique<WaveformBank>();
    return *bank;
}

// Loads and starts the song; null when either step fails.
inline std::unique_ptr<SongPlayer> StartSong(const SongBuilder& song, int subsong = 0)
{
    auto player = std::make_unique<SongPlayer>();
    player->SetWaveformBank(&SharedBank());
    const std::vector<uint8_t> bytes = song.Build();
    if (!player->LoadSong(bytes.data(), static_cast<int32_t>(bytes.size()))) return nullptr;
    if (!player->InitSubsong(subsong)) return nullptr;
    return player;
}

// Loads without starting.
inline bool LoadInto(SongPlayer& player, const std::vector<uint8_t>& bytes)
{
    player.SetWaveformBank(&SharedBank());
    return player.LoadSong(bytes.data(), static_cast<int32_t>(bytes.size()));
}
