// zelk video's options: the file and view, the frames, the sound as zelk
// render's options give it, and the scopes' look.
#include "tools/video/VideoOptions.h"

#include "tools/CommandLine.h"
#include "tools/TemporaryFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

// Twelve hours, the cap on both --seconds and --fade; the 43200 in the --seconds message equals
// it.
constexpr double kMaxSeconds = 12 * 3600;

// The same syntax parses the command line and frames every refusal through RefuseVideo.
const CommandSyntax kSyntax{
    .tool = "zelk",
    .command = "video",
    .usage = "usage: zelk video SONG -o OUT [options]\n"
             "  Makes a video of a song (a .zlk file or a .zsrc source): its sound as\n"
             "  zelk render makes it, and a picture of it for every frame.  OUT's\n"
             "  extension chooses the file:\n"
             "    .webm   VP9 video, Opus sound\n"
             "    .mp4    H.264 video, AAC sound\n"
             "    .mkv    VP9 video, FLAC sound (lossless; --audio opus or aac too)\n"
             "    .png    the one frame at --at, as a picture, to see the look first\n"
             "  --view V          scopes (default): an oscilloscope per voice and one of\n"
             "                    them all; pattern: the pattern as the tracker shows it;\n"
             "                    disk: the music disk's own screen with the song playing\n"
             "  --disk FILE       with --view disk: a made disk's screen, its pictures, texts\n"
             "                    and songs, from its description or any of the three files\n"
             "                    zelk disk build writes; one of its songs as SONG shows its\n"
             "                    own now-playing line, any other song its title\n"
             "  --layout L        the scopes in a 2x2 grid (default) or in rows\n"
             "  --size WxH        the frame size in pixels (default 1920x1080)\n"
             "  --fps N           frames a second, 1..120 (default 60)\n"
             "  --subsong K       start subsong K (default 0, the whole song)\n"
             "  --passes N        make N passes of the song (default 1)\n"
             "  --seconds S       make S seconds, rounded up to 40 ms, instead of passes\n"
             "  --fade S          fade the sound and the scopes out over the last S seconds\n"
             "  --stereo          voices 0 and 3 left, 1 and 2 right (default mono)\n"
             "  --separation P    stereo separation 0..100 (default 100)\n"
             "  --interpolate     interpolate linearly between waveform samples\n"
             "  --audio A         the sound's codec for .mkv: flac (default), opus or aac\n"
             "  --title T         the title shown and written in the file (default: the\n"
             "                    song's name)\n"
             "  --colours LIST    the scopes' colours, voices 1..4 then the master scope,\n"
             "                    as RRGGBB or #RRGGBB, such as ff8000,#40c0ff\n"
             "  --background C    the background colour (scopes and pattern)\n"
             "  --line-width W    the scopes' lines in pixels (default: 1 per 360 rows)\n"
             "  --at S            with OUT.png: the moment drawn, in seconds (default 0)\n"
             "  On a terminal a progress bar shows the time left; otherwise only errors\n"
             "  are written.  No file is left behind by a run that fails or is stopped.",
    .options =
        {
            {.name = "--output", .shortName = "-o", .value = "OUT", .required = true},
            {.name = "--view", .value = "V"},
            {.name = "--disk", .value = "FILE"},
            {.name = "--layout", .value = "L"},
            {.name = "--size", .value = "WxH"},
            {.name = "--fps", .value = "N", .low = 1, .high = 120},
            {.name = "--subsong", .value = "K", .low = 0, .high = 255},
            {.name = "--passes", .value = "N", .low = 1, .high = 100},
            {.name = "--seconds", .value = "S"},
            {.name = "--fade", .value = "S"},
            {.name = "--stereo"},
            {.name = "--separation", .value = "P", .low = 0, .high = 100},
            {.name = "--interpolate"},
            {.name = "--audio", .value = "A"},
            {.name = "--title", .value = "T"},
            {.name = "--colours", .value = "LIST"},
            {.name = "--background", .value = "C"},
            {.name = "--line-width", .value = "W"},
            {.name = "--at", .value = "S"},
        },
    .arguments = {"SONG"},
    .required = 1,
};

// The whole text must be a finite number: "2.5" passes, while "2.5s", "" and "nan" fail. strtod
// skips leading whitespace.
bool ParseNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && std::isfinite(value);
}

// "ff8000" or "#ff8000".
bool ParseColour(std::string_view text, Colour& colour)
{
    // The '#' is optional, and exactly six hex digits must follow.
    if (!text.empty() && text[0] == '#') text.remove_prefix(1);
    if (text.size() != 6) return false;
    colour = 0;
    for (const char ch : text) {
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
        // Each digit shifts the value left four bits; ch|0x20 lowercases A–F, so "FF8000" and
        // "ff8000" both give 0xff8000.
        colour = colour << 4 |
                 static_cast<Colour>(std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : (ch | 0x20) - 'a' + 10);
    }
    return true;
}

// "1280x720": even sizes from the disk's own screen to 4K.
bool ParseSize(std::string_view text, int32_t& width, int32_t& height)
{
    // The text is split at the first 'x', and both sides must be even and in range: "1280x720"
    // passes, while "1281x720" and "1280X720" fail.
    const size_t x = text.find('x');
    return x != std::string_view::npos && ParseWholeNumber(text.substr(0, x), 320, 3840, width) &&
           ParseWholeNumber(text.substr(x + 1), 240, 2160, height) && width % 2 == 0 && height % 2 == 0;
}

// Only the path is lowercased, since the extensions passed are lowercase: "OUT.MP4" matches
// ".mp4". A path no longer than the extension, such as ".mp4" alone, never matches.
bool EndsWith(const std::string& path, std::string_view extension)
{
    if (path.size() <= extension.size()) return false;
    return std::equal(extension.begin(), extension.end(), path.end() - static_cast<ptrdiff_t>(extension.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

} // namespace

int RefuseVideo(const std::string& message)
{
    return CommandUsageError(kSyntax, message);
}

// Returns an exit status to stop with, or nullopt once options is filled. The checks run in order,
// so the first problem found is the one reported.
std::optional<int> ReadVideoOptions(int argc, char** argv, VideoOptions& options)
{
    CommandLine line;
    // The parser's own status for the command line is passed through unchanged.
    if (const std::optional<int> status = ParseCommandLine(kSyntax, argc, argv, line)) return status;
    auto wants = [&](const char* option, const std::string& what) {
        return RefuseVideo(std::string(option) + " wants " + what + ", not '" + line.Value(option) + "'");
    };
    options.songPath = line.Argument(0);
    options.outPath = line.Value("-o");
    // The multiplexers go back over what they wrote: a video is a file.
    if (!StraightTarget(options.outPath).empty()) {
        return RefuseVideo("a video is written to a file, not to '" + options.outPath + "'");
    }
    EncoderSettings& encoder = options.encoder;
    // The extension fixes the container and a default sound codec; --audio may change the codec
    // below and is checked against the container.
    if (EndsWith(options.outPath, ".webm")) {
        encoder.container = VideoContainer::WebM;
        encoder.sound = SoundCodec::Opus;
    } else if (EndsWith(options.outPath, ".mp4")) {
        encoder.container = VideoContainer::Mp4;
        encoder.sound = SoundCodec::Aac;
    } else if (EndsWith(options.outPath, ".mkv")) {
        encoder.container = VideoContainer::Matroska;
        encoder.sound = SoundCodec::Flac;
    } else if (EndsWith(options.outPath, ".png")) {
        options.picture = true;
        encoder.sound = SoundCodec::Flac; // a picture has no sound; the rate is zelk render's
    } else {
        return RefuseVideo("cannot tell what to write from '" + options.outPath +
                           "': OUT must end in .webm, .mp4, .mkv or .png");
    }

    const std::string view = line.Value("--view");
    if (view == "pattern") options.view = VideoView::Pattern;
    else if (view == "disk") options.view = VideoView::Disk;
    else if (!view.empty() && view != "scopes") return wants("--view", "scopes, pattern or disk");
    // Options for a view that is not chosen are refused, not ignored.
    const bool scopes = options.view == VideoView::Scopes;
    for (const char* option : {"--layout", "--colours", "--line-width"}) {
        if (line.Has(option) && !scopes)
            return RefuseVideo(std::string(option) + " draws the scopes: it needs --view scopes");
    }
    if (line.Has("--disk") && options.view != VideoView::Disk) {
        return RefuseVideo("--disk draws a made disk's screen: it needs --view disk");
    }
    options.diskPath = line.Value("--disk");
    if (line.Has("--background") && options.view == VideoView::Disk) {
        return RefuseVideo("--background is for the scopes and the pattern: the disk has its own screen");
    }
    const std::string layout = line.Value("--layout");
    if (layout == "rows") options.scopes.layout = ScopeLayout::Rows;
    else if (!layout.empty() && layout != "grid") return wants("--layout", "grid or rows");
    // ParseSize may write the width before it fails, but a failure returns at once, so a partial
    // size is never used.
    if (line.Has("--size") && !ParseSize(line.Value("--size"), encoder.width, encoder.height)) {
        return wants("--size", "WIDTHxHEIGHT in even numbers, 320x240 to 3840x2160");
    }
    encoder.fps = line.Number("--fps", 60);

    if (line.Has("--colours")) {
        const std::vector<std::string_view> colours = SplitList(line.Value("--colours"));
        // Up to ZELK_VOICES + 1 colours: the first ZELK_VOICES fill the voices in order and one
        // more fills the master scope; any not given keep the values already in options.
        if (colours.size() > ZELK_VOICES + 1) return wants("--colours", "at most five colours");
        for (size_t i = 0; i < colours.size(); ++i) {
            Colour& colour = i < ZELK_VOICES ? options.scopes.voices[i] : options.scopes.master;
            if (!ParseColour(colours[i], colour))
                return wants("--colours", "colours as RRGGBB or #RRGGBB, comma-separated");
        }
    }
    if (line.Has("--background") && !ParseColour(line.Value("--background"), options.scopes.background)) {
        return wants("--background", "a colour as RRGGBB or #RRGGBB");
    }
    // The parse comes first, so the 0.5..32 range is tested only on a real number.
    if (line.Has("--line-width") && (!ParseNumber(line.Value("--line-width"), options.scopes.lineWidth) ||
                                     options.scopes.lineWidth < 0.5 || options.scopes.lineWidth > 32)) {
        return wants("--line-width", "a number of pixels from 0.5 to 32");
    }

    const std::string audio = line.Value("--audio");
    // The extension has already set the default codec, so the container checks see the final
    // choice: "x.webm --audio aac" is refused.
    if (!audio.empty()) {
        if (audio == "opus") encoder.sound = SoundCodec::Opus;
        else if (audio == "aac") encoder.sound = SoundCodec::Aac;
        else if (audio == "flac") encoder.sound = SoundCodec::Flac;
        else return wants("--audio", "opus, aac or flac");
        // A picture refuses --audio only after the value itself has proved valid.
        if (options.picture) return RefuseVideo("--audio chooses the sound of a video: a picture has none");
        if (encoder.container == VideoContainer::WebM && encoder.sound != SoundCodec::Opus) {
            return RefuseVideo("a .webm file holds Opus sound: use .mkv for " + audio);
        }
        if (encoder.container == VideoContainer::Mp4 && encoder.sound != SoundCodec::Aac) {
            return RefuseVideo("an .mp4 file holds AAC sound here: use .mkv for " + audio);
        }
    }

    // Zero, negative values and anything over twelve hours are refused.
    if (line.Has("--seconds") && (!ParseNumber(line.Value("--seconds"), options.seconds) || options.seconds <= 0 ||
                                  options.seconds > kMaxSeconds)) {
        return wants("--seconds", "a number above 0 and at most 43200");
    }
    // The two ways of choosing the length are refused together.
    if (line.Has("--seconds") && line.Has("--passes")) return RefuseVideo("--seconds and --passes exclude each other");
    if (line.Has("--fade") &&
        (!ParseNumber(line.Value("--fade"), options.fade) || options.fade <= 0 || options.fade > kMaxSeconds)) {
        return wants("--fade", "a number of seconds above 0");
    }
    if (line.Has("--at")) {
        if (!options.picture) return RefuseVideo("--at chooses the moment of a picture: it needs OUT.png");
        // Any finite non-negative moment is accepted here; nothing compares it with the song's
        // length.
        if (!ParseNumber(line.Value("--at"), options.at) || options.at < 0) return wants("--at", "a number of seconds");
    }
    // --separation without --stereo is refused instead of being ignored.
    if (line.Has("--separation") && !line.Has("--stereo")) return RefuseVideo("--separation needs --stereo");
    options.stereo = line.Has("--stereo");
    options.title = line.Value("--title");

    RenderSetup& render = options.render;
    // Opus gets 48000 Hz; every other codec, and the picture through its FLAC setting, gets the
    // default render rate.
    render.rate = encoder.sound == SoundCodec::Opus ? 48000 : ZELK_DEFAULT_SAMPLE_RATE; // as zelk render's
    render.channels = options.stereo ? 2 : 1;
    render.separation = line.Number("--separation", 100);
    render.interpolate = line.Has("--interpolate");
    // passes is 0 whenever seconds is positive, which only a valid --seconds can make it.
    render.passes = options.seconds > 0 ? 0 : line.Number("--passes", 1);
    render.subsong = line.Number("--subsong", 0);
    // The encoder's rate and channels are copied from the render setup, so the samples pushed
    // match the caps Open gives the sound source.
    encoder.rate = render.rate;
    encoder.channels = render.channels;
    return std::nullopt;
}
