// Song file bytes: the packed layout of every part, both ways.
#include "song/SongBytes.h"

#include <algorithm>
#include <iterator>

namespace {

// Hands out consecutive pieces of the file and refuses any that do not fit.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Points piece at the next count bytes; false when they run past the end.
    bool Take(size_t count, const uint8_t*& piece)
    {
        if (count > size_ - position_) return false;
        piece = data_ + position_;
        position_ += count;
        return true;
    }
    size_t Position() const { return position_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

std::string At(const char* what, size_t offset)
{
    return std::string(what) + " runs past the end of the file (at byte " + std::to_string(offset) + ")";
}

// Reads the song name and one name per instrument from offset onwards; false
// when a name does not end inside the file.
bool DecodeNames(const uint8_t* data, size_t size, size_t offset, SongFile& song, size_t& end)
{
    auto next = [&](std::string& name) {
        const uint8_t* start = data + offset;
        const uint8_t* zero = std::find(start, data + size, 0);
        if (zero == data + size) return false;
        name.assign(reinterpret_cast<const char*>(start), static_cast<size_t>(zero - start));
        offset += name.size() + 1;
        return true;
    };
    if (!next(song.name)) return false;
    for (size_t n = 1; n <= song.InstrumentCount(); ++n) {
        if (!next(song.instruments[n].name)) return false;
    }
    end = offset;
    return true;
}

// Appends size bytes for the caller to fill in; returns where they start.
uint8_t* Append(std::vector<uint8_t>& bytes, size_t size)
{
    bytes.resize(bytes.size() + size);
    return bytes.data() + bytes.size() - size;
}

void PutName(std::vector<uint8_t>& bytes, const std::string& name)
{
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(0);
}

bool Fail(std::string& error, std::string message)
{
    error = std::move(message);
    return false;
}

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
    if (song.tracks.empty() || song.tracks.size() > zelk::kMaxTracks) {
        return Fail(error, "a song has 1.." + to_string(zelk::kMaxTracks) + " tracks");
    }
    if (song.instruments.empty() || !(song.instruments[0] == SongInstrument{})) {
        return Fail(error, "instrument element 0 is never used and must be left empty");
    }
    if (song.InstrumentCount() > zelk::kMaxInstruments) {
        return Fail(error, "more than " + to_string(zelk::kMaxInstruments) + " instruments");
    }
    for (size_t t = 0; t < song.tracks.size(); ++t) {
        const std::string track = "track " + std::to_string(t);
        if (song.tracks[t].size() != song.trackLength) return Fail(error, track + " does not have track length steps");
        for (const SongStep& step : song.tracks[t]) {
            if (step.note > zelk::kMaxNote || step.instrument > zelk::kMaxStepInstrument ||
                step.command > zelk::kMaxStepCommand) {
                return Fail(error, track + " has a step field beyond its bits");
            }
            if (t == 0 && !song.trackZeroStored && !(step == SongStep{})) {
                return Fail(error, "track 0 is not stored but has steps");
            }
        }
    }
    for (size_t n = 1; n <= song.InstrumentCount(); ++n) {
        const SongInstrument& in = song.instruments[n];
        const std::string name = "instrument " + std::to_string(n);
        if (in.waveLength > zelk::kMaxWaveLength || in.filterLowerLimit > zelk::kMaxFilterLowerLimit ||
            in.filterUpperLimit > zelk::kMaxFilterUpperLimit || in.filterSpeed > zelk::kMaxFilterSpeed ||
            in.unusedHighBits > zelk::kMaxUnusedHighBits || in.vibratoDepth > zelk::kMaxVibratoDepth ||
            in.hardCutLength > zelk::kMaxHardCutLength) {
            return Fail(error, name + " has a setting beyond its bits");
        }
        if (in.sequence.size() > zelk::kMaxSequenceLength) {
            return Fail(error, name + " has more than " + to_string(zelk::kMaxSequenceLength) + " sequence entries");
        }
        for (const SongSequenceEntry& entry : in.sequence) {
            if (entry.note > zelk::kMaxNote || entry.waveform > zelk::kMaxSequenceWaveform ||
                entry.command1 > zelk::kMaxSequenceCommand || entry.command2 > zelk::kMaxSequenceCommand) {
                return Fail(error, name + " has a sequence field beyond its bits");
            }
        }
        if (in.name.find('\0') != std::string::npos) return Fail(error, name + " has a zero byte in its name");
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
    song = SongFile{};
    if (size < zelk::kHeaderSize) {
        return Fail(error, "shorter than the " + std::to_string(zelk::kHeaderSize) + "-byte header");
    }
    if (size == zelk::kRefusedLength) {
        return Fail(error, "exactly " + std::to_string(zelk::kRefusedLength) + " bytes long, which the player refuses");
    }
    if (!std::equal(std::begin(zelk::kMagic), std::end(zelk::kMagic), data)) {
        return Fail(error, "does not start with \"ZLK\"");
    }
    if (data[zelk::kVersionAt] > zelk::kHighestVersion) {
        return Fail(error, "version " + std::to_string(data[zelk::kVersionAt]) + " (only 0 and 1 exist)");
    }

    const zelk::Header header = zelk::DecodeHeader(data);
    song.version = static_cast<uint8_t>(header.version);
    song.trackZeroStored = header.trackZeroStored;
    song.tickRateMultiplier = static_cast<uint8_t>(header.tickRateMultiplier);
    song.restartPosition = static_cast<uint16_t>(header.restartPosition);
    song.trackLength = static_cast<uint8_t>(header.trackLength);

    ByteReader reader(data, size);
    const uint8_t* piece = nullptr;
    reader.Take(zelk::kHeaderSize, piece);
    for (int32_t i = 0; i < header.subsongCount; ++i) {
        if (!reader.Take(zelk::kSubsongEntrySize, piece)) return Fail(error, At("the subsong list", reader.Position()));
        song.subsongStarts.push_back(static_cast<uint16_t>(zelk::ReadWord(piece)));
    }
    for (int32_t i = 0; i < header.positionCount; ++i) {
        if (!reader.Take(zelk::kPositionSize, piece)) return Fail(error, At("the position list", reader.Position()));
        song.positions.push_back(zelk::DecodePosition(piece));
    }
    const size_t trackCount = static_cast<size_t>(header.highestTrack) + 1;
    song.tracks.assign(trackCount, std::vector<SongStep>(song.trackLength));
    for (size_t t = song.trackZeroStored ? 0 : 1; t < trackCount; ++t) {
        for (SongStep& step : song.tracks[t]) {
            if (!reader.Take(zelk::kStepSize, piece)) {
                return Fail(error, At(("track " + std::to_string(t)).c_str(), reader.Position()));
            }
            step = zelk::DecodeStep(piece);
        }
    }
    song.instruments.resize(static_cast<size_t>(header.instrumentCount) + 1);
    for (int32_t n = 1; n <= header.instrumentCount; ++n) {
        const std::string what = "instrument " + std::to_string(n);
        if (!reader.Take(zelk::kInstrumentHeaderSize, piece)) return Fail(error, At(what.c_str(), reader.Position()));
        SongInstrument& instrument = song.instruments[n];
        static_cast<zelk::InstrumentHeader&>(instrument) = zelk::DecodeInstrumentHeader(piece);
        const int32_t sequenceLength = piece[zelk::kSequenceLengthAt];
        for (int32_t e = 0; e < sequenceLength; ++e) {
            if (!reader.Take(zelk::kSequenceEntrySize, piece)) {
                return Fail(error, At((what + "'s sequence").c_str(), reader.Position()));
            }
            instrument.sequence.push_back(zelk::DecodeSequenceEntry(piece));
        }
    }

    // Our own songs keep the names right behind the instruments; any other
    // placement is kept as raw bytes so that nothing of the file is lost.
    const size_t instrumentsEnd = reader.Position();
    size_t namesEnd = 0;
    if (static_cast<size_t>(header.nameTableOffset) == instrumentsEnd &&
        DecodeNames(data, size, instrumentsEnd, song, namesEnd)) {
        song.extraBytes.assign(data + namesEnd, data + size);
        return true;
    }
    song.name.clear();
    for (SongInstrument& instrument : song.instruments) instrument.name.clear();
    song.nameTableOffset = static_cast<uint16_t>(header.nameTableOffset);
    song.extraBytes.assign(data + instrumentsEnd, data + size);
    return true;
}

bool EncodeSong(const SongFile& song, std::vector<uint8_t>& bytes, std::string& error)
{
    if (!CheckRanges(song, error)) return false;
    zelk::Header header;
    header.version = song.version;
    header.trackZeroStored = song.trackZeroStored;
    header.tickRateMultiplier = song.tickRateMultiplier;
    header.positionCount = static_cast<int32_t>(song.positions.size());
    header.restartPosition = song.restartPosition;
    header.trackLength = song.trackLength;
    header.highestTrack = static_cast<int32_t>(song.tracks.size()) - 1;
    header.instrumentCount = static_cast<int32_t>(song.InstrumentCount());
    header.subsongCount = static_cast<int32_t>(song.subsongStarts.size());
    bytes.clear();
    zelk::EncodeHeader(header, Append(bytes, zelk::kHeaderSize)); // the name table offset comes last

    for (uint16_t start : song.subsongStarts) zelk::WriteWord(Append(bytes, zelk::kSubsongEntrySize), start);
    for (const SongPosition& position : song.positions) {
        zelk::EncodePosition(position, Append(bytes, zelk::kPositionSize));
    }
    for (size_t t = song.trackZeroStored ? 0 : 1; t < song.tracks.size(); ++t) {
        for (const SongStep& step : song.tracks[t]) zelk::EncodeStep(step, Append(bytes, zelk::kStepSize));
    }
    for (size_t n = 1; n <= song.InstrumentCount(); ++n) {
        const SongInstrument& in = song.instruments[n];
        const int32_t sequenceLength = static_cast<int32_t>(in.sequence.size());
        zelk::EncodeInstrumentHeader(in, sequenceLength, Append(bytes, zelk::kInstrumentHeaderSize));
        for (const SongSequenceEntry& e : in.sequence) {
            zelk::EncodeSequenceEntry(e, Append(bytes, zelk::kSequenceEntrySize));
        }
    }

    size_t nameTableOffset = bytes.size();
    if (song.nameTableOffset) {
        nameTableOffset = *song.nameTableOffset;
    } else {
        if (nameTableOffset > zelk::kMaxWord) {
            return Fail(error, "the song data take " + std::to_string(nameTableOffset) +
                                   " bytes; the name table must start within the first " +
                                   std::to_string(zelk::kMaxWord));
        }
        PutName(bytes, song.name);
        for (size_t n = 1; n <= song.InstrumentCount(); ++n) PutName(bytes, song.instruments[n].name);
    }
    bytes.insert(bytes.end(), song.extraBytes.begin(), song.extraBytes.end());
    zelk::WriteWord(bytes.data() + zelk::kNameTableOffsetAt, static_cast<int32_t>(nameTableOffset));
    if (bytes.size() == zelk::kRefusedLength) {
        return Fail(error, "the song would be exactly " + std::to_string(zelk::kRefusedLength) +
                               " bytes, which the player refuses");
    }
    return true;
}
