// zelk render and zelk info, run as the user runs them: the WAV output
// against the replayer driven by the plain reference mixer, the pass length,
// and the errors (status, message, no file left behind).
#include "tests/audio/ReferenceMixer.h"
#include "tests/replayer/PlayerSupport.h"
#include "tests/replayer/ReferenceReplayer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace {

struct ToolRun {
    int status;
    std::string out, err;
};

ToolRun Zelk(const std::string& arguments)
{
    // std::system returns a wait status. WIFEXITED and WEXITSTATUS below turn it into the exit
    // code, and a run that did not exit normally becomes -1.
    const int raw = std::system((std::string(ZT_ZELK_PATH) + " " + arguments + " >stdout.txt 2>stderr.txt").c_str());
    auto read = [](const char* name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read("stdout.txt"), read("stderr.txt")};
}

void WriteSong(const TempFolder& folder, const std::string& name, const SongBuilder& song)
{
    const std::vector<uint8_t> bytes = song.Build();
    folder.Write(name, std::string(bytes.begin(), bytes.end()));
}

uint32_t Word32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    // Reads four bytes little-endian, from the highest at at + 3 down to the lowest, as the WAV
    // header stores them.
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

// The default output's layout, as it always was: the 44-byte canonical
// header of 16-bit mono PCM at 44,100 Hz, then the samples.
void ExpectCanonicalWav(const std::string& wav, size_t samples)
{
    ASSERT_EQ(wav.size(), 44 + 2 * samples);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF size counts everything after its first 8 bytes: 36 header bytes plus 2 bytes per
    // sample.
    EXPECT_EQ(Word32(wav, 4), 36 + 2 * samples);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Word32(wav, 16), 16u);
    EXPECT_EQ(Word32(wav, 20), 1u | 1u << 16); // PCM, mono
    EXPECT_EQ(Word32(wav, 24), 44100u);
    // The byte rate is 44100 frames × 2 bytes = 88200.
    EXPECT_EQ(Word32(wav, 28), 88200u);
    EXPECT_EQ(Word32(wav, 32), 2u | 16u << 16); // 2 bytes a frame, 16 bits
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(Word32(wav, 40), 2 * samples);
}

// The samples the output would queue for the song, little-endian, built
// wholly apart from the real code: the reference replayer and the reference
// mixer.
std::string ExpectedSamples(const SongBuilder& song, int subsong, int buffers, bool interpolate)
{
    const std::vector<uint8_t> bytes = song.Build();
    ReferenceReplayer replayer(bytes, SharedBank(), subsong);
    ReferenceMixer mixer;
    mixer.interpolate = interpolate;
    // A multiplier of 0 is treated as 1.
    const int m = song.tickRateMultiplier == 0 ? 1 : song.tickRateMultiplier;
    auto read = [&](VoiceRecord(&records)[4]) {
        for (int n = 0; n < 4; ++n)
            records[n] = VoiceRecord{replayer.out[n].volume, replayer.out[n].period, replayer.out[n].wave};
    };
    // Each buffer is 1764 samples, which is 44100 / 25, so 25 buffers make one second.
    std::vector<int16_t> samples(static_cast<size_t>(buffers) * 1764);
    for (int b = 0; b < buffers; ++b)
        mixer.RenderBuffer16(
            m, [&] { replayer.Tick(); }, read, samples.data() + b * 1764);
    std::string little;
    for (const int16_t sample : samples) {
        little += static_cast<char>(static_cast<uint16_t>(sample) & 0xFF);
        little += static_cast<char>(static_cast<uint16_t>(sample) >> 8);
    }
    return little;
}

TEST(RenderTool, MatchesTheReferenceBitForBit)
{
    TempFolder folder;
    struct Case {
        int multiplier, subsong;
        bool interpolate;
    };
    for (const Case c : {Case{1, 0, false}, Case{1, 1, true}, Case{3, 0, false}, Case{4, 0, true}}) {
        const SongBuilder song = DemoSong(c.multiplier);
        WriteSong(folder, "demo.zlk", song);
        std::string arguments = "render demo.zlk -o demo.wav --seconds 3 --subsong " + std::to_string(c.subsong);
        if (c.interpolate) arguments += " --interpolate";
        const ToolRun run = Zelk(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string wav = folder.Read("demo.wav");
        // --seconds 3 gives 75 buffers of 1764 samples, 132300 in all.
        ExpectCanonicalWav(wav, 75 * 1764);
        EXPECT_TRUE(wav.substr(44) == ExpectedSamples(song, c.subsong, 75, c.interpolate))
            << "multiplier " << c.multiplier << " subsong " << c.subsong;
    }
}

TEST(RenderTool, LengthInWholeBuffers)
{
    TempFolder folder;
    struct Case {
        int multiplier;
        std::string seconds; // empty: one pass
        int buffers;
    };
    // One pass of the demo: positions 0, 1, 2, then back to 1: 3 x 16 steps of
    // 5 ticks (track 2 sets speed 5 on its first step, before the countdown is set).
    const Case cases[] = {
        {1, "1", 25}, {1, "0.041", 2}, {1, "0.04", 1}, {1, "", 240 / 2}, {3, "", 240 / 6},
    };
    for (const Case& c : cases) {
        WriteSong(folder, "demo.zlk", DemoSong(c.multiplier));
        const ToolRun run = Zelk("render demo.zlk -o demo.wav" + (c.seconds.empty() ? "" : " --seconds " + c.seconds));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(folder.Read("demo.wav").size(), 44u + 2u * 1764u * static_cast<size_t>(c.buffers))
            << c.multiplier << " " << c.seconds;
    }
}

TEST(RenderTool, ErrorsLeaveNoFile)
{
    TempFolder folder;
    WriteSong(folder, "demo.zlk", DemoSong());
    std::vector<uint8_t> refused = DemoSong().Build();
    // Byte 3 carries the version quoted in the message checked below, so writing 7 makes a song
    // the tool refuses.
    refused[3] = 7;
    folder.Write("bad.zlk", std::string(refused.begin(), refused.end()));
    struct Case {
        const char* arguments;
        int status;
    };
    // Status 2 is for command-line mistakes, and 1 for songs that cannot be read or played and
    // outputs that cannot be written.
    const Case cases[] = {
        {"render demo.zlk", 2},
        {"render -o out.wav", 2},
        {"render demo.zlk -o out.wav --seconds", 2},
        {"render demo.zlk -o out.wav --seconds -1", 2},
        {"render demo.zlk -o out.wav --seconds ten", 2},
        {"render demo.zlk -o out.wav --subsong 2", 2},
        {"render demo.zlk -o out.wav --loud", 2},
        {"render demo.zlk demo.zlk -o out.wav", 2},
        {"render missing.zlk -o out.wav", 1},
        {"render bad.zlk -o out.wav", 1},
        {"render demo.zlk -o no/such/folder/out.wav", 1},
        {"info", 2},
        {"info missing.zlk", 1},
        {"info bad.zlk", 1},
    };
    for (const Case& c : cases) {
        const ToolRun run = Zelk(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_FALSE(run.err.empty()) << c.arguments;
        EXPECT_FALSE(std::filesystem::exists("out.wav")) << c.arguments;
        // Neither the output nor a file named out.wav.partial may remain after any failing run.
        EXPECT_FALSE(std::filesystem::exists("out.wav.partial")) << c.arguments;
    }
    const ToolRun refusedRun = Zelk("info bad.zlk");
    EXPECT_EQ(refusedRun.err, "zelk: bad.zlk: not a playable song: version 7 (the highest known is 1)\n");
    EXPECT_EQ(Zelk("render --help").status, 0);
}

TEST(InfoTool, ReportsTheSong)
{
    TempFolder folder;
    WriteSong(folder, "demo.zlk", DemoSong(2));
    ToolRun run = Zelk("info demo.zlk");
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* text : {"\"demo\"", "multiplier 2", "3, restart at 1", "5 of 16 steps", "\"filtered saw\"",
                             "from position 2: one pass"}) {
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    }
    run = Zelk("info demo.zlk --json");
    ASSERT_EQ(run.status, 0) << run.err;
    // Pass of subsong 0: 48 steps of 5 ticks at 100 ticks per second.
    for (const char* text : {"\"name\": \"demo\"", "\"tickRateMultiplier\": 2", "\"instruments\": [\"triangle lead\", ",
                             "\"passSeconds\": 2.400, \"passTicks\": 240, \"loops\": true"}) {
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    }

    // A frozen song never returns to a position: the pass is capped at ten minutes.
    SongBuilder frozen;
    frozen.Step(0, 0) = {25, 1, 0xF, 0};
    WriteSong(folder, "frozen.zlk", frozen);
    run = Zelk("info frozen.zlk --json");
    ASSERT_EQ(run.status, 0) << run.err;
    // 600 seconds at 50 ticks a second is 30000 ticks, and loops is false because the song never
    // returns to a position.
    EXPECT_NE(run.out.find("\"passSeconds\": 600.000, \"passTicks\": 30000, \"loops\": false"), std::string::npos)
        << run.out;
}

} // namespace
