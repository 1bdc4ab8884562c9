// A voice's work on every tick: cuts, delay, envelope, slides, vibrato, the
// instrument's command sequence, square and filter modulation, and then its
// waveform, period and volume.  Playback thread only, inside Tick.
#include "replayer/SongPlayer.h"

#include "replayer/WaveformBank.h"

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
    const Instrument* I = voice.instrument;

    // 1. Hard-cut look-ahead: the voice's own track copies, jumps ignored.
    if (voice.hardCutLength != 0) {
        const TrackStep& next = step + 1 < song.trackLength ? song.tracks[voice.track][step + 1]
                                                             : song.tracks[voice.nextTrack][0];
        if (next.instrument != 0) {
            const int32_t d = std::max(speed - voice.hardCutLength, 0);
            if (!voice.cutActive) {
                voice.cutActive = true;
                voice.cutTicks = d;
                voice.hardCutReleaseTicks = speed - d;
            } else {
                voice.hardCutLength = 0;
            }
        }
    }

    // 2. Note cut.
    if (voice.cutActive) {
        if (voice.cutTicks > 0) {
            voice.cutTicks -= 1;
        } else {
            voice.cutActive = false;
            if (voice.hardCutRelease) {
                // With no release length (speed 0, or a cut before any hard
                // cut was armed) the release gets 0 ticks: the level stays.
                const int32_t target = (I ? I->releaseVolume : 0) * 256;
                voice.releaseStep =
                    voice.hardCutReleaseTicks != 0 ? (target - voice.envelopeVolume) / voice.hardCutReleaseTicks : 0;
                voice.releaseTicks = voice.hardCutReleaseTicks;
                voice.sustainTicks = 0;
                voice.decayTicks = 0;
                voice.attackTicks = 0;
            } else {
                voice.noteVolume = 0;
            }
        }
    }

    // 3. Note delay: the step is applied again when the delay runs out.
    if (voice.delayActive) {
        if (voice.delayTicks > 0) {
            voice.delayTicks -= 1;
        } else {
            ProcessStep(v);
        }
    }
    I = voice.instrument; // the repeated step may have started an instrument

    // 4. Envelope: only the first unfinished stage runs.
    if (I) {
        if (voice.attackTicks != 0) {
            voice.envelopeVolume += voice.attackStep;
            if (--voice.attackTicks == 0) voice.envelopeVolume = I->attackVolume * 256;
        } else if (voice.decayTicks != 0) {
            voice.envelopeVolume += voice.decayStep;
            if (--voice.decayTicks == 0) voice.envelopeVolume = I->decayVolume * 256;
        } else if (voice.sustainTicks != 0) {
            voice.sustainTicks -= 1;
        } else if (voice.releaseTicks != 0) {
            voice.envelopeVolume += voice.releaseStep;
            if (--voice.releaseTicks == 0) voice.envelopeVolume = I->releaseVolume * 256;
        }
    }

    // 5. Volume slide.
    voice.noteVolume = std::clamp(voice.noteVolume + voice.volumeSlideUp - voice.volumeSlideDown, 0, 64);

    // 6. Track pitch slide and tone portamento.
    if (voice.slideActive) {
        if (voice.portamento) {
            const int32_t diff = voice.slideOffset - voice.portamentoTarget;
            if (diff != 0) {
                const int32_t s = diff > 0 ? -voice.slideSpeed : voice.slideSpeed;
                const int32_t after = diff + s;
                const bool passes = (diff > 0 && after < 0) || (diff < 0 && after > 0);
                voice.slideOffset = passes ? voice.portamentoTarget : MoveHeld(voice.slideOffset, s, kSlideLimit);
                voice.periodDirty = true;
            }
        } else {
            voice.slideOffset = MoveHeld(voice.slideOffset, voice.slideSpeed, kSlideLimit);
            voice.periodDirty = true;
        }
    }

    // 7. Vibrato; with depth 0 the last offset stays in force.
    if (voice.vibratoDepth != 0) {
        if (voice.vibratoDelay > 0) {
            voice.vibratoDelay -= 1;
        } else {
            voice.vibratoOffset = (kVibratoTable[voice.vibratoPosition] * voice.vibratoDepth) >> 7;
            voice.periodDirty = true;
            voice.vibratoPosition = (voice.vibratoPosition + voice.vibratoSpeed) & 63;
        }
    }

    // 8. The instrument's command sequence.
    if (I && voice.sequencePosition < I->sequenceLength) {
        voice.sequenceWait -= 1;
        if (voice.sequenceWait <= 0) {
            const SequenceEntry& e = I->sequence[voice.sequencePosition];
            voice.sequencePosition += 1;
            voice.sequenceWait = voice.sequenceSpeed;
            // Waveforms 5..7 load but name no shape: they keep the current one, as 0 does.
            if (e.waveform >= 1 && e.waveform <= 4) {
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
    } else if (voice.sequenceWait != 0) {
        voice.sequenceWait -= 1;
    } else {
        // A slide of the last entry stops after one more entry's time.
        voice.sequenceSlideSpeed = 0;
    }

    // 9. Sequence pitch slide.
    if (voice.sequenceSlideActive) {
        voice.sequenceSlideOffset = MoveHeld(voice.sequenceSlideOffset, -voice.sequenceSlideSpeed, kSlideLimit);
        if (voice.sequenceSlideOffset != 0) voice.periodDirty = true;
    }

    // 10. Square-width modulation.  The direction turns when the position
    // stands on a limit before a step, so each limit is reached once per turn.
    if (voice.waveformType == Square && voice.squareOn) {
        voice.squareWait -= 1;
        if (voice.squareWait <= 0) {
            if (voice.squareInit) {
                voice.squareInit = false;
                if (voice.squarePosition <= voice.squareLower) {
                    voice.squareReverseSkip = true;
                    voice.squareDirection = 1;
                } else if (voice.squarePosition >= voice.squareUpper) {
                    voice.squareReverseSkip = true;
                    voice.squareDirection = -1;
                }
            }
            if (voice.squarePosition == voice.squareLower || voice.squarePosition == voice.squareUpper) {
                if (voice.squareReverseSkip) {
                    voice.squareReverseSkip = false;
                } else {
                    voice.squareDirection = -voice.squareDirection;
                }
            }
            voice.squarePosition = MoveHeld(voice.squarePosition, voice.squareDirection, kRunawayLimit);
            voice.squareDirty = true;
            voice.squareWait = I ? I->squareSpeed : 0;
        }
    }

    // 11. Filter modulation.
    if (voice.filterOn) {
        voice.filterWait -= 1;
        if (voice.filterWait <= 0) {
            if (voice.filterInit) {
                voice.filterInit = false;
                if (voice.filterPosition <= voice.filterLower) {
                    voice.filterReverseSkip = true;
                    voice.filterDirection = 1;
                } else if (voice.filterPosition >= voice.filterUpper) {
                    voice.filterReverseSkip = true;
                    voice.filterDirection = -1;
                }
            }
            const int32_t moves = voice.filterSpeed < 3 ? 5 - voice.filterSpeed : 1;
            for (int32_t k = 0; k < moves; ++k) {
                if (voice.filterPosition == voice.filterLower || voice.filterPosition == voice.filterUpper) {
                    if (voice.filterReverseSkip) {
                        voice.filterReverseSkip = false;
                    } else {
                        voice.filterDirection = -voice.filterDirection;
                    }
                }
                voice.filterPosition = MoveHeld(voice.filterPosition, voice.filterDirection, kRunawayLimit);
            }
            voice.waveformDirty = true;
            voice.filterWait = std::max(voice.filterSpeed - 3, 1);
        }
    }

    const int32_t L = voice.waveLength;

    // 12. Square waveform: rebuilt on every tick while the voice plays a square.
    if (voice.waveformType == Square || voice.squareDirty) {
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

    // 13. Noise changes on every tick.
    if (voice.waveformType == Noise) voice.waveformDirty = true;

    // 14. Waveform choice.
    if (voice.waveformDirty) {
        switch (voice.waveformType) {
        case Triangle:
            voice.waveformSource = WaveformSet(voice) + WaveformBank::kTriangleOffset + WaveformBank::LengthOffset(L);
            break;
        case Sawtooth:
            voice.waveformSource = WaveformSet(voice) + WaveformBank::kSawtoothOffset + WaveformBank::LengthOffset(L);
            break;
        case Square:
            voice.waveformSource = voice.squareBuffer;
            break;
        default: { // Noise
            voice.waveformSource = WaveformSet(voice) + WaveformBank::kNoiseOffset + (noiseSeed & 0x4FE);
            // 32-bit wrap-around throughout; the right shift propagates the sign.
            const uint32_t s = static_cast<uint32_t>(noiseSeed) + 0x222B98u;
            const uint32_t rotated = (s << 24) | static_cast<uint32_t>(static_cast<int32_t>(s) >> 8);
            noiseSeed = static_cast<int32_t>(((rotated + 0xBEFF3u) ^ 0x4Bu) - 0x1A4Fu);
            break;
        }
        }
    }

    // 15. Period.
    int32_t n = voice.fixedNote ? voice.sequenceNote : voice.transpose + voice.trackNote + voice.sequenceNote - 1;
    n = std::clamp(n, 0, 60);
    int32_t period = kPeriodTable[n];
    if (!voice.fixedNote) period += voice.slideOffset;
    period += voice.sequenceSlideOffset + voice.vibratoOffset;
    voice.finalPeriod = std::clamp(period, 113, 3424);

    // 16. Volume: each shift on the running product.  Envelope stages of
    // length 0 and loaded volumes above 64 can leave 0..64; the mixer's volume
    // table has rows 0..64 only.
    int32_t volume = voice.envelopeVolume >> 8;
    volume = (volume * voice.noteVolume) >> 6;
    volume = (volume * voice.sequenceVolume) >> 6;
    volume = (volume * voice.voiceVolume) >> 6;
    volume = (volume * masterVolume) >> 6;
    voice.finalVolume = std::clamp(volume, 0, 64);
}

void SongPlayer::RunSequenceCommand(int32_t v, int32_t command, int32_t P)
{
    VoiceState& voice = voices[v];
    switch (command) {
    case 0:
        if (song.version >= 1 && P != 0) {
            voice.filterPosition = P;
            voice.waveformDirty = true;
        }
        break;
    case 1:
        voice.sequenceSlideSpeed = P;
        voice.sequenceSlideActive = true;
        break;
    case 2:
        voice.sequenceSlideSpeed = -P;
        voice.sequenceSlideActive = true;
        break;
    case 3:
        if (voice.squareFromStep) {
            voice.squareFromStep = false; // a step command 9 of the same step wins once
        } else {
            voice.squarePosition = P >> (5 - voice.waveLength);
        }
        break;
    case 4:
        if (song.version == 0 || P == 0) {
            voice.squareOn = !voice.squareOn;
            voice.squareInit = voice.squareOn;
            voice.squareDirection = 1;
        } else {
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
        break;
    case 5:
        voice.sequencePosition = P; // at or beyond the length it ends the sequence
        break;
    case 6:
        if (P <= 64) {
            voice.noteVolume = P;
        } else if (P >= 80 && P <= 144) {
            voice.sequenceVolume = P - 80;
        } else if (P >= 160 && P <= 224) {
            voice.voiceVolume = P - 160;
        }
        break;
    case 7:
        voice.sequenceSpeed = P;
        voice.sequenceWait = P;
        break;
    default:
        break;
    }
}

void SongPlayer::PublishOutput(int32_t v)
{
    VoiceState& voice = voices[v];
    voice.outputVolume = voice.finalVolume;
    if (voice.periodDirty) {
        voice.periodDirty = false;
        voice.outputPeriod = voice.finalPeriod;
    }
    // waveformDirty stays set: once changed, the waveform is copied every tick.
    if (voice.waveformDirty) {
        if (voice.waveformType == Noise) {
            std::memcpy(voice.outputWaveform, voice.waveformSource, sizeof voice.outputWaveform);
        } else {
            const int32_t length = 4 << voice.waveLength;
            for (int32_t at = 0; at < 640; at += length) std::memcpy(voice.outputWaveform + at, voice.waveformSource, length);
        }
    }
}
