// The calls that move the playback and tell where it is: a restart equals a
// newly opened song, a seek equals a render from the start, the heard rows
// are those of the reference replayer, a position loop is that position
// played over and over, measuring from a row counts what a render from it
// gives, and the probe agrees with the loader.
#include "song/SongBytes.h"
#include "tests/libzelk/ZelkHandle.h"
#include "tests/replayer/PlayerSupport.h"
#include "tests/replayer/ReferenceReplayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// The library's own rate, used when a handle's rate is left unset; TickFrame defaults to it, so
// its frame counts match handles that never call zelk_set_sample_rate.
constexpr int kRate = ZELK_DEFAULT_SAMPLE_RATE;

// A row and the frame it begins at, counted from the start of a render.
struct RowAt {
    // Counted from the first frame of the render that collected it; the defaulted == also compares
    // this field, so a row at the right position and row but the wrong frame still fails.
    int64_t frame;
    int position, row;
    bool operator==(const RowAt&) const = default;
};

// Lets gtest print RowAt values and vectors of them when EXPECT_EQ fails; it sits in the same
// unnamed namespace as RowAt so lookup finds it.
std::ostream& operator<<(std::ostream& out, const RowAt& r)
{
    return out << "{frame " << r.frame << ", " << r.position << ":" << r.row << "}";
}

int Multiplier(const std::vector<uint8_t>& bytes)
{
    // The multiplier is stored in the high nibble of the flags byte; a stored zero is read as 1,
    // so songs that leave the field clear play at single rate.
    const int stored = (bytes[zelk::kFlagsAt] >> 4) & zelk::kMaxTickRateMultiplier;
    return stored == 0 ? 1 : stored;
}

// Where the samples of tick t after a start begin: 40 ms blocks of 2 x m
// ticks, each tick (rate / 50) / m frames.
int64_t TickFrame(int64_t tick, int m, int rate = kRate)
{
    // Whole 40 ms blocks use rate * 2 / 50, so rounding inside a block never builds up. Example at
    // 8000 Hz with m = 3: a tick is 160 / 3 = 53 frames, and six ticks would give 318, but tick 6
    // starts at 320 because the two leftover frames go at the block's end.
    return tick / (2 * m) * (rate * 2 / 50) + tick % (2 * m) * ((rate / 50) / m);
}

// The rows the reference replayer plays in its first ticks of a subsong.
std::vector<RowAt> ReferenceRows(const std::vector<uint8_t>& bytes, int subsong, int64_t ticks)
{
    // Each Tick advances the reference by one tick; rowPlayed, playedPosition and playedRow then
    // describe the row that tick began, if any.
    ReferenceReplayer reference(bytes, SharedBank(), subsong);
    std::vector<RowAt> rows;
    // Tick t is the t-th tick after the start, so its row is placed at TickFrame(t), the frame
    // where that tick's samples begin.
    for (int64_t t = 0; t < ticks; ++t) {
        reference.Tick();
        if (reference.rowPlayed)
            rows.push_back({TickFrame(t, Multiplier(bytes)), reference.playedPosition, reference.playedRow});
    }
    return rows;
}

// Renders frames in chunks of chunk, collecting the row starts with their
// frames counted from the first frame rendered here.
std::vector<RowAt> RenderRows(zelk_song* song, int64_t frames, int chunk, std::vector<int16_t>* samples = nullptr)
{
    std::vector<RowAt> rows;
    std::vector<int16_t> buffer(static_cast<size_t>(chunk) * 2);
    zelk_row_start starts[ZELK_MAX_ROW_STARTS];
    for (int64_t done = 0; done < frames;) {
        // The last call asks only for the frames still missing, so at most frames frames are
        // rendered in all.
        const int got = zelk_render_s16(song, buffer.data(), static_cast<int>(std::min<int64_t>(chunk, frames - done)));
        // Zero or less means the song ended or the call failed; the rows so far are returned.
        if (got <= 0) break;
        const int count = zelk_get_row_starts(song, starts, ZELK_MAX_ROW_STARTS);
        for (int k = 0; k < count; ++k) rows.push_back({done + starts[k].frame, starts[k].position, starts[k].row});
        // One value per frame is kept, which fits the mono output the callers use; the buffer has
        // room for two values per frame.
        if (samples) samples->insert(samples->end(), buffer.begin(), buffer.begin() + got);
        done += got;
    }
    return rows;
}

// The song with its order list cut to one position, played from there.
std::vector<uint8_t> CutToPosition(const std::vector<uint8_t>& bytes, int position)
{
    SongFile song;
    std::string error;
    // EXPECT rather than ASSERT, since ASSERT cannot return from a function that yields a value;
    // the lines below still run on a failed decode.
    EXPECT_TRUE(DecodeSong(bytes.data(), bytes.size(), song, error)) << error;
    // With one position left, restart 0 and no subsong starts, the song is that position repeated.
    song.positions = {song.positions[static_cast<size_t>(position)]};
    song.restartPosition = 0;
    song.subsongStarts.clear();
    return EncodeOrThrow(song);
}

TEST(ZelkRestart, EqualsANewlyOpenedSongAfterPlayingReplacingAndAuditioning)
{
    for (int k = 0; k <= 9; ++k) {
        // Songs 0 to 8 come from disk, and k = 9 is the demo song.
        const std::vector<uint8_t> bytes = k < 9 ? DiskSong(k) : DemoSong().Build();
        // The handle starts as a different song, so the replace below swaps it for another file.
        const std::vector<uint8_t> before = DiskSong((k + 1) % 9); // the version replaced
        ZelkHandle probe = OpenSong(bytes);
        zelk_info info;
        ASSERT_EQ(zelk_get_info(probe.get(), &info), ZELK_OK) << k;
        for (int subsong = 0; subsong < info.subsong_count; ++subsong) {
            // Odd songs at another rate, in stereo, interpolated.
            const auto setUp = [&](zelk_song* song) {
                // Every handle in these tests sets passes to 0, so the handles compared here run
                // under the same end rule.
                zelk_set_passes(song, 0);
                if (k % 2) {
                    zelk_set_sample_rate(song, 48000);
                    zelk_set_channels(song, 2);
                    zelk_set_interpolation(song, 1);
                }
            };
            ZelkHandle used = OpenSong(before);
            setUp(used.get());
            // The frame count differs for each song, so the replace, audition and release fall at
            // different points of playback.
            RenderAll<int16_t>(used.get(), 2, 10007 * (k + 1));
            zelk_audition(used.get(), k % 4, 25 + k, 1);
            RenderAll<int16_t>(used.get(), 2, 5000);
            ASSERT_EQ(zelk_replace(used.get(), bytes.data(), bytes.size(), nullptr, 0), ZELK_OK);
            RenderAll<int16_t>(used.get(), 2, 3333);
            // Releases the channel the first audition used; every third song is also stopped
            // before the second audition.
            zelk_release(used.get(), k % 4);
            if (k % 3 == 0) zelk_stop(used.get());
            zelk_audition(used.get(), (k + 1) % 4, 30, 1);
            RenderAll<int16_t>(used.get(), 2, 777);
            // After playing, auditioning, replacing and stopping, the restart must leave nothing
            // behind that a fresh handle lacks.
            ASSERT_EQ(zelk_restart(used.get(), subsong), ZELK_OK);

            ZelkHandle fresh = OpenSong(bytes);
            setUp(fresh.get());
            ASSERT_EQ(zelk_select_subsong(fresh.get(), subsong), ZELK_OK);
            // The channel count must match what setUp set, since RenderAll copies got * channels
            // values per call.
            const int channels = k % 2 ? 2 : 1;
            EXPECT_TRUE(RenderAll<int16_t>(used.get(), channels, 3 * kRate) ==
                        RenderAll<int16_t>(fresh.get(), channels, 3 * kRate))
                << "song " << k << " subsong " << subsong;
        }
    }
}

TEST(ZelkSeek, GivesFromAFrameWhatARenderFromTheStartGives)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int rate;
        int64_t frame;
    };
    std::vector<Case> cases;
    // Frames at and beside row starts, position starts and the loop (the
    // first return to a position played), taken from the reference.
    const auto around = [&](const char* what, const std::vector<uint8_t>& bytes, int64_t frame) {
        // Each frame is tried one before, at, and one after, so off-by-one seeks at a boundary
        // show up.
        for (int64_t d : {-1, 0, 1}) cases.push_back({what, bytes, kRate, frame + d});
    };
    for (const std::vector<uint8_t>& bytes : {DemoSong().Build(), DemoSong(3).Build(), DiskSong(0), DiskSong(5)}) {
        const std::vector<RowAt> rows = ReferenceRows(bytes, 0, 1500 * Multiplier(bytes));
        around("a row in a position", bytes, rows[5].frame);
        // The first row of position 1.
        const auto next = std::find_if(rows.begin(), rows.end(), [](const RowAt& r) { return r.position == 1; });
        around("the second position", bytes, next->frame);
        for (size_t r = 1, seen = 1; r < rows.size(); ++r) {
            if (rows[r].position == rows[r - 1].position) continue;
            // seen starts with bit 0 set for the starting position; each new position sets its
            // bit. With positions 0, 1, 2, 0, the return to 0 finds its bit set and gives the loop
            // frame.
            if (seen >> rows[r].position & 1) {
                around("the loop", bytes, rows[r].frame);
                break;
            }
            seen |= size_t{1} << rows[r].position;
        }
    }
    cases.push_back({"the start", DemoSong().Build(), kRate, 0});
    cases.push_back({"a block's end", DemoSong().Build(), kRate, 3 * 1764});
    cases.push_back({"48 kHz", DiskSong(3), 48000, 9 * 48000 + 77});
    cases.push_back({"8 kHz", DemoSong(7).Build(), 8000, 3 * 8000 + 5});

    // Half a second of output is compared after each seek point.
    const int64_t kAfter = kRate / 2;
    for (const Case& c : cases) {
        ZelkHandle straight = OpenSong(c.bytes), seeking = OpenSong(c.bytes);
        for (zelk_song* song : {straight.get(), seeking.get()}) {
            zelk_set_passes(song, 0);
            zelk_set_sample_rate(song, c.rate);
        }
        std::vector<int16_t> expected = RenderAll<int16_t>(straight.get(), 1, c.frame + kAfter);
        // The output is mono, one value per frame, so dropping c.frame values leaves exactly the
        // part after the seek point.
        expected.erase(expected.begin(), expected.begin() + c.frame);
        // The seeking handle plays first, so the seek must give the same output whatever state it
        // starts from.
        RenderAll<int16_t>(seeking.get(), 1, 12345); // played before: the seek starts afresh
        // zelk_seek_frame returns the frame it reached, which must be the one asked for.
        ASSERT_EQ(zelk_seek_frame(seeking.get(), c.frame), c.frame) << c.what;
        EXPECT_TRUE(RenderAll<int16_t>(seeking.get(), 1, kAfter) == expected) << c.what << " at frame " << c.frame;
    }
}

TEST(ZelkSeek, StopsAtTheEndOfTheLastPassAndTellsTheRowPlayingThere)
{
    const std::vector<uint8_t> bytes = DiskSong(0);
    ZelkHandle song = OpenSong(bytes);
    zelk_length two;
    // two.frames, the length measured for two passes, is where playback with passes set to 2 ends.
    ASSERT_EQ(zelk_measure(song.get(), 0, 2, &two), ZELK_OK);
    ASSERT_EQ(zelk_set_passes(song.get(), 2), ZELK_OK);
    std::vector<int16_t> buffer(1000);
    // A seek past the end stops at the end, and nothing more renders there; a seek 100 frames
    // before it leaves exactly 100 frames.
    EXPECT_EQ(zelk_seek_frame(song.get(), two.frames + 5000), two.frames);
    EXPECT_EQ(zelk_render_s16(song.get(), buffer.data(), 1000), 0);
    EXPECT_EQ(zelk_seek_frame(song.get(), two.frames - 100), two.frames - 100);
    EXPECT_EQ(zelk_render_s16(song.get(), buffer.data(), 1000), 100);
    EXPECT_EQ(zelk_seek_frame(song.get(), -1), ZELK_ERROR_RANGE);

    // The first render after a seek starts with the row heard there.
    const std::vector<RowAt> rows = ReferenceRows(bytes, 0, 2000);
    for (const size_t r : {size_t{3}, size_t{40}}) {
        // Seeks to the row's first frame, one frame in, and its last frame. Example: rows at 1000
        // and 1300 with into = 1 seeks to 1001, renders 300 frames, and expects row r at 0 and row
        // r + 1 at 299.
        for (const int64_t into : {int64_t{0}, int64_t{1}, rows[r + 1].frame - rows[r].frame - 1}) {
            ASSERT_EQ(zelk_seek_frame(song.get(), rows[r].frame + into), rows[r].frame + into);
            // One frame past the row's end is rendered, so the next row's start is included too.
            const std::vector<RowAt> heard = RenderRows(song.get(), rows[r + 1].frame - rows[r].frame - into + 1, 4096);
            const std::vector<RowAt> expected = {
                {0, rows[r].position, rows[r].row},
                {rows[r + 1].frame - rows[r].frame - into, rows[r + 1].position, rows[r + 1].row}};
            EXPECT_EQ(heard, expected) << "row " << r << " + " << into;
        }
    }
}

TEST(ZelkRowStarts, AreTheRowsTheReferencePlaysWhereItsTicksBegin)
{
    SongBuilder frozen; // speed 0: the row plays again on every tick
    frozen.Step(0, 0) = {25, 1, 0xF, 0};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int subsong;
    };
    const Case cases[] = {
        {"demo", DemoSong().Build(), 0},     {"demo subsong", DemoSong().Build(), 1},
        {"demo x3", DemoSong(3).Build(), 0}, {"demo x7", DemoSong(7).Build(), 0},
        {"song 0", DiskSong(0), 0},          {"song 5 (x3)", DiskSong(5), 0},
        {"song 8 (x2)", DiskSong(8), 0},     {"speed 0", frozen.Build(), 0},
    };
    for (const Case& c : cases) {
        const int64_t ticks = 3000;
        std::vector<RowAt> expected = ReferenceRows(c.bytes, c.subsong, ticks);
        // The frames for exactly the 3000 reference ticks, at this song's multiplier and the
        // default rate.
        const int64_t frames = TickFrame(ticks, Multiplier(c.bytes));
        // Row starts must not depend on how the rendering is split into calls, including chunks
        // far smaller than a tick.
        for (const int chunk : {128, 1000, 4096}) {
            ZelkHandle song = OpenSong(c.bytes);
            zelk_set_passes(song.get(), 0);
            zelk_select_subsong(song.get(), c.subsong);
            EXPECT_EQ(RenderRows(song.get(), frames, chunk), expected) << c.what << " in chunks of " << chunk;
        }
    }

    // The last ones when asked for fewer; none before a render.
    ZelkHandle song = OpenSong(DemoSong(7).Build());
    zelk_set_passes(song.get(), 0);
    zelk_row_start starts[3];
    // Nothing has been rendered yet, so there are no row starts.
    EXPECT_EQ(zelk_get_row_starts(song.get(), starts, 3), 0);
    std::vector<int16_t> buffer(44100);
    ASSERT_EQ(zelk_render_s16(song.get(), buffer.data(), 44100), 44100);
    zelk_row_start all[ZELK_MAX_ROW_STARTS];
    const int count = zelk_get_row_starts(song.get(), all, ZELK_MAX_ROW_STARTS);
    ASSERT_GT(count, 3);
    // Asked for three, it gives the newest three, matching the tail of the full list.
    ASSERT_EQ(zelk_get_row_starts(song.get(), starts, 3), 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(starts[k].frame, all[count - 3 + k].frame);
    EXPECT_EQ(zelk_get_row_starts(song.get(), starts, 0), 0);
}

TEST(ZelkPositionLoop, PlaysThePositionsRowsOverAndOverAsASongOfThatPositionAlone)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int position;
    };
    const Case cases[] = {
        {"demo's first position", DemoSong().Build(), 0},
        {"demo's transposed position", DemoSong().Build(), 1},
        {"demo's position with a break", DemoSong().Build(), 2},
        {"song 3 (x2)", DiskSong(3), 5},
        {"song 5 (x3)", DiskSong(5), 2},
    };
    for (const Case& c : cases) {
        ZelkHandle looped = OpenSong(c.bytes), cut = OpenSong(CutToPosition(c.bytes, c.position));
        zelk_set_passes(looped.get(), 0);
        zelk_set_passes(cut.get(), 0);
        // The loop is set, then playback jumps to row 0 of the position; the cut song starts at
        // its only position.
        ASSERT_EQ(zelk_set_position_loop(looped.get(), c.position), ZELK_OK);
        ASSERT_EQ(zelk_jump(looped.get(), c.position, 0), ZELK_OK);
        ASSERT_EQ(zelk_jump(cut.get(), 0, 0), ZELK_OK);
        std::vector<int16_t> loopedSamples, cutSamples;
        const std::vector<RowAt> loopedRows = RenderRows(looped.get(), 20 * kRate, 4096, &loopedSamples);
        std::vector<RowAt> cutRows = RenderRows(cut.get(), 20 * kRate, 4096, &cutSamples);
        // The cut song numbers its only position 0, so its rows are renamed to the looped position
        // before comparing.
        for (RowAt& r : cutRows) r.position = c.position;
        EXPECT_TRUE(loopedSamples == cutSamples) << c.what;
        EXPECT_EQ(loopedRows, cutRows) << c.what;
        zelk_playback playback;
        zelk_get_playback(looped.get(), &playback);
        // Twenty seconds of a repeated position count as at least two passes.
        EXPECT_GE(playback.passes, 2) << c.what;

        // Ended, the song goes on as written after the position.
        ASSERT_EQ(zelk_set_position_loop(looped.get(), -1), ZELK_OK);
        const std::vector<RowAt> after = RenderRows(looped.get(), 20 * kRate, 4096);
        const auto left =
            std::find_if(after.begin(), after.end(), [&](const RowAt& r) { return r.position != c.position; });
        ASSERT_NE(left, after.end()) << c.what;
        zelk_info info;
        zelk_get_info(looped.get(), &info);
        // After the last position, the song continues at the restart position instead of position
        // + 1.
        EXPECT_TRUE(left->position == c.position + 1 || left->position == info.restart_position) << c.what;
    }
}

TEST(ZelkMeasureFrom, CountsTheFramesARenderFromThatRowGives)
{
    struct Case {
        std::vector<uint8_t> bytes;
        int position, row, passes;
    };
    const Case cases[] = {
        {DemoSong().Build(), 1, 0, 1}, {DemoSong().Build(), 2, 7, 2}, {DemoSong(3).Build(), 0, 15, 1},
        {DiskSong(1), 3, 16, 1},       {DiskSong(5), 12, 0, 1},
    };
    for (const Case& c : cases) {
        ZelkHandle song = OpenSong(c.bytes);
        zelk_length length{};
        // The return value is the number of passes measured, here every pass asked for, within a
        // work limit of 1 << 40.
        ASSERT_EQ(zelk_measure_from(song.get(), c.position, c.row, c.passes, 1LL << 40, &length), c.passes);
        // Passes are set before the restart and jump, so the render ends where the measurement
        // does.
        zelk_set_passes(song.get(), c.passes);
        zelk_restart(song.get(), 0);
        zelk_jump(song.get(), c.position, c.row);
        // RenderAll stops when the song ends; with one channel, its size is the frame count.
        EXPECT_EQ(static_cast<long long>(RenderAll<int16_t>(song.get(), 1).size()), length.frames)
            << c.position << ":" << c.row;
        EXPECT_EQ(length.loops, 1);
    }
    ZelkHandle song = OpenSong(DemoSong().Build());
    zelk_length length;
    // With a limit of ten ticks, no pass finishes, and the length reports the ten ticks it
    // measured.
    EXPECT_EQ(zelk_measure_from(song.get(), 1, 0, 1, 10, &length), 0); // within ten ticks of work
    EXPECT_EQ(length.ticks, 10);
}

TEST(ZelkProbe, TakesEveryHeaderTheLoaderTakesAndRefusesTheRest)
{
    std::vector<std::vector<uint8_t>> files;
    for (int k = 0; k < 9; ++k) files.push_back(DiskSong(k));
    const std::filesystem::path corpus = std::filesystem::path(std::getenv("ZT_SOURCE_DIR")) / "fuzz" / "corpus";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        if (!entry.is_regular_file()) continue;
        std::vector<uint8_t> bytes = ReadSongFile(entry.path().string());
        // The library's fuzz target reads four bytes of settings first.
        if (entry.path().parent_path().filename() == "fuzz_libzelk" && bytes.size() >= 4)
            bytes.erase(bytes.begin(), bytes.begin() + 4);
        files.push_back(bytes);
    }
    int songs = 0;
    for (const std::vector<uint8_t>& bytes : files) {
        const bool opens = OpenSong(bytes) != nullptr;
        const int probed = zelk_probe(bytes.data(), bytes.size());
        // The loader takes no file whose header the probe refuses.
        EXPECT_TRUE(!opens || probed == ZELK_OK);
        // Its header is all it reads.
        const std::vector<uint8_t> header(bytes.begin(),
                                          bytes.begin() + std::min<size_t>(bytes.size(), ZELK_PROBE_SIZE));
        // Cutting the file to ZELK_PROBE_SIZE bytes must not change the probe's answer.
        EXPECT_EQ(zelk_probe(header.data(), header.size()), probed);
        songs += opens;
    }
    // All nine disk songs and at least ten corpus files must open.
    EXPECT_GE(songs, 9 + 10);

    const std::vector<uint8_t> good = DemoSong().Build();
    const auto patched = [&](auto change) {
        std::vector<uint8_t> bytes = good;
        PatchHeader(bytes, change);
        return bytes;
    };
    const std::string text = "This is a text, not a song.\n";
    std::vector<uint8_t> otherMagic = good;
    // Changes one byte of the header's magic.
    otherMagic[2] = 'X';
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case bad[] = {
        {"a text", std::vector<uint8_t>(text.begin(), text.end())},
        {"nothing", {}},
        {"less than a header", std::vector<uint8_t>(good.begin(), good.begin() + ZELK_PROBE_SIZE - 1)},
        {"another magic", otherMagic},
        {"version 2", patched([](zelk::Header& h) { h.version = 2; })},
        {"no positions", patched([](zelk::Header& h) { h.positionCount = 0; })},
        {"no rows", patched([](zelk::Header& h) { h.trackLength = 0; })},
        {"a restart beyond", patched([](zelk::Header& h) { h.restartPosition = h.positionCount; })},
    };
    for (const Case& c : bad) {
        EXPECT_EQ(zelk_probe(c.bytes.data(), c.bytes.size()), ZELK_ERROR_REFUSED) << c.what;
        EXPECT_FALSE(OpenSong(c.bytes)) << c.what;
    }
    // A null pointer with a nonzero length is a null error, but with length zero it is refused
    // like any input too short.
    EXPECT_EQ(zelk_probe(nullptr, 14), ZELK_ERROR_NULL);
    EXPECT_EQ(zelk_probe(nullptr, 0), ZELK_ERROR_REFUSED);
}

} // namespace
