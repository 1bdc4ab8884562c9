// zonatrak-shot: runs the real scene without a window or sound and writes
// chosen frames as indexed PNGs with the display palette.  One thread draws;
// the audio output's playback thread starts but has no device to play on.
#include "app/Globals.h"
#include "app/Scene.h"
#include "app/Texts.h"
#include "data/DiskItems.h"
#include "data/FailureReport.h"
#include "tools/AtomicFile.h"
#include "tools/CommandLine.h"
#include "tools/DiskFiles.h"
#include "tools/IndexedPng.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Enough for hours of presentation while keeping a mistyped number from
// running for days.
constexpr int32_t kLastFrame = 9'999'999;

struct KeyRelease {
    int32_t frame; // released after frame - 1 and before this frame is drawn
    int32_t key;   // virtual-key code
};

struct Options {
    std::vector<int32_t> frames;  // sorted, each once
    std::vector<KeyRelease> keys; // by frame; those of one frame in the order given
    std::string folder;
};

const CommandSyntax kSyntax{
    .tool = "zonatrak-shot",
    .usage = "usage: zonatrak-shot --frames LIST [--keys LIST] [--disk FILE] -o DIR\n"
             "\n"
             "Runs the presentation without a window or sound and writes each listed\n"
             "frame, as it stands once drawn, to DIR/frame-N.png: an 8-bit indexed PNG\n"
             "whose palette is the display palette.\n"
             "\n"
             "options:\n"
             "  --frames LIST   frame numbers, comma-separated, such as 0,1,200,600,1000\n"
             "                  (0..9999999; frames 0..599 are the intro)\n"
             "  --keys LIST     key releases FRAME:KEY, comma-separated, such as 700:F3,900:F8;\n"
             "                  the key (F1..F12) is released just before that frame is drawn\n"
             "  --disk FILE     a made disk's frames: FILE is its description or any of the\n"
             "                  three files zelk disk build writes\n"
             "  -o DIR          the folder for the pictures (created when missing)\n"
             "  -h, --help      show this text",
    // clang-format off
    .options = {
        {.name = "--frames", .value = "LIST", .required = true},
        {.name = "--keys", .value = "LIST"},
        {.name = "--disk", .value = "FILE"},
        {.name = "-o", .value = "DIR", .required = true},
    },
    // clang-format on
};

bool ParseFrame(std::string_view text, int32_t& frame)
{
    return ParseWholeNumber(text, 0, kLastFrame, frame);
}

// F1..F12 in either case, as virtual-key codes 112..123.
bool ParseKey(std::string_view text, int32_t& key)
{
    if (text.size() < 2 || (text[0] != 'F' && text[0] != 'f') || text[1] == '0') return false;
    int32_t number = 0;
    if (!ParseWholeNumber(text.substr(1), 1, 12, number)) return false;
    key = 111 + number;
    return true;
}

// The frames and key releases of a command line that fits the syntax;
// returns an empty string when they are good, else what is wrong.
std::string ReadLists(const CommandLine& line, Options& options)
{
    options.folder = line.Value("-o");
    std::string_view bad;
    if (!ParseNumberList(line.Value("--frames"), 0, kLastFrame, options.frames, bad)) {
        return "bad frame '" + std::string(bad) + "' in --frames (whole numbers 0..9999999, comma-separated)";
    }
    std::sort(options.frames.begin(), options.frames.end());
    options.frames.erase(std::unique(options.frames.begin(), options.frames.end()), options.frames.end());

    if (line.Has("--keys")) {
        for (std::string_view item : SplitList(line.Value("--keys"))) {
            const size_t colon = item.find(':');
            KeyRelease release{};
            if (colon == std::string_view::npos || !ParseFrame(item.substr(0, colon), release.frame) ||
                !ParseKey(item.substr(colon + 1), release.key)) {
                return "bad key release '" + std::string(item) + "' in --keys (FRAME:KEY, such as 700:F3)";
            }
            if (release.frame > options.frames.back()) {
                return "key release '" + std::string(item) + "' comes after the last frame written (" +
                       std::to_string(options.frames.back()) + ")";
            }
            options.keys.push_back(release);
        }
        std::stable_sort(options.keys.begin(), options.keys.end(),
                         [](const KeyRelease& a, const KeyRelease& b) { return a.frame < b.frame; });
    }
    return "";
}

// Missing data items are reported as the program would, but the run goes
// on: the frames still show whatever did load.
ReportAnswer WarnAndGoOn(const char* boxText)
{
    std::fprintf(stderr, "zonatrak-shot: warning: %s\n", boxText);
    return ReportAnswer::Ignore;
}

struct EncodedFrame {
    std::string path;
    std::vector<uint8_t> png;
};

bool EncodeFrame(const std::string& folder, int32_t frameNumber, EncodedFrame& encoded)
{
    uint8_t rgb[256 * 3];
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) rgb[3 * i + c] = TheDisplay.PaletteEntries[i][c];
    }
    const Bitmap& frame = TheDisplay.Frame;
    encoded.path = folder + "/frame-" + std::to_string(frameNumber) + ".png";
    std::string error;
    if (!EncodeIndexedPng(frame.Pixels, static_cast<uint32_t>(frame.Width), static_cast<uint32_t>(frame.Height),
                          frame.Pitch, rgb, 256, encoded.png, error)) {
        std::fprintf(stderr, "zonatrak-shot: cannot encode %s as PNG: %s\n", encoded.path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// Writes every frame, or none: a failure (a full disk) removes the frames
// this run had written.
bool WriteFrames(const std::vector<EncodedFrame>& frames)
{
    for (size_t i = 0; i < frames.size(); ++i) {
        if (WriteFileAtomically(frames[i].path, frames[i].png.data(), frames[i].png.size())) continue;
        for (size_t k = 0; k < i; ++k) std::remove(frames[k].path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    CommandLine line;
    if (const std::optional<int> status = ParseCommandLine(kSyntax, argc - 1, argv + 1, line)) return *status;
    Options options;
    const std::string problem = ReadLists(line, options);
    if (!problem.empty()) return CommandUsageError(kSyntax, problem);

    std::error_code error;
    std::filesystem::create_directories(options.folder, error);
    if (error || !std::filesystem::is_directory(options.folder)) {
        std::fprintf(stderr, "zonatrak-shot: cannot make the folder %s: %s\n", options.folder.c_str(),
                     error ? error.message().c_str() : "a file of that name is in the way");
        return 1;
    }

    if (line.Has("--disk")) {
        std::vector<uint8_t> trailer;
        std::string problem;
        if (!DiskItemsFromFile(line.Value("--disk"), trailer, problem) ||
            !UseDiskItems(trailer.data(), trailer.size(), problem)) {
            std::fprintf(stderr, "zonatrak-shot: %s\n", problem.c_str());
            return 1;
        }
        LoadTexts();
    }
    SetReportPrompt(&WarnAndGoOn);
    StartupLoading(); // no video device and no sound device: nothing shows, nothing sounds

    std::vector<EncodedFrame> encoded(options.frames.size());
    auto nextKey = options.keys.begin();
    size_t nextFrame = 0;
    for (int32_t n = 0; nextFrame < options.frames.size(); ++n) {
        for (; nextKey != options.keys.end() && nextKey->frame == n; ++nextKey) SelectSong(nextKey->key);
        DrawFrame();
        if (n == options.frames[nextFrame]) {
            if (!EncodeFrame(options.folder, n, encoded[nextFrame])) return 1;
            ++nextFrame;
        }
    }
    return WriteFrames(encoded) ? 0 : 1;
}
