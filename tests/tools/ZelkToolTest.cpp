/*
 * Runs the zelk and ilbm programs through RunTool, whose result gives the exit status and the text
 * they printed, error messages included. The tests check help and usage text, status 2 for bad
 * arguments and 1 for failures, failed writes to standard output, and output written into pipes,
 * FIFOs and symbolic links. Several tests count what is left in the current directory, taken as
 * the TempFolder's, to show that failed, interrupted or concurrent runs leave no output or
 * temporary behind. Songs are compiled first from small sources with the tool itself, and a failed
 * compile stops the test.
 */
#include "replayer/WaveformBank.h"

#include "tests/support/RunTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const std::string kZelk = ZELK_PATH;
const std::string kIlbm = ILBM_PATH;

TEST(ZelkToolTest, HelpListsTheCommands)
{
    const ToolResult result = RunTool(kZelk + " --help");
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.output.find("bank -o FILE"), std::string::npos);
}

TEST(ZelkToolTest, EveryCommandPrintsItsUsage)
{
    for (const std::string command : {"zelk bank", "zelk render", "zelk info", "zelk play", "zelk compile",
                                      "zelk decompile", "ilbm topng", "ilbm info"}) {
        // Both tool names are four letters, so substr(4) keeps the subcommand: "ilbm topng" runs
        // kIlbm + " topng".
        const std::string tool = command.rfind("zelk", 0) == 0 ? kZelk : kIlbm;
        // " x -h" puts the short flag after an argument, so help must be shown whatever else is on
        // the line.
        for (const char* help : {" --help", " x -h"}) {
            const ToolResult result = RunTool(tool + command.substr(4) + help);
            EXPECT_EQ(result.status, 0) << command << help << ": " << result.output;
            EXPECT_EQ(result.output.rfind("usage: " + command + " ", 0), 0u)
                << command << help << ": " << result.output;
        }
    }
}

TEST(ZelkToolTest, AFailedWriteToStandardOutputFailsTheRun)
{
    TempFolder folder;
    folder.Write("a.zsrc", "steps 4\npositions\n  00: 0 0 0 0\n");
    ASSERT_EQ(RunTool(kZelk + " compile a.zsrc -o a.zlk").status, 0);
    for (const std::string& command :
         {kZelk + " --help", kZelk + " info a.zlk", kZelk + " info --json a.zlk", kZelk + " decompile a.zlk",
          kZelk + " render a.zlk -o - --format wav --seconds 1", kIlbm + " --help"}) {
        // The braces let the shell send only standard output to /dev/full, where every write fails
        // with ENOSPC, while the error message still reaches RunTool's output.
        const ToolResult result = RunTool("{ " + command + " >/dev/full; }");
        EXPECT_EQ(result.status, 1) << command;
        const std::string error = ": cannot write standard output: No space left on device";
        EXPECT_NE(result.output.find(error), std::string::npos) << command << ": " << result.output;
        // The first and last matches coincide only when the message appears exactly once.
        EXPECT_EQ(result.output.find(error), result.output.rfind(error)) << "said twice: " << result.output;
    }
}

TEST(ZelkToolTest, BadArgumentsExitWithStatusTwoAndWriteNothing)
{
    TempFolder folder;
    struct Case {
        const char* arguments;
        const char* help; // the usage the message points to
    };
    // Covers no subcommand, an unknown one, bank without -o, -o without a file and an unknown
    // option; each message must name the help that fits, the top-level one or bank's.
    for (const Case c : {Case{"", "zelk --help"}, Case{" frobnicate", "zelk --help"}, Case{" bank", "zelk bank --help"},
                         Case{" bank -o", "zelk bank --help"}, Case{" bank -o out.raw --loud", "zelk bank --help"}}) {
        const ToolResult result = RunTool(kZelk + c.arguments);
        EXPECT_EQ(result.status, 2) << c.arguments;
        EXPECT_EQ(result.output.rfind("zelk: ", 0), 0u) << c.arguments;
        EXPECT_NE(result.output.find(std::string("(") + c.help + " shows the usage)"), std::string::npos)
            << c.arguments << ": " << result.output;
    }
    // Even the case with a usable -o out.raw must have created no file.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Root()));
}

TEST(ZelkToolTest, BankWritesTheWholeBank)
{
    TempFolder folder;
    ASSERT_EQ(RunTool(kZelk + " bank -o bank.raw").status, 0);
    const std::string written = folder.Read("bank.raw");
    // The test relies on a default-constructed WaveformBank already holding the samples, which the
    // written file must match in size and byte for byte.
    const auto bank = std::make_unique<WaveformBank>();
    ASSERT_EQ(written.size(), sizeof bank->samples);
    EXPECT_EQ(written, std::string(reinterpret_cast<const char*>(bank->samples), sizeof bank->samples));
}

TEST(ZelkToolTest, UnwritableOutputFailsWithoutLeavingAFile)
{
    TempFolder folder;
    // The parent folders do not exist, so the write fails; the empty folder afterwards shows no
    // temporary was left.
    const ToolResult result = RunTool(kZelk + " bank -o missing/folder/bank.raw");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("cannot write missing/folder/bank.raw"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Root()));
}

TEST(ZelkToolTest, ADirectoryAsInputFailsWithAMessage)
{
    TempFolder folder;
    std::filesystem::create_directory("dir");
    for (const std::string& command :
         {kZelk + " compile dir -o x.zlk", kZelk + " decompile dir", kZelk + " info dir",
          kZelk + " render dir -o x.wav", kIlbm + " info dir", kIlbm + " topng dir x.png"}) {
        const ToolResult result = RunTool(command);
        EXPECT_EQ(result.status, 1) << command;
        EXPECT_NE(result.output.find("dir: Is a directory"), std::string::npos) << command << ": " << result.output;
    }
    // Only dir itself remains, so none of the six commands created x.zlk, x.wav or x.png.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 1);
}

TEST(ZelkToolTest, ARenderEndedByASignalLeavesNoFile)
{
    TempFolder folder;
    folder.Write("endless.zsrc", "steps 4\ntrack 1\n  00: --- --- F00\npositions\n  00: 1 0 0 0\n");
    ASSERT_EQ(RunTool(kZelk + " compile endless.zsrc -o endless.zlk").status, 0);
    // Ten hours of silence take long enough to be stopped while writing.
    for (const char* signal : {"TERM", "HUP"}) {
        // The shell starts the render in the background, polls every 10 ms, up to 1000 times, for
        // a file matching out.flac*partial so the signal lands while writing, then sends the
        // signal, waits and prints the exit status.
        const ToolResult result = RunTool(kZelk + " render endless.zlk -o out.flac --seconds 36000 & pid=$!; " +
                                          "for i in $(seq 1000); do ls out.flac*partial >/dev/null 2>&1 && break; " +
                                          "sleep 0.01; done; kill -" + signal + " $pid; wait $pid; echo status $?");
        // find also matches longer numbers, so "status 1" accepts 1 as well as 129 or 143, which
        // are 128 plus HUP's 1 and TERM's 15.
        EXPECT_NE(result.output.find("status 1"), std::string::npos) << signal << ": " << result.output; // 128 + n
        EXPECT_FALSE(std::filesystem::exists("out.flac")) << signal;
        // The two entries are endless.zsrc and endless.zlk: neither out.flac nor its partial file
        // survives.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 2)
            << signal;
    }
}

TEST(ZelkToolTest, WritesIntoPipesAndDevicesAndThroughLinks)
{
    TempFolder folder;
    folder.Write("a.zsrc", "steps 4\npositions\n  00: 0 0 0 0\n");
    ASSERT_EQ(RunTool(kZelk + " compile a.zsrc -o a.zlk").status, 0);
    ASSERT_EQ(RunTool(kZelk + " render a.zlk -o ref.wav --seconds 1").status, 0);
    // The format is named on the command line because the outputs below, "-" and fifo, have no
    // .wav ending; ref.wav is what every route must equal.
    const std::string render = kZelk + " render a.zlk --seconds 1 --format wav -o ";
    EXPECT_EQ(RunTool(render + "- | cat > piped.wav").status, 0);
    EXPECT_EQ(folder.Read("piped.wav"), folder.Read("ref.wav"));
    // cat reads the FIFO in the background so the render's writes have a reader; wait then
    // collects both.
    EXPECT_EQ(RunTool("mkfifo fifo && { cat fifo > fifo.wav & } && " + render + "fifo && wait").status, 0);
    // The FIFO must still be a FIFO afterwards, not replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo("fifo"));
    EXPECT_EQ(folder.Read("fifo.wav"), folder.Read("ref.wav"));

    std::filesystem::create_symlink("real.zsrc", "link.zsrc");
    std::filesystem::create_symlink("real.wav", "link.wav");
    EXPECT_EQ(RunTool(kZelk + " decompile a.zlk -o link.zsrc").status, 0);
    EXPECT_EQ(RunTool(render + "link.wav").status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink("link.zsrc"));
    EXPECT_TRUE(std::filesystem::is_symlink("link.wav"));
    // The link's target must receive the text, which equals what -o - prints to standard output.
    EXPECT_EQ(folder.Read("real.zsrc"), RunTool(kZelk + " decompile a.zlk -o -").output);
    EXPECT_EQ(folder.Read("real.wav"), folder.Read("ref.wav"));
}

// Two runs writing one output at once each write a temporary of their own:
// the output is one song or the other, never a mix.
TEST(ZelkToolTest, RunsWritingOneOutputAtOnceLeaveOneWholeSong)
{
    TempFolder folder;
    const std::string songs = ZT_SONG_DIR;
    const std::string render = kZelk + " render --seconds 8 ";
    ASSERT_EQ(RunTool(render + songs + "/1.zlk -o one.wav").status, 0);
    ASSERT_EQ(RunTool(render + songs + "/2.zlk -o two.wav").status, 0);
    const std::string one = folder.Read("one.wav"), two = folder.Read("two.wav");
    for (int run = 0; run < 8; ++run) {
        // Both renders write out.wav at the same time; both-ended is printed only if each exited
        // with 0, and eight runs give the race several chances.
        const ToolResult both = RunTool("{ " + render + songs + "/1.zlk -o out.wav & " + render + songs +
                                        "/2.zlk -o out.wav & wait %1 && wait %2; } && echo both-ended");
        EXPECT_NE(both.output.find("both-ended"), std::string::npos) << both.output;
        const std::string out = folder.Read("out.wav");
        EXPECT_TRUE(out == one || out == two) << "run " << run << ": a mix of " << out.size() << " bytes";
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 3)
            << "a temporary is left";
    }
}

TEST(ZelkToolTest, InfoBoundsTheMeasurementOfEndlessSubsongs)
{
    // 255 subsongs at the highest tick rate that stay on one step for ever.
    TempFolder folder;
    std::string starts;
    for (int i = 0; i < 254; ++i) starts += " 0";
    folder.Write("endless.zsrc", "multiplier 7\nsteps 4\nsubsongs" + starts +
                                     "\ntrack 1\n  00: --- --- F00\npositions\n  00: 1 0 0 0\n");
    ASSERT_EQ(RunTool(kZelk + " compile endless.zsrc -o endless.zlk").status, 0);
    const ToolResult text = RunTool(kZelk + " info endless.zlk");
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.output.find("  254 from position 0: did not end within 6.72 s\n"), std::string::npos) << text.output;
    const ToolResult json = RunTool(kZelk + " info --json endless.zlk");
    long long ticks = 0;
    for (size_t at = json.output.find("\"passTicks\": "); at != std::string::npos;
         at = json.output.find("\"passTicks\": ", at + 1)) {
        // 13 is the length of "passTicks": with its quotes, colon and space, so stoll reads the
        // number that follows and stops at its first non-digit.
        ticks += std::stoll(json.output.substr(at + 13));
    }
    // The ticks measured over every subsong must total between 590000 and 600000.
    EXPECT_LE(ticks, 600000);
    EXPECT_GT(ticks, 590000);
}

} // namespace
