// The tracker's exports as a page could call them, with any arguments: the
// input's front is the song (opened, and loaded into the player), its back
// a list of calls.  Nothing reads or writes outside the module's buffers,
// the player renders every frame asked for, and undoing every edit gives
// the opened bytes back.  What the page reads back from the browser's
// storage and the clipboard comes in as any bytes too: a stored history
// (the document's own, changed here and there, or any bytes) and a block's
// text, each taken whole or refused whole.
#include "tracker/TrackerCore.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

int32_t Put(const std::vector<uint8_t>& bytes)
{
    const auto size = static_cast<int32_t>(bytes.size());
    if (size > 0) std::memcpy(tk_input(size), bytes.data(), bytes.size());
    return size;
}

std::vector<uint8_t> Bytes()
{
    return {tk_bytes(), tk_bytes() + tk_bytes_length()};
}

std::vector<uint8_t> Output(int32_t length)
{
    return {tk_output(), tk_output() + length};
}

// A history read back leads from the song and back: undone as far as its
// steps make songs it gives the song it began at (the one undoing
// everything reaches from now on), and redone that far the song as it was.
void RestoreHistory(FuzzedDataProvider& input, std::vector<uint8_t>& opened)
{
    std::vector<uint8_t> history = Output(tk_history());
    if (input.ConsumeBool()) {
        history = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange(0, 512));
    } else {
        for (int k = input.ConsumeIntegralInRange(0, 4); k > 0 && !history.empty(); --k) {
            history[input.ConsumeIntegralInRange<size_t>(0, history.size() - 1)] = input.ConsumeIntegral<uint8_t>();
        }
    }
    const std::vector<uint8_t> before = Bytes();
    if (!tk_restore_history(Put(history))) {
        Check(Bytes() == before);
        return;
    }
    int undone = 0;
    while (tk_can_undo() && tk_undo()) ++undone;
    Check(!tk_can_undo());
    opened = Bytes();
    for (; undone > 0; --undone) Check(tk_redo() == 1);
    Check(Bytes() == before);
}

// Whether the clipboard holds a block copied or read (not values the page
// wrote, which may lie beyond their fields).
bool ClipboardCopied = false;

// A copied block's text reads back as the same block, and the text of any
// block read is the same again.
void ReadBlockText(FuzzedDataProvider& input)
{
    if (input.ConsumeBool()) {
        const std::vector<uint8_t> text = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange(0, 256));
        if (tk_read_block_text(Put(text))) ClipboardCopied = true;
    }
    const std::vector<uint8_t> text = Output(tk_block_text());
    if (!ClipboardCopied || tk_block_rows() == 0 || tk_block_columns() == 0) return;
    Check(tk_read_block_text(Put(text)) == 1);
    Check(Output(tk_block_text()) == text);
}

// One call, its arguments taken from the input: small numbers mostly, so
// that edits land in the song, with any value now and then.
void Call(FuzzedDataProvider& input, std::vector<uint8_t>& opened)
{
    const auto any = [&] {
        return input.ConsumeBool() ? input.ConsumeIntegralInRange<int32_t>(-2, 70) : input.ConsumeIntegral<int32_t>();
    };
    switch (input.ConsumeIntegralInRange(0, 31)) {
    case 0: tk_set_step_field(any(), any(), any(), any()); break;
    case 1: tk_insert_row(any(), any()); break;
    case 2: tk_delete_row(any(), any()); break;
    case 3:
        if (tk_copy_block(any(), any(), any(), any(), any())) ClipboardCopied = true;
        break;
    case 4:
        if (tk_cut_block(any(), any(), any(), any(), any())) ClipboardCopied = true;
        break;
    case 5: {
        if (tk_set_block_size(any(), any())) {
            ClipboardCopied = false;
            const auto values = input.ConsumeBytes<uint8_t>(tk_block_rows() * tk_block_columns());
            if (!values.empty()) std::memcpy(tk_block_values(), values.data(), values.size());
        }
        tk_paste_block(any(), any(), any(), any());
        break;
    }
    case 6: tk_transpose_block(any(), any(), any(), any(), any(), any()); break;
    case 7: tk_set_position_track(any(), any(), any()); break;
    case 8: tk_clone_position(any()); break;
    case 9: tk_delete_track(any()); break;
    case 10: tk_set_instrument_field(any(), any(), any()); break;
    case 11: tk_set_sequence_field(any(), any(), any(), any()); break;
    case 12:
        tk_set_instrument_name(any(), Put(input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange(0, 40))));
        break;
    case 13: tk_set_track_length(any()); break;
    case 14: tk_player_load(Put(Bytes())); break;
    case 15: tk_player_play_from(any(), any()); break;
    case 16: tk_player_audition(any(), any(), any()); break;
    case 17: tk_player_render(any()); break;
    case 18: tk_player_play_position(any()); break;
    case 19: tk_instrument_sound(any(), any(), any()); break;
    case 20: tk_enter_note(any(), any(), any(), any(), any(), any()); break;
    case 21: tk_enter_digit(any(), any(), any(), any(), any()); break;
    case 22: tk_enter_note_off(any(), any(), any(), any()); break;
    case 23: tk_clear_field(any(), any(), any(), any()); break;
    case 24: tk_enter_block(any(), any(), any(), any(), any()); break;
    case 25: {
        // A gesture given up halfway leaves the song as it was.
        const std::vector<uint8_t> before = Bytes();
        tk_begin_group(0);
        tk_enter_note(any(), any(), any(), any(), any(), any());
        tk_set_step_field(any(), any(), any(), any());
        tk_abandon_group();
        Check(Bytes() == before);
        break;
    }
    case 26: RestoreHistory(input, opened); break;
    case 27:
        tk_set_place(any(), any(), any(), any());
        ReadBlockText(input);
        break;
    case 28: {
        // Another song's bytes: any, or this song's own with some of them changed.
        std::vector<uint8_t> other = Bytes();
        if (input.ConsumeBool()) {
            other = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 4096));
        } else {
            for (int k = input.ConsumeIntegralInRange(0, 8); k > 0 && !other.empty(); --k) {
                other[input.ConsumeIntegralInRange<size_t>(0, other.size() - 1)] = input.ConsumeIntegral<uint8_t>();
            }
        }
        tk_take_instrument(Put(other), any());
        break;
    }
    case 29: tk_choose_sequence_waveform(any(), any(), any()); break;
    case 30: tk_instrument_notes(any()); break;
    default:
        // The read-outs, for whatever the song holds now.
        tk_step(any(), any(), any());
        tk_instrument_field(any(), any());
        tk_sequence_field(any(), any(), any());
        tk_warning_where(any());
        tk_player_level(any());
        tk_position_rows(any());
        tk_fields();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    ClipboardCopied = false;
    const std::vector<uint8_t> song = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 16384));
    if (!tk_open_bytes(Put(song))) tk_new_song();
    std::vector<uint8_t> opened = Bytes();
    tk_player_close();
    tk_player_load(Put(opened));
    tk_player_play(0);
    for (int calls = 0; calls < 64 && input.remaining_bytes() > 0; ++calls) Call(input, opened);
    Check(tk_player_render(kTrackerRenderFrames) == kTrackerRenderFrames);
    while (tk_can_undo()) Check(tk_undo() == 1);
    Check(Bytes() == opened);
    return 0;
}
