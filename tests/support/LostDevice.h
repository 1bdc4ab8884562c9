// A sound device that goes away while a program plays and comes back a
// second later, as a headset unplugged and plugged in again: SDL's disk
// driver writes into a FIFO, and when its reader ends the write fails and
// SDL counts the device as lost.  The next reader is the device found again.
#pragma once

#include "tests/support/RunTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

struct LostDeviceRun {
    ToolResult result;           // the script's notes and "exit N" of the program
    std::vector<int16_t> first;  // what the device played before it went
    std::vector<int16_t> second; // what it played once it was back
};

// Runs command (in the folder's current directory) with its sound going
// into the FIFO, takes a second of sound, ends the reader, starts another a
// second later, takes a second more and ends the program with signal.
inline LostDeviceRun PlayThroughALostDevice(const TempFolder& folder, const std::string& command,
                                            const std::string& signal)
{
    const std::string script =
        "set -u\n"
        "mkfifo device\n"
        "wait_for() { for _ in $(seq 400); do [ $(stat -c %s \"$1\" 2>/dev/null || echo 0) -ge 88200 ] && return 0; "
        "sleep 0.05; done; echo \"$1 got no sound\"; }\n"
        "cat device >first & reader=$!\n"
        "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=device " + command + " >program.log 2>&1 & program=$!\n"
        "wait_for first\n"
        "kill $reader\n"
        "sleep 1\n"
        "kill -0 $program || echo 'the program ended when the device went away'\n"
        "cat device >second & reader=$!\n"
        "wait_for second\n"
        "kill -" + signal + " $program; wait $program; echo \"exit $?\"\n"
        "kill $reader\n";
    folder.Write("lose.sh", script);
    LostDeviceRun run;
    run.result = RunTool("bash lose.sh");
    for (auto [name, samples] : {std::pair{"first", &run.first}, std::pair{"second", &run.second}}) {
        const std::string bytes = folder.Read(name);
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            samples->push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
        }
    }
    return run;
}

// Each stream is silence while the device starts, then the song; the second
// goes on from where the first stopped, short of what SDL had taken for the
// device as it went (a few of its 1,024-sample blocks), and plays nothing
// twice.  render: the song from its start, longer than both streams.
inline void ExpectTheSongGoesOn(const LostDeviceRun& run, const std::vector<int16_t>& render)
{
    EXPECT_EQ(run.result.output.find("got no sound"), std::string::npos) << run.result.output;
    EXPECT_EQ(run.result.output.find("ended"), std::string::npos) << run.result.output;
    ASSERT_GT(render.size(), 2048u);
    const std::vector<int16_t>& first = run.first;
    const auto firstStart = std::search(first.begin(), first.end(), render.begin(), render.begin() + 2048);
    ASSERT_NE(firstStart, first.end()) << "the first stream does not start the song";
    ASSERT_TRUE(std::equal(firstStart, first.end(), render.begin())) << "the first stream is not the song";
    const auto heard = first.end() - firstStart;

    const std::vector<int16_t>& second = run.second;
    const auto secondStart = std::find_if(second.begin(), second.end(), [](int16_t s) { return s != 0; });
    ASSERT_GT(second.end() - secondStart, 4096);
    const auto resumed = std::search(render.begin(), render.end(), secondStart, secondStart + 4096);
    ASSERT_NE(resumed, render.end()) << "the second stream is not the song";
    EXPECT_TRUE(std::equal(secondStart, second.end(), resumed)) << "the second stream leaves the song";
    EXPECT_GE(resumed - render.begin(), heard) << "played again";
    EXPECT_LE(resumed - render.begin() - heard, 44100 / 4) << "skipped";
}
