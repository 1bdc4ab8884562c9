// zelk play as a user runs it.  Without a terminal: one progress line through
// SDL's silent "dummy" driver, ended by Ctrl-C, and the errors with their
// status.  On a terminal, in tmux: the tracker view and its keys, and
// --watch, with SDL's "disk" driver writing what the device plays to a file
// that is compared with libzelk's renders.
#include "tests/libzelk/ZelkHandle.h"
#include "tests/support/LostDevice.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string kPlay = std::string(ZELK_PATH) + " play ";
constexpr int kBytesPerSecond = 2 * 44100; // the device's 16-bit mono stream
// Generous: the machine may be busy building.
constexpr double kTimeoutSeconds = 20;

TEST(ZelkPlayTest, PlaysUntilInterruptedAndEndsCleanly)
{
    // timeout sends SIGINT after a second; the exit status is then zelk's own.
    const ToolResult result =
        RunTool("SDL_AUDIODRIVER=dummy timeout --preserve-status -s INT 1 " + kPlay + EXAMPLE_SONG);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("00:00  position"), std::string::npos);
}

TEST(ZelkPlayTest, ErrorsHaveTheirStatus)
{
    TempFolder folder;
    folder.Write("bad.zsrc", "song \"bad\"\nmultiplier x\n");
    struct Case {
        std::string arguments;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"", 2, "missing SONG"},
        {std::string(EXAMPLE_SONG) + " --subsong x", 2, "--subsong wants"},
        {"/nonexistent/song.zlk", 1, "/nonexistent/song.zlk"},
        {std::string(EXAMPLE_SONG) + " --subsong 200", 2, "no subsong 200"},
        // As zelk compile prints it.
        {"bad.zsrc", 1, "bad.zsrc:2:12: expected the tick-rate multiplier"},
    };
    for (const Case& c : cases) {
        const ToolResult result = RunTool("SDL_AUDIODRIVER=dummy " + kPlay + c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    }
    const ToolResult noDevice = RunTool("SDL_AUDIODRIVER=none-such " + kPlay + EXAMPLE_SONG);
    EXPECT_EQ(noDevice.status, 1);
    EXPECT_NE(noDevice.output.find("no sound device"), std::string::npos);
}

// A terminal of 80 x 24 in a tmux server of its own, running a command.
class TmuxPane {
public:
    TmuxPane(const std::string& command, const std::filesystem::path& folder)
        : tmux("env -u TMUX tmux -f /dev/null -L zelk-play-test-" + std::to_string(getpid()) + " ")
    {
        const ToolResult started =
            RunTool(tmux + "new-session -d -x 80 -y 24 -c '" + folder.string() + "' '" + command + "'");
        EXPECT_EQ(started.status, 0) << "is tmux installed? " << started.output;
        socket = RunTool(tmux + "display-message -p '#{socket_path}'").output;
        while (!socket.empty() && socket.back() == '\n') socket.pop_back();
    }
    ~TmuxPane()
    {
        RunTool(tmux + "kill-server");
        std::error_code ignored;
        if (!socket.empty()) std::filesystem::remove(socket, ignored); // the server may leave it behind
    }

    std::string Screen() const { return RunTool(tmux + "capture-pane -p").output; }
    void Keys(const std::string& keys) const { RunTool(tmux + "send-keys " + keys); }

    // Polls the screen until the test holds.
    bool WaitUntil(const std::function<bool(const std::string&)>& test) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kTimeoutSeconds);
        while (std::chrono::steady_clock::now() < end) {
            if (test(Screen())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    bool WaitFor(const std::string& text) const
    {
        return WaitUntil([&](const std::string& screen) { return screen.find(text) != std::string::npos; });
    }

private:
    std::string tmux;
    std::string socket;
};

// zelk play in the pane with the device's stream going to stream.raw; then
// the exit status and the line settings the terminal is left with.  The
// shell outlives a Ctrl-C meant for zelk.
std::string PlayScript(const std::string& arguments)
{
    return "trap true INT\n"
           "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=stream.raw " +
           kPlay + arguments +
           "\n"
           "echo \"exit $?\"\n"
           "echo terminal: $(stty -a | tr ' ;' '\\n\\n' | grep -x -E -- '-?(isig|icanon|echo)')\n"
           "sleep 600\n";
}

int64_t StreamBytes()
{
    std::error_code error;
    const auto size = std::filesystem::file_size("stream.raw", error);
    return error ? 0 : static_cast<int64_t>(size);
}

// Waits until the device has played seconds more than it had at from.
int64_t WaitForStream(int64_t from, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kTimeoutSeconds);
    while (StreamBytes() < from + static_cast<int64_t>(seconds * kBytesPerSecond) &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return StreamBytes();
}

std::vector<int16_t> StreamSamples(const std::string& bytes, int64_t from, int64_t to)
{
    from &= ~int64_t{1};
    to = std::min<int64_t>(to, static_cast<int64_t>(bytes.size())) & ~int64_t{1};
    std::vector<int16_t> samples;
    for (int64_t i = from; i < to; i += 2) {
        const auto low = static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
        const auto high = static_cast<uint8_t>(bytes[static_cast<size_t>(i) + 1]);
        samples.push_back(static_cast<int16_t>(low | high << 8));
    }
    return samples;
}

bool Sounds(const std::vector<int16_t>& samples)
{
    return std::any_of(samples.begin(), samples.end(), [](int16_t s) { return s > 300 || s < -300; });
}

bool Contains(const std::vector<int16_t>& haystack, const std::vector<int16_t>& needle)
{
    return std::search(haystack.begin(), haystack.end(),
                       std::boyer_moore_horspool_searcher(needle.begin(), needle.end())) != haystack.end();
}

std::vector<int16_t> ExampleRender(unsigned muteMask)
{
    ZelkHandle song = OpenSong(ReadSongFile(EXAMPLE_SONG));
    zelk_set_passes(song.get(), 0);
    zelk_set_mute_mask(song.get(), muteMask);
    return RenderAll<int16_t>(song.get(), 1, 20 * 44100); // the example loops every 6 s
}

void ExpectEndedWithASaneTerminal(const TmuxPane& pane)
{
    EXPECT_TRUE(pane.WaitFor("terminal:")) << pane.Screen();
    const std::string screen = pane.Screen();
    EXPECT_NE(screen.find("exit 0"), std::string::npos) << screen;
    EXPECT_NE(screen.find("terminal: isig icanon echo"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("order"), std::string::npos) << "the view is still on the screen:\n" << screen;
}

// The device goes away and comes back: zelk play holds the song and goes on.
TEST(ZelkPlayTest, PlaysOnWhenTheDeviceGoesAwayAndComesBack)
{
    TempFolder folder;
    const LostDeviceRun run = PlayThroughALostDevice(folder, kPlay + EXAMPLE_SONG, "INT");
    EXPECT_NE(run.result.output.find("exit 0"), std::string::npos) << run.result.output;
    ExpectTheSongGoesOn(run, ExampleRender(0));
}

TEST(ZelkPlayView, ShowsTheSongAndTheKeysMutePauseMoveAndQuit)
{
    TempFolder folder;
    folder.Write("run.sh", PlayScript(EXAMPLE_SOURCE)); // compiled in memory
    TmuxPane pane("sh run.sh", folder.Root());
    ASSERT_TRUE(pane.WaitFor("position 00/02")) << pane.Screen();
    const std::string screen = pane.Screen();
    for (const char* shown :
         {"Example", "(example.zsrc)", "| 1  track 1", "| 2  track 2", "| 3  track 3", "| 4  track 4", "C-2 Bass"}) {
        EXPECT_NE(screen.find(shown), std::string::npos) << shown << " in\n" << screen;
    }

    // Key 1 mutes the bass: what the device plays from a moment later is
    // the song rendered without it.
    const int64_t atKey = StreamBytes();
    pane.Keys("1");
    EXPECT_TRUE(pane.WaitFor("| muted")) << pane.Screen();
    const int64_t mark = WaitForStream(atKey, 1.5);
    const std::string stream = folder.Read("stream.raw");
    const std::vector<int16_t> muted = ExampleRender(1), open = ExampleRender(0);
    int windows = 0, inMuted = 0, inOpenOnly = 0, inMutedOnly = 0;
    // 50 ms windows from half a second after the key, well past the queue.
    for (int64_t at = atKey + kBytesPerSecond / 2; at + 4410 <= mark; at += 4410) {
        const std::vector<int16_t> window = StreamSamples(stream, at, at + 4410);
        const bool inM = Contains(muted, window), inO = Contains(open, window);
        ++windows;
        inMuted += inM;
        inOpenOnly += inO && !inM;
        inMutedOnly += inM && !inO;
    }
    ASSERT_GT(windows, 0);
    EXPECT_EQ(inOpenOnly, 0);
    EXPECT_GE(2 * inMuted, windows) << "most of the stream is the muted render (a late buffer may leave a gap)";
    EXPECT_GT(inMutedOnly, 0) << "the bass sounds in the unmuted render there";

    // Paused, the song stands still, and the right key moves it on.
    pane.Keys("Space");
    ASSERT_TRUE(pane.WaitFor("PAUSED")) << pane.Screen();
    std::string paused = pane.Screen();
    const size_t at = paused.find("position 0");
    ASSERT_NE(at, std::string::npos);
    const int position = paused[at + 10] - '0';
    pane.Keys("Right");
    const std::string next = "position 0" + std::to_string(std::min(position + 1, 2)) + "/02  row 00";
    EXPECT_TRUE(pane.WaitFor(next)) << next << " in\n" << pane.Screen();

    pane.Keys("q");
    ExpectEndedWithASaneTerminal(pane);
}

TEST(ZelkPlayView, WatchPlaysEachGoodSaveAndShowsTheErrorOfABadOne)
{
    TempFolder folder;
    std::ifstream in(EXAMPLE_SOURCE);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    folder.Write("song.zsrc", source);
    folder.Write("run.sh", PlayScript("song.zsrc --watch"));
    TmuxPane pane("sh run.sh", folder.Root());
    ASSERT_TRUE(pane.WaitFor("Example")) << pane.Screen();
    // Saved as editors do: a new file renamed over the old.
    const auto save = [&](std::string text) {
        folder.Write("song.zsrc.new", text);
        std::filesystem::rename(folder.Root() / "song.zsrc.new", folder.Root() / "song.zsrc");
    };
    const auto playsOn = [&](const char* when) {
        const int64_t from = StreamBytes();
        const int64_t to = WaitForStream(from, 1.0);
        EXPECT_TRUE(Sounds(StreamSamples(folder.Read("stream.raw"), from, to))) << when;
    };

    std::string renamed = source;
    renamed.replace(renamed.find("song \"Example\""), 14, "song \"Saved Again\"");
    save(renamed);
    EXPECT_TRUE(pane.WaitFor("Saved Again")) << pane.Screen();
    playsOn("after a good save");

    std::string broken = renamed;
    broken.replace(broken.find("multiplier 1 "), 13, "multiplier x ");
    save(broken);
    EXPECT_TRUE(pane.WaitFor("song.zsrc:4:12:")) << pane.Screen();
    EXPECT_NE(pane.Screen().find("Saved Again"), std::string::npos);
    playsOn("after a bad save");

    pane.Keys("C-c");
    ExpectEndedWithASaneTerminal(pane);
}

TEST(ZelkPlayView, WatchNeverWaitsOnWhatTheFileBecomesAndSaysWhereItWent)
{
    TempFolder folder;
    std::ifstream in(EXAMPLE_SOURCE);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    folder.Write("song.zsrc", source);
    folder.Write("run.sh", PlayScript("song.zsrc --watch"));
    TmuxPane pane("sh run.sh", folder.Root());
    ASSERT_TRUE(pane.WaitFor("Example")) << pane.Screen();
    const std::filesystem::path song = folder.Root() / "song.zsrc";

    // A named pipe without a writer would hold the open for ever.
    std::filesystem::remove(song);
    ASSERT_EQ(mkfifo(song.c_str(), 0600), 0);
    EXPECT_TRUE(pane.WaitFor("song.zsrc: not a regular file")) << pane.Screen();
    std::filesystem::remove(song);
    EXPECT_TRUE(pane.WaitFor("song.zsrc: deleted")) << pane.Screen();
    // A good version again: the earlier messages go.
    folder.Write("song.zsrc", source);
    EXPECT_TRUE(pane.WaitFor("song.zsrc: loaded again")) << pane.Screen();
    EXPECT_EQ(pane.Screen().find("deleted"), std::string::npos) << pane.Screen();

    std::filesystem::remove(song);
    ASSERT_EQ(mkfifo(song.c_str(), 0600), 0);
    EXPECT_TRUE(pane.WaitFor("not a regular file")) << pane.Screen();
    pane.Keys("q");
    ExpectEndedWithASaneTerminal(pane);
}

} // namespace
