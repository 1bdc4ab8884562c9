// The tracker's exports as the page and the worklet call them: edits, entries,
// blocks and undo through them give the bytes and the cursor the editor
// gives, and a position's rows cross as one record; the player
// renders what libzelk renders, from the start, from a row, a position over
// and over and across a replace, and tells the row heard where libzelk says
// it began; the WAV export is `zelk render`'s file.
#include "tracker/TrackerCore.h"

#include "editor/InstrumentEntry.h"
#include "editor/PatternEntry.h"
#include "song/SongBytes.h"
#include "zelk/zelk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Reads ZT_SONG_DIR/k.zlk whole; a file that cannot be opened gives an empty vector, which
// OpenDiskSong asserts against.
std::vector<uint8_t> DiskSong(int k)
{
    std::ifstream in(std::string(ZT_SONG_DIR) + "/" + std::to_string(k) + ".zlk", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies the data into the buffer tk_input hands out for that size and returns the size, so a call
// can be the length argument of the tk_ function that reads it, as in tk_open_bytes(Put(...)).
int32_t Put(const void* data, size_t size)
{
    std::memcpy(tk_input(static_cast<int32_t>(size)), data, size);
    return static_cast<int32_t>(size);
}

int32_t Put(const std::string& text)
{
    return Put(text.data(), text.size());
}

// Takes length bytes from tk_output; the tk_ calls that produce text return that length, so
// Output(tk_undo_label()) reads the label.
std::string Output(int32_t length)
{
    return std::string(reinterpret_cast<const char*>(tk_output()), static_cast<size_t>(length));
}

std::vector<uint8_t> CoreBytes()
{
    return {tk_bytes(), tk_bytes() + tk_bytes_length()};
}

// Opens the same bytes in the core and in a SongDocument, the twin whose results and bytes each
// test compares with the core's.
void OpenDiskSong(int k, SongDocument& twin)
{
    const std::vector<uint8_t> bytes = DiskSong(k);
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(tk_open_bytes(Put(bytes.data(), bytes.size())), 1);
    std::string error;
    ASSERT_TRUE(twin.OpenBytes(bytes.data(), bytes.size(), error)) << error;
}

// Another song to take instruments from.
const std::vector<uint8_t>& Donor()
{
    // Read once on first use and kept for every later call.
    static const std::vector<uint8_t> bytes = DiskSong(3);
    return bytes;
}

// One edit made both ways: throughCore calls the export and returns its 1 or 0, onDocument makes
// the same edit on the twin.
struct EditCase {
    const char* name;
    std::function<int32_t()> throughCore;
    std::function<EditResult(SongDocument&)> onDocument;
};

TEST(TrackerCore, EditsGiveTheDocumentsBytesAndUndoToTheOpenedOnes)
{
    using I = InstrumentField;
    // The refused cases, a donor cut to 40 bytes among them, must fail in the core just as on the
    // twin, with the same refusal text and unchanged bytes.
    const std::vector<EditCase> cases = {
        {"note", [] { return tk_set_step_field(1, 3, 0, 25); },
         [](SongDocument& d) { return d.SetStepField(1, 3, StepField::Note, 25); }},
        {"parameter", [] { return tk_set_step_field(2, 5, 3, 0x7F); },
         [](SongDocument& d) { return d.SetStepField(2, 5, StepField::Parameter, 0x7F); }},
        {"insert row", [] { return tk_insert_row(1, 0); }, [](SongDocument& d) { return d.InsertRow(1, 0); }},
        {"delete row", [] { return tk_delete_row(2, 7); }, [](SongDocument& d) { return d.DeleteRow(2, 7); }},
        {"transpose block", [] { return tk_transpose_block(0, 0, 16, 0, 8, 12); },
         [](SongDocument& d) { return d.TransposeBlock({.position = 0, .rows = 16, .columns = 8}, 12); }},
        {"clone position", [] { return tk_clone_position(1); }, [](SongDocument& d) { return d.ClonePosition(1); }},
        {"position transpose", [] { return tk_set_position_transpose(0, 2, -5); },
         [](SongDocument& d) { return d.SetPositionTranspose(0, 2, -5); }},
        {"add track", [] { return tk_add_track(); }, [](SongDocument& d) { return d.AddTrack(); }},
        {"instrument field", [] { return tk_set_instrument_field(1, static_cast<int32_t>(I::VibratoDepth), 3); },
         [](SongDocument& d) { return d.SetInstrumentField(1, I::VibratoDepth, 3); }},
        {"instrument name", [] { return tk_set_instrument_name(2, Put("Pluck")); },
         [](SongDocument& d) { return d.SetInstrumentName(2, "Pluck"); }},
        {"sequence row", [] { return tk_insert_sequence_row(1, 0); },
         [](SongDocument& d) { return d.InsertSequenceRow(1, 0); }},
        {"square chosen", [] { return tk_choose_sequence_waveform(1, 0, 3); },
         [](SongDocument& d) { return ChooseSequenceWaveform(d, 1, 0, 3); }},
        {"instrument taken", [] { return tk_take_instrument(Put(Donor().data(), Donor().size()), 2); },
         [](SongDocument& d) { return TakeInstrument(d, Donor().data(), Donor().size(), 2); }},
        {"refused take", [] { return tk_take_instrument(Put(Donor().data(), 40), 2); },
         [](SongDocument& d) { return TakeInstrument(d, Donor().data(), 40, 2); }},
        {"song name", [] { return tk_set_song_name(Put("Night")); },
         [](SongDocument& d) { return d.SetSongName("Night"); }},
        {"multiplier", [] { return tk_set_multiplier(2); }, [](SongDocument& d) { return d.SetMultiplier(2); }},
        {"subsong", [] { return tk_add_subsong(1); }, [](SongDocument& d) { return d.AddSubsong(1); }},
        {"refused note", [] { return tk_set_step_field(1, 0, 0, 64); },
         [](SongDocument& d) { return d.SetStepField(1, 0, StepField::Note, 64); }},
        {"refused track", [] { return tk_delete_track(1); }, [](SongDocument& d) { return d.DeleteTrack(1); }},
    };
    SongDocument twin;
    OpenDiskSong(1, twin);
    const std::vector<uint8_t> opened = CoreBytes();
    int32_t made = 0;
    for (const EditCase& edit : cases) {
        SCOPED_TRACE(edit.name);
        // The twin edits first; the core must then report 1 exactly when the twin's result is
        // Done, and both must end on identical bytes.
        const EditResult expected = edit.onDocument(twin);
        ASSERT_EQ(edit.throughCore(), expected.Done() ? 1 : 0);
        EXPECT_EQ(Output(tk_edit_refusal()), expected.refusal);
        EXPECT_EQ(CoreBytes(), twin.Bytes());
        made += expected.Done() ? 1 : 0;
    }
    // 11 or more of the 19 cases must go through, so the undo and redo below cover a real history.
    EXPECT_GT(made, 10);
    EXPECT_EQ(Output(tk_undo_label()), twin.UndoLabel());
    const std::vector<uint8_t> edited = CoreBytes();
    while (tk_can_undo()) ASSERT_EQ(tk_undo(), 1);
    // Undoing everything must come back to the bytes as opened, and redoing everything to the
    // edited ones.
    EXPECT_EQ(CoreBytes(), opened);
    while (tk_can_redo()) ASSERT_EQ(tk_redo(), 1);
    EXPECT_EQ(CoreBytes(), edited);
}

TEST(TrackerCore, BlocksGoThroughTheClipboardAsTheDocumentsDo)
{
    SongDocument twin;
    OpenDiskSong(2, twin);
    // tk_cut_block takes the same numbers in the order of area's fields: position, first row,
    // rows, first column, columns.
    const BlockArea area{.position = 1, .firstRow = 4, .rows = 8, .firstColumn = 2, .columns = 6};
    SongBlock block;
    ASSERT_TRUE(twin.CutBlock(area, block).Done());
    ASSERT_EQ(tk_cut_block(1, 4, 8, 2, 6), 1);
    EXPECT_EQ(tk_block_rows(), 8);
    EXPECT_EQ(tk_block_columns(), 6);
    // 48 values are the 8 rows by 6 columns of the cut block.
    EXPECT_EQ(std::vector<uint8_t>(tk_block_values(), tk_block_values() + 48), block.values);
    ASSERT_TRUE(twin.MixPasteBlock(0, 20, 4, block).Done());
    // The last argument 1 pairs with MixPasteBlock here and 0 with PasteBlock below.
    ASSERT_EQ(tk_paste_block(0, 20, 4, 1), 1);
    EXPECT_EQ(CoreBytes(), twin.Bytes());

    // A block the page made: values written into the clipboard.
    ASSERT_EQ(tk_set_block_size(1, 4), 1);
    // The page fills the clipboard itself: tk_set_block_size makes room for 1 row of 4 values, and
    // the memcpy writes them into it.
    const uint8_t row[] = {13, 1, 0xC, 0x20};
    std::memcpy(tk_block_values(), row, sizeof row);
    ASSERT_TRUE(twin.PasteBlock(2, 0, 0, SongBlock{1, 4, {row, row + 4}}).Done());
    ASSERT_EQ(tk_paste_block(2, 0, 0, 0), 1);
    EXPECT_EQ(CoreBytes(), twin.Bytes());
    // A size of 300 rows is refused and returns 0.
    EXPECT_EQ(tk_set_block_size(300, 4), 0);
}

struct EntryCase {
    const char* name;
    std::function<int32_t()> throughCore;
    std::function<PatternEntry(SongDocument&)> onDocument;
};

TEST(TrackerCore, EntriesGiveTheEditorsBytesAndCursor)
{
    const auto at = [](int position, int voice, int row, int column) {
        return PatternPlace{.position = position, .voice = voice, .row = row, .column = column};
    };
    const std::vector<EntryCase> cases = {
        {"note", [] { return tk_enter_note(0, 2, 3, 0, 25, 1); },
         [&](SongDocument& d) { return EnterNote(d, at(0, 2, 3, 0), 25, 1); }},
        {"digit", [] { return tk_enter_digit(0, 2, 3, 4, 7); },
         [&](SongDocument& d) { return EnterDigit(d, at(0, 2, 3, 4), 7); }},
        {"note-off", [] { return tk_enter_note_off(0, 3, 8, 0); },
         [&](SongDocument& d) { return EnterNoteOff(d, at(0, 3, 8, 0)); }},
        {"clear", [] { return tk_clear_field(0, 2, 3, 1); },
         [&](SongDocument& d) { return ClearField(d, at(0, 2, 3, 1)); }},
        {"refused digit", [] { return tk_enter_digit(0, 1, 0, 1, 9); },
         [&](SongDocument& d) { return EnterDigit(d, at(0, 1, 0, 1), 9); }},
        {"refused place", [] { return tk_enter_note(0, 0, 999, 0, 1, 1); },
         [&](SongDocument& d) { return EnterNote(d, at(0, 0, 999, 0), 1, 1); }},
    };
    // The twin opens the core's new song, so both start from the same bytes.
    tk_new_song();
    SongDocument twin;
    std::string error;
    ASSERT_TRUE(twin.OpenBytes(tk_bytes(), static_cast<size_t>(tk_bytes_length()), error));
    for (const EntryCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        const PatternEntry expected = entry.onDocument(twin);
        ASSERT_EQ(entry.throughCore(), expected.result.Done() ? 1 : 0);
        EXPECT_EQ(Output(tk_edit_refusal()), expected.result.refusal);
        EXPECT_EQ(CoreBytes(), twin.Bytes());
        // A refused entry is checked only for its refusal and unchanged bytes; the cursor column,
        // advance and undo label are read only after an entry that was made.
        if (!expected.result.Done()) continue;
        EXPECT_EQ(tk_entry_column(), expected.column);
        EXPECT_EQ(tk_entry_advances(), expected.advance ? 1 : 0);
        EXPECT_EQ(Output(tk_undo_label()), twin.UndoLabel());
    }

    // The clipboard pasted over voices on the shared empty track, and a group given up.
    const uint8_t row[] = {13, 1, 0xC, 0x20, 25, 1};
    // Six values on one row, entered on the twin with false and in the core with 0.
    ASSERT_EQ(tk_set_block_size(1, 6), 1);
    std::memcpy(tk_block_values(), row, sizeof row);
    ASSERT_TRUE(EnterBlock(twin, at(0, 0, 5, 0), SongBlock{1, 6, {row, row + 6}}, false).Done());
    ASSERT_EQ(tk_enter_block(0, 0, 5, 0, 0), 1);
    EXPECT_EQ(CoreBytes(), twin.Bytes());
    const std::vector<uint8_t> before = CoreBytes();
    // The group's edit is abandoned: the bytes return to before and the undo label stays Paste, so
    // nothing named Gesture remains in the history.
    tk_begin_group(Put("Gesture"));
    ASSERT_EQ(tk_add_track(), 1);
    tk_abandon_group();
    EXPECT_EQ(CoreBytes(), before);
    EXPECT_EQ(Output(tk_undo_label()), "Paste");
}

TEST(TrackerCore, APositionsRowsCrossAsOneRecord)
{
    SongDocument twin;
    OpenDiskSong(6, twin);
    const SongFile& song = twin.Song();
    for (int32_t position = 0; position < static_cast<int32_t>(song.positions.size()); ++position) {
        SCOPED_TRACE(position);
        // The row count is the song's track length for every position.
        ASSERT_EQ(tk_position_rows(position), song.trackLength);
        const uint8_t* rows = tk_rows();
        for (int32_t row = 0; row < song.trackLength; ++row) {
            for (int32_t voice = 0; voice < 4; ++voice) {
                for (int32_t field = 0; field < 4; ++field) {
                    // The record holds 16 bytes per row, 4 per voice, one per field: row 2, voice
                    // 3, field 1 is byte 32 + 12 + 1 = 45.
                    ASSERT_EQ(rows[16 * row + 4 * voice + field],
                              tk_step(tk_position_track(position, voice), row, field));
                }
            }
        }
    }
    // Positions before the first and past the last give no rows.
    EXPECT_EQ(tk_position_rows(-1), 0);
    EXPECT_EQ(tk_position_rows(static_cast<int32_t>(song.positions.size())), 0);
}

TEST(TrackerCore, OpeningWhatIsNoSongKeepsTheDocumentAndSaysWhere)
{
    tk_new_song();
    const std::vector<uint8_t> before = CoreBytes();
    // A new song reports one instrument, one position and no refusal.
    EXPECT_EQ(tk_info(kInfoInstruments), 1);
    EXPECT_EQ(tk_info(kInfoPositions), 1);
    EXPECT_EQ(Output(tk_refusal()), "");

    const char garbage[] = "not a song";
    // sizeof counts the terminating zero, so 11 bytes are offered.
    EXPECT_EQ(tk_open_bytes(Put(garbage, sizeof garbage)), 0);
    EXPECT_NE(Output(tk_output_length()), "");
    EXPECT_EQ(tk_open_source(Put("song \"A\"\nversion 1\nbogus line\n")), 0);
    EXPECT_EQ(tk_error_line(), 3);
    EXPECT_GE(tk_error_column(), 1);
    // Neither failed open changed the document.
    EXPECT_EQ(CoreBytes(), before);

    // The source written reads back to the same bytes.
    const std::string source = Output(tk_source());
    ASSERT_EQ(tk_open_source(Put(source)), 1);
    EXPECT_EQ(CoreBytes(), before);
}

TEST(TrackerCore, TheHistoryAndTheBlocksTextLeaveTheCoreAndComeBack)
{
    SongDocument twin;
    OpenDiskSong(2, twin);
    const std::vector<uint8_t> opened = CoreBytes();
    const auto place = [] {
        return std::vector<int32_t>{tk_step_place(0), tk_step_place(1), tk_step_place(2), tk_step_place(3)};
    };
    // tk_set_place stores the cursor before each edit; after each undo below, tk_step_place gives
    // back the place of the edit just undone, the second edit's first, then the first's.
    tk_set_place(0, 1, 4, 0);
    ASSERT_EQ(tk_enter_note(0, 1, 4, 0, 25, 1), 1);
    tk_set_place(1, 2, 8, 3);
    ASSERT_EQ(tk_enter_digit(1, 2, 8, 3, 0xC), 1);
    const std::vector<uint8_t> edited = CoreBytes();
    const std::string history = Output(tk_history());

    // As a reload finds them: the song's bytes opened, then its history.
    tk_new_song();
    ASSERT_EQ(tk_open_bytes(Put(edited.data(), edited.size())), 1);
    ASSERT_EQ(tk_restore_history(Put(history)), 1) << Output(tk_output_length());
    ASSERT_EQ(tk_undo(), 1);
    EXPECT_EQ(place(), (std::vector<int32_t>{1, 2, 8, 3}));
    ASSERT_EQ(tk_undo(), 1);
    EXPECT_EQ(place(), (std::vector<int32_t>{0, 1, 4, 0}));
    EXPECT_EQ(CoreBytes(), opened);
    // A refused history text must leave the restored history in place, which the redo still
    // available shows.
    EXPECT_EQ(tk_restore_history(Put(std::string("ZTH1"))), 0);
    EXPECT_NE(Output(tk_output_length()), "");
    EXPECT_EQ(tk_can_redo(), 1); // the history as it was

    ASSERT_EQ(tk_copy_block(1, 0, 16, 2, 6), 1);
    const std::string text = Output(tk_block_text());
    // The clipboard is first made 1 by 1, so only reading the text back can restore the copied 16
    // by 6 block.
    ASSERT_EQ(tk_set_block_size(1, 1), 1);
    ASSERT_EQ(tk_read_block_text(Put(text)), 1) << Output(tk_output_length());
    EXPECT_EQ(Output(tk_block_text()), text);
    // Text that is no block is refused with a message containing "no block", and the clipboard
    // keeps the block read before.
    EXPECT_EQ(tk_read_block_text(Put(std::string("hello"))), 0);
    EXPECT_NE(Output(tk_output_length()).find("no block"), std::string::npos);
    EXPECT_EQ(Output(tk_block_text()), text); // the clipboard as it was
    EXPECT_EQ(tk_largest_song(), static_cast<int32_t>(kLargestSong));
}

// A fresh libzelk handle on the same bytes, set up as the player is.
struct Reference {
    zelk_song* song;
    explicit Reference(const std::vector<uint8_t>& bytes) : song(zelk_open(bytes.data(), bytes.size(), nullptr, 0)) {}
    ~Reference() { zelk_close(song); }
    std::vector<int16_t> Render(int frames)
    {
        std::vector<int16_t> samples(static_cast<size_t>(frames));
        // zelk_render_s16 returns the frames it rendered; a negative result counts as none, and
        // the vector is cut to what was rendered, one sample per frame.
        samples.resize(static_cast<size_t>(std::max(zelk_render_s16(song, samples.data(), frames), 0)));
        return samples;
    }
};

// The player in the worklet's quanta of 128 frames.
std::vector<int16_t> PlayerRender(int frames)
{
    // Each call renders at most 128 frames, the last only what remains: 300 frames go as 128, 128
    // and 44.
    std::vector<int16_t> samples;
    while (static_cast<int>(samples.size()) < frames) {
        const int32_t given = tk_player_render(std::min(128, frames - static_cast<int>(samples.size())));
        samples.insert(samples.end(), tk_player_samples(), tk_player_samples() + given);
    }
    return samples;
}

TEST(TrackerCore, ThePlayerRendersAsLibzelkFromTheStartFromARowAndAcrossAReplace)
{
    const std::vector<uint8_t> song = DiskSong(3);
    // Two seconds at 44100 frames a second.
    constexpr int kFrames = 44100 * 2;
    tk_player_close();
    ASSERT_EQ(tk_player_load(Put(song.data(), song.size())), 1);
    // Loaded but not started, the player gives silence.
    EXPECT_EQ(PlayerRender(4096), std::vector<int16_t>(4096, 0)); // loaded, standing still

    ASSERT_EQ(tk_player_play(0), 1);
    Reference fromStart(song);
    EXPECT_EQ(PlayerRender(kFrames), fromStart.Render(kFrames));
    EXPECT_EQ(tk_player_playing(), 1);

    ASSERT_EQ(tk_player_play_from(1, 8), 1);
    Reference fromRow(song);
    zelk_jump(fromRow.song, 1, 8);
    EXPECT_EQ(PlayerRender(kFrames), fromRow.Render(kFrames));
    EXPECT_EQ(tk_player_position(), 1);

    // Another version in place: the same as libzelk's replace at the same frame.
    SongDocument edited;
    std::string error;
    ASSERT_TRUE(edited.OpenBytes(song.data(), song.size(), error));
    ASSERT_TRUE(edited.SetInstrumentField(1, InstrumentField::Volume, 20).Done());
    // The edited bytes are loaded while the player plays; the reference has rendered the same
    // frames, so zelk_replace there marks the same point in the sound.
    ASSERT_EQ(tk_player_load(Put(edited.Bytes().data(), edited.Bytes().size())), 1);
    ASSERT_EQ(zelk_replace(fromRow.song, edited.Bytes().data(), edited.Bytes().size(), nullptr, 0), ZELK_OK);
    EXPECT_EQ(PlayerRender(kFrames), fromRow.Render(kFrames));

    const char garbage[] = "ZLK?";
    // Four bytes that are no song are refused with a message; stop then leaves nothing playing.
    EXPECT_EQ(tk_player_load(Put(garbage, 4)), 0);
    EXPECT_NE(Output(tk_output_length()), "");
    tk_player_stop();
    EXPECT_EQ(tk_player_playing(), 0);
    tk_player_close();
}

TEST(TrackerCore, ARowPlayedAloneSoundsAsTheSongPlaysItThenStops)
{
    const std::vector<uint8_t> song = DiskSong(3);
    tk_player_close();
    ASSERT_EQ(tk_player_load(Put(song.data(), song.size())), 1);
    PlayerRender(1000); // standing still first: the row starts wherever the frames stand
    ASSERT_EQ(tk_player_play_row(1, 8), 1);

    Reference fromRow(song);
    zelk_jump(fromRow.song, 1, 8);
    // The expected sound is a second of the song jumped to position 1, row 8, cut to silence after
    // that row's length.
    std::vector<int16_t> expected = fromRow.Render(44100);
    zelk_info info{};
    zelk_get_info(fromRow.song, &info);
    // Jumping again and rendering one frame leaves the playback state describing position 1, row
    // 8, whose speed the length needs.
    zelk_jump(fromRow.song, 1, 8);
    fromRow.Render(1);
    zelk_playback row{};
    zelk_get_playback(fromRow.song, &row);
    // One row lasts speed ticks of 44100 / ticks_per_second frames, divided as integers: at 50
    // ticks a second and speed 6 that is 6 × 882 = 5292 frames.
    const size_t rowFrames = static_cast<size_t>(row.speed * (44100 / info.ticks_per_second));
    ASSERT_LT(rowFrames, expected.size());
    std::fill(expected.begin() + static_cast<std::ptrdiff_t>(rowFrames), expected.end(), int16_t{0});

    const std::vector<int16_t> rendered = PlayerRender(44100);
    // Silence alone would match a silent row, so some sample must be non-zero.
    EXPECT_TRUE(std::any_of(rendered.begin(), rendered.end(), [](int16_t s) { return s != 0; }));
    EXPECT_EQ(rendered, expected);
    EXPECT_EQ(tk_player_playing(), 0);
    // Row 99 of position 1 is refused.
    EXPECT_EQ(tk_player_play_row(1, 99), 0);
    tk_player_close();
}

TEST(TrackerCore, TheHeardRowBeginsOnItsFirstTick)
{
    // Rows of 3 ticks begin anywhere in libzelk's blocks of 2 x multiplier
    // ticks, and on a block's edge when the row before ends with the block.
    tk_new_song();
    // Track 1 is added, placed in position 0 for voice 0, and its first step given 0xF and 3 in
    // fields 2 and 3, the step the assertions below expect to make rows of 3 ticks.
    ASSERT_EQ(tk_add_track(), 1);
    ASSERT_EQ(tk_set_position_track(0, 0, 1), 1);
    ASSERT_EQ(tk_set_step_field(1, 0, 2, 0xF), 1);
    ASSERT_EQ(tk_set_step_field(1, 0, 3, 3), 1);
    for (const int32_t multiplier : {1, 2}) {
        SCOPED_TRACE(multiplier);
        ASSERT_EQ(tk_set_multiplier(multiplier), 1);
        tk_player_close();
        ASSERT_EQ(tk_player_load(Put(tk_bytes(), static_cast<size_t>(tk_bytes_length()))), 1);
        ASSERT_EQ(tk_player_play(0), 1);
        // A tick is 882 frames at multiplier 1 and 441 at multiplier 2.
        const int32_t tickFrames = 882 / multiplier;
        for (int32_t frames = 0; frames < 44100; frames += 128) {
            tk_player_render(128);
            const int32_t row = tk_player_row();
            // Row 4 at multiplier 2, for one, must have begun at 4 × 3 × 441 = 5292 frames.
            EXPECT_EQ(tk_player_row_frame(), row * 3 * tickFrames) << "at frame " << frames;
        }
    }
    tk_player_close();
}

// Where libzelk says each row begins, in frames from the first it renders.
struct HeardRow {
    int position;
    int row;
    double frame;
};

// Renders in chunks of 44100 frames and collects the row starts libzelk reports for each chunk,
// each shifted by the frames rendered before it; a frames value that is no multiple of 44100 still
// costs a whole last chunk.
std::vector<HeardRow> RowStarts(zelk_song* song, int frames)
{
    std::vector<HeardRow> rows;
    std::vector<int16_t> samples(44100);
    zelk_row_start starts[ZELK_MAX_ROW_STARTS];
    for (int done = 0; done < frames; done += 44100) {
        EXPECT_EQ(zelk_render_s16(song, samples.data(), 44100), 44100);
        const int count = zelk_get_row_starts(song, starts, ZELK_MAX_ROW_STARTS);
        for (int k = 0; k < count; ++k)
            rows.push_back({starts[k].position, starts[k].row, static_cast<double>(done + starts[k].frame)});
    }
    return rows;
}

// One way to start: start on the player and startReference on the reference, so both begin alike.
struct HeardCase {
    const char* name;
    std::function<int32_t()> start;
    std::function<void(zelk_song*)> startReference;
};

TEST(TrackerCore, TheHeardRowIsTheLastOneLibzelkSaysBegan)
{
    const std::vector<HeardCase> cases = {
        {"song", [] { return tk_player_play(0); }, [](zelk_song*) {}},
        {"from a row", [] { return tk_player_play_from(2, 5); }, [](zelk_song* s) { zelk_jump(s, 2, 5); }},
    };
    const std::vector<uint8_t> song = DiskSong(5); // 150 ticks a second, rows begin within the quanta
    constexpr int kStill = 1000;
    constexpr int kFrames = 44100 * 3;
    for (const HeardCase& start : cases) {
        SCOPED_TRACE(start.name);
        Reference reference(song);
        zelk_set_passes(reference.song, 0);
        start.startReference(reference.song);
        const std::vector<HeardRow> begun = RowStarts(reference.song, kFrames);
        // More than 20 starts in three seconds, so the comparison crosses many rows.
        ASSERT_GT(begun.size(), 20u);

        tk_player_close();
        ASSERT_EQ(tk_player_load(Put(song.data(), song.size())), 1);
        PlayerRender(kStill); // frames count from the first render, standing still included
        EXPECT_EQ(tk_player_position(), -1);
        ASSERT_EQ(start.start(), 1);
        auto heard = begun.begin();
        for (int frames = 128; frames <= kFrames; frames += 128) {
            // After each quantum, heard moves to the last start before the frames rendered so far;
            // a start at reference frame 300 is heard after the third quantum, at 384, and
            // reported as 1300 with the 1000 still frames added.
            tk_player_render(128);
            while (std::next(heard) != begun.end() && std::next(heard)->frame < frames) ++heard;
            ASSERT_EQ(std::tuple(tk_player_position(), tk_player_row(), tk_player_row_frame()),
                      std::tuple(heard->position, heard->row, kStill + heard->frame))
                << "after frame " << frames;
        }
    }
    tk_player_stop();
    // Stopped, the player reports position -1 again.
    EXPECT_EQ(tk_player_position(), -1);
    tk_player_close();
}

// The song with its order list cut to one position, which goes on at that
// position after it: played from its first row (as from a row, the
// position's transposes and look-ahead in force at once, not as a song's
// start has them), the reference a position loop must equal.
std::vector<uint8_t> CutToPosition(const SongFile& song, int position)
{
    SongFile cut = song;
    cut.positions = {song.positions[static_cast<size_t>(position)]};
    // Restart 0 is the one position left, so the cut song goes on at it after each pass.
    cut.restartPosition = 0;
    cut.subsongStarts.clear();
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(EncodeSong(cut, bytes, error)) << error;
    return bytes;
}

TEST(TrackerCore, APositionLoopIsThatPositionOverAndOverAsItsSongAlonePlays)
{
    for (const auto& [k, position] : {std::pair{0, 2}, {4, 3}, {5, 4}}) {
        SCOPED_TRACE(k);
        SongDocument twin;
        OpenDiskSong(k, twin);
        Reference cut(CutToPosition(twin.Song(), position));
        zelk_set_passes(cut.song, 0);
        zelk_length pass{};
        // One pass of the cut song is measured, and the jump back to position 0, row 0 returns it
        // to the start; two and a half passes are rendered, so 100000 frames a pass gives 250000.
        ASSERT_EQ(zelk_measure(cut.song, 0, 1, &pass), ZELK_OK);
        ASSERT_EQ(zelk_jump(cut.song, 0, 0), ZELK_OK);
        const int frames = static_cast<int>(pass.frames * 5 / 2);

        tk_player_close();
        ASSERT_EQ(tk_player_load(Put(twin.Bytes().data(), twin.Bytes().size())), 1);
        ASSERT_EQ(tk_player_play(0), 1);
        PlayerRender(44100); // the phases moved on: the loop starts afresh all the same
        ASSERT_EQ(tk_player_play_position(position), 1);
        std::vector<int16_t> looped;
        int comebacks = 0;
        // row starts at -1 so the first row is no comeback; each drop in the row number counts one
        // return to the loop's start.
        for (int32_t row = -1; static_cast<int>(looped.size()) < frames;) {
            const std::vector<int16_t> quantum = PlayerRender(128);
            looped.insert(looped.end(), quantum.begin(), quantum.end());
            ASSERT_EQ(tk_player_position(), position);
            comebacks += tk_player_row() < row ? 1 : 0;
            row = tk_player_row();
        }
        // Two and a half passes hold exactly two returns.
        EXPECT_EQ(comebacks, 2);
        // looped may run past frames by up to a quantum, so the reference renders looped.size()
        // frames.
        EXPECT_EQ(looped, cut.Render(static_cast<int>(looped.size())));
    }

    // A version without the looped position loops its last one (where the
    // song alone would go back to its restart position 1).
    SongDocument shorter;
    // Positions from 3 on are deleted until three remain; the player still loops position 4 from
    // the last case, and after loading this version and twenty seconds it plays on at position 2.
    OpenDiskSong(4, shorter);
    while (shorter.Song().positions.size() > 3) ASSERT_TRUE(shorter.DeletePosition(3).Done());
    ASSERT_EQ(tk_player_load(Put(shorter.Bytes().data(), shorter.Bytes().size())), 1);
    PlayerRender(44100 * 20);
    EXPECT_EQ(tk_player_position(), 2);
    EXPECT_EQ(tk_player_playing(), 1);

    // Looping a position past the end is refused and leaves the player stopped.
    EXPECT_EQ(tk_player_play_position(3), 0);
    EXPECT_EQ(tk_player_playing(), 0);
    tk_player_close();
}

struct History {
    const char* name;
    std::function<void()> play;
};

TEST(TrackerCore, PlayingFromARowIsARenderFromTheStartJumpedThereWhateverPlayedBefore)
{
    SongDocument twin;
    OpenDiskSong(3, twin);
    // AddSubsong(6) gives the song a subsong 1 to play; subsong 2 is refused below.
    ASSERT_TRUE(twin.AddSubsong(6).Done());
    const std::vector<uint8_t> song = twin.Bytes();
    const std::vector<History> histories = {
        {"a subsong", [] { tk_player_play(1); }},
        {"a position looped", [] { tk_player_play_position(1); }},
        {"a row alone, then notes on the stopped song",
         [] {
             tk_player_play_row(4, 0);
             PlayerRender(44100);
             tk_player_audition(0, 25, 2);
             tk_player_audition(3, 37, 5);
         }},
    };
    tk_player_close();
    ASSERT_EQ(tk_player_load(Put(song.data(), song.size())), 1);
    for (const History& history : histories) {
        SCOPED_TRACE(history.name);
        // Each history is played and followed by a second of rendering; playing from position 1,
        // row 40 must then equal a fresh reference jumped there.
        history.play();
        PlayerRender(44100);
        ASSERT_EQ(tk_player_play_from(1, 40), 1);
        Reference fromRow(song);
        zelk_set_passes(fromRow.song, 0);
        ASSERT_EQ(zelk_jump(fromRow.song, 1, 40), ZELK_OK);
        EXPECT_EQ(PlayerRender(44100 * 4), fromRow.Render(44100 * 4));
        EXPECT_GT(tk_player_position(), 1); // gone on past the row's position
    }

    // A subsong started again is the subsong newly opened.
    ASSERT_EQ(tk_player_play(1), 1);
    Reference subsong(song);
    ASSERT_EQ(zelk_select_subsong(subsong.song, 1), ZELK_OK);
    EXPECT_EQ(PlayerRender(44100 * 2), subsong.Render(44100 * 2));
    EXPECT_EQ(tk_player_play(2), 0);
    tk_player_close();
}

TEST(TrackerCore, TheWavExportIsZelkRendersDefaultFile)
{
    SongDocument twin;
    OpenDiskSong(0, twin);
    // tk_wav_begin returns the frames to come and leaves the 44-byte header in the output.
    const int32_t frames = tk_wav_begin();
    ASSERT_GT(frames, 0);
    std::string wav = Output(tk_output_length());
    ASSERT_EQ(wav.size(), 44u);
    constexpr int32_t kPieceFrames = 10000; // pieces that end within the chunks the core renders by
    // Pieces are asked for until one is empty; each holds at most two bytes per frame asked.
    for (int32_t length; (length = tk_wav_piece(kPieceFrames)) > 0;) {
        EXPECT_LE(length, 2 * kPieceFrames);
        wav += Output(length);
    }
    EXPECT_EQ(tk_wav_piece(kPieceFrames), 0) << "the export ended";

    Reference reference(twin.Bytes());
    zelk_length pass{};
    ASSERT_EQ(zelk_measure(reference.song, 0, 1, &pass), ZELK_OK);
    // The export lasts exactly one measured pass.
    ASSERT_EQ(frames, pass.frames);
    const std::vector<int16_t> samples = reference.Render(static_cast<int>(pass.frames));
    ASSERT_EQ(wav.size(), 44 + 2 * samples.size());
    // The size field at bytes 4 to 8 is copied from the export itself, so only RIFF, WAVE and fmt
    // are checked there.
    EXPECT_EQ(wav.substr(0, 16), std::string("RIFF", 4) + wav.substr(4, 4) + "WAVEfmt ");
    EXPECT_EQ(std::memcmp(wav.data() + 44, samples.data(), 2 * samples.size()), 0); // little-endian, as WAV
}

TEST(TrackerCore, TheInstrumentSoundIsItsAuditionOnAStoppedSong)
{
    SongDocument twin;
    OpenDiskSong(1, twin);
    constexpr int kFrames = 4410;
    // The result is a length in bytes, two per frame.
    const int32_t length = tk_instrument_sound(2, 25, kFrames);
    ASSERT_EQ(length, 2 * kFrames);
    std::vector<int16_t> sound(kFrames);
    std::memcpy(sound.data(), tk_output(), 2 * kFrames);

    Reference reference(twin.Bytes());
    // The same sound from the reference: stopped, then zelk_audition with note 25 and instrument
    // 2.
    ASSERT_EQ(zelk_stop(reference.song), ZELK_OK);
    ASSERT_EQ(zelk_audition(reference.song, 0, 25, 2), ZELK_OK);
    EXPECT_EQ(sound, reference.Render(kFrames));
    EXPECT_NE(sound, std::vector<int16_t>(kFrames, 0));

    // An instrument 99, a note 61 or zero frames each give 0.
    for (const auto& [instrument, note, frames] : {std::tuple{99, 25, kFrames}, {2, 61, kFrames}, {2, 25, 0}}) {
        EXPECT_EQ(tk_instrument_sound(instrument, note, frames), 0) << instrument << " " << note << " " << frames;
    }
}

} // namespace
