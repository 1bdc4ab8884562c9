// Decompiling a song file and compiling the source gives the same bytes, for
// songs with every field drawn at random across its whole range.
#include "song/SongDecompiler.h"
#include "song/SongSource.h"
#include "tests/support/SongBuilder.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Draws a SongFile with each field uniform over the bits the format gives it. It uses one mt19937
// seeded in the constructor, so the same seed replays the same songs in the same order, and "song
// i" in a failure message can be drawn again.
class RandomSong {
public:
    explicit RandomSong(uint32_t seed) : random_(seed) {}

    SongFile Make()
    {
        SongFile song;
        song.version = Bits(1);
        song.tickRateMultiplier = Bits(zelk::kTickRateMultiplierBits);
        song.restartPosition = static_cast<uint16_t>(Below(65536));
        // Below(20) allows 0, so some songs have tracks with no steps at all.
        song.trackLength = static_cast<uint8_t>(Below(20));
        song.trackZeroStored = Below(2) == 0;
        song.subsongStarts.resize(Below(4));
        for (uint16_t& start : song.subsongStarts) start = static_cast<uint16_t>(Below(65536));
        song.positions.resize(Below(6));
        for (SongPosition& position : song.positions) {
            for (int v = 0; v < 4; ++v) {
                position.track[v] = Bits(8);
                position.transpose[v] = static_cast<int8_t>(Bits(8));
            }
        }
        // One to four tracks, each of trackLength default steps; a step left as constructed is an
        // empty row of the source.
        song.tracks.assign(1 + Below(4), std::vector<SongStep>(song.trackLength));
        // Track 0 gets content only when trackZeroStored is set; otherwise its steps stay default.
        for (size_t t = song.trackZeroStored ? 0 : 1; t < song.tracks.size(); ++t) {
            for (SongStep& step : song.tracks[t]) {
                // About one step in three is filled, so a track mixes empty and written rows.
                if (Below(3) == 0) {
                    step = {Bits(zelk::kNoteBits), Bits(zelk::kStepInstrumentBits), Bits(zelk::kStepCommandBits),
                            Bits(8)};
                }
            }
        }
        // One to five elements, so zero to four real instruments, filled from index 1.
        song.instruments.resize(1 + Below(5)); // element 0 is never used
        for (size_t n = 1; n < song.instruments.size(); ++n) Instrument(song.instruments[n]);
        // One song in four gets a name-table offset below 400 and no names at all; the rest get
        // names. The source refuses names next to a nametable line (see the last error case in
        // SongSourceTest), so the two are kept apart here.
        if (Below(4) == 0) {
            song.nameTableOffset = static_cast<uint16_t>(Below(400));
        } else {
            song.name = Name();
            for (size_t n = 1; n < song.instruments.size(); ++n) song.instruments[n].name = Name();
        }
        // One song in three asks for Below(40) extra bytes, which may itself be 0.
        song.extraBytes.resize(Below(3) == 0 ? Below(40) : 0);
        for (uint8_t& byte : song.extraBytes) byte = Bits(8);
        return song;
    }

private:
    // Uniform in [0, limit - 1]; every caller here passes a limit of at least 1.
    uint32_t Below(uint32_t limit) { return std::uniform_int_distribution<uint32_t>(0, limit - 1)(random_); }
    // A value that fits in count bits, e.g. Bits(4) is 0..15; count must stay at most 8 for the
    // value to fit the uint8_t result.
    uint8_t Bits(int count) { return static_cast<uint8_t>(Below(1u << count)); }

    // Mostly words, sometimes any bytes but zero, sometimes a repeat.
    std::string Name()
    {
        // "Lead" appears twice, so repeated names come up more often, and "C-3" is spelled like a
        // note.
        static const char* const kWords[] = {"Lead", "Bass", "C-3", "x", "Hat_2", "Lead"};
        switch (Below(3)) {
        case 0: return kWords[Below(6)];
        case 1: {
            // Zero to five bytes, each 1..255: any byte but zero, which a quoted name refuses as
            // \x00.
            std::string name(Below(6), ' ');
            for (char& c : name) c = static_cast<char>(1 + Below(255));
            return name;
        }
        // One name in three is empty.
        default: return "";
        }
    }

    void Instrument(SongInstrument& in)
    {
        // Pointers to the 17 byte-wide fields let one loop fill them all with 8 random bits; the
        // packed fields below are drawn within their own bit widths.
        uint8_t* bytes[] = {&in.volume,         &in.attackLength,     &in.attackVolume,     &in.decayLength,
                            &in.decayVolume,    &in.sustainLength,    &in.releaseLength,    &in.releaseVolume,
                            &in.unusedBytes[0], &in.unusedBytes[1],   &in.unusedBytes[2],   &in.vibratoDelay,
                            &in.vibratoSpeed,   &in.squareLowerLimit, &in.squareUpperLimit, &in.squareSpeed,
                            &in.sequenceSpeed};
        for (uint8_t* byte : bytes) *byte = Bits(8);
        in.waveLength = Bits(zelk::kWaveLengthBits);
        in.filterLowerLimit = Bits(zelk::kFilterLowerLimitBits);
        in.filterUpperLimit = Bits(zelk::kFilterUpperLimitBits);
        in.filterSpeed = Bits(zelk::kFilterSpeedBits);
        in.unusedHighBits = Bits(zelk::kUnusedHighBits);
        in.vibratoDepth = Bits(zelk::kVibratoDepthBits);
        in.hardCutRelease = Bits(1);
        in.hardCutLength = Bits(zelk::kHardCutLengthBits);
        // Zero to four sequence entries.
        in.sequence.resize(Below(5));
        for (SongSequenceEntry& e : in.sequence) {
            // Fields in order: note, a flag, waveform, then two commands, each with its byte.
            e = {Bits(zelk::kNoteBits),
                 Bits(1) != 0,
                 Bits(zelk::kSequenceWaveformBits),
                 Bits(zelk::kSequenceCommandBits),
                 Bits(8),
                 Bits(zelk::kSequenceCommandBits),
                 Bits(8)};
        }
    }

    std::mt19937 random_;
};

// The bytes after decompiling and compiling again; fails the test on any error.
std::vector<uint8_t> ThroughSource(const std::vector<uint8_t>& bytes)
{
    SongFile decoded;
    std::string error;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void; after a failed step the function goes on, and the byte comparison in the caller
    // reports it too.
    EXPECT_TRUE(DecodeSong(bytes.data(), bytes.size(), decoded, error)) << error;
    const std::string source = DecompileSong(decoded);
    SongFile compiled;
    SourceError sourceError;
    // On a parse failure the message gives line:column and the whole generated source.
    EXPECT_TRUE(ParseSongSource(source, compiled, sourceError))
        << sourceError.line << ":" << sourceError.column << ": " << sourceError.message << "\n"
        << source;
    std::vector<uint8_t> result;
    EXPECT_TRUE(EncodeSong(compiled, result, error)) << error;
    return result;
}

TEST(SongRoundTrip, RandomSongsComeBackByteForByte)
{
    RandomSong random(20261212);
    for (int i = 0; i < 2000; ++i) {
        const SongFile song = random.Make();
        std::vector<uint8_t> bytes;
        std::string error;
        // Songs that EncodeSong refuses are skipped without redrawing, so fewer than 2000 may be
        // compared.
        if (!EncodeSong(song, bytes, error)) continue; // only an exact 65536-byte song is refused
        // ASSERT stops at the first song that changes, so one difference does not flood the log.
        ASSERT_EQ(ThroughSource(bytes), bytes) << "song " << i;
    }
}

TEST(SongRoundTrip, ChangedBytesThatDecodeComeBack)
{
    const std::vector<uint8_t> base = EncodeOrThrow(SmallSong());
    // A fixed seed gives the same corruptions on each run.
    std::mt19937 random(7);
    for (int i = 0; i < 3000; ++i) {
        std::vector<uint8_t> bytes = base;
        // Overwrites three bytes at random places; a place may be hit twice, and a byte may get
        // its own value back.
        for (int n = 0; n < 3; ++n) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        SongFile song;
        std::string error;
        // Only changed files that DecodeSong accepts are checked; those must come back as exactly
        // the changed bytes, not the base.
        if (!DecodeSong(bytes.data(), bytes.size(), song, error)) continue;
        ASSERT_EQ(ThroughSource(bytes), bytes) << "case " << i;
    }
}

} // namespace
