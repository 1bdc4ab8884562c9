// The tracker's exports as a page could call them, with any arguments: the
// input's front is the song (opened, and loaded into the player), its back
// a list of calls.  Nothing reads or writes outside the module's buffers,
// the player renders every frame asked for, and undoing every edit gives
// the opened bytes back.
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

// One call, its arguments taken from the input: small numbers mostly, so
// that edits land in the song, with any value now and then.
void Call(FuzzedDataProvider& input)
{
    const auto any = [&] {
        return input.ConsumeBool() ? input.ConsumeIntegralInRange<int32_t>(-2, 70) : input.ConsumeIntegral<int32_t>();
    };
    switch (input.ConsumeIntegralInRange(0, 26)) {
    case 0: tk_set_step_field(any(), any(), any(), any()); break;
    case 1: tk_insert_row(any(), any()); break;
    case 2: tk_delete_row(any(), any()); break;
    case 3: tk_copy_block(any(), any(), any(), any(), any()); break;
    case 4: tk_cut_block(any(), any(), any(), any(), any()); break;
    case 5: {
        if (tk_set_block_size(any(), any())) {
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
    case 12: tk_set_instrument_name(any(), Put(input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange(0, 40))));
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
    const std::vector<uint8_t> song = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 16384));
    if (!tk_open_bytes(Put(song))) tk_new_song();
    const std::vector<uint8_t> opened = Bytes();
    tk_player_close();
    tk_player_load(Put(opened));
    tk_player_play(0);
    for (int calls = 0; calls < 64 && input.remaining_bytes() > 0; ++calls) Call(input);
    Check(tk_player_render(kTrackerRenderFrames) == kTrackerRenderFrames);
    while (tk_can_undo()) Check(tk_undo() == 1);
    Check(Bytes() == opened);
    return 0;
}
