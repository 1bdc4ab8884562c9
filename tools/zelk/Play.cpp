// zelk play: a song through the sound device, with its playing time and
// position on one updating terminal line, until Ctrl-C.  The main thread
// only reads under the output's lock; the playback thread renders.
#include "audio/ZelkWaveOut.h"
#include "platform/sdl/SdlWaveDevice.h"
#include "replayer/SongPlayer.h"
#include "replayer/WaveformBank.h"
#include "tools/zelk/Commands.h"
#include "tools/zelk/SongFile.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

const char kUsage[] =
    "usage: zelk play SONG.zlk [--subsong K]\n"
    "  Plays a song through the default sound device until Ctrl-C.\n"
    "  --subsong K    start subsong K (default 0, the whole song)";

std::atomic<bool> interrupted{false};

void OnInterrupt(int)
{
    interrupted = true;
}

} // namespace

int RunPlay(int argc, char** argv)
{
    std::string songPath;
    int32_t subsong = 0;
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            std::puts(kUsage);
            return 0;
        } else if (std::strcmp(arg, "--subsong") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || value < 0 || value > 255) {
                return UsageError(std::string("play: --subsong wants a whole number 0..255, not '") + argv[i] + "'");
            }
            subsong = static_cast<int32_t>(value);
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return UsageError(std::string("play: unknown or incomplete option '") + arg + "'");
        } else if (songPath.empty()) {
            songPath = arg;
        } else {
            return UsageError(std::string("play: unexpected argument '") + arg + "'");
        }
    }
    if (songPath.empty()) return UsageError("play: missing SONG.zlk");

    std::vector<uint8_t> bytes;
    if (!ReadSongFile(songPath, bytes)) return 2;
    const auto bank = std::make_unique<WaveformBank>();
    SongPlayer player;
    if (!LoadSongFile(songPath, bytes, *bank, player)) return 1;
    if (!player.InitSubsong(subsong)) {
        std::fprintf(stderr, "zelk: %s: the song has no subsong %d\n", songPath.c_str(), static_cast<int>(subsong));
        return 2;
    }

    SdlWaveDevice device;
    ZelkWaveOut output;
    output.UseDevice(&device);
    if (!output.Open(44100, 16, 2, 16, 1.0f)) {
        std::fprintf(stderr, "zelk: play: no sound device could be opened\n");
        return 1;
    }
    if (!output.StartBackgroundPlay()) {
        std::fprintf(stderr, "zelk: play: the playback thread could not be started\n");
        return 1;
    }
    std::signal(SIGINT, &OnInterrupt);
    std::signal(SIGTERM, &OnInterrupt);
    output.SwitchSong(&player, subsong);

    const auto start = std::chrono::steady_clock::now();
    while (!interrupted) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
        std::printf("\r%s  %02lld:%02lld  position %3d ", songPath.c_str(), static_cast<long long>(elapsed.count() / 60),
                    static_cast<long long>(elapsed.count() % 60), static_cast<int>(output.PlayingPosition()));
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::printf("\n");
    output.StopBackgroundPlay();
    output.Close();
    return 0;
}
