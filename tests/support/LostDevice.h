// A sound device that goes away while a program plays and comes back a
// second later, as a headset unplugged and plugged in again: SDL's disk
// driver writes into a FIFO, and when its listener (listen_device.py) goes
// the write fails and SDL counts the device as lost.  The next listener is
// the device found again.
#pragma once

#include "tests/support/RunTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

struct LostDeviceRun {
    ToolResult result;           // the script's notes and "exit N" of the program
    std::vector<int16_t> first;  // what the device played before it went
    std::vector<int16_t> second; // what it played once it was back
    // What the program's output counted (ZONATRAK_AUDIO_STATS): the times it
    // ran dry on a machine too busy to render in time, and the silence it
    // played for them.
    uint32_t underruns = 0;
    uint64_t missingMilliseconds = 0;
    int64_t milliseconds = 0; // from the device's first sound to the end of the second stream
};

// Runs command (in the folder's current directory) with its sound going
// into the FIFO, takes a second of sound, lets the device go, listens again
// a second later, takes a second more and ends the program with signal.
// Each wait allows for a starved machine and a sanitized program.
inline LostDeviceRun PlayThroughALostDevice(const TempFolder& folder, const std::string& command,
                                            const std::string& signal)
{
    const char* source = std::getenv("ZT_SOURCE_DIR");
    const std::string listener = std::string(source ? source : ".") + "/tests/support/listen_device.py";
    const std::string listen = "listen() { python3 " + listener + " device \"$1\" 88200 \"$2\" & reader=$!; }\n";
    const std::string play = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=device ZONATRAK_AUDIO_STATS=audio-stats " +
                             command + " >program.log 2>&1 & program=$!\n";
    const std::string end = "kill -" + signal + " $program; wait $program; echo \"exit $?\"\n";
    const std::string script = "set -u\n"
                               "mkfifo device\n"
                               "wait_for() { for _ in $(seq 6000); do [ -e \"$1\" ] && return 0; sleep 0.02; done; "
                               "return 1; }\n" +
                               listen +
                               "listen first leave\n"
                               "wait_for first.ready || echo 'no listener'\n" +
                               play +
                               "wait_for first.full || echo 'first got no sound'\n"
                               "kill $reader 2>/dev/null\n"
                               "sleep 1\n"
                               "kill -0 $program || echo 'the program ended when the device went away'\n"
                               "listen second stay\n"
                               "wait_for second.full || echo 'second got no sound'\n"
                               "echo \"took $(($(stat -c %.3Y second.full | tr -d .) - "
                               "$(stat -c %.3Y first.heard | tr -d .))) ms\"\n" +
                               end + "kill $reader\n";
    folder.Write("lose.sh", script);
    LostDeviceRun run;
    run.result = RunTool("bash lose.sh");
    for (auto [name, samples] : {std::pair{"first", &run.first}, std::pair{"second", &run.second}}) {
        const std::string bytes = folder.Read(name);
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            samples->push_back(
                static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
        }
    }
    const size_t took = run.result.output.find("took ");
    if (took != std::string::npos) run.milliseconds = std::atoll(run.result.output.c_str() + took + 5);
    std::istringstream stats(folder.Read("audio-stats")); // a line each time the device was closed
    std::string word;
    for (uint32_t count; stats >> word >> count >> word;) {
        uint64_t milliseconds = 0;
        stats >> milliseconds;
        run.underruns += count;
        run.missingMilliseconds += milliseconds;
    }
    return run;
}

// How a stream lines up with the song rendered: the song with silence put
// in, before it (the device starting) or inside it (the output running dry
// on a busy machine), with some of it left out where allowed (what a device
// took as it went), and nothing else.
struct SongAlignment {
    bool isTheSong = false;
    size_t mismatch = 0;     // else: the first sample that is neither the song nor silence
    size_t soundEnd = 0;     // just past the render's last non-zero sample heard
    size_t heard = 0;        // samples of the song heard
    size_t silencePutIn = 0; // samples of silence inside the stream, after its first sound
    size_t leftOut = 0;      // samples of the song left out
};

// Lines up stream[from, until) with render[songFrom..]: a sample that is the
// song's next is heard, a zero that is not is silence put in.  (Taking the
// song's own zeros first never misses a line-up that exists.)  Any other
// sample may go on from further in the song, up to mostLeftOut samples on
// in all, where the next 256 samples line up from there.
inline SongAlignment AlignWithSong(const std::vector<int16_t>& stream, size_t from, size_t until,
                                   const std::vector<int16_t>& render, size_t songFrom, size_t mostLeftOut = 0)
{
    constexpr size_t kConfirm = 256;
    SongAlignment alignment;
    size_t at = songFrom;
    bool sounded = false;
    for (size_t i = from; i < until; ++i) {
        if (at < render.size() && stream[i] == render[at]) {
            if (stream[i] != 0) alignment.soundEnd = at + 1;
            sounded = sounded || stream[i] != 0;
            ++at;
            ++alignment.heard;
            continue;
        }
        if (stream[i] == 0) {
            alignment.silencePutIn += sounded;
            continue;
        }
        size_t next = at + 1;
        const size_t last = std::min(render.size(), at + mostLeftOut - alignment.leftOut + 1);
        const size_t confirmUntil = std::min(until, i + kConfirm);
        while (next < last &&
               !(render[next] == stream[i] && AlignWithSong(stream, i, confirmUntil, render, next).isTheSong)) {
            ++next;
        }
        if (next >= last) {
            alignment.mismatch = i;
            return alignment;
        }
        alignment.leftOut += next - at;
        at = next;
        --i; // heard from there
    }
    alignment.isTheSong = true;
    return alignment;
}

// Where in the song stream[i..] goes on from (its next 4,096 samples), if
// anywhere; render.size() if nowhere.
inline size_t WhereInSong(const std::vector<int16_t>& stream, size_t i, const std::vector<int16_t>& render)
{
    const size_t until = std::min(stream.size(), i + 4096);
    for (size_t k = 0; k < render.size(); ++k) {
        if (render[k] == stream[i] && AlignWithSong(stream, i, until, render, k).isTheSong) return k;
    }
    return render.size();
}

// Each stream is the song, after silence while the device starts and with
// the silence of the output's underruns inside, if the machine was too busy
// (as much as the output counted, no more); the second goes on from where
// the first stopped, short of what SDL had taken for the device as it went
// (a few of its 1,024-sample blocks), and plays nothing twice.  render: the
// song from its start, longer than both streams.  songMilliseconds: how long
// the program plays the song before it goes on to another, if it does, at
// the soonest; a run that lasted longer (on a busy machine) is judged up to
// where the song ends.
inline void ExpectTheSongGoesOn(const LostDeviceRun& run, const std::vector<int16_t>& render,
                                int64_t songMilliseconds = INT64_MAX)
{
    EXPECT_EQ(run.result.output.find("got no sound"), std::string::npos) << run.result.output;
    EXPECT_EQ(run.result.output.find("ended"), std::string::npos) << run.result.output;
    ASSERT_GT(render.size(), 2048u);
    const auto where = [&render](const std::vector<int16_t>& stream, size_t i) {
        const size_t k = WhereInSong(stream, i, render);
        return k < render.size() ? "sample " + std::to_string(i) + " goes on from " + std::to_string(k) + " of the song"
                                 : "sample " + std::to_string(i) + " (" + std::to_string(stream[i]) +
                                       ") is neither the song nor silence";
    };
    const bool songMayHaveEnded = run.milliseconds >= songMilliseconds;
    const std::string tooLong = "the run took " + std::to_string(run.milliseconds) +
                                " ms from the device's first sound, longer than the song plays before the "
                                "program goes on to another";

    // On a machine so busy that the run outlasted the song, the song may end
    // in the second stream: a place after which the stream is the song from
    // nowhere ends what is judged.  (The first stream, a second long, would
    // outlast it only on a machine that stood still: there it is only said.)
    const std::string mayHaveEnded = songMayHaveEnded ? " (" + tooLong + ": has it ended?)" : "";
    const SongAlignment first = AlignWithSong(run.first, 0, run.first.size(), render, 0);
    ASSERT_TRUE(first.isTheSong) << "the first stream is not the song: " << where(run.first, first.mismatch)
                                 << mayHaveEnded;
    ASSERT_GT(first.soundEnd, 0u) << "the first stream is silent";

    SongAlignment second = AlignWithSong(run.second, 0, run.second.size(), render, first.soundEnd, 44100 / 4);
    if (!second.isTheSong && songMayHaveEnded && WhereInSong(run.second, second.mismatch, render) == render.size()) {
        // Judged up to the silence of the switch.
        size_t songEnd = second.mismatch;
        while (songEnd > 0 && run.second[songEnd - 1] == 0) --songEnd;
        second = AlignWithSong(run.second, 0, songEnd, render, first.soundEnd, 44100 / 4);
        if (second.heard <= 4096)
            GTEST_SKIP() << tooLong << ", just after the device came back: too busy a machine to judge";
        std::printf("note: %s; the second stream is judged up to its sample %zu\n", tooLong.c_str(), songEnd);
    }
    ASSERT_TRUE(second.isTheSong) << "the second stream does not go on from where the first stopped, at "
                                  << first.soundEnd << " of the song, within a quarter of a second: "
                                  << where(run.second, second.mismatch);
    ASSERT_GT(second.heard, 4096u) << "the second stream has too little sound";

    const size_t silence = first.silencePutIn + second.silencePutIn;
    const uint64_t counted = (run.missingMilliseconds + 1) * 44100 / 1000;
    EXPECT_LE(silence, counted) << "the streams have " << silence * 1000 / 44100
                                << " ms of silence inside the song, more than the output counted for its "
                                << run.underruns << " underruns (" << run.missingMilliseconds
                                << " ms): sound was lost, which a slow machine does not explain";
    if (silence > 0 && silence <= counted) {
        std::printf(
            "note: %zu ms of silence inside the song, from the output's %u underruns (%llu ms) on a busy machine\n",
            silence * 1000 / 44100, run.underruns, static_cast<unsigned long long>(run.missingMilliseconds));
    }
}
