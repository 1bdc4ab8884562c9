// The packed layout of song files: what each byte decodes to, what is
// refused, and that decoding then encoding keeps every byte.
#include "tests/support/SongBuilder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

bool Decodes(const std::vector<uint8_t>& bytes, SongFile& song)
{
    std::string error;
    // Only the success flag is returned, and the error message is dropped.
    return DecodeSong(bytes.data(), bytes.size(), song, error);
}

// A file of only a header with the given bytes 6..13 and nothing after it.
std::vector<uint8_t> HeaderOnly(std::initializer_list<uint8_t> tail)
{
    // Magic ZLK and version 1, then bytes 4..5 as a big-endian name table offset of 14, which
    // points past the 14-byte header to the zero byte appended below.
    std::vector<uint8_t> bytes = {'Z', 'L', 'K', 1, 0, 14};
    bytes.insert(bytes.end(), tail);
    bytes.push_back(0); // empty song name
    return bytes;
}

TEST(SongBytes, DecodesPackedFields)
{
    SongFile song = SmallSong();
    // Every packed field of one step is at its largest, so a bit lost in packing shows in the
    // three all-ones bytes checked below.
    song.tracks[1][3] = {zelk::kMaxNote, zelk::kMaxStepInstrument, zelk::kMaxStepCommand, zelk::kMaxParameter};
    song.positions[0].transpose[3] = -12;
    SongInstrument& in = song.instruments[1];
    in.filterSpeed = zelk::kMaxFilterSpeed;
    in.filterLowerLimit = zelk::kMaxFilterLowerLimit;
    in.filterUpperLimit = zelk::kMaxFilterUpperLimit;
    in.hardCutRelease = true;
    in.hardCutLength = 5;
    in.vibratoDepth = zelk::kMaxVibratoDepth;
    in.sequence[0] = {2, true, 3, 1, 0x10, zelk::kMaxSequenceCommand, 0x20};
    const std::vector<uint8_t> bytes = EncodeOrThrow(song);

    // Header byte 6: track 0 not stored, multiplier 2, position count high bits 0.
    EXPECT_EQ(bytes[6], 0xA0);
    // Tracks begin after the header, two more bytes and two 8-byte positions. With track 0 not
    // stored, track 1 comes first, and at three bytes a step its step 3 is bytes 9..11.
    const size_t tracks = 14 + 2 + 2 * 8;
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + tracks + 9, bytes.begin() + tracks + 12)),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
    // As a byte, -12 is 256 - 12 = 244, which is 0xF4.
    EXPECT_EQ(bytes[14 + 2 + 7], 0xF4); // transpose -12 of voice 3
    // Track 1's four 3-byte steps put the instrument records 12 bytes after the tracks.
    const size_t instrument = tracks + 4 * 3;
    // Only the top five bits are checked here, and the low three are left out.
    EXPECT_EQ(bytes[instrument + 1] & 0xF8, 0xF8);
    EXPECT_EQ(bytes[instrument + 12], 0xFF);
    EXPECT_EQ(bytes[instrument + 14], 0xDF);
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + instrument + 22, bytes.begin() + instrument + 26)),
              (std::vector<uint8_t>{0xE5, 0xC2, 0x10, 0x20}));

    SongFile decoded;
    ASSERT_TRUE(Decodes(bytes, decoded));
    EXPECT_EQ(decoded, song);
}

TEST(SongBytes, DecodesHeaderCounts)
{
    SongFile song;
    // 0x8F 0xFF: 4095 positions, multiplier 0 kept as stored, track 0 not stored.
    std::vector<uint8_t> bytes = HeaderOnly({0x8F, 0xFF, 0, 0, 1, 0, 0, 0});
    // Drops the empty-name byte so that the 4095 positions follow the header directly.
    bytes.resize(14);
    bytes.insert(bytes.end(), 4095 * 8, 0);
    // Points the name table at the end of the positions: 14 + 4095 × 8 = 32774, stored as 0x80
    // 0x06.
    bytes[4] = static_cast<uint8_t>(bytes.size() >> 8);
    bytes[5] = static_cast<uint8_t>(bytes.size() & 0xFF);
    bytes.push_back(0);
    ASSERT_TRUE(Decodes(bytes, song));
    EXPECT_EQ(song.positions.size(), 4095u);
    EXPECT_EQ(song.tickRateMultiplier, 0);
    EXPECT_FALSE(song.trackZeroStored);
    // The model still holds the unstored track 0, one step long here, although no track bytes
    // appear in the file.
    ASSERT_EQ(song.tracks.size(), 1u);
    EXPECT_EQ(song.tracks[0].size(), 1u);
    // No raw offset is kept, because the names sit where the encoder would place them.
    EXPECT_FALSE(song.nameTableOffset.has_value());
    EXPECT_EQ(EncodeOrThrow(song), bytes);
}

TEST(SongBytes, RefusesWhatThePlayerRefuses)
{
    const std::vector<uint8_t> good = EncodeOrThrow(SmallSong());
    std::vector<std::vector<uint8_t>> refused;
    refused.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 13));
    std::vector<uint8_t> magic = good;
    magic[2] = 'X';
    refused.push_back(magic);
    std::vector<uint8_t> version = good;
    version[3] = 2;
    refused.push_back(version);
    // resize pads with zero bytes. A file of exactly 65536 bytes is refused, while the
    // one-byte-longer file below decodes and re-encodes unchanged.
    std::vector<uint8_t> exactly64k = good;
    exactly64k.resize(65536);
    refused.push_back(exactly64k);
    for (const auto& bytes : refused) {
        SongFile song;
        EXPECT_FALSE(Decodes(bytes, song)) << bytes.size();
    }
    std::vector<uint8_t> longer = good;
    longer.resize(65537);
    SongFile song;
    EXPECT_TRUE(Decodes(longer, song));
    EXPECT_EQ(EncodeOrThrow(song), longer);
}

TEST(SongBytes, RefusesEveryCutIntoTheStructure)
{
    const SongFile small = SmallSong();
    const std::vector<uint8_t> bytes = EncodeOrThrow(small);
    // SmallSong's file ends with the song name and instrument 1's name, each followed by a zero
    // byte, and everything before them is structure.
    const size_t instrumentsEnd = bytes.size() - (small.name.size() + 1 + small.instruments[1].name.size() + 1);
    for (size_t size = 0; size < bytes.size(); ++size) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + size);
        SongFile song;
        std::string error;
        const bool decoded = DecodeSong(cut.data(), cut.size(), song, error);
        // Any cut before the names fails. A cut at or within the names still decodes, and the
        // partial names come back byte for byte.
        EXPECT_EQ(decoded, size >= instrumentsEnd) << size;
        if (decoded) {
            EXPECT_EQ(EncodeOrThrow(song), cut) << size;
        }
    }
}

TEST(SongBytes, TrackZeroFlagWithHighestTrackZeroStoresNoTracks)
{
    // No tracks stored: the instrument header starts right after the position.
    std::vector<uint8_t> bytes = HeaderOnly({0x80, 1, 0, 0, 8, 0, 1, 0});
    bytes.resize(14);
    bytes.insert(bytes.end(), 8, 0);
    // One 8-byte position, then one 22-byte instrument record whose first byte is the volume.
    bytes.insert(bytes.end(), 22, 0);
    bytes[14 + 8] = 40;
    // 14 + 8 + 22 = 44 fits in the low byte, so the high offset byte stays 0.
    bytes[5] = static_cast<uint8_t>(bytes.size());
    // An empty song name, then instrument 1's name.
    bytes.insert(bytes.end(), {0, 'x', 0});
    SongFile song;
    ASSERT_TRUE(Decodes(bytes, song));
    EXPECT_EQ(song.instruments.at(1).volume, 40);
    EXPECT_EQ(song.instruments[1].name, "x");
    EXPECT_EQ(EncodeOrThrow(song), bytes);
}

// Whatever the file carries beyond the fields (unread bytes and bits, names
// elsewhere or unterminated, trailing bytes) comes back unchanged.
TEST(SongBytes, KeepsEveryOddByte)
{
    const std::vector<uint8_t> base = EncodeOrThrow(SmallSong());
    const size_t instrument = 14 + 2 + 2 * 8 + 4 * 3;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        bool rawNames;
    };
    // clang-format off
    const Case cases[] = {
        {"unread instrument bytes and bits",
         [&](auto& b) { b[instrument + 9] = 1, b[instrument + 10] = 2, b[instrument + 11] = 3, b[instrument + 19] |= 0xC0; },
         false},
        {"bytes after the names", [](auto& b) { b.insert(b.end(), {1, 2, 0, 3}); }, false},
        {"names with any bytes", [](auto& b) { b[b.size() - 2] = 0xE9; b[b.size() - 3] = '"'; }, false},
        {"name table inside the header", [](auto& b) { b[4] = 0; b[5] = 0; }, true},
        {"name table beyond the end", [](auto& b) { b[4] = 0xFF; b[5] = 0xF0; }, true},
        {"unterminated last name", [](auto& b) { b.pop_back(); }, true},
        {"name table one byte late", [](auto& b) { b[5] += 1; }, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = base;
        c.change(bytes);
        SongFile song;
        ASSERT_TRUE(Decodes(bytes, song)) << c.what;
        // The cases with names moved, cut off or missing their terminator keep a raw name table
        // offset. Extra bytes and unusual name bytes do not.
        EXPECT_EQ(song.nameTableOffset.has_value(), c.rawNames) << c.what;
        EXPECT_EQ(EncodeOrThrow(song), bytes) << c.what;
        // An editor encodes into the buffer of its last encoding: every byte is written again.
        std::vector<uint8_t> reused(bytes.size(), 0xAA);
        // The buffer starts at the right size filled with 0xAA, so any byte EncodeSong skipped
        // would stay 0xAA and fail the comparison.
        std::string error;
        ASSERT_TRUE(EncodeSong(song, reused, error)) << c.what;
        EXPECT_EQ(reused, bytes) << c.what;
    }
}

TEST(SongBytes, EncodeRefusesModelsNoFileHolds)
{
    struct Case {
        const char* what;
        std::function<void(SongFile&)> change;
    };
    // Each case breaks one rule of the file format in an otherwise valid SmallSong.
    const Case cases[] = {
        {"a track of the wrong length", [](SongFile& s) { s.tracks[1].pop_back(); }},
        {"no tracks", [](SongFile& s) { s.tracks.clear(); }},
        {"unstored track 0 with steps", [](SongFile& s) { s.tracks[0][1].note = 1; }},
        {"note beyond 6 bits", [](SongFile& s) { s.tracks[1][1].note = 64; }},
        {"names with raw name table", [](SongFile& s) { s.nameTableOffset = 0; }},
        {"zero byte in a name", [](SongFile& s) { s.instruments[1].name = std::string("a\0b", 3); }},
        {"settings on the unused instrument element 0", [](SongFile& s) { s.instruments[0].volume = 1; }},
        {"more than 4095 positions", [](SongFile& s) { s.positions.resize(zelk::kMaxPositions + 1); }},
        {"exactly 65536 bytes", [](SongFile& s) { s.extraBytes.resize(65536 - EncodeOrThrow(s).size()); }},
        {"name table beyond 65535",
         [](SongFile& s) {
             // Every track at the largest length pushes the name table offset past what the two
             // offset bytes can hold.
             s.trackLength = zelk::kMaxTrackLength;
             s.tracks.assign(zelk::kMaxTracks, std::vector<SongStep>(zelk::kMaxTrackLength));
         }},
    };
    for (const Case& c : cases) {
        SongFile song = SmallSong();
        c.change(song);
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(EncodeSong(song, bytes, error)) << c.what;
        // A refusal must also come with a non-empty error.
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

} // namespace
