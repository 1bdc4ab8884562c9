// A voice's work on every tick: cuts, delay, envelope, slides, vibrato, the
// instrument's command sequence, square and filter modulation, and then its
// waveform, period and volume.  Playback thread only, inside Tick.
#include "replayer/SongPlayer.h"

#include "replayer/WaveformBank.h"
#include "replayer/ZelkFormat.h"

#include <algorithm>
#include <cstring>

namespace {

// Square and filter positions can run away from their limits (a position
// outside equal limits never meets one).  Holding them here changes no output:
// far beyond the tables they already read as the clamped edge.
constexpr int32_t kRunawayLimit = 1 << 20;
// Slides can grow without end on a frozen step; held well before overflow.
constexpr int32_t kSlideLimit = 1 << 28;

int32_t MoveHeld(int32_t value, int32_t delta, int32_t limit)
{
    return std::clamp(value + delta, -limit, limit);
}

// When the cut's countdown runs out the note falls silent or, with hard-cut
// release, goes straight into a release from the level where it stands.
void RunNoteCut(VoiceState& voice)
{
    if (!voice.cutActive) return;
    if (voice.cutTicks > 0) {
        voice.cutTicks -= 1;
        return;
    }
    voice.cutActive = false;
    if (!voice.hardCutRelease) {
        voice.noteVolume = 0;
        return;
    }
    // With no release length (speed 0, or a cut before any hard cut was
    // armed) the release gets 0 ticks: the level stays.
    const int32_t target = (voice.instrument ? voice.instrument->releaseVolume : 0) * 256;
    voice.releaseStep =
        voice.hardCutReleaseTicks != 0 ? (target - voice.envelopeVolume) / voice.hardCutReleaseTicks : 0;
    voice.releaseTicks = voice.hardCutReleaseTicks;
    voice.sustainTicks = 0;
    voice.decayTicks = 0;
    voice.attackTicks = 0;
}

// One envelope stage: false when it is already over.  Its last tick sets the
// level to exactly the stage's target, whatever the steps added up to.
bool RunEnvelopeStage(int32_t& ticks, int32_t step, int32_t targetVolume, int32_t& level)
{
    if (ticks == 0) return false;
    level += step;
    if (--ticks == 0) level = targetVolume * 256;
    return true;
}

// Only the first unfinished stage runs; after the release the level stays.
void RunEnvelope(VoiceState& voice)
{
    const Instrument* I = voice.instrument;
    if (!I) return;
    if (RunEnvelopeStage(voice.attackTicks, voice.attackStep, I->attackVolume, voice.envelopeVolume)) return;
    if (RunEnvelopeStage(voice.decayTicks, voice.decayStep, I->decayVolume, voice.envelopeVolume)) return;
    if (voice.sustainTicks != 0) {
        voice.sustainTicks -= 1;
        return;
    }
    RunEnvelopeStage(voice.releaseTicks, voice.releaseStep, I->releaseVolume, voice.envelopeVolume);
}

// A key let go: once its release has run, the voice lets the instrument go.
void RunKeyRelease(VoiceState& voice)
{
    if (!voice.keyReleased) return;
    if (voice.keyReleaseTicks > 0) {
        voice.keyReleaseTicks -= 1;
        return;
    }
    voice.keyReleased = false;
    voice.instrument = nullptr;
    voice.envelopeVolume = 0;
}

void RunVolumeSlide(VoiceState& voice)
{
    voice.noteVolume = std::clamp(voice.noteVolume + voice.volumeSlideUp - voice.volumeSlideDown, 0, zelk::kMaxVolume);
}

// The track's pitch slide; as tone portamento it stops on the target.
void RunPitchSlide(VoiceState& voice)
{
    if (!voice.slideActive) return;
    if (!voice.portamento) {
        voice.slideOffset = MoveHeld(voice.slideOffset, voice.slideSpeed, kSlideLimit);
        voice.periodDirty = true;
        return;
    }
    const int32_t diff = voice.slideOffset - voice.portamentoTarget;
    if (diff == 0) return; // on the target: periodDirty stays as it was
    const int32_t s = diff > 0 ? -voice.slideSpeed : voice.slideSpeed;
    const int32_t after = diff + s;
    const bool passes = (diff > 0 && after < 0) || (diff < 0 && after > 0);
    voice.slideOffset = passes ? voice.portamentoTarget : MoveHeld(voice.slideOffset, s, kSlideLimit);
    voice.periodDirty = true;
}

void RunVibrato(VoiceState& voice)
{
    if (voice.vibratoDepth == 0) return; // the last offset stays in force
    if (voice.vibratoDelay > 0) {
        voice.vibratoDelay -= 1;
        return;
    }
    // The arithmetic shift rounds negative offsets toward minus infinity.
    voice.vibratoOffset = (kVibratoTable[voice.vibratoPosition] * voice.vibratoDepth) >> 7;
    voice.periodDirty = true;
    voice.vibratoPosition = (voice.vibratoPosition + voice.vibratoSpeed) & 63;
}

void RunSequenceSlide(VoiceState& voice)
{
    if (!voice.sequenceSlideActive) return;
    voice.sequenceSlideOffset = MoveHeld(voice.sequenceSlideOffset, -voice.sequenceSlideSpeed, kSlideLimit);
    if (voice.sequenceSlideOffset != 0) voice.periodDirty = true;
}

// Square width and filter position bounce between their limits alike.  On the
// first update after switching on, the direction follows from where the
// position stands, and its first arrival at a limit only uses up the skip.
// After that the direction turns whenever the position stands on a limit
// before a move, so each limit is reached once per turn.  A position outside
// the limits keeps moving until it meets a limit value exactly.
void Bounce(int32_t& position, int32_t& direction, bool& reverseSkip, bool& init, int32_t lower, int32_t upper,
            int32_t moves)
{
    if (init) {
        init = false;
        if (position <= lower) {
            reverseSkip = true;
            direction = 1;
        } else if (position >= upper) {
            reverseSkip = true;
            direction = -1;
        }
    }
    for (int32_t k = 0; k < moves; ++k) {
        if (position == lower || position == upper) {
            if (reverseSkip) {
                reverseSkip = false;
            } else {
                direction = -direction;
            }
        }
        position = MoveHeld(position, direction, kRunawayLimit);
    }
}

void RunSquareModulation(VoiceState& voice)
{
    if (voice.waveformType != Square || !voice.squareOn) return;
    voice.squareWait -= 1;
    if (voice.squareWait > 0) return;
    Bounce(voice.squarePosition, voice.squareDirection, voice.squareReverseSkip, voice.squareInit, voice.squareLower,
           voice.squareUpper, 1);
    voice.squareDirty = true;
    voice.squareWait = voice.instrument ? voice.instrument->squareSpeed : 0;
}

void RunFilterModulation(VoiceState& voice)
{
    if (!voice.filterOn) return;
    voice.filterWait -= 1;
    if (voice.filterWait > 0) return;
    // Speeds 0..2 move 5..3 positions on every tick; from speed 3 on the
    // position moves once every speed - 3 ticks (at least every tick).
    const int32_t moves = voice.filterSpeed < 3 ? 5 - voice.filterSpeed : 1;
    Bounce(voice.filterPosition, voice.filterDirection, voice.filterReverseSkip, voice.filterInit, voice.filterLower,
           voice.filterUpper, moves);
    voice.waveformDirty = true;
    voice.filterWait = std::max(voice.filterSpeed - 3, 1);
}

// The noise offset generator: 32-bit wrap-around throughout, and the right
// shift propagates the sign.
int32_t NextNoiseSeed(int32_t seed)
{
    const uint32_t s = static_cast<uint32_t>(seed) + 0x222B98u;
    const uint32_t rotated = (s << 24) | static_cast<uint32_t>(static_cast<int32_t>(s) >> 8);
    return static_cast<int32_t>(((rotated + 0xBEFF3u) ^ 0x4Bu) - 0x1A4Fu);
}

void ComputePeriod(VoiceState& voice)
{
    // Relative sequence notes are stored as semitones + 1, so 1 adds nothing.
    int32_t n = voice.fixedNote ? voice.sequenceNote : voice.transpose + voice.trackNote + voice.sequenceNote - 1;
    n = std::clamp(n, 0, zelk::kHighestNote);
    int32_t period = kPeriodTable[n];
    if (!voice.fixedNote) period += voice.slideOffset; // a fixed note ignores the track's slides
    period += voice.sequenceSlideOffset + voice.vibratoOffset;
    voice.finalPeriod = std::clamp(period, kPeriodTable[zelk::kHighestNote], kPeriodTable[1]);
}

// Each shift is applied to the running product.  Envelope stages of length 0
// and loaded volumes above 64 can leave 0..64; the mixer's volume table has
// rows 0..64 only.
void ComputeVolume(VoiceState& voice, int32_t masterVolume)
{
    int32_t volume = voice.envelopeVolume >> 8;
    volume = (volume * voice.noteVolume) >> 6;
    volume = (volume * voice.sequenceVolume) >> 6;
    volume = (volume * voice.voiceVolume) >> 6;
    volume = (volume * masterVolume) >> 6;
    voice.finalVolume = std::clamp(volume, 0, zelk::kMaxVolume);
}

// Sequence command 4.  Version 0 songs, and parameter 0, switch only the square
// modulation; otherwise each digit switches one (low digit the square, high
// digit the filter), and a digit F starts it downwards.
void SwitchModulations(VoiceState& voice, int32_t version, int32_t P)
{
    if (version == 0 || P == 0) {
        voice.squareOn = !voice.squareOn;
        voice.squareInit = voice.squareOn;
        voice.squareDirection = 1;
        return;
    }
    if ((P & 0x0F) != 0) {
        voice.squareOn = !voice.squareOn;
        voice.squareInit = voice.squareOn;
        voice.squareDirection = (P & 0x0F) == 0x0F ? -1 : 1;
    }
    if ((P & 0xF0) != 0) {
        voice.filterOn = !voice.filterOn;
        voice.filterInit = voice.filterOn;
        voice.filterDirection = (P & 0xF0) == 0xF0 ? -1 : 1;
    }
}

} // namespace

void VoiceState::StartEnvelope()
{
    const Instrument& I = *instrument;
    // A stage of length 0 gets step 0 and is skipped.
    attackTicks = I.attackLength;
    attackStep = I.attackLength ? I.attackVolume * 256 / I.attackLength : 0;
    decayTicks = I.decayLength;
    decayStep = I.decayLength ? (I.decayVolume - I.attackVolume) * 256 / I.decayLength : 0;
    sustainTicks = I.sustainLength;
    releaseTicks = I.releaseLength;
    releaseStep = I.releaseLength ? (I.releaseVolume - I.decayVolume) * 256 / I.releaseLength : 0;
}

const int8_t* SongPlayer::WaveformSet(const VoiceState& voice) const
{
    // Filter positions outside 1..63 have no set; they read the nearest one.
    const int32_t f = std::clamp(voice.filterPosition, 1, 63);
    return bank->samples + WaveformBank::SetStart(f);
}

void SongPlayer::UpdateVoice(int32_t v)
{
    VoiceState& voice = voices[v];
    LookAheadForHardCut(voice);
    RunNoteCut(voice);
    RunNoteDelay(v);
    RunEnvelope(voice);
    RunKeyRelease(voice);
    RunVolumeSlide(voice);
    RunPitchSlide(voice);
    RunVibrato(voice);
    RunCommandSequence(v);
    RunSequenceSlide(voice);
    RunSquareModulation(voice);
    RunFilterModulation(voice);

    BuildSquareWaveform(voice);
    ChooseWaveform(voice);
    ComputePeriod(voice);
    ComputeVolume(voice, masterVolume);
}

// Arms a cut hardCutLength ticks before the end of the step when the next step
// starts an instrument.  It reads the voice's own track copies and ignores
// jumps.  Armed once per instrument start: seen again while the cut is still
// running, the look-ahead switches itself off.  A stopped sequencer has no
// next step.
void SongPlayer::LookAheadForHardCut(VoiceState& voice)
{
    if (voice.hardCutLength == 0 || stopped) return;
    const TrackStep& next =
        step + 1 < song.trackLength ? song.tracks[voice.track][step + 1] : song.tracks[voice.nextTrack][0];
    if (next.instrument == zelk::kNoInstrument) return;
    const int32_t d = std::max(speed - voice.hardCutLength, 0);
    if (voice.cutActive) {
        voice.hardCutLength = 0;
        return;
    }
    voice.cutActive = true;
    voice.cutTicks = d;
    voice.hardCutReleaseTicks = speed - d;
}

void SongPlayer::RunNoteDelay(int32_t v)
{
    VoiceState& voice = voices[v];
    if (!voice.delayActive) return;
    if (voice.delayTicks > 0) {
        voice.delayTicks -= 1;
        return;
    }
    // The step finds the delay set, clears it and applies itself again in full.
    ProcessStep(v);
}

// Plays the next entry of the instrument's sequence every sequenceSpeed ticks.
void SongPlayer::RunCommandSequence(int32_t v)
{
    VoiceState& voice = voices[v];
    const Instrument* I = voice.instrument;
    if (!I || voice.sequencePosition >= I->sequenceLength) {
        if (voice.sequenceWait != 0) {
            voice.sequenceWait -= 1;
        } else {
            voice.sequenceSlideSpeed = 0; // a slide of the last entry stops after one more entry's time
        }
        return;
    }
    voice.sequenceWait -= 1;
    if (voice.sequenceWait > 0) return;
    const SequenceEntry& e = I->sequence[voice.sequencePosition];
    voice.sequencePosition += 1;
    voice.sequenceWait = voice.sequenceSpeed;
    PlaySequenceEntry(v, e);
}

void SongPlayer::PlaySequenceEntry(int32_t v, const SequenceEntry& e)
{
    VoiceState& voice = voices[v];
    // Waveforms 5..7 load but name no shape: they keep the current one, as 0
    // does, and keep the sequence slide too.
    if (e.waveform > zelk::kKeepWaveform && e.waveform <= zelk::kHighestWaveform) {
        voice.waveformType = e.waveform - 1;
        voice.waveformDirty = true;
        voice.sequenceSlideOffset = 0;
        voice.sequenceSlideSpeed = 0;
    }
    voice.sequenceSlideActive = false;
    RunSequenceCommand(v, e.command1, e.parameter1);
    RunSequenceCommand(v, e.command2, e.parameter2);
    if (e.note != 0) {
        voice.sequenceNote = e.note;
        voice.periodDirty = true;
        voice.fixedNote = e.fixedNote;
    }
}

void SongPlayer::RunSequenceCommand(int32_t v, int32_t command, int32_t P)
{
    VoiceState& voice = voices[v];
    switch (command) {
    case zelk::kSequenceFilterPosition:
        if (song.version >= 1 && P != 0) {
            voice.filterPosition = P;
            voice.waveformDirty = true;
        }
        break;
    case zelk::kSequenceSlideUp: // the period falls by P per tick
        voice.sequenceSlideSpeed = P;
        voice.sequenceSlideActive = true;
        break;
    case zelk::kSequenceSlideDown:
        voice.sequenceSlideSpeed = -P;
        voice.sequenceSlideActive = true;
        break;
    case zelk::kSequenceSquarePosition:
        // Sets no squareDirty: a square is rebuilt on every tick anyway.
        if (voice.squareFromStep) {
            voice.squareFromStep = false; // a step command 9 of the same step wins once
        } else {
            voice.squarePosition = P >> (5 - voice.waveLength);
        }
        break;
    case zelk::kSequenceModulationSwitches: SwitchModulations(voice, song.version, P); break;
    case zelk::kSequenceJump:
        voice.sequencePosition = P; // at or beyond the length it ends the sequence
        break;
    case zelk::kSequenceVolume:
        if (P <= zelk::kMaxVolume) {
            voice.noteVolume = P;
        } else if (zelk::InVolumeRange(P, zelk::kSharedVolumeBase)) {
            voice.sequenceVolume = P - zelk::kSharedVolumeBase;
        } else if (zelk::InVolumeRange(P, zelk::kVoiceVolumeBase)) {
            voice.voiceVolume = P - zelk::kVoiceVolumeBase;
        }
        break;
    case zelk::kSequenceSpeed: // also the wait after this very entry
        voice.sequenceSpeed = P;
        voice.sequenceWait = P;
        break;
    default: break;
    }
}

// Rebuilt on every tick while the voice plays a square.  A square-position
// change switches the voice to the square waveform, whatever it played.
void SongPlayer::BuildSquareWaveform(VoiceState& voice)
{
    if (voice.waveformType != Square && !voice.squareDirty) return;
    const int32_t L = voice.waveLength;
    int64_t w = int64_t{voice.squarePosition} << (5 - L);
    if (w > 32) w = 64 - w; // widths above 32 mirror back
    // Runaway positions mirror below 0 or grow past 64; hold the width in the table.
    w = std::clamp<int64_t>(w, 0, 32);
    // Width 0 reads the 128 samples just before the first square.
    const int8_t* source =
        WaveformSet(voice) + WaveformBank::kSquareOffset + WaveformBank::kSquareLength * (static_cast<int32_t>(w) - 1);
    const int32_t stride = 32 >> L;
    const int32_t length = 4 << L;
    for (int32_t i = 0; i < length; ++i) voice.squareBuffer[i] = source[i * stride];
    voice.waveformDirty = true;
    voice.waveformType = Square;
    voice.squareDirty = false;
}

void SongPlayer::ChooseWaveform(VoiceState& voice)
{
    if (voice.waveformType == Noise) voice.waveformDirty = true; // new noise on every tick
    if (!voice.waveformDirty) return;
    const int32_t L = voice.waveLength;
    switch (voice.waveformType) {
    case Triangle:
        voice.waveformSource = WaveformSet(voice) + WaveformBank::kTriangleOffset + WaveformBank::LengthOffset(L);
        break;
    case Sawtooth:
        voice.waveformSource = WaveformSet(voice) + WaveformBank::kSawtoothOffset + WaveformBank::LengthOffset(L);
        break;
    case Square: voice.waveformSource = voice.squareBuffer; break;
    default: // Noise, at an even offset 0..1278 so that 640 samples fit; the four voices share the seed
        voice.waveformSource = WaveformSet(voice) + WaveformBank::kNoiseOffset + (noiseSeed & 0x4FE);
        noiseSeed = NextNoiseSeed(noiseSeed);
        break;
    }
}

void SongPlayer::PublishLevels(int32_t v)
{
    VoiceState& voice = voices[v];
    voice.outputVolume = voice.finalVolume;
    // Only a period marked dirty is published: a changed transpose alone waits.
    if (voice.periodDirty) {
        voice.periodDirty = false;
        voice.outputPeriod = voice.finalPeriod;
    }
}

void SongPlayer::PublishOutput(int32_t v)
{
    PublishLevels(v);
    PublishWaveform(v);
}

// Always the whole record, from the voice's state alone.
void SongPlayer::PublishWaveform(int32_t v)
{
    VoiceState& voice = voices[v];
    // waveformDirty stays set: once changed, the waveform is copied every tick.
    if (voice.waveformDirty) {
        if (voice.waveformType == Noise) {
            std::memcpy(voice.outputWaveform, voice.waveformSource, sizeof voice.outputWaveform);
        } else {
            const int32_t length = 4 << voice.waveLength;
            for (int32_t at = 0; at < 640; at += length) {
                std::memcpy(voice.outputWaveform + at, voice.waveformSource, length);
            }
        }
    }
}
