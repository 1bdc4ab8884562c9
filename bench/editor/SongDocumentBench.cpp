// The song document on the largest of our nine songs: an editor re-sends the
// song after every key, so one edit and its bytes must take well under a
// frame (the goal is 50 us).
#include "editor/SongDocument.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

namespace {

// The source text of the song whose bytes are the most.
const std::string& LargestSource()
{
    static const std::string largest = [] {
        std::string best;
        size_t bestSize = 0;
        for (int k = 0; k <= 8; ++k) {
            std::ifstream file(std::string(ZT_SONG_DIR) + "/" + std::to_string(k) + ".zsrc");
            std::stringstream text;
            text << file.rdbuf();
            SongDocument document;
            SourceError error;
            if (document.OpenSource(text.str(), error) && document.Bytes().size() > bestSize) {
                bestSize = document.Bytes().size();
                best = text.str();
            }
        }
        return best;
    }();
    return largest;
}

bool OpenLargest(benchmark::State& state, SongDocument& document)
{
    SourceError error;
    if (document.OpenSource(LargestSource(), error)) {
        state.counters["song_bytes"] = static_cast<double>(document.Bytes().size());
        return true;
    }
    state.SkipWithError("the songs did not compile");
    return false;
}

// A note typed into a track, the song's bytes encoded for the player.
void BM_EditAndEncode(benchmark::State& state)
{
    SongDocument document;
    if (!OpenLargest(state, document)) return;
    int note = 1;
    for (auto _ : state) {
        note = note % 60 + 1;
        document.SetStepField(1, 0, StepField::Note, note);
        benchmark::DoNotOptimize(document.Bytes().data());
    }
}
BENCHMARK(BM_EditAndEncode);

// The same, with what the player and the compiler say of the result.
void BM_EditEncodeAndCheck(benchmark::State& state)
{
    SongDocument document;
    if (!OpenLargest(state, document)) return;
    int note = 1;
    for (auto _ : state) {
        note = note % 60 + 1;
        document.SetStepField(1, 0, StepField::Note, note);
        benchmark::DoNotOptimize(document.PlayerRefusal().data());
        benchmark::DoNotOptimize(document.Warnings().data());
    }
}
BENCHMARK(BM_EditEncodeAndCheck);

// Undoing one step and redoing it, each encoding the song again.
void BM_UndoAndRedo(benchmark::State& state)
{
    SongDocument document;
    if (!OpenLargest(state, document)) return;
    document.TransposeTrack(1, 1);
    for (auto _ : state) {
        document.Undo();
        document.Redo();
    }
}
BENCHMARK(BM_UndoAndRedo);

void BM_ReadSource(benchmark::State& state)
{
    SongDocument document;
    SourceError error;
    for (auto _ : state) benchmark::DoNotOptimize(document.OpenSource(LargestSource(), error));
}
BENCHMARK(BM_ReadSource);

void BM_WriteSource(benchmark::State& state)
{
    SongDocument document;
    if (!OpenLargest(state, document)) return;
    for (auto _ : state) benchmark::DoNotOptimize(document.SourceText());
}
BENCHMARK(BM_WriteSource);

} // namespace
