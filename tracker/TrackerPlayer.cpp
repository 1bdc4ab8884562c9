// The player's exports: the song being written, played as it changes, with
// the row the listener hears and the voices' levels.  The audio worklet's
// instance of the module calls these, apart from the page's document.
#include "tracker/TrackerCore.h"

#include "tracker/TrackerState.h"
#include "zelk/zelk.h"

#include <algorithm>
#include <string_view>

namespace {

// The player.  Songs loop for ever, as a tracker plays them.
zelk_song* Player = nullptr;
unsigned PlayerMute = 0;
int16_t Samples[kTrackerRenderFrames];
bool Playing = false;
double FramesRendered = 0; // since the player's first render

// The heard row, as libzelk notes where each row begins in the frames it
// gives; position -1 before the first.
zelk_row_start RowStarts[ZELK_MAX_ROW_STARTS];
int32_t HeardPosition = -1;
int32_t HeardRow = -1;
double HeardFrame = 0;

// One row played alone: the player stops where the next row begins.
bool RowAlone = false;
bool RowBegun = false;

void Forget()
{
    RowAlone = false;
    HeardPosition = -1;
    HeardRow = -1;
}

// The song from subsong's start, as newly opened: only a fresh start sounds
// as `zelk render` from the start or from a row.
bool Restart(int32_t subsong)
{
    if (!Player || zelk_restart(Player, subsong) != ZELK_OK) return false;
    Forget();
    return true;
}

// The song started at subsong 0 and jumped to the row, as `zelk render
// --from` plays it, its position looped or not; stopped when there is no
// such row.
bool StartAt(int32_t position, int32_t row, bool looped = false)
{
    if (!Restart(0)) return false;
    Playing =
        (!looped || zelk_set_position_loop(Player, position) == ZELK_OK) && zelk_jump(Player, position, row) == ZELK_OK;
    if (!Playing) zelk_stop(Player);
    return Playing;
}

// The rows that began in the frames just rendered; while a row plays
// alone, silence from where the next one begins.
void FollowRows(int32_t given)
{
    const int count = zelk_get_row_starts(Player, RowStarts, ZELK_MAX_ROW_STARTS);
    for (int k = 0; k < count; ++k) {
        const zelk_row_start& start = RowStarts[k];
        if (RowAlone) {
            if (RowBegun) {
                std::fill(Samples + start.frame, Samples + given, int16_t{0});
                zelk_stop(Player);
                Forget();
                Playing = false;
                return;
            }
            RowBegun = true;
        }
        HeardPosition = start.position;
        HeardRow = start.row;
        HeardFrame = FramesRendered + start.frame;
    }
}

} // namespace

int32_t tk_player_load(int32_t size)
{
    const std::string_view bytes = InputText(size);
    char error[256] = "";
    if (Player) {
        if (zelk_replace(Player, bytes.data(), bytes.size(), error, sizeof error) != ZELK_OK) {
            Say(error);
            return 0;
        }
        return 1;
    }
    Player = zelk_open(bytes.data(), bytes.size(), error, sizeof error);
    if (!Player) {
        Say(error);
        return 0;
    }
    zelk_set_passes(Player, 0);
    zelk_set_mute_mask(Player, PlayerMute);
    zelk_stop(Player);
    Forget();
    Playing = false;
    return 1;
}

void tk_player_close()
{
    zelk_close(Player);
    Player = nullptr;
    PlayerMute = 0;
    Playing = false;
    FramesRendered = 0;
    Forget();
    HeardFrame = 0;
}

int32_t tk_player_play(int32_t subsong)
{
    if (!Restart(subsong)) return 0;
    Playing = true;
    return 1;
}

int32_t tk_player_play_from(int32_t position, int32_t row)
{
    return StartAt(position, row) ? 1 : 0;
}

int32_t tk_player_play_row(int32_t position, int32_t row)
{
    if (!StartAt(position, row)) return 0;
    RowAlone = true;
    RowBegun = false;
    return 1;
}

int32_t tk_player_play_position(int32_t position)
{
    return StartAt(position, 0, true) ? 1 : 0;
}

void tk_player_stop()
{
    if (Player) zelk_stop(Player);
    Forget();
    Playing = false;
}

int32_t tk_player_audition(int32_t voice, int32_t note, int32_t instrument)
{
    return Player && zelk_audition(Player, voice, note, instrument) == ZELK_OK ? 1 : 0;
}

int32_t tk_player_release(int32_t voice)
{
    return Player && zelk_release(Player, voice) == ZELK_OK ? 1 : 0;
}

int32_t tk_player_mute(int32_t mask)
{
    if (mask < 0 || mask > 15) return 0;
    PlayerMute = static_cast<unsigned>(mask);
    return !Player || zelk_set_mute_mask(Player, PlayerMute) == ZELK_OK ? 1 : 0;
}

int32_t tk_player_render(int32_t frames)
{
    frames = std::clamp(frames, 0, kTrackerRenderFrames);
    const int got = Player ? std::max(zelk_render_s16(Player, Samples, frames), 0) : 0;
    std::fill(Samples + got, Samples + frames, int16_t{0});
    if (got > 0) FollowRows(got);
    FramesRendered += frames;
    return frames;
}

const int16_t* tk_player_samples()
{
    return Samples;
}

int32_t tk_player_playing()
{
    return Playing ? 1 : 0;
}

int32_t tk_player_position()
{
    return HeardPosition;
}

int32_t tk_player_row()
{
    return HeardRow;
}

double tk_player_row_frame()
{
    return HeardFrame;
}

int32_t tk_player_level(int32_t voice)
{
    zelk_voice state;
    if (!Player || zelk_get_voice(Player, voice, &state) != ZELK_OK || state.period == 0 || (PlayerMute >> voice & 1)) {
        return 0;
    }
    return state.volume;
}
