// Handles and whole renders through the C interface, for the library's tests.
#pragma once

#include "zelk/zelk.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using ZelkHandle = std::unique_ptr<zelk_song, decltype(&zelk_close)>;

inline ZelkHandle OpenSong(const std::vector<uint8_t>& bytes)
{
    return ZelkHandle(zelk_open(bytes.data(), bytes.size(), nullptr, 0), &zelk_close);
}

inline std::vector<uint8_t> ReadSongFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Song k of the nine, as the build compiles it.
inline std::vector<uint8_t> DiskSong(int k)
{
    return ReadSongFile(std::string(ZT_SONG_DIR) + "/" + std::to_string(k) + ".zlk");
}

// Renders until the song ends (or maxFrames), chunk frames per call.
template <typename Sample>
std::vector<Sample> RenderAll(zelk_song* song, int channels, int64_t maxFrames = int64_t{1} << 28, int chunk = 4096)
{
    std::vector<Sample> out;
    std::vector<Sample> buffer(static_cast<size_t>(chunk * channels));
    while (static_cast<int64_t>(out.size()) < maxFrames * channels) {
        const int want =
            static_cast<int>(std::min<int64_t>(chunk, maxFrames - static_cast<int64_t>(out.size()) / channels));
        int got;
        if constexpr (std::is_same_v<Sample, float>) {
            got = zelk_render_f32(song, buffer.data(), want);
        } else {
            got = zelk_render_s16(song, buffer.data(), want);
        }
        if (got <= 0) break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + got * channels);
    }
    return out;
}
