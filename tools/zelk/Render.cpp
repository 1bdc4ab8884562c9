// zelk render: a song rendered through libzelk into a sound file written by
// libsndfile.  Without options the file is what the audio output plays (one
// pass, 44,100 Hz, 16-bit mono WAV); the options choose the format, rate,
// channels, length, fade and voices.  Streams in chunks, so memory stays
// small; the files appear only once complete.
#include "tools/CommandLine.h"
#include "tools/zelk/Commands.h"
#include "tools/zelk/RenderSetup.h"
#include "tools/zelk/SongInput.h"
#include "tools/zelk/SoundFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk_tool {

namespace {

// Twelve hours, 43200 seconds: the upper limit of both --seconds and --fade, and the number the
// --seconds message quotes.
constexpr double kMaxSeconds = 12 * 3600;
// The upper limit of --loops, enforced by ParseCommandLine through the option's .high.
constexpr int32_t kMaxLoops = 100;
// Frames per render call in RenderInto; the buffer there holds kChunkFrames * channels samples,
// which is 8192 for stereo.
constexpr int32_t kChunkFrames = 4096;

// ParseCommandLine checks that -o is present and keeps options that have .low and .high within
// those bounds. The other options arrive as text and are checked in ParseOptions.
const CommandSyntax kSyntax{
    .tool = "zelk",
    .command = "render",
    .usage = "usage: zelk render SONG.zlk -o OUT [options]\n"
             "  Renders what the audio output would play: by default one pass as a\n"
             "  44,100 Hz 16-bit mono WAV file.  The format follows OUT's extension\n"
             "  (.wav .flac .ogg .opus .mp3) or --format; OUT - is standard output.\n"
             "  --format F      wav, flac, ogg (Vorbis), opus or mp3\n"
             "  --seconds S     render ceil(S / 0.04) blocks of 40 ms instead of whole passes\n"
             "  --loops N       render N passes (default 1); a pass lasts until the song\n"
             "                  first returns to a position, at most 10 minutes\n"
             "  --subsong K     start subsong K (default 0, the whole song)\n"
             "  --from P[:R]    start at row R (default 0) of position P instead, as a\n"
             "                  jump in the song would; a pass is counted from there\n"
             "  --rate HZ       8000..192000 (default 44100; 48000 for opus)\n"
             "  --stereo        voices 0 and 3 left, 1 and 2 right\n"
             "  --separation P  stereo separation 0..100 (default 100; 0 is mono on both)\n"
             "  --float         32-bit float samples (wav; the lossy formats take them too)\n"
             "  --interpolate   interpolate linearly between waveform samples\n"
             "  --fade S        fade out over the last S seconds\n"
             "  --mute LIST     silence voices, such as 0,3\n"
             "  --solo LIST     only these voices\n"
             "  --stems         one file per voice that sounds, OUT with .voiceN before\n"
             "                  its extension",
    // clang-format off
    .options = {
        {.name = "--output", .shortName = "-o", .value = "OUT", .required = true},
        {.name = "--format", .value = "F"},
        {.name = "--seconds", .value = "S"},
        {.name = "--loops", .value = "N", .low = 1, .high = kMaxLoops},
        {.name = "--subsong", .value = "K", .low = 0, .high = 255},
        {.name = "--from", .value = "P[:R]"},
        {.name = "--rate", .value = "HZ", .low = ZELK_MIN_SAMPLE_RATE, .high = ZELK_MAX_SAMPLE_RATE},
        {.name = "--stereo"},
        {.name = "--separation", .value = "P", .low = 0, .high = 100},
        {.name = "--float"},
        {.name = "--interpolate"},
        {.name = "--fade", .value = "S"},
        {.name = "--mute", .value = "LIST"},
        {.name = "--solo", .value = "LIST"},
        {.name = "--stems"},
    },
    // clang-format on
    .arguments = {"SONG.zlk"},
    .required = 1,
};

// What the command line asks for. The sentinels noted on the fields mean "not given", and
// ParseOptions fills in format and rate itself when they are absent.
struct RenderOptions {
    std::string songPath, outPath;
    const SoundFormat* format = nullptr;
    double seconds = 0; // 0: whole passes
    int32_t loops = 0;  // 0: not given (one pass)
    int32_t subsong = 0;
    int32_t fromPosition = -1; // -1: the subsong's start
    int32_t fromRow = 0;
    int32_t rate = 0; // 0: the format's default
    bool stereo = false;
    int32_t separation = -1; // -1: not given
    bool floatSamples = false;
    bool interpolate = false;
    double fade = 0;
    uint32_t muted = 0; // --mute and the voices --solo leaves out
    bool stems = false;
};

// Accepts only text that is a whole finite number. "2.5" passes; "2.5s" and "" fail because end is
// not at the terminator or has not moved; "inf" and "nan" fail isfinite.
bool ParseNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

// "0,3" as the bit mask 0b1001; false for anything but voices 0..3.
bool ParseVoices(std::string_view text, uint32_t& mask)
{
    std::vector<int32_t> voices;
    std::string_view bad;
    if (!ParseNumberList(text, 0, 3, voices, bad)) return false;
    mask = 0;
    // A voice named twice sets its bit only once, so "1,1" is 0b0010.
    for (const int32_t voice : voices) mask |= 1u << voice;
    return true;
}

// "3" or "3:16": a position and a row, both plain decimal numbers.
bool ParseStart(std::string_view text, int32_t& position, int32_t& row)
{
    // With no colon, substr(0, npos) is the whole text and row stays 0. "3" gives position 3 and
    // row 0; "3:16" gives 3 and 16, with the position within 0..0xFFFF and the row within 0..0xFF.
    const size_t colon = text.find(':');
    row = 0;
    return ParseWholeNumber(text.substr(0, colon), 0, 0xFFFF, position) &&
           (colon == std::string_view::npos || ParseWholeNumber(text.substr(colon + 1), 0, 0xFF, row));
}

int Refuse(const std::string& message)
{
    return CommandUsageError(kSyntax, message);
}

// Reads the command line; returns the exit status when the render is not to run.
std::optional<int> ParseOptions(int argc, char** argv, RenderOptions& options)
{
    CommandLine line;
    if (const std::optional<int> status = ParseCommandLine(kSyntax, argc, argv, line)) return status;
    // Builds the usage error for an option whose value is wrong, quoting that value back.
    auto wants = [&](const char* option, const std::string& what) {
        return Refuse(std::string(option) + " wants " + what + ", not '" + line.Value(option) + "'");
    };
    options.songPath = line.Argument(0);
    options.outPath = line.Value("-o");
    if (line.Has("--format")) {
        options.format = FindSoundFormat(line.Value("--format").c_str());
        if (!options.format) return wants("--format", "one of " + SoundFormatNames());
    }
    // Zero and negative lengths are refused, as well as text that is not a number.
    if (line.Has("--seconds") && (!ParseNumber(line.Value("--seconds").c_str(), options.seconds) ||
                                  options.seconds <= 0 || options.seconds > kMaxSeconds)) {
        return wants("--seconds", "a number above 0 and at most 43200");
    }
    if (line.Has("--fade") &&
        (!ParseNumber(line.Value("--fade").c_str(), options.fade) || options.fade <= 0 || options.fade > kMaxSeconds)) {
        return wants("--fade", "a number of seconds above 0");
    }
    uint32_t mute = 0, solo = 0;
    if (line.Has("--mute") && !ParseVoices(line.Value("--mute"), mute)) {
        return wants("--mute", "voices 0..3 separated by commas");
    }
    if (line.Has("--solo") && !ParseVoices(line.Value("--solo"), solo)) {
        return wants("--solo", "voices 0..3 separated by commas");
    }
    // Solo becomes muting of the other voices: --solo 1 (0b0010) mutes 0b1101, and --mute can then
    // only add bits. Without --solo, solo is 0 and adds nothing.
    options.muted = mute | (solo ? ~solo & 15u : 0u);
    if (line.Has("--from") && !ParseStart(line.Value("--from"), options.fromPosition, options.fromRow)) {
        return wants("--from", "a position, or a position and a row, such as 3 or 3:16");
    }
    options.loops = line.Number("--loops", 0);
    options.subsong = line.Number("--subsong", 0);
    options.rate = line.Number("--rate", 0);
    options.separation = line.Number("--separation", -1);
    options.stereo = line.Has("--stereo");
    options.floatSamples = line.Has("--float");
    options.interpolate = line.Has("--interpolate");
    options.stems = line.Has("--stems");

    // --format takes precedence. Otherwise the format comes from OUT's extension, and if neither
    // gives one the render is refused.
    if (!options.format) options.format = FormatOfPath(options.outPath);
    if (!options.format) return Refuse("cannot tell the format of '" + options.outPath + "': use --format");
    if (options.seconds > 0 && options.loops > 0) return Refuse("--seconds and --loops exclude each other");
    if (options.separation >= 0 && !options.stereo) return Refuse("--separation needs --stereo");
    // This is reached, for example, with --mute 0,1 --solo 0,1, since 0b0011 | 0b1100 is 15.
    if (options.muted == 15u) return Refuse("every voice is muted: there is nothing to write");
    if (options.stems && options.outPath == "-")
        return Refuse("--stems writes one file per voice: it needs OUT, not -");
    // The rate defaults by format: 48000 for opus and ZELK_DEFAULT_SAMPLE_RATE for every other.
    if (options.rate == 0)
        options.rate = std::strcmp(options.format->name, "opus") == 0 ? 48000 : ZELK_DEFAULT_SAMPLE_RATE;
    return std::nullopt;
}

// OUT with .voiceN before its extension: song.wav -> song.voice2.wav.
std::string StemPath(const std::string& path, int voice)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // The dot must come after the last slash and must not start the name. "dir/.hidden" becomes
    // "dir/.hidden.voice1", and "a.b/song" becomes "a.b/song.voice1".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::string stem = ".voice" + std::to_string(voice);
    return hasExtension ? path.substr(0, dot) + stem + path.substr(dot) : path + stem;
}

// The set-up of every handle of one render.
RenderSetup SetupOf(const RenderOptions& options)
{
    // Rate, channels and voices are taken as asked, with separation 100 when not given. passes is
    // 0 when --seconds sets the length; otherwise it is --loops, or 1.
    RenderSetup setup;
    setup.rate = options.rate;
    setup.channels = options.stereo ? 2 : 1;
    setup.separation = options.separation >= 0 ? options.separation : 100;
    setup.interpolate = options.interpolate;
    setup.passes = options.seconds > 0 ? 0 : std::max(options.loops, 1);
    setup.subsong = options.subsong;
    setup.fromPosition = options.fromPosition;
    setup.fromRow = options.fromRow;
    return setup;
}

// Renders total frames (or until the song ends) into the writer.
template <typename Sample>
bool RenderInto(zelk_song* song, SoundFileWriter& writer, int32_t channels, int64_t total, int64_t fadeFrames)
{
    // Renders chunk by chunk into one reused buffer, fading each chunk by its place in the whole
    // render. It stops early when the song gives no frames.
    std::vector<Sample> samples(static_cast<size_t>(kChunkFrames * channels));
    for (int64_t done = 0; done < total;) {
        const auto want = static_cast<int32_t>(std::min<int64_t>(kChunkFrames, total - done));
        int got;
        if constexpr (std::is_same_v<Sample, float>) {
            got = zelk_render_f32(song, samples.data(), want);
        } else {
            got = zelk_render_s16(song, samples.data(), want);
        }
        // A song that ends before total leaves a shorter file, and that file is still finished.
        if (got <= 0) break;
        // Fade receives the chunk's offset (done) and the total, which give the place of these
        // frames in the whole render.
        Fade(samples.data(), got, channels, done, total, fadeFrames);
        if (!writer.Write(samples.data(), got)) return false;
        done += got;
    }
    return writer.Finish();
}

// "3:16", as --from gave it.
std::string FromText(const RenderOptions& options)
{
    return std::to_string(options.fromPosition) + ":" + std::to_string(options.fromRow);
}

} // namespace

// Reads the options and opens the song, then checks the subsong, the start and the format against
// it. It works out the length in frames and renders every output before any of them is put in
// place.
int RunRender(int argc, char** argv)
{
    RenderOptions options;
    if (const std::optional<int> status = ParseOptions(argc, argv, options)) return *status;

    std::vector<uint8_t> bytes;
    ZelkSongHandle song = ReadAndOpenSong(options.songPath, SongSources::Refused, bytes);
    if (!song) return 1;
    zelk_info info;
    zelk_get_info(song.get(), &info);
    // The subsong count is only known here, once the song is open; --subsong was limited to 0..255
    // at parse time.
    if (options.subsong >= info.subsong_count) {
        return Refuse(options.songPath + " has subsongs 0.." + std::to_string(info.subsong_count - 1) + ", not " +
                      std::to_string(options.subsong));
    }
    // With no --from, fromPosition is -1 and fromRow is 0, and both pass this check.
    if (options.fromPosition >= info.position_count || options.fromRow >= info.track_length) {
        return Refuse(options.songPath + " has positions 0.." + std::to_string(info.position_count - 1) +
                      " and rows 0.." + std::to_string(info.track_length - 1) + ", not " + FromText(options));
    }
    const int32_t channels = options.stereo ? 2 : 1;
    const SoundSettings settings{options.format, options.rate, channels, options.floatSamples};
    // An empty text means the format accepts these settings; otherwise the text is the reason,
    // which is quoted in the error.
    const std::string refused = RefusedSettings(settings);
    if (!refused.empty())
        return Refuse(std::string(options.format->name) + " at " + std::to_string(options.rate) + " Hz: " + refused);

    int64_t total;
    if (options.seconds > 0) {
        total = FramesOfSeconds(options.seconds, options.rate);
    } else {
        // The song's rate is set to the output rate before the pass is measured in frames.
        zelk_set_sample_rate(song.get(), options.rate);
        const int passes = std::max(options.loops, 1);
        zelk_length length;
        // With --from, the passes are counted from that row, with LLONG_MAX as the last argument;
        // otherwise they are counted from the subsong's start. A negative result ends the tool
        // with status 1.
        const int measured = options.fromPosition >= 0 ? zelk_measure_from(song.get(), options.fromPosition,
                                                                           options.fromRow, passes, LLONG_MAX, &length)
                                                       : zelk_measure(song.get(), options.subsong, passes, &length);
        if (measured < 0) {
            std::fprintf(stderr, "zelk: render: cannot measure %s\n", options.songPath.c_str());
            return 1;
        }
        total = length.frames;
    }
    const int64_t bytesPerFrame = int64_t{channels} * (options.floatSamples ? 4 : 2);
    // Any WAV subtype counts, since only the major format is compared. The data may take at most
    // 0xFFFFFFFF less 36 bytes. In 16-bit stereo, at 4 bytes a frame, that is 1073741814 frames,
    // about 6.76 hours at 44100 Hz.
    if (options.format->major == FindSoundFormat("wav")->major && total * bytesPerFrame > 0xFFFFFFFFLL - 36) {
        return Refuse("the render is too long for a WAV file: use --format flac or a shorter length");
    }
    // Rounded to whole frames: --fade 1.5 at 44100 Hz is 66150 frames.
    const int64_t fadeFrames = std::llround(options.fade * options.rate);
    // A fade may equal the render's length but not exceed it.
    if (fadeFrames > total) {
        char message[96];
        std::snprintf(message, sizeof message, "--fade %g is longer than the render, which lasts %.2f s", options.fade,
                      static_cast<double>(total) / options.rate);
        return Refuse(message);
    }

    // One file, or one per voice that sounds.
    const uint32_t muted = options.muted;
    // One file to write: its path and the voices muted in it.
    struct Output {
        std::string path;
        uint32_t muteMask;
    };
    std::vector<Output> outputs;
    if (options.stems) {
        for (int voice = 0; voice < 4; ++voice) {
            // Each sounding voice gets a file with the other three muted: voice 2 gets 15 & ~4,
            // which is 0b1011. With --mute 0, the files are for voices 1, 2 and 3.
            if (!(muted >> voice & 1)) outputs.push_back({StemPath(options.outPath, voice), 15u & ~(1u << voice)});
        }
    } else {
        outputs.push_back({options.outPath, muted});
    }

    std::vector<std::unique_ptr<SoundFileWriter>> writers;
    for (const Output& output : outputs) {
        // The one song handle is set up again for each output, with that output's mute mask,
        // before its frames are rendered.
        if (!SetUpRender(song.get(), SetupOf(options), output.muteMask)) return 1;
        // Writers stay alive in the vector until the commit loop below. A failure before then
        // returns without committing any of them.
        writers.push_back(std::make_unique<SoundFileWriter>());
        SoundFileWriter& writer = *writers.back();
        if (!writer.Open(output.path, settings)) return 1;
        const bool written = options.floatSamples
                                 ? RenderInto<float>(song.get(), writer, channels, total, fadeFrames)
                                 : RenderInto<int16_t>(song.get(), writer, channels, total, fadeFrames);
        if (!written) return 1;
    }
    // Every file is complete before the first is put in place, and one that
    // cannot be put in place takes those before it away again.
    for (size_t k = 0; k < writers.size(); ++k) {
        if (writers[k]->Commit()) continue;
        // If the third of three commits fails, the first two files are removed.
        for (size_t done = 0; done < k; ++done) std::remove(outputs[done].path.c_str());
        return 1;
    }
    return 0;
}

} // namespace zelk_tool
