// zelk render: a song rendered offline exactly as the audio output queues it
// (44,100 Hz, 2 frames per 40 ms buffer, sums x 64 clipped to 16 bits), as
// a WAV file.  Streams buffer by buffer, so memory stays small.
#include "audio/OfflineMixer.h"
#include "audio/SampleConversion.h"
#include "audio/WavFile.h"
#include "audio/WaveformBank.h"
#include "replayer/SongLength.h"
#include "replayer/SongPlayer.h"
#include "tools/AtomicOutputFile.h"
#include "tools/zelk/Commands.h"
#include "tools/zelk/SongFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kSampleRate = 44100;
constexpr int32_t kFramesPerBuffer = 2;
constexpr int32_t kBuffersPerSecond = 25; // 40 ms each
// The WAV size field is 32 bits: twelve hours of 16-bit mono fit.
constexpr double kMaxSeconds = 12 * 3600;

const char kUsage[] =
    "usage: zelk render SONG.zlk -o OUT.wav [--seconds S] [--subsong K] [--interpolate]\n"
    "  Renders what the audio output would play: 44,100 Hz, 16-bit mono.\n"
    "  --seconds S    render ceil(S / 0.04) buffers of 40 ms (default: one pass\n"
    "                 of the song, until it first returns to a position, at most 10 minutes)\n"
    "  --subsong K    start subsong K (default 0, the whole song)\n"
    "  --interpolate  interpolate linearly between waveform samples";

bool ParseNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

} // namespace

int RunRender(int argc, char** argv)
{
    std::string songPath, outPath;
    double seconds = -1;
    int32_t subsong = 0;
    bool interpolate = false;
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            std::puts(kUsage);
            return 0;
        } else if ((std::strcmp(arg, "-o") == 0 || std::strcmp(arg, "--output") == 0) && hasValue) {
            outPath = argv[++i];
        } else if (std::strcmp(arg, "--seconds") == 0 && hasValue) {
            if (!ParseNumber(argv[++i], seconds) || seconds <= 0 || seconds > kMaxSeconds) {
                return UsageError(std::string("render: --seconds wants a number above 0 and at most 43200, not '") +
                                  argv[i] + "'");
            }
        } else if (std::strcmp(arg, "--subsong") == 0 && hasValue) {
            double value;
            if (!ParseNumber(argv[++i], value) || value < 0 || value > 255 || value != std::floor(value)) {
                return UsageError(std::string("render: --subsong wants a whole number 0..255, not '") + argv[i] + "'");
            }
            subsong = static_cast<int32_t>(value);
        } else if (std::strcmp(arg, "--interpolate") == 0) {
            interpolate = true;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return UsageError(std::string("render: unknown or incomplete option '") + arg + "'");
        } else if (songPath.empty()) {
            songPath = arg;
        } else {
            return UsageError(std::string("render: unexpected argument '") + arg + "'");
        }
    }
    if (songPath.empty()) return UsageError("render: missing SONG.zlk");
    if (outPath.empty()) return UsageError("render: missing -o OUT.wav");

    std::vector<uint8_t> bytes;
    if (!ReadSongFile(songPath, bytes)) return 2;
    auto bank = std::make_unique<WaveformBank>();
    SongPlayer player;
    if (!LoadSongFile(songPath, bytes, *bank, player)) return 1;
    if (subsong > player.song.subsongCount) {
        return UsageError("render: " + songPath + " has subsongs 0.." + std::to_string(player.song.subsongCount) +
                          ", not " + std::to_string(subsong));
    }

    int64_t buffers;
    if (seconds > 0) {
        // The small tolerance keeps whole multiples of 40 ms (1 s = 25 buffers) exact.
        buffers = static_cast<int64_t>(std::ceil(seconds * kBuffersPerSecond - 1e-9));
    } else {
        const int64_t ticksPerBuffer = int64_t{kFramesPerBuffer} * player.song.tickRateMultiplier;
        const PassLength pass = MeasureSubsong(bytes, *bank, subsong);
        buffers = (pass.ticks + ticksPerBuffer - 1) / ticksPerBuffer;
    }
    buffers = std::max<int64_t>(buffers, 1);

    OfflineMixer mixer;
    if (!mixer.Init(kSampleRate, 16, kFramesPerBuffer, 1.0f)) {
        std::fprintf(stderr, "zelk: render: cannot set up the mixer\n");
        return 1;
    }
    mixer.SetParameter(static_cast<int32_t>(SampleMixer::ParamInterpolation), interpolate ? 1 : 0);
    player.InitSubsong(subsong);
    mixer.player = &player;

    const size_t perBuffer = static_cast<size_t>(mixer.MixBufferLength());
    std::vector<int16_t> samples(perBuffer);
    std::vector<uint8_t> chunk;
    chunk.reserve(2 * perBuffer);

    AtomicOutputFile out;
    const auto header = MakeWavHeader16Mono(static_cast<uint32_t>(buffers * perBuffer), kSampleRate);
    if (!out.Open(outPath) || !out.Write(header.data(), header.size())) return 1;
    for (int64_t b = 0; b < buffers; ++b) {
        mixer.RenderBuffer();
        ConvertSums16(mixer.mixBuffer.get(), perBuffer, samples.data());
        chunk.clear();
        AppendSamples16(chunk, samples.data(), perBuffer);
        if (!out.Write(chunk.data(), chunk.size())) return 1;
    }
    return out.Commit() ? 0 : 1;
}
