// Splices of the song's bytes, and the history's stored form both ways.
#include "editor/SongHistory.h"

#include <algorithm>
#include <iterator>

namespace {

// Every stored history begins with these four bytes; with the two 4-byte counts after them the
// header is 12 bytes, kHistoryHeaderSize.
constexpr uint8_t kMagic[4] = {'Z', 'T', 'H', '1'};

// Little-endian, lowest byte first: 0x01020304 is written as 04 03 02 01.
void PutNumber(uint32_t value, std::vector<uint8_t>& out)
{
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A length and the bytes (or the characters) of a range.
template <typename Range>
void PutBytes(const Range& bytes, std::vector<uint8_t>& out)
{
    // The length goes first so that Reader::Bytes knows how many bytes to take.
    PutNumber(static_cast<uint32_t>(bytes.size()), out);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Takes consecutive pieces of the stored bytes, never past their end.
class Reader {
public:
    // position_ only grows and never passes size_, so size_ - position_ is always the count of
    // unread bytes; callers stop at the first false.
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Number(uint32_t& value)
    {
        if (size_ - position_ < 4) return false;
        value = 0;
        // Builds the number from its highest byte down, the reverse of PutNumber: 04 03 02 01
        // reads as 0x01020304.
        for (int k = 3; k >= 0; --k) value = (value << 8) | data_[position_ + static_cast<size_t>(k)];
        position_ += 4;
        return true;
    }
    bool Signed(int& value)
    {
        uint32_t raw = 0;
        if (!Number(raw)) return false;
        // Converting to int32_t brings back the value PutNumber stored from a negative int:
        // 0xFFFFFFFF reads as -1.
        value = static_cast<int32_t>(raw);
        return true;
    }
    bool Bytes(std::vector<uint8_t>& bytes)
    {
        uint32_t length = 0;
        // The length is compared with what remains, not added to position_, so a huge length is
        // refused without overflow.
        if (!Number(length) || size_ - position_ < length) return false;
        bytes.assign(data_ + position_, data_ + position_ + length);
        position_ += length;
        return true;
    }
    bool AtEnd() const { return position_ == size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// Reads the fields in WriteStoredStep's order: label, position, voice, row, column, offset,
// before, after; the label comes as bytes and is copied into the string.
bool ReadStep(Reader& in, StoredStep& step)
{
    std::vector<uint8_t> label;
    uint32_t offset = 0;
    PatternPlace& place = step.place;
    if (!in.Bytes(label) || !in.Signed(place.position) || !in.Signed(place.voice) || !in.Signed(place.row) ||
        !in.Signed(place.column) || !in.Number(offset) || !in.Bytes(step.splice.before) ||
        !in.Bytes(step.splice.after)) {
        return false;
    }
    step.label.assign(label.begin(), label.end());
    step.splice.offset = offset;
    return true;
}

// Returns false so that callers can fail in one statement, and empties history so that a failed
// read never leaves a half-filled one.
bool Fail(std::string& error, std::string message, StoredHistory& history)
{
    error = std::move(message);
    history = {};
    return false;
}

} // namespace

// start is the length of the common prefix and end that of the common suffix. From "abcd" to
// "abXcd": start 2, room 2, end 2, so offset 2, before "" and after "X". Equal inputs give an
// empty splice at offset size.
ByteSplice SpliceBetween(const std::vector<uint8_t>& from, const std::vector<uint8_t>& to)
{
    const size_t shorter = std::min(from.size(), to.size());
    const size_t start =
        static_cast<size_t>(std::mismatch(from.begin(), from.begin() + shorter, to.begin()).first - from.begin());
    // The common end may not reach into the common start.
    const size_t room = shorter - start;
    // The suffix search stops at room bytes: from "aa" to "aaa" the prefix is 2 and room 0, so end
    // is 0; an end of 2 would make from's range begin after it ends.
    const size_t end = static_cast<size_t>(
        std::mismatch(from.rbegin(), from.rbegin() + static_cast<std::ptrdiff_t>(room), to.rbegin()).first -
        from.rbegin());
    return ByteSplice{start, {from.begin() + start, from.end() - end}, {to.begin() + start, to.end() - end}};
}

// Every check comes before the first write, so a false return leaves the bytes as they were.
bool ApplySplice(const ByteSplice& splice, bool forward, std::vector<uint8_t>& bytes)
{
    const std::vector<uint8_t>& replaced = forward ? splice.before : splice.after;
    const std::vector<uint8_t>& put = forward ? splice.after : splice.before;
    // Written as a subtraction from bytes.size() - splice.offset, which the first test keeps
    // non-negative, so an offset near the top of size_t cannot wrap.
    if (splice.offset > bytes.size() || replaced.size() > bytes.size() - splice.offset) return false;
    const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(splice.offset);
    if (!std::equal(replaced.begin(), replaced.end(), at)) return false;
    // Equal lengths are overwritten in place; otherwise the old run is erased and the new one
    // inserted.
    if (replaced.size() == put.size()) {
        std::copy(put.begin(), put.end(), at);
    } else {
        // erase invalidates at, so the insert uses the iterator erase returns, which points where
        // the removed run began.
        const auto end = bytes.erase(at, at + static_cast<std::ptrdiff_t>(replaced.size()));
        bytes.insert(end, put.begin(), put.end());
    }
    return true;
}

// 4 magic bytes plus two 32-bit counts: the 12 bytes of kHistoryHeaderSize.
void WriteHistoryHeader(size_t undoSteps, size_t redoSteps, std::vector<uint8_t>& out)
{
    out.insert(out.end(), std::begin(kMagic), std::end(kMagic));
    PutNumber(static_cast<uint32_t>(undoSteps), out);
    PutNumber(static_cast<uint32_t>(redoSteps), out);
}

void WriteStoredStep(const StoredStep& step, std::vector<uint8_t>& out)
{
    PutBytes(step.label, out);
    for (const int value : {step.place.position, step.place.voice, step.place.row, step.place.column}) {
        // A negative place value keeps its bit pattern through the cast, and Reader::Signed turns
        // it back.
        PutNumber(static_cast<uint32_t>(value), out);
    }
    PutNumber(static_cast<uint32_t>(step.splice.offset), out);
    PutBytes(step.splice.before, out);
    PutBytes(step.splice.after, out);
}

size_t StoredSize(const StoredStep& step)
{
    // Eight 32-bit numbers: the label, before and after lengths, the four place values and the
    // offset. A label "x" with 2 bytes before and 3 after takes 32 + 1 + 2 + 3 = 38 bytes.
    return 4 * 8 + step.label.size() + step.splice.before.size() + step.splice.after.size();
}

bool ReadHistory(const uint8_t* data, size_t size, StoredHistory& history, std::string& error)
{
    history = {};
    // The size is tested first, so the comparison never reads past data.
    if (size < sizeof kMagic || !std::equal(std::begin(kMagic), std::end(kMagic), data)) {
        return Fail(error, "it is no undo history of ours", history);
    }
    Reader in(data + sizeof kMagic, size - sizeof kMagic);
    uint32_t undoSteps = 0;
    uint32_t redoSteps = 0;
    if (!in.Number(undoSteps) || !in.Number(redoSteps)) return Fail(error, "it is cut short", history);
    // Each step takes its own bytes, so the counts cannot ask for more steps than the bytes hold.
    for (uint64_t k = 0; k < uint64_t{undoSteps} + redoSteps; ++k) {
        // The loop's sum is taken in 64 bits so two large counts cannot wrap. The first undoSteps
        // steps go to undo and the rest to redo: with 2 and 1, steps 0 and 1 are undone and step 2
        // is redone.
        StoredStep step;
        if (!ReadStep(in, step)) return Fail(error, "step " + std::to_string(k + 1) + " is cut short", history);
        (k < undoSteps ? history.undo : history.redo).push_back(std::move(step));
    }
    // Counts smaller than the steps stored leave bytes unread, and those are refused rather than
    // ignored.
    if (!in.AtEnd()) return Fail(error, "bytes follow its last step", history);
    return true;
}
