// The Zelk song file, described once: where its parts and header fields lie,
// how its bit fields pack (both ways), and the numbers of its step commands,
// sequence commands and volume ranges.  The loader, the song source tools and
// the tests' song builder all read and write songs through this.  Constants
// and pure functions only; any thread.
#pragma once

#include <array>
#include <cstdint>

namespace zelk {

constexpr int32_t kVoiceCount = 4;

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

// Counts as wide as their fields allow.
constexpr int32_t kMaxPositions = 4095;
constexpr int32_t kMaxTracks = 256;
constexpr int32_t kMaxInstruments = 255;
constexpr int32_t kMaxSubsongs = 255;
constexpr int32_t kMaxSequenceLength = 255;

// Instrument n is element n of every instrument list; element 0 exists and is
// never used, because instrument 0 in a step means "no instrument".
constexpr int32_t kNoInstrument = 0;

// Notes 1..60 play (five octaves, 1 = lowest); 0 is no note; 61..63 fit the bits only.
constexpr int32_t kHighestNote = 60;

// Wave length indexes 0..5 have waveforms (of 4 << index samples); 6 and 7 fit the bits only.
constexpr int32_t kHighestWaveLength = 5;

// Sequence entry waveforms: 0 keeps the current one, 1..4 choose triangle,
// sawtooth, square, noise (the voice's waveform type + 1); 5..7 fit the bits only.
constexpr int32_t kKeepWaveform = 0;
constexpr int32_t kHighestWaveform = 4;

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
    int32_t tickRateMultiplier = 0; // 0..7 as stored; the player reads 0 as 1
    int32_t positionCount = 0;      // 12 bits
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
    header.tickRateMultiplier = (h[kFlagsAt] >> 4) & 7;
    header.positionCount = ((h[kFlagsAt] & 15) << 8) | h[kPositionCountLowAt];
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
    h[kFlagsAt] = static_cast<uint8_t>((header.trackZeroStored ? 0 : 0x80) | ((header.tickRateMultiplier & 7) << 4) |
                                       ((header.positionCount >> 8) & 15));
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
    uint8_t note = 0;       // 0..63: 0 none, 1..60 playable
    uint8_t instrument = 0; // 0..63: 0 none
    uint8_t command = 0;    // 0..15, a StepCommand
    uint8_t parameter = 0;
    bool operator==(const Step&) const = default;
};

constexpr Step DecodeStep(const uint8_t* b)
{
    Step step;
    step.note = static_cast<uint8_t>(b[0] >> 2);
    step.instrument = static_cast<uint8_t>(((b[0] & 3) << 4) | (b[1] >> 4));
    step.command = static_cast<uint8_t>(b[1] & 15);
    step.parameter = b[2];
    return step;
}

constexpr void EncodeStep(const Step& step, uint8_t* b)
{
    b[0] = static_cast<uint8_t>(((step.note & 0x3F) << 2) | ((step.instrument >> 4) & 3));
    b[1] = static_cast<uint8_t>(((step.instrument & 15) << 4) | (step.command & 15));
    b[2] = step.parameter;
}

// A command-sequence entry, 4 bytes; command 1 runs before command 2.
struct SequenceEntryFields {
    uint8_t note = 0; // 0..63: 0 no change; relative notes are stored as semitones + 1
    bool fixedNote = false;
    uint8_t waveform = 0; // 0..7: kKeepWaveform, or 1..4 (see kHighestWaveform)
    uint8_t command1 = 0; // 0..7, a SequenceCommand
    uint8_t parameter1 = 0;
    uint8_t command2 = 0; // 0..7
    uint8_t parameter2 = 0;
    bool operator==(const SequenceEntryFields&) const = default;
};

constexpr SequenceEntryFields DecodeSequenceEntry(const uint8_t* s)
{
    SequenceEntryFields entry;
    entry.command2 = static_cast<uint8_t>(s[0] >> 5);
    entry.command1 = static_cast<uint8_t>((s[0] >> 2) & 7);
    entry.waveform = static_cast<uint8_t>(((s[0] & 3) << 1) | (s[1] >> 7));
    entry.fixedNote = (s[1] & 0x40) != 0;
    entry.note = static_cast<uint8_t>(s[1] & 0x3F);
    entry.parameter1 = s[2];
    entry.parameter2 = s[3];
    return entry;
}

constexpr void EncodeSequenceEntry(const SequenceEntryFields& entry, uint8_t* s)
{
    s[0] = static_cast<uint8_t>(((entry.command2 & 7) << 5) | ((entry.command1 & 7) << 2) |
                                ((entry.waveform >> 1) & 3));
    s[1] = static_cast<uint8_t>(((entry.waveform & 1) << 7) | (entry.fixedNote ? 0x40 : 0) | (entry.note & 0x3F));
    s[2] = entry.parameter1;
    s[3] = entry.parameter2;
}

// An instrument's 22-byte header, less its sequence length (byte 21), which
// belongs with the sequence that follows.
struct InstrumentHeader {
    uint8_t volume = 0;
    uint8_t waveLength = 0; // 0..7 (3 bits); 0..5 have waveforms
    uint8_t attackLength = 0;
    uint8_t attackVolume = 0;
    uint8_t decayLength = 0;
    uint8_t decayVolume = 0;
    uint8_t sustainLength = 0;
    uint8_t releaseLength = 0;
    uint8_t releaseVolume = 0;
    std::array<uint8_t, 3> unusedBytes{}; // bytes 9..11, never read by the player
    uint8_t filterLowerLimit = 0;         // 0..127 (7 bits)
    uint8_t filterUpperLimit = 0;         // 0..63 (6 bits)
    uint8_t filterSpeed = 0;              // 0..63 (6 bits, split over two bytes)
    uint8_t unusedHighBits = 0;           // 0..3: bits 7..6 of the filter upper limit byte
    uint8_t vibratoDelay = 0;
    uint8_t vibratoDepth = 0; // 0..15
    uint8_t vibratoSpeed = 0;
    bool hardCutRelease = false;
    uint8_t hardCutLength = 0; // 0..7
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
    in.waveLength = static_cast<uint8_t>(h[1] & 7);
    in.filterSpeed = static_cast<uint8_t>((h[1] >> 3) | ((h[12] & 0x80) >> 2));
    in.attackLength = h[2];
    in.attackVolume = h[3];
    in.decayLength = h[4];
    in.decayVolume = h[5];
    in.sustainLength = h[6];
    in.releaseLength = h[7];
    in.releaseVolume = h[8];
    in.unusedBytes = {h[9], h[10], h[11]};
    in.filterLowerLimit = static_cast<uint8_t>(h[12] & 0x7F);
    in.vibratoDelay = h[13];
    in.hardCutRelease = (h[14] & 0x80) != 0;
    in.hardCutLength = static_cast<uint8_t>((h[14] >> 4) & 7);
    in.vibratoDepth = static_cast<uint8_t>(h[14] & 15);
    in.vibratoSpeed = h[15];
    in.squareLowerLimit = h[16];
    in.squareUpperLimit = h[17];
    in.squareSpeed = h[18];
    in.filterUpperLimit = static_cast<uint8_t>(h[19] & 0x3F);
    in.unusedHighBits = static_cast<uint8_t>(h[19] >> 6);
    in.sequenceSpeed = h[20];
    return in;
}

constexpr void EncodeInstrumentHeader(const InstrumentHeader& in, int32_t sequenceLength, uint8_t* h)
{
    h[0] = in.volume;
    h[1] = static_cast<uint8_t>(((in.filterSpeed & 0x1F) << 3) | (in.waveLength & 7));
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
    h[12] = static_cast<uint8_t>(((in.filterSpeed & 0x20) << 2) | (in.filterLowerLimit & 0x7F));
    h[13] = in.vibratoDelay;
    h[14] = static_cast<uint8_t>((in.hardCutRelease ? 0x80 : 0) | ((in.hardCutLength & 7) << 4) |
                                 (in.vibratoDepth & 15));
    h[15] = in.vibratoSpeed;
    h[16] = in.squareLowerLimit;
    h[17] = in.squareUpperLimit;
    h[18] = in.squareSpeed;
    h[19] = static_cast<uint8_t>(((in.unusedHighBits & 3) << 6) | (in.filterUpperLimit & 0x3F));
    h[20] = in.sequenceSpeed;
    h[kSequenceLengthAt] = static_cast<uint8_t>(sequenceLength);
}

} // namespace zelk
