// The player's exports: the song being written, played as it changes, with
// the row the listener hears and the voices' levels.  The audio worklet's
// instance of the module calls these, apart from the page's document.
#include "tracker/TrackerCore.h"

#include "tracker/TrackerState.h"
#include "zelk/zelk.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// The player.  Songs loop for ever, as a tracker plays them.
zelk_song* Player = nullptr;
std::vector<uint8_t> PlayerBytes; // the version playing
unsigned PlayerMute = 0;
int16_t Samples[kTrackerRenderFrames];
bool Playing = false;
double FramesRendered = 0;

// libzelk renders in blocks of 40 ms, 2 x multiplier ticks each, and tells
// where the song stands as of a block's last tick.  A row begins on a tick:
// the rows before went at their speed, so the heard row's first tick (and
// from it its first frame) follows from where the row before began.
constexpr int32_t kBlockFrames = ZELK_DEFAULT_SAMPLE_RATE * 2 / 50;
int32_t Multiplier = 1;
int32_t BlockLeft = 0;   // frames of the block being handed out; 0: the next render starts one
long long BlockTick = 0; // the block's first tick, counted from the start
long long NextBlockTick = 0;
double BlockFrame = 0;   // the block's first frame, as FramesRendered counts
zelk_playback Heard{};   // as of the last block's last tick
long long HeardTick = 0; // the tick the heard row began on
double HeardFrame = 0;

// One row played alone: from its first frame for as many ticks as its speed
// (read once the first block has begun), then the player stops.
bool RowAlone = false;
double RowStart = 0;
int32_t RowTicks = 0;

// Starting to play opens the version playing afresh: a song started again
// keeps its mixer's phases and noise, so only a fresh one sounds as
// `zelk render` from the start or from a row.
// Starting, jumping and stopping drop the rest of the block: the next one
// starts afresh at tick 0, and its row with it.
void Restarted()
{
    RowAlone = false;
    BlockLeft = 0;
    NextBlockTick = 0;
    Heard.position = -1;
}

void ReadMultiplier()
{
    zelk_info info{};
    zelk_get_info(Player, &info);
    Multiplier = std::max(info.ticks_per_second / 50, 1);
}

// Where the block just begun left the song; the heard row's first frame.
void BlockBegun()
{
    zelk_playback now{};
    zelk_get_playback(Player, &now);
    if (now.position != Heard.position || now.row != Heard.row) {
        // The song stands on the row of the next tick: one whose row ran
        // out on the block's last tick stands on a row that begins after it.
        const bool first = Heard.position < 0;
        const long long from = first ? BlockTick : HeardTick;
        const int32_t speed = first ? now.speed : Heard.speed;
        const long long end = BlockTick + 2 * Multiplier;
        long long start = BlockTick; // where the rows did not go at their pace (a jump, a new speed)
        if (speed > 0) {
            const long long paced = from + (end - from) / speed * speed;
            if (paced >= BlockTick && (first || paced > HeardTick)) start = paced;
        }
        HeardTick = start;
        HeardFrame =
            BlockFrame + static_cast<double>((start - BlockTick) * (ZELK_DEFAULT_SAMPLE_RATE / 50 / Multiplier));
    }
    Heard = now;
}

// While a row plays alone: silence from where the next row would begin in
// the frames just rendered, and the player stopped there.
void EndTheRow(int32_t frames)
{
    if (Heard.position < 0) return;
    if (RowTicks == 0) RowTicks = std::max(Heard.speed, 1);
    const double end = RowStart + static_cast<double>(RowTicks * (ZELK_DEFAULT_SAMPLE_RATE / 50 / Multiplier));
    if (end >= FramesRendered + frames) return;
    const auto cut = static_cast<int32_t>(std::max(end - FramesRendered, 0.0));
    std::fill(Samples + cut, Samples + frames, int16_t{0});
    zelk_stop(Player);
    Restarted();
    Playing = false;
}

bool Reopen()
{
    zelk_song* fresh = zelk_open(PlayerBytes.data(), PlayerBytes.size(), nullptr, 0);
    if (!fresh) return false;
    zelk_close(Player);
    Player = fresh;
    zelk_set_passes(Player, 0);
    zelk_set_mute_mask(Player, PlayerMute);
    Restarted();
    return true;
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
    } else {
        Player = zelk_open(bytes.data(), bytes.size(), error, sizeof error);
        if (!Player) {
            Say(error);
            return 0;
        }
        zelk_set_passes(Player, 0);
        zelk_set_mute_mask(Player, PlayerMute);
        zelk_stop(Player);
        Restarted();
        Playing = false;
    }
    PlayerBytes.assign(bytes.begin(), bytes.end());
    ReadMultiplier();
    return 1;
}

void tk_player_close()
{
    zelk_close(Player);
    Player = nullptr;
    PlayerBytes.clear();
    PlayerMute = 0;
    Playing = false;
    FramesRendered = 0;
    Restarted();
    Heard = {};
    HeardTick = 0;
    HeardFrame = 0;
}

int32_t tk_player_play(int32_t subsong)
{
    if (!Player || !Reopen() || zelk_select_subsong(Player, subsong) != ZELK_OK) return 0;
    Playing = true;
    return 1;
}

int32_t tk_player_play_from(int32_t position, int32_t row)
{
    if (!Player || !Reopen()) return 0;
    if (zelk_jump(Player, position, row) != ZELK_OK) {
        zelk_stop(Player);
        Restarted();
        Playing = false;
        return 0;
    }
    Playing = true;
    return 1;
}

int32_t tk_player_play_row(int32_t position, int32_t row)
{
    if (!tk_player_play_from(position, row)) return 0;
    RowAlone = true;
    RowStart = FramesRendered;
    RowTicks = 0;
    return 1;
}

void tk_player_stop()
{
    if (Player) zelk_stop(Player);
    Restarted();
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
    int32_t given = 0;
    // Rendered a block at a time, so as to know where each begins.
    while (Player && given < frames) {
        const bool begins = BlockLeft == 0;
        if (begins) {
            BlockLeft = kBlockFrames;
            BlockTick = NextBlockTick;
            NextBlockTick += 2 * Multiplier;
            BlockFrame = FramesRendered + given;
        }
        const int got = zelk_render_s16(Player, Samples + given, std::min(frames - given, BlockLeft));
        if (got <= 0) break;
        if (begins) BlockBegun();
        given += got;
        BlockLeft -= got;
    }
    std::fill(Samples + given, Samples + frames, int16_t{0});
    if (RowAlone) EndTheRow(frames);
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
    return Heard.position;
}

int32_t tk_player_row()
{
    return Heard.row;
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
