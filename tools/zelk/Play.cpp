// zelk play: a song rendered by libzelk through the sound device, with its
// playing time and position on one updating terminal line, until Ctrl-C.
// One thread renders and queues; the device plays from its own.
#include "platform/sdl/SdlWaveDevice.h"
#include "tools/zelk/Commands.h"
#include "tools/zelk/SongFile.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kSampleRate = 44100;
constexpr int32_t kBufferCount = 16;        // 640 ms queued, as the music disk does
constexpr int32_t kBufferFrames = 1764;     // 40 ms
constexpr int32_t kRefillMilliseconds = 20; // half a buffer

const char kUsage[] =
    "usage: zelk play SONG.zlk [--subsong K]\n"
    "  Plays a song through the default sound device until Ctrl-C.\n"
    "  --subsong K    start subsong K (default 0, the whole song)";

std::atomic<bool> interrupted{false};

void OnInterrupt(int)
{
    interrupted = true;
}

// Device buffers refilled from the song as the device finishes them.
class Playback {
public:
    Playback(WaveDevice& device, zelk_song* song) : device(device), song(song)
    {
        for (Buffer& buffer : buffers) {
            buffer.header.data = buffer.bytes.data();
            buffer.header.length = static_cast<uint32_t>(buffer.bytes.size());
            buffer.header.flags = WaveHeader::kDone; // fresh buffers are ready to fill
        }
    }

    // Renders and queues every buffer the device has finished, in order.
    void Refill()
    {
        device.PollDone();
        for (Buffer& buffer : buffers) {
            if (!buffer.header.Done()) continue;
            if (buffer.header.flags.load() & WaveHeader::kPrepared) device.Unprepare(buffer.header);
            zelk_render_s16(song, samples.data(), kBufferFrames);
            for (int32_t i = 0; i < kBufferFrames; ++i) { // little-endian, whatever the host
                const auto word = static_cast<uint16_t>(samples[static_cast<size_t>(i)]);
                buffer.bytes[2 * static_cast<size_t>(i)] = static_cast<uint8_t>(word);
                buffer.bytes[2 * static_cast<size_t>(i) + 1] = static_cast<uint8_t>(word >> 8);
            }
            device.Prepare(buffer.header);
            device.Write(buffer.header);
        }
    }

private:
    struct Buffer {
        std::vector<uint8_t> bytes = std::vector<uint8_t>(2 * kBufferFrames);
        WaveHeader header;
    };

    WaveDevice& device;
    zelk_song* song;
    Buffer buffers[kBufferCount];
    std::vector<int16_t> samples = std::vector<int16_t>(kBufferFrames);
};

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
    ZelkSongHandle song = OpenSong(songPath, bytes);
    if (!song) return 1;
    if (zelk_select_subsong(song.get(), subsong) != ZELK_OK) {
        std::fprintf(stderr, "zelk: %s: the song has no subsong %d\n", songPath.c_str(), static_cast<int>(subsong));
        return 2;
    }
    zelk_set_passes(song.get(), 0); // plays on until Ctrl-C

    SdlWaveDevice device;
    if (!device.Open(kSampleRate, 16)) {
        std::fprintf(stderr, "zelk: play: no sound device could be opened\n");
        return 1;
    }
    std::signal(SIGINT, &OnInterrupt);
    std::signal(SIGTERM, &OnInterrupt);
    Playback playback(device, song.get());

    const auto start = std::chrono::steady_clock::now();
    auto shown = start - std::chrono::seconds(1);
    while (!interrupted) {
        playback.Refill();
        const auto now = std::chrono::steady_clock::now();
        if (now - shown >= std::chrono::milliseconds(100)) {
            shown = now;
            const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - start).count();
            zelk_playback where;
            zelk_get_playback(song.get(), &where);
            std::printf("\r%s  %02lld:%02lld  position %3d ", songPath.c_str(), static_cast<long long>(elapsed / 60),
                        static_cast<long long>(elapsed % 60), where.position);
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kRefillMilliseconds));
    }
    std::printf("\n");
    device.Reset();
    device.Close();
    return 0;
}
