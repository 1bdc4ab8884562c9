// The player's life cycle (bank, subsong start) and the sequencer: Tick and
// ProcessStep.  Tick runs on the playback thread; InitSubsong on the window
// thread, never at the same time as a Tick of the same player.
#include "replayer/SongPlayer.h"

#include "replayer/WaveformBank.h"
#include "replayer/ZelkFormat.h"

#include <algorithm>
#include <new>

// clang-format off
const int32_t kPeriodTable[61] = {
    0,
    3424, 3232, 3048, 2880, 2712, 2560, 2416, 2280, 2152, 2032, 1920, 1812,
    1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 906,
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};
// clang-format on

// clang-format off
const int32_t kVibratoTable[64] = {
    0, 24, 49, 74, 97, 120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
    255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97, 74, 49, 24,
    0, -24, -49, -74, -97, -120, -141, -161, -180, -197, -212, -224, -235, -244, -250, -253,
    -255, -253, -250, -244, -235, -224, -212, -197, -180, -161, -141, -120, -97, -74, -49, -24,
};
// clang-format on

namespace {

// Step notes above 60 load; they read the period of note 60.
int32_t NotePeriod(int32_t note)
{
    return kPeriodTable[std::min(note, zelk::kHighestNote)];
}

// L is the wave length the voice plays the instrument at.
void ResetSquareModulation(VoiceState& voice, const Instrument& instrument, int32_t L)
{
    voice.squareReverseSkip = false;
    voice.squareFromStep = false;
    voice.squareOn = false;
    voice.squareWait = 0;
    // The limits scale to the wave length as square positions do; they may be stored in either order.
    const int32_t a = instrument.squareLowerLimit >> (5 - L);
    const int32_t b = instrument.squareUpperLimit >> (5 - L);
    voice.squareUpper = std::max(a, b);
    voice.squareLower = std::min(a, b);
}

void ResetFilterModulation(VoiceState& voice, const Instrument& instrument)
{
    voice.filterOn = false;
    voice.filterWait = 0;
    voice.filterReverseSkip = false;
    voice.filterSpeed = instrument.filterSpeed;
    voice.filterUpper = std::max(instrument.filterLowerLimit, instrument.filterUpperLimit);
    voice.filterLower = std::min(instrument.filterLowerLimit, instrument.filterUpperLimit);
    voice.filterPosition = WaveformBank::kUnfilteredPosition;
}

// Note cut (ECx): lo ticks from now, and only within the step.  EC0 only
// zeroes the countdown of a cut that is already armed.
void ArmNoteCut(VoiceState& voice, int32_t lo, int32_t speed)
{
    if (lo >= speed) return;
    voice.cutTicks = lo;
    if (lo != 0) {
        voice.cutActive = true;
        voice.hardCutRelease = false;
    }
}

// Note delay (EDx): the step is processed again lo ticks from now; that second
// processing finds the delay set and only clears it.  Either way the step's
// instrument and note take effect now as well.
void ArmNoteDelay(VoiceState& voice, int32_t lo, int32_t speed)
{
    if (voice.delayActive) {
        voice.delayActive = false;
    } else if (lo < speed) {
        voice.delayTicks = lo;
        if (lo != 0) voice.delayActive = true;
    }
}

// Tone portamento (3 and 5) slides toward the step's note without taking it:
// the note does not become the track note and the period is not marked.
void StartTonePortamento(VoiceState& voice, const TrackStep& s)
{
    if (s.parameter != 0) voice.slideSpeed = s.parameter; // 0 keeps the previous speed
    if (s.note != 0) {
        const int32_t d = NotePeriod(s.note) - NotePeriod(voice.trackNote);
        if (voice.slideOffset != d) voice.portamentoTarget = d;
    }
    voice.slideActive = true;
    voice.portamento = true;
}

void ApplyNote(VoiceState& voice, const TrackStep& s)
{
    if (s.command == zelk::kStepTonePortamento || s.command == zelk::kStepPortamentoVolumeSlide) {
        StartTonePortamento(voice, s);
        return;
    }
    if (s.command == zelk::kStepSquarePosition) {
        voice.squarePosition = s.parameter >> (5 - voice.waveLength);
        voice.squareDirty = true;
        voice.squareFromStep = true;
    }
    if (s.note != 0) {
        voice.trackNote = s.note;
        voice.periodDirty = true;
    }
}

void StartPitchSlide(VoiceState& voice, int32_t speed)
{
    voice.slideSpeed = speed;
    voice.slideActive = true;
    voice.portamento = false;
}

// The extended commands other than note cut and delay (which act before the
// instrument starts).  The fine slides set the slide offset; they do not add to it.
void ApplyExtendedCommand(VoiceState& voice, int32_t hi, int32_t lo)
{
    switch (hi) {
    case zelk::kExtendedFineSlideUp:
        voice.slideOffset = -lo;
        voice.periodDirty = true;
        break;
    case zelk::kExtendedFineSlideDown:
        voice.slideOffset = lo;
        voice.periodDirty = true;
        break;
    case zelk::kExtendedVibratoDepth: voice.vibratoDepth = lo; break;
    case zelk::kExtendedFineVolumeUp: voice.noteVolume = std::min(voice.noteVolume + lo, zelk::kMaxVolume); break;
    case zelk::kExtendedFineVolumeDown: voice.noteVolume = std::max(voice.noteVolume - lo, 0); break;
    default: break;
    }
}

} // namespace

void VoiceState::Reset()
{
    *this = VoiceState{};
    voiceVolume = 64;
}

SongPlayer::SongPlayer()
{
    for (VoiceState& voice : voices) voice.Reset();
}

SongPlayer::~SongPlayer()
{
    ReleaseBank();
}

void SongPlayer::ReleaseBank()
{
    if (ownsBank) delete bank;
    bank = nullptr;
    ownsBank = false;
}

bool SongPlayer::SetWaveformBank(const WaveformBank* shared)
{
    ReleaseBank();
    if (shared) {
        bank = shared;
        return true;
    }
    bank = new (std::nothrow) WaveformBank();
    ownsBank = bank != nullptr;
    if (!bank) started = false;
    return ownsBank;
}

bool SongPlayer::InitSubsong(int32_t index)
{
    if (!loaded || index < 0 || index > song.subsongCount) return false;
    return StartAt(index, index == 0 ? 0 : song.subsongStarts[index - 1]);
}

bool SongPlayer::StartAt(int32_t index, int32_t start)
{
    if (!loaded || !bank) return false;
    if (index < 0 || index > song.subsongCount || start < 0 || start >= song.positionCount) return false;
    position = start;
    masterVolume = 64;
    speed = 6;
    nextPosition = 0;
    jumpPending = false;
    nextStep = 0;
    step = 0;
    tickCountdown = 0;
    // Left false on purpose: the start position plays with the voices'
    // track, transpose and nextTrack still 0 until the first position change.
    positionPending = false;
    for (VoiceState& voice : voices) voice.Reset();
    started = true;
    stopped = false;
    loopedPosition = -1;
    rowPlayed = false;
    return true;
}

bool SongPlayer::StartAsLoaded(int32_t index)
{
    if (!InitSubsong(index)) return false;
    noiseSeed = 0;
    return true;
}

bool SongPlayer::LoopPosition(int32_t target)
{
    if (!started || target < -1 || target >= song.positionCount) return false;
    loopedPosition = target;
    return true;
}

bool SongPlayer::JumpTo(int32_t target, int32_t row)
{
    if (!started || target < 0 || target >= song.positionCount || row < 0 || row >= song.trackLength) return false;
    position = target;
    step = row;
    nextPosition = 0;
    nextStep = 0;
    jumpPending = false;
    positionPending = true;
    tickCountdown = 0;
    stopped = false;
    return true;
}

void SongPlayer::ReplaceSong(SongData&& newVersion)
{
    int32_t instruments[4];
    for (int32_t v = 0; v < 4; ++v) instruments[v] = VoiceInstrument(v);
    const Position held = song.positions[static_cast<size_t>(position)];
    song = std::move(newVersion);
    loopedPosition = std::min(loopedPosition, song.positionCount - 1);
    KeepPlaybackInSong();
    for (int32_t v = 0; v < 4; ++v) KeepVoiceInSong(v, instruments[v], held);
}

void SongPlayer::KeepPlaybackInSong()
{
    if (position >= song.positionCount || step >= song.trackLength) {
        if (position >= song.positionCount) position = loopedPosition >= 0 ? loopedPosition : song.restartPosition;
        // The next tick starts row 0 there, with the position's tracks.
        step = 0;
        tickCountdown = 0;
        positionPending = true;
    }
    if (nextStep >= song.trackLength) nextStep = 0; // a pending break; a pending jump restarts by itself
}

// The voice keeps sounding with its instrument of the new version.  Its
// copies of the position's entry follow the new order list where they were
// that entry's, and stay inside the new track list.
void SongPlayer::KeepVoiceInSong(int32_t v, int32_t instrument, const Position& heldEntry)
{
    VoiceState& voice = voices[v];
    if (instrument > song.instrumentCount) {
        const int32_t level = voice.voiceVolume; // set by the song's commands, not the instrument
        voice.Reset();
        voice.voiceVolume = level;
    } else {
        voice.instrument = instrument > 0 ? &song.instruments[static_cast<size_t>(instrument)] : nullptr;
    }
    if (voice.track == heldEntry.track[v] && voice.transpose == heldEntry.transpose[v]) {
        voice.track = song.positions[static_cast<size_t>(position)].track[v];
        voice.transpose = song.positions[static_cast<size_t>(position)].transpose[v];
        voice.nextTrack = song.positions[static_cast<size_t>(FollowingPosition())].track[v];
    }
    if (voice.track > song.highestTrack) voice.track = 0;
    if (voice.nextTrack > song.highestTrack) voice.nextTrack = 0;
}

void SongPlayer::Stop()
{
    if (!started) return;
    for (VoiceState& voice : voices) voice.Reset();
    stopped = true;
}

bool SongPlayer::Audition(int32_t v, int32_t note, int32_t instrument)
{
    if (!started || v < 0 || v >= 4) return false;
    if (note < 1 || note > zelk::kHighestNote || instrument < 1 || instrument > song.instrumentCount) return false;
    ApplyStep(voices[v], TrackStep{note, instrument, 0, 0});
    return true;
}

// Goes into the release from the level where it stands, as a note cut with
// hard-cut release does.  A key let go then ends in silence, even where the
// instrument's release stops above it or its sequence would set a volume.
bool SongPlayer::ReleaseNote(int32_t v)
{
    if (!started || v < 0 || v >= 4) return false;
    VoiceState& voice = voices[v];
    if (!voice.instrument) return true;
    const Instrument& I = *voice.instrument;
    voice.attackTicks = 0;
    voice.decayTicks = 0;
    voice.sustainTicks = 0;
    voice.releaseTicks = I.releaseLength;
    voice.releaseStep = I.releaseLength ? (I.releaseVolume * 256 - voice.envelopeVolume) / I.releaseLength : 0;
    voice.keyReleaseTicks = I.releaseLength;
    voice.keyReleased = true;
    return true;
}

bool SongPlayer::PlayedRow(int32_t& playedPosition, int32_t& playedRow) const
{
    playedPosition = rowPlayedPosition;
    playedRow = rowPlayedStep;
    return rowPlayed;
}

int32_t SongPlayer::VoiceInstrument(int32_t v) const
{
    const Instrument* playing = voices[v].instrument;
    return playing ? static_cast<int32_t>(playing - song.instruments.data()) : 0;
}

int32_t SongPlayer::SoundingNote(int32_t v) const
{
    const VoiceState& voice = voices[v];
    if (!voice.instrument) return 0;
    const int32_t note =
        voice.fixedNote ? voice.sequenceNote : voice.transpose + voice.trackNote + voice.sequenceNote - 1;
    return std::clamp(note, 0, zelk::kHighestNote);
}

void SongPlayer::Tick()
{
    RunTick(true);
}

void SongPlayer::TickUnheard()
{
    RunTick(false);
}

void SongPlayer::RunTick(bool heard)
{
    if (!started) return;
    rowPlayed = false;
    if (stopped) {
        for (int32_t v = 0; v < 4; ++v) UpdateVoice(v);
        Publish(heard);
        return;
    }
    if (tickCountdown <= 0) {
        if (positionPending) LoadPositionTracks();
        for (int32_t v = 0; v < 4; ++v) ProcessStep(v);
        tickCountdown = speed;
        rowPlayed = true;
        rowPlayedPosition = position;
        rowPlayedStep = step;
    }
    for (int32_t v = 0; v < 4; ++v) UpdateVoice(v);
    tickCountdown -= 1;
    // With speed 0 the step never ends: it is processed again on every tick.
    if (tickCountdown <= 0 && speed > 0) EndStep();
    Publish(heard);
}

void SongPlayer::Publish(bool heard)
{
    for (int32_t v = 0; v < 4; ++v) {
        PublishLevels(v);
        if (heard) PublishWaveform(v);
    }
}

// Copies the tracks and transposes of the current position, and the tracks of
// the following one (for the hard-cut look-ahead), into the voices.
void SongPlayer::LoadPositionTracks()
{
    const Position& current = song.positions[position];
    const int32_t following = FollowingPosition();
    for (int32_t v = 0; v < 4; ++v) {
        voices[v].track = current.track[v];
        voices[v].transpose = current.transpose[v];
        voices[v].nextTrack = song.positions[following].track[v];
    }
    positionPending = false;
}

// The look-ahead reads the next position in the list, and the first after
// the last one, not the restart position the song goes on at; a looped
// position is followed by itself.
int32_t SongPlayer::FollowingPosition() const
{
    if (loopedPosition >= 0) return loopedPosition;
    return song.positionCount - position == 1 ? 0 : position + 1;
}

// Moves on to the next step, or to the next position after the last step or
// when a jump or break is pending; the song goes on at the restart position,
// or at the looped position whatever the target.
void SongPlayer::EndStep()
{
    if (!jumpPending) {
        step += 1;
        if (step >= song.trackLength) {
            nextStep = 0;
            nextPosition = position + 1;
            jumpPending = true;
        }
    }
    if (jumpPending) {
        jumpPending = false;
        step = nextStep;
        nextStep = 0;
        position = nextPosition;
        nextPosition = 0;
        if (position >= song.positionCount) position = song.restartPosition;
        if (loopedPosition >= 0) position = loopedPosition;
        positionPending = true;
    }
}

void SongPlayer::StartInstrument(VoiceState& voice, const Instrument& instrument)
{
    // Wave lengths 6 and 7 load but have no waveforms: they play as 5.
    const int32_t L = std::min(instrument.waveLength, zelk::kHighestWaveLength);
    voice.sequenceVolume = zelk::kMaxVolume;
    voice.portamentoTarget = 0;
    voice.slideOffset = 0;
    voice.slideSpeed = 0;
    voice.envelopeVolume = 0;
    voice.instrument = &instrument;
    voice.keyReleased = false;
    voice.StartEnvelope();
    voice.waveLength = L;
    voice.noteVolume = instrument.volume;
    voice.vibratoPosition = 0;
    voice.vibratoDelay = instrument.vibratoDelay;
    voice.vibratoDepth = instrument.vibratoDepth;
    voice.vibratoSpeed = instrument.vibratoSpeed;
    voice.vibratoOffset = 0;
    voice.hardCutRelease = instrument.hardCutRelease;
    voice.hardCutLength = instrument.hardCutLength;
    ResetSquareModulation(voice, instrument, L);
    ResetFilterModulation(voice, instrument);
    voice.sequencePosition = 0;
    voice.sequenceWait = 0;
    voice.sequenceSpeed = instrument.sequenceSpeed;
    // Left as they were on purpose: the waveform, the sequence note and slide,
    // the square position and direction, the voice volume and the cut and
    // delay counters.
}

void SongPlayer::ProcessStep(int32_t v)
{
    VoiceState& voice = voices[v];
    // The track comes from the position list itself, not from voice.track.
    ApplyStep(voice, song.tracks[song.positions[position].track[v]][step]);
}

// A step's note, instrument and command on one voice: the sequencer's rows
// and auditioned notes alike.
void SongPlayer::ApplyStep(VoiceState& voice, const TrackStep& s)
{
    // A volume slide and a pitch slide last one step.
    voice.volumeSlideUp = 0;
    voice.volumeSlideDown = 0;
    ApplyCommandBeforeInstrument(voice, s);
    if (s.instrument != zelk::kNoInstrument) StartInstrument(voice, song.instruments[s.instrument]);
    voice.slideActive = false;
    ApplyNote(voice, s);
    ApplyCommandAfterNote(voice, s);
}

// The commands that act before the step's instrument starts: position
// changes, volume slide, note cut and delay, speed.  An instrument started
// by the same step therefore decides how a note cut ends (hardCutRelease).
void SongPlayer::ApplyCommandBeforeInstrument(VoiceState& voice, const TrackStep& s)
{
    const int32_t hi = s.parameter >> 4;
    const int32_t lo = s.parameter & 15;
    switch (s.command) {
    case zelk::kStepPositionHundreds:
        if (lo >= 1 && lo <= 9) nextPosition = lo;
        break;
    case zelk::kStepPortamentoVolumeSlide:
    case zelk::kStepVolumeSlide:
        voice.volumeSlideDown = lo;
        voice.volumeSlideUp = hi;
        break;
    case zelk::kStepPositionJump: {
        // Any target at or beyond the position count restarts the song, so
        // capping it there changes nothing yet keeps repeated B steps (a note
        // delay can reprocess one every tick) from overflowing.
        const int64_t target = int64_t{nextPosition} * 100 + 10 * hi + lo;
        nextPosition = static_cast<int32_t>(std::min<int64_t>(target, song.positionCount));
        jumpPending = true;
        break;
    }
    case zelk::kStepBreak:
        nextPosition = position + 1;
        nextStep = 10 * hi + lo;
        if (nextStep >= song.trackLength) nextStep = 0;
        jumpPending = true;
        break;
    case zelk::kStepExtended:
        if (hi == zelk::kExtendedNoteCut) {
            ArmNoteCut(voice, lo, speed);
        } else if (hi == zelk::kExtendedNoteDelay) {
            ArmNoteDelay(voice, lo, speed);
        }
        break;
    case zelk::kStepSpeed: speed = s.parameter; break;
    default: break;
    }
}

// The commands that act once the note is in place: pitch slides, volume and
// the fine extended commands.
void SongPlayer::ApplyCommandAfterNote(VoiceState& voice, const TrackStep& s)
{
    switch (s.command) {
    case zelk::kStepSlideUp: StartPitchSlide(voice, -s.parameter); break;
    case zelk::kStepSlideDown: StartPitchSlide(voice, s.parameter); break;
    case zelk::kStepVolume:
        if (s.parameter <= zelk::kMaxVolume) {
            voice.noteVolume = s.parameter;
        } else if (zelk::InVolumeRange(s.parameter, zelk::kSharedVolumeBase)) {
            for (VoiceState& each : voices) each.voiceVolume = s.parameter - zelk::kSharedVolumeBase;
        } else if (zelk::InVolumeRange(s.parameter, zelk::kVoiceVolumeBase)) {
            voice.voiceVolume = s.parameter - zelk::kVoiceVolumeBase;
        }
        break;
    case zelk::kStepExtended: ApplyExtendedCommand(voice, s.parameter >> 4, s.parameter & 15); break;
    default: break;
    }
}
