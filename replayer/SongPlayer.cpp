// The player's life cycle (bank, subsong start) and the sequencer: Tick and
// ProcessStep.  Tick runs on the playback thread; InitSubsong on the window
// thread, never at the same time as a Tick of the same player.
#include "replayer/SongPlayer.h"

#include "replayer/WaveformBank.h"

#include <algorithm>
#include <new>

const int32_t kPeriodTable[61] = {
    0,
    3424, 3232, 3048, 2880, 2712, 2560, 2416, 2280, 2152, 2032, 1920, 1812,
    1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 906,
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};

const int32_t kVibratoTable[64] = {
    0, 24, 49, 74, 97, 120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
    255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97, 74, 49, 24,
    0, -24, -49, -74, -97, -120, -141, -161, -180, -197, -212, -224, -235, -244, -250, -253,
    -255, -253, -250, -244, -235, -224, -212, -197, -180, -161, -141, -120, -97, -74, -49, -24,
};

namespace {

// Step notes above 60 load; they read the period of note 60.
int32_t NotePeriod(int32_t note)
{
    return kPeriodTable[std::min(note, 60)];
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
    if (!loaded || !bank) return false;
    if (index < 0 || index > song.subsongCount) return false;
    position = index == 0 ? 0 : song.subsongStarts[index - 1];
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
    return true;
}

void SongPlayer::Tick()
{
    if (!started) return;
    if (tickCountdown <= 0) {
        if (positionPending) {
            const Position& current = song.positions[position];
            const int32_t following = song.positionCount - position == 1 ? 0 : position + 1;
            for (int32_t v = 0; v < 4; ++v) {
                voices[v].track = current.track[v];
                voices[v].transpose = current.transpose[v];
                voices[v].nextTrack = song.positions[following].track[v];
            }
            positionPending = false;
        }
        for (int32_t v = 0; v < 4; ++v) ProcessStep(v);
        tickCountdown = speed;
    }
    for (int32_t v = 0; v < 4; ++v) UpdateVoice(v);
    tickCountdown -= 1;
    if (tickCountdown <= 0 && speed > 0) {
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
            positionPending = true;
        }
    }
    for (int32_t v = 0; v < 4; ++v) PublishOutput(v);
}

void SongPlayer::StartInstrument(VoiceState& voice, const Instrument& instrument)
{
    // Wave lengths 6 and 7 load but have no waveforms: they play as 5.
    const int32_t L = std::min(instrument.waveLength, 5);
    voice.sequenceVolume = 64;
    voice.portamentoTarget = 0;
    voice.slideOffset = 0;
    voice.slideSpeed = 0;
    voice.envelopeVolume = 0;
    voice.instrument = &instrument;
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

    voice.squareReverseSkip = false;
    voice.squareFromStep = false;
    voice.squareOn = false;
    voice.squareWait = 0;
    const int32_t a = instrument.squareLowerLimit >> (5 - L);
    const int32_t b = instrument.squareUpperLimit >> (5 - L);
    voice.squareUpper = std::max(a, b);
    voice.squareLower = std::min(a, b);

    voice.filterOn = false;
    voice.filterWait = 0;
    voice.filterReverseSkip = false;
    voice.filterSpeed = instrument.filterSpeed;
    voice.filterUpper = std::max(instrument.filterLowerLimit, instrument.filterUpperLimit);
    voice.filterLower = std::min(instrument.filterLowerLimit, instrument.filterUpperLimit);
    voice.filterPosition = 32;

    voice.sequencePosition = 0;
    voice.sequenceWait = 0;
    voice.sequenceSpeed = instrument.sequenceSpeed;
}

void SongPlayer::ProcessStep(int32_t v)
{
    VoiceState& voice = voices[v];
    // The track comes from the position list itself, not from voice.track.
    const TrackStep& s = song.tracks[song.positions[position].track[v]][step];
    const int32_t hi = s.parameter >> 4;
    const int32_t lo = s.parameter & 15;

    voice.volumeSlideUp = 0;
    voice.volumeSlideDown = 0;

    switch (s.command) {
    case 0x0:
        if (lo >= 1 && lo <= 9) nextPosition = lo;
        break;
    case 0x5:
    case 0xA:
        voice.volumeSlideDown = lo;
        voice.volumeSlideUp = hi;
        break;
    case 0xB: {
        // Any target at or beyond the position count restarts the song, so
        // capping it there changes nothing yet keeps repeated B steps (a note
        // delay can reprocess one every tick) from overflowing.
        const int64_t target = int64_t{nextPosition} * 100 + 10 * hi + lo;
        nextPosition = static_cast<int32_t>(std::min<int64_t>(target, song.positionCount));
        jumpPending = true;
        break;
    }
    case 0xD:
        nextPosition = position + 1;
        nextStep = 10 * hi + lo;
        if (nextStep >= song.trackLength) nextStep = 0;
        jumpPending = true;
        break;
    case 0xE:
        if (hi == 0xC) {
            if (lo < speed) {
                voice.cutTicks = lo;
                if (lo != 0) {
                    voice.cutActive = true;
                    voice.hardCutRelease = false;
                }
            }
        } else if (hi == 0xD) {
            if (voice.delayActive) {
                voice.delayActive = false; // the delayed second processing
            } else if (lo < speed) {
                voice.delayTicks = lo;
                if (lo != 0) voice.delayActive = true;
            }
        }
        break;
    case 0xF:
        speed = s.parameter;
        break;
    default:
        break;
    }

    if (s.instrument != 0) StartInstrument(voice, song.instruments[s.instrument]);

    voice.slideActive = false;

    if (s.command == 0x3 || s.command == 0x5) {
        if (s.parameter != 0) voice.slideSpeed = s.parameter;
        if (s.note != 0) {
            const int32_t d = NotePeriod(s.note) - NotePeriod(voice.trackNote);
            if (voice.slideOffset != d) voice.portamentoTarget = d;
        }
        voice.slideActive = true;
        voice.portamento = true;
    } else {
        if (s.command == 0x9) {
            voice.squarePosition = s.parameter >> (5 - voice.waveLength);
            voice.squareDirty = true;
            voice.squareFromStep = true;
        }
        if (s.note != 0) {
            voice.trackNote = s.note;
            voice.periodDirty = true;
        }
    }

    switch (s.command) {
    case 0x1:
        voice.slideSpeed = -s.parameter;
        voice.slideActive = true;
        voice.portamento = false;
        break;
    case 0x2:
        voice.slideSpeed = s.parameter;
        voice.slideActive = true;
        voice.portamento = false;
        break;
    case 0xC:
        if (s.parameter <= 64) {
            voice.noteVolume = s.parameter;
        } else if (s.parameter >= 80 && s.parameter <= 144) {
            for (VoiceState& each : voices) each.voiceVolume = s.parameter - 80;
        } else if (s.parameter >= 160 && s.parameter <= 224) {
            voice.voiceVolume = s.parameter - 160;
        }
        break;
    case 0xE:
        if (hi == 0x1) {
            voice.slideOffset = -lo;
            voice.periodDirty = true;
        } else if (hi == 0x2) {
            voice.slideOffset = lo;
            voice.periodDirty = true;
        } else if (hi == 0x4) {
            voice.vibratoDepth = lo;
        } else if (hi == 0xA) {
            voice.noteVolume = std::min(voice.noteVolume + lo, 64);
        } else if (hi == 0xB) {
            voice.noteVolume = std::max(voice.noteVolume - lo, 0);
        }
        break;
    default:
        break;
    }
}
