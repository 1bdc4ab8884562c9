// zelk play: a song file or a song source played by libzelk through the
// sound device.  On a terminal a full-screen tracker view shows what is heard
// and takes keys; elsewhere one progress line updates in place.  With --watch
// the file is loaded again whenever it is saved and the new version plays on
// from where the old one stood.  One thread renders, reads keys, watches the
// file and draws; the device plays from its own.
#include "platform/Platform.h"
#include "platform/WaveDevice.h"
#include "tools/CommandLine.h"
#include "tools/zelk/Commands.h"
#include "tools/zelk/FileWatch.h"
#include "tools/zelk/PlayQueue.h"
#include "tools/zelk/SongInput.h"
#include "tools/zelk/SongText.h"
#include "tools/zelk/TrackerView.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zelk_tool {

namespace {

using Clock = std::chrono::steady_clock;

// How often the loop looks at the device and the clock when no key comes:
// four times within one 40 ms buffer.
constexpr auto kLoopWait = std::chrono::milliseconds(10);
constexpr auto kWatchInterval = std::chrono::milliseconds(100);
constexpr auto kLineInterval = std::chrono::milliseconds(100);

const CommandSyntax kSyntax{
    .tool = "zelk",
    .command = "play",
    .usage = "usage: zelk play SONG [--subsong K] [--watch]\n"
             "  Plays a song file (.zlk) or a song source (.zsrc, compiled first) through\n"
             "  the default sound device until q or Ctrl-C.  On a terminal it shows the\n"
             "  song as a tracker does: the order list and the four voices' tracks as\n"
             "  they play, with a level meter per voice; elsewhere one progress line.\n"
             "  --subsong K    start subsong K (default 0, the whole song)\n"
             "  --watch        load SONG again whenever it is saved: the new version plays\n"
             "                 on from the same position and row; after a compile error\n"
             "                 the old one plays on and the error shows until a good save\n"
             "keys:\n"
             "  space          pause or resume\n"
             "  left, right    previous or next position\n"
             "  1, 2, 3, 4     mute or unmute that voice\n"
             "  s then 1..4    solo that voice (once more: every voice back)\n"
             "  + and -        next or previous subsong\n"
             "  i              interpolation on or off\n"
             "  q, Escape      quit (Ctrl-C too)",
    .options = {{.name = "--subsong", .value = "K", .low = 0, .high = 255}, {.name = "--watch"}},
    .arguments = {"SONG"},
    .required = 1,
};

std::atomic<bool> interrupted{false};

void OnSignal(int)
{
    interrupted = true;
}

struct PlayOptions {
    std::string path;
    int32_t subsong = 0;
    bool watch = false;
};

// Parses the arguments; returns the status to exit with when the tool
// should not play (help, or a usage error).
std::optional<int> ParseOptions(int argc, char** argv, PlayOptions& options)
{
    CommandLine line;
    if (const std::optional<int> status = ParseCommandLine(kSyntax, argc, argv, line)) return status;
    options.path = line.Argument(0);
    options.subsong = line.Number("--subsong", 0);
    options.watch = line.Has("--watch");
    return std::nullopt;
}

// The running tool: the song, the device queue, the view (or the progress
// line) and the watch, with what the keys have set.
class PlaySession {
public:
    PlaySession(const PlayOptions& options, zelk_song* song, WaveDevice& device)
        : options(options), song(song), device(device), queue(device, song)
    {
        text.Build(song, options.path);
        if (options.watch) watch.emplace(options.path);
    }

    void Run(TrackerView* shown)
    {
        view = shown;
        queue.Refill();
        auto nextWatch = Clock::now() + kWatchInterval;
        auto nextLine = Clock::now();
        while (!interrupted && !quit) {
            queue.Refill();
            KeyCommand command;
            while (view && view->NextKey(command)) Apply(command);
            const auto now = Clock::now();
            if (watch && now >= nextWatch) {
                nextWatch = now + kWatchInterval;
                switch (watch->Poll()) {
                case FileWatch::Event::Saved: Reload(); break;
                case FileWatch::Event::Deleted:
                    Say(options.path + ": deleted; the version loaded plays on", true);
                    break;
                case FileWatch::Event::None: break;
                }
            }
            if (view) {
                DrawWhenChanged();
            } else if (now >= nextLine) {
                nextLine = now + kLineInterval;
                PrintLine();
            }
            Wait();
        }
        if (!view) std::printf("\n");
    }

private:
    void Apply(const KeyCommand& key)
    {
        dirty = true;
        const HeardState& heard = queue.Heard();
        switch (key.command) {
        case PlayCommand::Quit: quit = true; break;
        case PlayCommand::Pause:
            paused = !paused;
            if (paused) device.Pause();
            else device.Restart();
            break;
        case PlayCommand::PreviousPosition: JumpTo(heard.position - 1); break;
        case PlayCommand::NextPosition: JumpTo(heard.position + 1); break;
        case PlayCommand::Mute: SetMute(muteMask ^ (1u << key.voice)); break;
        case PlayCommand::Solo: {
            const unsigned alone = 15u & ~(1u << key.voice);
            SetMute(muteMask == alone ? 0u : alone);
            break;
        }
        case PlayCommand::NextSubsong: SelectSubsong(heard.playback.subsong + 1); break;
        case PlayCommand::PreviousSubsong: SelectSubsong(heard.playback.subsong - 1); break;
        case PlayCommand::Interpolation:
            interpolate = !interpolate;
            zelk_set_interpolation(song, interpolate ? 1 : 0);
            break;
        case PlayCommand::None: break;
        }
    }

    void SetMute(unsigned mask)
    {
        muteMask = mask;
        zelk_set_mute_mask(song, mask); // heard once the queued buffers have played
    }

    // Heard at once: what is queued is dropped and rendered again from there.
    void JumpTo(int position)
    {
        const int last = text.Info().position_count - 1;
        if (zelk_jump(song, std::clamp(position, 0, last), 0) != ZELK_OK) return;
        queue.Discard();
        queue.Refill();
    }

    void SelectSubsong(int subsong)
    {
        if (subsong < 0 || subsong >= text.Info().subsong_count) return;
        zelk_select_subsong(song, subsong);
        queue.Discard();
        queue.RestartClock();
        queue.Refill();
    }

    // The saved file again, in place of the song playing; the old one plays
    // on when it does not load.
    void Reload()
    {
        dirty = true;
        const auto start = Clock::now();
        std::vector<uint8_t> bytes;
        std::string error;
        std::vector<std::string> warnings;
        if (LoadSongOrSource(options.path, bytes, error, warnings)) {
            char reason[256];
            if (zelk_replace(song, bytes.data(), bytes.size(), reason, sizeof reason) == ZELK_OK) {
                text.Build(song, options.path);
                const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
                Say(warnings.empty() ? options.path + ": loaded again in " + std::to_string(took) + " ms"
                                     : warnings.front(),
                    false);
                return;
            }
            error = options.path + ": " + reason;
        }
        Say(error, true);
    }

    // One message at a time, in place of the last (in the view) or on its line.
    void Say(const std::string& text, bool isError)
    {
        dirty = true;
        message = text;
        messageIsError = isError;
        if (!view) std::fprintf(isError ? stderr : stdout, "\n%s\n", text.c_str());
    }

    void DrawWhenChanged()
    {
        const HeardState& heard = queue.Heard();
        if (!dirty && heard.order == drawnOrder) return;
        dirty = false;
        drawnOrder = heard.order;
        ViewState state;
        state.song = &text;
        state.heard = &heard;
        state.muteMask = muteMask;
        state.paused = paused;
        state.interpolate = interpolate;
        state.message = &message;
        state.messageIsError = messageIsError;
        view->Draw(state);
    }

    void PrintLine()
    {
        const HeardState& heard = queue.Heard();
        const long long elapsed = heard.startFrame / PlayQueue::kSampleRate;
        std::printf("\r%s  %02lld:%02lld  position %3d ", options.path.c_str(), elapsed / 60, elapsed % 60,
                    heard.position);
        std::fflush(stdout);
    }

    // Until a key comes or the loop's wait is over.
    void Wait()
    {
        if (!view) {
            std::this_thread::sleep_for(kLoopWait);
            return;
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        poll(&input, 1, static_cast<int>(kLoopWait.count()));
    }

    const PlayOptions& options;
    zelk_song* song;
    WaveDevice& device;
    PlayQueue queue;
    SongText text;
    std::optional<FileWatch> watch;
    TrackerView* view = nullptr;
    unsigned muteMask = 0;
    bool paused = false;
    bool interpolate = false;
    bool quit = false;
    std::string message;
    bool messageIsError = false;
    bool dirty = true;
    uint64_t drawnOrder = 0;
};

} // namespace

int RunPlay(int argc, char** argv)
{
    PlayOptions options;
    if (const std::optional<int> status = ParseOptions(argc, argv, options)) return *status;

    std::vector<uint8_t> bytes;
    ZelkSongHandle song = ReadAndOpenSong(options.path, SongSources::Compiled, bytes);
    if (!song) return 1;
    if (zelk_select_subsong(song.get(), options.subsong) != ZELK_OK) {
        std::fprintf(stderr, "zelk: %s: the song has no subsong %d\n", options.path.c_str(),
                     static_cast<int>(options.subsong));
        return 2;
    }
    zelk_set_passes(song.get(), 0); // plays on until the user ends it

    WaveDevice& device = *OpenPlatformDevices().sound;
    if (!device.Open(PlayQueue::kSampleRate, 16)) {
        std::fprintf(stderr, "zelk: play: no sound device could be opened\n");
        return 1;
    }
    // Set before the view opens, so ncurses leaves them to us and the view is
    // closed by the loop's end rather than by ncurses' own exit.
    std::signal(SIGINT, &OnSignal);
    std::signal(SIGTERM, &OnSignal);
    std::signal(SIGHUP, &OnSignal);

    PlaySession session(options, song.get(), device);
    TrackerView view;
    const bool full = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && view.Open();
    session.Run(full ? &view : nullptr);
    view.Close();
    device.Reset();
    device.Close();
    return 0;
}

} // namespace zelk_tool
