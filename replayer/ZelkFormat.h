// The Zelk song file, described once: where its parts and header fields lie,
// how its bit fields pack (both ways), the widest value of every field, and
// the numbers of its step commands, sequence commands and volume ranges.  The
// loader and the song model (song/) read and write songs through this, and
// check values against its limits.  Constants and pure functions only; any
// thread.
#pragma once

#include <array>
#include <cstdint>

namespace zelk {

constexpr int32_t kVoiceCount = 4;

// The widest value a field of this many bits holds.  Every limit below that
// comes from a bit field is derived from the width its packing uses, so the
// packing and the checks cannot disagree.
constexpr int32_t MaxOfBits(int32_t bits)
{
    return (1 << bits) - 1;
}

// Bytes stored whole (volumes, lengths, speeds, parameters, track numbers).
constexpr int32_t kMaxByte = MaxOfBits(8);
// Two-byte fields (subsong starts, the restart position, the name table offset).
constexpr int32_t kMaxWord = MaxOfBits(16);

// Header: 14 bytes; 16-bit fields are big-endian.
constexpr int32_t kHeaderSize = 14;
constexpr uint8_t kMagic[3] = {'Z', 'L', 'K'};
constexpr int32_t kVersionAt = 3;
constexpr int32_t kNameTableOffsetAt = 4; // 2 bytes
// Flags: bit 7 track 0 not stored, bits 6..4 tick-rate multiplier, bits 3..0
// bits 11..8 of the position count.
constexpr int32_t kFlagsAt = 6;
constexpr int32_t kPositionCountLowAt = 7;
constexpr int32_t kRestartPositionAt = 8; // 2 bytes
constexpr int32_t kTrackLengthAt = 10;
constexpr int32_t kHighestTrackAt = 11;
constexpr int32_t kInstrumentCountAt = 12;
constexpr int32_t kSubsongCountAt = 13;
constexpr int32_t kHighestVersion = 1;
// The one large file length the player refuses.
constexpr int32_t kRefusedLength = 65536;

// The parts that follow the header, in file order.
constexpr int32_t kSubsongEntrySize = 2;
constexpr int32_t kPositionSize = 2 * kVoiceCount; // track byte and signed transpose byte per voice
constexpr int32_t kStepSize = 3;
constexpr int32_t kInstrumentHeaderSize = 22;
constexpr int32_t kSequenceLengthAt = 21; // in the instrument header
constexpr int32_t kSequenceEntrySize = 4;

// Header fields narrower than a byte.
constexpr int32_t kTickRateMultiplierBits = 3;
constexpr int32_t kPositionCountHighBits = 4; // bits 11..8 of the position count, in the flags byte
constexpr int32_t kMaxTickRateMultiplier = MaxOfBits(kTickRateMultiplierBits);

// Counts as wide as their fields allow.
constexpr int32_t kMaxPositions = MaxOfBits(8 + kPositionCountHighBits);
constexpr int32_t kMaxTracks = kMaxByte + 1; // the header holds the highest track number
constexpr int32_t kMaxTrackNumber = kMaxTracks - 1;
constexpr int32_t kMaxTrackLength = kMaxByte; // steps per track
constexpr int32_t kMaxInstruments = kMaxByte;
constexpr int32_t kMaxSubsongs = kMaxByte;
constexpr int32_t kMaxSequenceLength = kMaxByte;
// A position's transpose is a signed byte.
constexpr int32_t kMinTranspose = -128;
constexpr int32_t kMaxTranspose = 127;

// Instrument n is element n of every instrument list; element 0 exists and is
// never used, because instrument 0 in a step means "no instrument".
constexpr int32_t kNoInstrument = 0;

// The bit widths of the packed fields of steps, sequence entries and
// instrument headers, and the widest value each holds.
constexpr int32_t kNoteBits = 6; // in steps and in sequence entries
constexpr int32_t kStepInstrumentBits = 6;
constexpr int32_t kStepCommandBits = 4;
constexpr int32_t kSequenceWaveformBits = 3;
constexpr int32_t kSequenceCommandBits = 3;
constexpr int32_t kWaveLengthBits = 3;
constexpr int32_t kFilterLowerLimitBits = 7;
constexpr int32_t kFilterUpperLimitBits = 6;
constexpr int32_t kFilterSpeedLowBits = 5; // the sixth bit lies in the filter lower limit's byte
constexpr int32_t kFilterSpeedBits = kFilterSpeedLowBits + 1;
constexpr int32_t kUnusedHighBits = 8 - kFilterUpperLimitBits;
constexpr int32_t kVibratoDepthBits = 4;
constexpr int32_t kHardCutLengthBits = 3;

constexpr int32_t kMaxNote = MaxOfBits(kNoteBits);
constexpr int32_t kMaxStepInstrument = MaxOfBits(kStepInstrumentBits);
constexpr int32_t kMaxStepCommand = MaxOfBits(kStepCommandBits);
constexpr int32_t kMaxParameter = kMaxByte;
constexpr int32_t kMaxSequenceWaveform = MaxOfBits(kSequenceWaveformBits);
constexpr int32_t kMaxSequenceCommand = MaxOfBits(kSequenceCommandBits);
constexpr int32_t kMaxWaveLength = MaxOfBits(kWaveLengthBits);
constexpr int32_t kMaxFilterLowerLimit = MaxOfBits(kFilterLowerLimitBits);
constexpr int32_t kMaxFilterUpperLimit = MaxOfBits(kFilterUpperLimitBits);
constexpr int32_t kMaxFilterSpeed = MaxOfBits(kFilterSpeedBits);
constexpr int32_t kMaxUnusedHighBits = MaxOfBits(kUnusedHighBits);
constexpr int32_t kMaxVibratoDepth = MaxOfBits(kVibratoDepthBits);
constexpr int32_t kMaxHardCutLength = MaxOfBits(kHardCutLengthBits);

// Notes 1..60 play (five octaves, 1 = lowest); 0 is no note; 61..63 fit the bits only.
constexpr int32_t kHighestNote = 60;

// Wave length indexes 0..5 have waveforms (of 4 << index samples); 6 and 7 fit the bits only.
constexpr int32_t kHighestWaveLength = 5;

// Sequence entry waveforms: 0 keeps the current one, 1..4 choose triangle,
// sawtooth, square, noise (the voice's waveform type + 1); 5..7 fit the bits only.
constexpr int32_t kKeepWaveform = 0;
constexpr int32_t kTriangleWaveform = 1;
constexpr int32_t kSawtoothWaveform = 2;
constexpr int32_t kSquareWaveform = 3;
constexpr int32_t kNoiseWaveform = 4;
constexpr int32_t kHighestWaveform = kNoiseWaveform;

// Step commands: bits 3..0 of a step's second byte.  4, 6, 7 and 8 do nothing.
enum StepCommand : int32_t {
    kStepPositionHundreds = 0x0, // low digit 1..9: hundreds of a following position jump
    kStepSlideUp = 0x1,
    kStepSlideDown = 0x2,
    kStepTonePortamento = 0x3,
    kStepPortamentoVolumeSlide = 0x5,
    kStepSquarePosition = 0x9,
    kStepVolumeSlide = 0xA,
    kStepPositionJump = 0xB,
    kStepVolume = 0xC,
    kStepBreak = 0xD,
    kStepExtended = 0xE, // the parameter's high digit picks one of the extended commands below
    kStepSpeed = 0xF,
    kLastStepCommand = 0xF,
};
static_assert(kLastStepCommand == kMaxStepCommand);

// Extended step commands (command E): the parameter's high digit; the low
// digit is their value.  The other digits do nothing.
enum ExtendedCommand : int32_t {
    kExtendedFineSlideUp = 0x1,
    kExtendedFineSlideDown = 0x2,
    kExtendedVibratoDepth = 0x4,
    kExtendedFineVolumeUp = 0xA,
    kExtendedFineVolumeDown = 0xB,
    kExtendedNoteCut = 0xC,
    kExtendedNoteDelay = 0xD,
};

// Commands of an instrument's command sequence (3 bits each, two per entry).
enum SequenceCommand : int32_t {
    kSequenceFilterPosition = 0,
    kSequenceSlideUp = 1,
    kSequenceSlideDown = 2,
    kSequenceSquarePosition = 3,
    kSequenceModulationSwitches = 4,
    kSequenceJump = 5,
    kSequenceVolume = 6,
    kSequenceSpeed = 7,
    kLastSequenceCommand = 7,
};
static_assert(kLastSequenceCommand == kMaxSequenceCommand);

// Volumes run 0..64.  The parameter of step command C and sequence command 6
// carries one of three volumes, told apart by its range: 0..64 the note
// volume, then the two below; values between the ranges do nothing.
constexpr int32_t kMaxVolume = 64;
constexpr int32_t kSharedVolumeBase = 80; // 80..144: every voice's volume (step), the sequence volume (sequence)
constexpr int32_t kVoiceVolumeBase = 160; // 160..224: this voice's volume
constexpr bool InVolumeRange(int32_t parameter, int32_t base)
{
    return parameter >= base && parameter <= base + kMaxVolume;
}

constexpr int32_t ReadWord(const uint8_t* p)
{
    return (p[0] << 8) | p[1];
}

constexpr void WriteWord(uint8_t* p, int32_t value)
{
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}

// The header's fields as stored (the magic is not part of it).
struct Header {
    int32_t version = 0;
    int32_t nameTableOffset = 0;
    bool trackZeroStored = true;
    int32_t tickRateMultiplier = 0; // 0..kMaxTickRateMultiplier as stored; the player reads 0 as 1
    int32_t positionCount = 0;      // 0..kMaxPositions
    int32_t restartPosition = 0;
    int32_t trackLength = 0;
    int32_t highestTrack = 0;
    int32_t instrumentCount = 0;
    int32_t subsongCount = 0;
};

// Decodes the 14 header bytes at h; the caller has checked the magic.
constexpr Header DecodeHeader(const uint8_t* h)
{
    Header header;
    header.version = h[kVersionAt];
    header.nameTableOffset = ReadWord(h + kNameTableOffsetAt);
    header.trackZeroStored = (h[kFlagsAt] & 0x80) == 0;
    header.tickRateMultiplier = (h[kFlagsAt] >> 4) & kMaxTickRateMultiplier;
    header.positionCount = ((h[kFlagsAt] & MaxOfBits(kPositionCountHighBits)) << 8) | h[kPositionCountLowAt];
    header.restartPosition = ReadWord(h + kRestartPositionAt);
    header.trackLength = h[kTrackLengthAt];
    header.highestTrack = h[kHighestTrackAt];
    header.instrumentCount = h[kInstrumentCountAt];
    header.subsongCount = h[kSubsongCountAt];
    return header;
}

// Writes the magic and the header into the 14 bytes at h; every field is cut
// to the bits it has in the file.
constexpr void EncodeHeader(const Header& header, uint8_t* h)
{
    h[0] = kMagic[0];
    h[1] = kMagic[1];
    h[2] = kMagic[2];
    h[kVersionAt] = static_cast<uint8_t>(header.version);
    WriteWord(h + kNameTableOffsetAt, header.nameTableOffset);
    h[kFlagsAt] = static_cast<uint8_t>((header.trackZeroStored ? 0 : 0x80) |
                                       ((header.tickRateMultiplier & kMaxTickRateMultiplier) << 4) |
                                       ((header.positionCount >> 8) & MaxOfBits(kPositionCountHighBits)));
    h[kPositionCountLowAt] = static_cast<uint8_t>(header.positionCount);
    WriteWord(h + kRestartPositionAt, header.restartPosition);
    h[kTrackLengthAt] = static_cast<uint8_t>(header.trackLength);
    h[kHighestTrackAt] = static_cast<uint8_t>(header.highestTrack);
    h[kInstrumentCountAt] = static_cast<uint8_t>(header.instrumentCount);
    h[kSubsongCountAt] = static_cast<uint8_t>(header.subsongCount);
}

// One position-list entry: track number and transpose per voice.
struct PositionEntry {
    std::array<uint8_t, kVoiceCount> track{};
    std::array<int8_t, kVoiceCount> transpose{};
    bool operator==(const PositionEntry&) const = default;
};

constexpr PositionEntry DecodePosition(const uint8_t* p)
{
    PositionEntry entry;
    for (int32_t v = 0; v < kVoiceCount; ++v) {
        entry.track[v] = p[2 * v];
        entry.transpose[v] = static_cast<int8_t>(p[2 * v + 1]);
    }
    return entry;
}

constexpr void EncodePosition(const PositionEntry& entry, uint8_t* p)
{
    for (int32_t v = 0; v < kVoiceCount; ++v) {
        p[2 * v] = entry.track[v];
        p[2 * v + 1] = static_cast<uint8_t>(entry.transpose[v]);
    }
}

// A track step, 24 bits: note (6), instrument (6), command (4), parameter (8).
struct Step {
    uint8_t note = 0;       // 0..kMaxNote: 0 none, 1..kHighestNote playable
    uint8_t instrument = 0; // 0..kMaxStepInstrument: 0 none
    uint8_t command = 0;    // 0..kMaxStepCommand, a StepCommand
    uint8_t parameter = 0;
    bool operator==(const Step&) const = default;
};

constexpr Step DecodeStep(const uint8_t* b)
{
    Step step;
    step.note = static_cast<uint8_t>(b[0] >> 2);
    step.instrument = static_cast<uint8_t>(((b[0] & 3) << 4) | (b[1] >> 4));
    step.command = static_cast<uint8_t>(b[1] & kMaxStepCommand);
    step.parameter = b[2];
    return step;
}

constexpr void EncodeStep(const Step& step, uint8_t* b)
{
    static_assert(kNoteBits + kStepInstrumentBits + kStepCommandBits == 16);
    b[0] = static_cast<uint8_t>(((step.note & kMaxNote) << 2) | ((step.instrument >> 4) & 3));
    b[1] = static_cast<uint8_t>(((step.instrument & 15) << 4) | (step.command & kMaxStepCommand));
    b[2] = step.parameter;
}

// A sequence entry's relative note is stored as semitones + 1.
constexpr int32_t kMaxRelativeNote = kMaxNote - 1;

// A command-sequence entry, 4 bytes; command 1 runs before command 2.
struct SequenceEntryFields {
    uint8_t note = 0; // 0..kMaxNote: 0 no change; relative notes are stored as semitones + 1
    bool fixedNote = false;
    uint8_t waveform = 0; // 0..kMaxSequenceWaveform: kKeepWaveform, or 1..kHighestWaveform
    uint8_t command1 = 0; // 0..kMaxSequenceCommand, a SequenceCommand
    uint8_t parameter1 = 0;
    uint8_t command2 = 0; // 0..kMaxSequenceCommand
    uint8_t parameter2 = 0;
    bool operator==(const SequenceEntryFields&) const = default;
};

constexpr SequenceEntryFields DecodeSequenceEntry(const uint8_t* s)
{
    SequenceEntryFields entry;
    entry.command2 = static_cast<uint8_t>(s[0] >> 5);
    entry.command1 = static_cast<uint8_t>((s[0] >> 2) & kMaxSequenceCommand);
    entry.waveform = static_cast<uint8_t>(((s[0] & 3) << 1) | (s[1] >> 7));
    entry.fixedNote = (s[1] & 0x40) != 0;
    entry.note = static_cast<uint8_t>(s[1] & kMaxNote);
    entry.parameter1 = s[2];
    entry.parameter2 = s[3];
    return entry;
}

constexpr void EncodeSequenceEntry(const SequenceEntryFields& entry, uint8_t* s)
{
    static_assert(2 * kSequenceCommandBits + kSequenceWaveformBits + 1 + kNoteBits == 16);
    s[0] = static_cast<uint8_t>(((entry.command2 & kMaxSequenceCommand) << 5) |
                                ((entry.command1 & kMaxSequenceCommand) << 2) | ((entry.waveform >> 1) & 3));
    s[1] = static_cast<uint8_t>(((entry.waveform & 1) << 7) | (entry.fixedNote ? 0x40 : 0) | (entry.note & kMaxNote));
    s[2] = entry.parameter1;
    s[3] = entry.parameter2;
}

// An instrument's 22-byte header, less its sequence length (byte 21), which
// belongs with the sequence that follows.
struct InstrumentHeader {
    uint8_t volume = 0;
    uint8_t waveLength = 0; // 0..kMaxWaveLength; 0..kHighestWaveLength have waveforms
    uint8_t attackLength = 0;
    uint8_t attackVolume = 0;
    uint8_t decayLength = 0;
    uint8_t decayVolume = 0;
    uint8_t sustainLength = 0;
    uint8_t releaseLength = 0;
    uint8_t releaseVolume = 0;
    std::array<uint8_t, 3> unusedBytes{}; // bytes 9..11, never read by the player
    uint8_t filterLowerLimit = 0;         // 0..kMaxFilterLowerLimit
    uint8_t filterUpperLimit = 0;         // 0..kMaxFilterUpperLimit
    uint8_t filterSpeed = 0;              // 0..kMaxFilterSpeed, split over two bytes
    uint8_t unusedHighBits = 0;           // 0..kMaxUnusedHighBits: bits 7..6 of the filter upper limit byte
    uint8_t vibratoDelay = 0;
    uint8_t vibratoDepth = 0; // 0..kMaxVibratoDepth
    uint8_t vibratoSpeed = 0;
    bool hardCutRelease = false;
    uint8_t hardCutLength = 0; // 0..kMaxHardCutLength
    uint8_t squareLowerLimit = 0;
    uint8_t squareUpperLimit = 0;
    uint8_t squareSpeed = 0;
    uint8_t sequenceSpeed = 0;
    bool operator==(const InstrumentHeader&) const = default;
};

constexpr InstrumentHeader DecodeInstrumentHeader(const uint8_t* h)
{
    InstrumentHeader in;
    in.volume = h[0];
    in.waveLength = static_cast<uint8_t>(h[1] & kMaxWaveLength);
    in.filterSpeed = static_cast<uint8_t>((h[1] >> 3) | ((h[12] & 0x80) >> 2));
    in.attackLength = h[2];
    in.attackVolume = h[3];
    in.decayLength = h[4];
    in.decayVolume = h[5];
    in.sustainLength = h[6];
    in.releaseLength = h[7];
    in.releaseVolume = h[8];
    in.unusedBytes = {h[9], h[10], h[11]};
    in.filterLowerLimit = static_cast<uint8_t>(h[12] & kMaxFilterLowerLimit);
    in.vibratoDelay = h[13];
    in.hardCutRelease = (h[14] & 0x80) != 0;
    in.hardCutLength = static_cast<uint8_t>((h[14] >> 4) & kMaxHardCutLength);
    in.vibratoDepth = static_cast<uint8_t>(h[14] & kMaxVibratoDepth);
    in.vibratoSpeed = h[15];
    in.squareLowerLimit = h[16];
    in.squareUpperLimit = h[17];
    in.squareSpeed = h[18];
    in.filterUpperLimit = static_cast<uint8_t>(h[19] & kMaxFilterUpperLimit);
    in.unusedHighBits = static_cast<uint8_t>(h[19] >> kFilterUpperLimitBits);
    in.sequenceSpeed = h[20];
    return in;
}

constexpr void EncodeInstrumentHeader(const InstrumentHeader& in, int32_t sequenceLength, uint8_t* h)
{
    h[0] = in.volume;
    static_assert(kFilterSpeedLowBits + kWaveLengthBits == 8);
    h[1] = static_cast<uint8_t>(((in.filterSpeed & MaxOfBits(kFilterSpeedLowBits)) << kWaveLengthBits) |
                                (in.waveLength & kMaxWaveLength));
    h[2] = in.attackLength;
    h[3] = in.attackVolume;
    h[4] = in.decayLength;
    h[5] = in.decayVolume;
    h[6] = in.sustainLength;
    h[7] = in.releaseLength;
    h[8] = in.releaseVolume;
    h[9] = in.unusedBytes[0];
    h[10] = in.unusedBytes[1];
    h[11] = in.unusedBytes[2];
    h[12] = static_cast<uint8_t>(((in.filterSpeed & 0x20) << 2) | (in.filterLowerLimit & kMaxFilterLowerLimit));
    h[13] = in.vibratoDelay;
    static_assert(1 + kHardCutLengthBits + kVibratoDepthBits == 8);
    h[14] = static_cast<uint8_t>((in.hardCutRelease ? 0x80 : 0) | ((in.hardCutLength & kMaxHardCutLength) << 4) |
                                 (in.vibratoDepth & kMaxVibratoDepth));
    h[15] = in.vibratoSpeed;
    h[16] = in.squareLowerLimit;
    h[17] = in.squareUpperLimit;
    h[18] = in.squareSpeed;
    h[19] = static_cast<uint8_t>(((in.unusedHighBits & kMaxUnusedHighBits) << kFilterUpperLimitBits) |
                                 (in.filterUpperLimit & kMaxFilterUpperLimit));
    h[20] = in.sequenceSpeed;
    h[kSequenceLengthAt] = static_cast<uint8_t>(sequenceLength);
}

} // namespace zelk
