// Song file bytes: the packed layout of every part, both ways.
#include "song/SongBytes.h"

#include <algorithm>
#include <iterator>

namespace {

// Hands out consecutive pieces of the file and refuses any that do not fit.
class ByteReader {
public:
    // Wraps a buffer it does not own; data must stay alive and unchanged for as long as the reader
    // hands out pieces.
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Points piece at the next count bytes; false when they run past the end.
    bool Take(size_t count, const uint8_t*& piece)
    {
        // Written as a subtraction so that position_ + count cannot overflow; position_ never
        // exceeds size_, so the subtraction never wraps. With size 20, position 14 and count 8, 8
        // > 6 refuses the piece and leaves position_ at 14.
        if (count > size_ - position_) return false;
        piece = data_ + position_;
        position_ += count;
        return true;
    }
    // After a failed Take this is still the offset where the refused piece would have begun, which
    // is what the error messages report.
    size_t Position() const { return position_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// Builds the message for a piece that did not fit; offset is the byte where that piece would have
// started.
std::string At(const char* what, size_t offset)
{
    return std::string(what) + " runs past the end of the file (at byte " + std::to_string(offset) + ")";
}

// Reads the song name and one name per instrument from offset onwards; false
// when a name does not end inside the file.
bool DecodeNames(const uint8_t* data, size_t size, size_t offset, SongFile& song, size_t& end)
{
    // Each name is a zero-terminated run starting at offset; offset then moves past the name and
    // its terminating zero byte, so "AB\0" advances it by 3.
    auto next = [&](std::string& name) {
        const uint8_t* start = data + offset;
        const uint8_t* zero = std::find(start, data + size, 0);
        // A name with no zero byte before the end of the file fails. The names already assigned
        // stay in song, and the caller clears them.
        if (zero == data + size) return false;
        name.assign(reinterpret_cast<const char*>(start), static_cast<size_t>(zero - start));
        offset += name.size() + 1;
        return true;
    };
    if (!next(song.name)) return false;
    for (size_t n = 1; n <= song.InstrumentCount(); ++n) {
        if (!next(song.instruments[n].name)) return false;
    }
    // end is written only on success and marks the first byte after the last terminator.
    end = offset;
    return true;
}

// Hands out consecutive pieces of a buffer sized beforehand for the caller
// to fill in.
class ByteWriter {
public:
    // Keeps bytes.data(), so the vector must already have its final size and must not be resized
    // while the writer is in use.
    explicit ByteWriter(std::vector<uint8_t>& bytes) : data_(bytes.data()) {}

    // Take does no bounds check. The writes fit only because EncodedSize counts exactly the pieces
    // EncodeSong takes.
    uint8_t* Take(size_t count)
    {
        uint8_t* piece = data_ + position_;
        position_ += count;
        return piece;
    }
    void Put(const uint8_t* data, size_t count) { std::copy(data, data + count, Take(count)); }
    // Writes the name followed by one zero byte, matching what DecodeNames reads back.
    void PutName(const std::string& name)
    {
        std::copy(name.begin(), name.end(), Take(name.size()));
        *Take(1) = 0;
    }
    size_t Position() const { return position_; }

private:
    uint8_t* data_;
    size_t position_ = 0;
};

// The bytes song takes, so that the encoder sizes its buffer once.
size_t EncodedSize(const SongFile& song)
{
    // CheckRanges runs before this, so tracks is never empty here and the subtraction cannot wrap.
    const size_t storedTracks = song.tracks.size() - (song.trackZeroStored ? 0 : 1);
    // Example: 2 subsongs, 3 positions and 4 tracks of 64 steps with track 0 not stored give 14 +
    // 4 + 24 + 3 * 64 * 3 = 618 bytes before instruments.
    size_t size = zelk::kHeaderSize + song.subsongStarts.size() * zelk::kSubsongEntrySize +
                  song.positions.size() * zelk::kPositionSize + storedTracks * song.trackLength * zelk::kStepSize;
    for (size_t n = 1; n <= song.InstrumentCount(); ++n) {
        size += zelk::kInstrumentHeaderSize + song.instruments[n].sequence.size() * zelk::kSequenceEntrySize;
    }
    // Names take space only when they are written out. With a raw name table offset held, those
    // bytes are already part of extraBytes.
    if (!song.nameTableOffset) {
        size += song.name.size() + 1;
        for (size_t n = 1; n <= song.InstrumentCount(); ++n) size += song.instruments[n].name.size() + 1;
    }
    return size + song.extraBytes.size();
}

bool Fail(std::string& error, std::string message)
{
    error = std::move(message);
    return false;
}

// Rejects values the encoders would otherwise silently cut to their bit widths, so that whatever
// is encoded decodes back to the same song.
bool CheckRanges(const SongFile& song, std::string& error)
{
    if (song.version > zelk::kHighestVersion) return Fail(error, "version must be 0 or 1");
    using std::to_string;
    if (song.tickRateMultiplier > zelk::kMaxTickRateMultiplier) {
        return Fail(error, "tick-rate multiplier must be 0.." + to_string(zelk::kMaxTickRateMultiplier));
    }
    if (song.subsongStarts.size() > zelk::kMaxSubsongs) {
        return Fail(error, "more than " + to_string(zelk::kMaxSubsongs) + " subsongs");
    }
    if (song.positions.size() > zelk::kMaxPositions) {
        return Fail(error, "more than " + to_string(zelk::kMaxPositions) + " positions");
    }
    // DecodeSong always produces highestTrack + 1 tracks, so the count runs from 1 to 256.
    if (song.tracks.empty() || song.tracks.size() > zelk::kMaxTracks) {
        return Fail(error, "a song has 1.." + to_string(zelk::kMaxTracks) + " tracks");
    }
    // Element 0 has to equal a default SongInstrument, because nothing of it is written to the
    // file.
    if (song.instruments.empty() || !(song.instruments[0] == SongInstrument{})) {
        return Fail(error, "instrument element 0 is never used and must be left empty");
    }
    if (song.InstrumentCount() > zelk::kMaxInstruments) {
        return Fail(error, "more than " + to_string(zelk::kMaxInstruments) + " instruments");
    }
    // The messages are built only on failure: an editor encodes after every key.
    for (size_t t = 0; t < song.tracks.size(); ++t) {
        if (song.tracks[t].size() != song.trackLength) {
            return Fail(error, "track " + to_string(t) + " does not have track length steps");
        }
        for (const SongStep& step : song.tracks[t]) {
            if (step.note > zelk::kMaxNote || step.instrument > zelk::kMaxStepInstrument ||
                step.command > zelk::kMaxStepCommand) {
                return Fail(error, "track " + to_string(t) + " has a step field beyond its bits");
            }
            // A track 0 that is not stored decodes as default steps, so any other content here
            // would be lost on the round trip.
            if (t == 0 && !song.trackZeroStored && !(step == SongStep{})) {
                return Fail(error, "track 0 is not stored but has steps");
            }
        }
    }
    for (size_t n = 1; n <= song.InstrumentCount(); ++n) {
        const SongInstrument& in = song.instruments[n];
        auto name = [n] { return "instrument " + std::to_string(n); };
        if (in.waveLength > zelk::kMaxWaveLength || in.filterLowerLimit > zelk::kMaxFilterLowerLimit ||
            in.filterUpperLimit > zelk::kMaxFilterUpperLimit || in.filterSpeed > zelk::kMaxFilterSpeed ||
            in.unusedHighBits > zelk::kMaxUnusedHighBits || in.vibratoDepth > zelk::kMaxVibratoDepth ||
            in.hardCutLength > zelk::kMaxHardCutLength) {
            return Fail(error, name() + " has a setting beyond its bits");
        }
        if (in.sequence.size() > zelk::kMaxSequenceLength) {
            return Fail(error, name() + " has more than " + to_string(zelk::kMaxSequenceLength) + " sequence entries");
        }
        for (const SongSequenceEntry& entry : in.sequence) {
            if (entry.note > zelk::kMaxNote || entry.waveform > zelk::kMaxSequenceWaveform ||
                entry.command1 > zelk::kMaxSequenceCommand || entry.command2 > zelk::kMaxSequenceCommand) {
                return Fail(error, name() + " has a sequence field beyond its bits");
            }
        }
        // A zero byte inside a name would end it early in the file and shift every name after it.
        if (in.name.find('\0') != std::string::npos) return Fail(error, name() + " has a zero byte in its name");
        // When the name table is held as raw bytes, EncodeSong writes only extraBytes, so names
        // set here would never reach the file.
        if (song.nameTableOffset && !in.name.empty()) {
            return Fail(error, "names cannot be set when the name table is given as raw bytes");
        }
    }
    if (song.name.find('\0') != std::string::npos) return Fail(error, "the song name has a zero byte");
    if (song.nameTableOffset && !song.name.empty()) {
        return Fail(error, "names cannot be set when the name table is given as raw bytes");
    }
    return true;
}

} // namespace

bool DecodeSong(const uint8_t* data, size_t size, SongFile& song, std::string& error)
{
    // Resets song before decoding. On failure, song keeps whatever was decoded up to that point.
    song = SongFile{};
    if (size < zelk::kHeaderSize) {
        return Fail(error, "shorter than the " + std::to_string(zelk::kHeaderSize) + "-byte header");
    }
    // The header check comes first, so a file of exactly 65536 bytes is refused only once it is at
    // least a header long.
    if (size == zelk::kRefusedLength) {
        return Fail(error, "exactly " + std::to_string(zelk::kRefusedLength) + " bytes long, which the player refuses");
    }
    if (!std::equal(std::begin(zelk::kMagic), std::end(zelk::kMagic), data)) {
        return Fail(error, "does not start with \"ZLK\"");
    }
    // Reads the version straight from the bytes before DecodeHeader runs, so the error can name
    // the rejected value.
    if (data[zelk::kVersionAt] > zelk::kHighestVersion) {
        return Fail(error, "version " + std::to_string(data[zelk::kVersionAt]) + " (the highest known is " +
                               std::to_string(zelk::kHighestVersion) + ")");
    }

    const zelk::Header header = zelk::DecodeHeader(data);
    song.version = static_cast<uint8_t>(header.version);
    song.trackZeroStored = header.trackZeroStored;
    song.tickRateMultiplier = static_cast<uint8_t>(header.tickRateMultiplier);
    song.restartPosition = static_cast<uint16_t>(header.restartPosition);
    song.trackLength = static_cast<uint8_t>(header.trackLength);

    ByteReader reader(data, size);
    const uint8_t* piece = nullptr;
    // This Take cannot fail, because the size check above guarantees the 14 header bytes.
    reader.Take(zelk::kHeaderSize, piece);
    for (int32_t i = 0; i < header.subsongCount; ++i) {
        if (!reader.Take(zelk::kSubsongEntrySize, piece)) return Fail(error, At("the subsong list", reader.Position()));
        song.subsongStarts.push_back(static_cast<uint16_t>(zelk::ReadWord(piece)));
    }
    for (int32_t i = 0; i < header.positionCount; ++i) {
        if (!reader.Take(zelk::kPositionSize, piece)) return Fail(error, At("the position list", reader.Position()));
        song.positions.push_back(zelk::DecodePosition(piece));
    }
    // The header stores the highest track number, so 0..255 gives 1..256 tracks.
    const size_t trackCount = static_cast<size_t>(header.highestTrack) + 1;
    // Every track, including a track 0 that is not stored, starts with default steps. The loop
    // below then overwrites only the stored ones.
    song.tracks.assign(trackCount, std::vector<SongStep>(song.trackLength));
    for (size_t t = song.trackZeroStored ? 0 : 1; t < trackCount; ++t) {
        for (SongStep& step : song.tracks[t]) {
            if (!reader.Take(zelk::kStepSize, piece)) {
                return Fail(error, At(("track " + std::to_string(t)).c_str(), reader.Position()));
            }
            step = zelk::DecodeStep(piece);
        }
    }
    // One extra element, because instrument numbers start at 1 and element 0 stays default.
    song.instruments.resize(static_cast<size_t>(header.instrumentCount) + 1);
    for (int32_t n = 1; n <= header.instrumentCount; ++n) {
        const auto what = [n] { return "instrument " + std::to_string(n); };
        if (!reader.Take(zelk::kInstrumentHeaderSize, piece)) return Fail(error, At(what().c_str(), reader.Position()));
        SongInstrument& instrument = song.instruments[n];
        static_cast<zelk::InstrumentHeader&>(instrument) = zelk::DecodeInstrumentHeader(piece);
        // The sequence length is read from byte 21 of the raw header, since InstrumentHeader
        // leaves that byte out.
        const int32_t sequenceLength = piece[zelk::kSequenceLengthAt];
        for (int32_t e = 0; e < sequenceLength; ++e) {
            if (!reader.Take(zelk::kSequenceEntrySize, piece)) {
                return Fail(error, At((what() + "'s sequence").c_str(), reader.Position()));
            }
            instrument.sequence.push_back(zelk::DecodeSequenceEntry(piece));
        }
    }

    // Our own songs keep the names right behind the instruments; any other
    // placement is kept as raw bytes so that nothing of the file is lost.
    const size_t instrumentsEnd = reader.Position();
    size_t namesEnd = 0;
    // Names are decoded only when the offset points exactly at the end of the instruments and
    // every name ends inside the file. The bytes after the names go to extraBytes.
    if (static_cast<size_t>(header.nameTableOffset) == instrumentsEnd &&
        DecodeNames(data, size, instrumentsEnd, song, namesEnd)) {
        song.extraBytes.assign(data + namesEnd, data + size);
        return true;
    }
    // On the raw path, clears any names DecodeNames set before it failed, so that CheckRanges will
    // accept the song when it is encoded again.
    song.name.clear();
    for (SongInstrument& instrument : song.instruments) instrument.name.clear();
    song.nameTableOffset = static_cast<uint16_t>(header.nameTableOffset);
    song.extraBytes.assign(data + instrumentsEnd, data + size);
    return true;
}

bool EncodeSong(const SongFile& song, std::vector<uint8_t>& bytes, std::string& error)
{
    // Every range is checked before anything is written, so a rejected song leaves bytes
    // unchanged.
    if (!CheckRanges(song, error)) return false;
    zelk::Header header;
    header.version = song.version;
    header.trackZeroStored = song.trackZeroStored;
    header.tickRateMultiplier = song.tickRateMultiplier;
    header.positionCount = static_cast<int32_t>(song.positions.size());
    header.restartPosition = song.restartPosition;
    header.trackLength = song.trackLength;
    // CheckRanges has ensured 1..256 tracks, so this gives 0..255.
    header.highestTrack = static_cast<int32_t>(song.tracks.size()) - 1;
    header.instrumentCount = static_cast<int32_t>(song.InstrumentCount());
    header.subsongCount = static_cast<int32_t>(song.subsongStarts.size());
    // Sized once here, before ByteWriter takes the data pointer on the next line.
    bytes.resize(EncodedSize(song));
    ByteWriter out(bytes);
    // The offset field is patched into the first bytes later, once the table's position is known.
    zelk::EncodeHeader(header, out.Take(zelk::kHeaderSize)); // the name table offset comes last

    for (uint16_t start : song.subsongStarts) zelk::WriteWord(out.Take(zelk::kSubsongEntrySize), start);
    for (const SongPosition& position : song.positions) zelk::EncodePosition(position, out.Take(zelk::kPositionSize));
    for (size_t t = song.trackZeroStored ? 0 : 1; t < song.tracks.size(); ++t) {
        for (const SongStep& step : song.tracks[t]) zelk::EncodeStep(step, out.Take(zelk::kStepSize));
    }
    for (size_t n = 1; n <= song.InstrumentCount(); ++n) {
        const SongInstrument& in = song.instruments[n];
        const int32_t sequenceLength = static_cast<int32_t>(in.sequence.size());
        zelk::EncodeInstrumentHeader(in, sequenceLength, out.Take(zelk::kInstrumentHeaderSize));
        for (const SongSequenceEntry& e : in.sequence) zelk::EncodeSequenceEntry(e, out.Take(zelk::kSequenceEntrySize));
    }

    // By default the names start right after the last instrument, matching the placement
    // DecodeSong expects for its own songs.
    size_t nameTableOffset = out.Position();
    if (song.nameTableOffset) {
        // A raw offset is written back unchanged, pointing wherever the original file put its
        // table.
        nameTableOffset = *song.nameTableOffset;
    } else {
        // The offset field is 16 bits, so the instruments must end at or before byte 65535.
        if (nameTableOffset > zelk::kMaxWord) {
            return Fail(error, "the song data take " + std::to_string(nameTableOffset) +
                                   " bytes; the name table must start within the first " +
                                   std::to_string(zelk::kMaxWord));
        }
        out.PutName(song.name);
        for (size_t n = 1; n <= song.InstrumentCount(); ++n) out.PutName(song.instruments[n].name);
    }
    out.Put(song.extraBytes.data(), song.extraBytes.size());
    // Writes into the header already placed at the start of bytes; it never moves through the
    // writer.
    zelk::WriteWord(bytes.data() + zelk::kNameTableOffsetAt, static_cast<int32_t>(nameTableOffset));
    // Checked only after everything is written, so on this failure bytes still holds the full
    // encoding.
    if (bytes.size() == zelk::kRefusedLength) {
        return Fail(error, "the song would be exactly " + std::to_string(zelk::kRefusedLength) +
                               " bytes, which the player refuses");
    }
    return true;
}
