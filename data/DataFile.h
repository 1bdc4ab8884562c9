// One named data item held whole in memory, with a read cursor.
// Items come from a made disk's own items first, then from the executable's
// store, then from loose files NAME, Data/NAME and ../Data/NAME.  Window thread only; takes no lock.
#pragma once

#include <cstdint>

class DataFile {
public:
    DataFile() = default;
    ~DataFile() { Close(); }
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    // Finds the item by its upper-cased name; a name found nowhere is
    // reported ("File", 166) and, after Ignore, leaves the file empty.
    // The mode is accepted and ignored.
    void Open(const char* name, const char* mode);

    // Copies up to itemSize * count bytes, never more than remain; returns
    // the number of whole items copied.  Copies nothing while the position
    // lies outside 0..Size.
    uint32_t Read(void* buffer, uint32_t itemSize, uint32_t count);

    // origin 0 = start, 1 = cursor, 2 = end; any target is accepted.
    void Seek(int32_t offset, int32_t origin);
    int32_t Tell() const;
    uint32_t GetSize() const { return Size; }
    const uint8_t* GetData() const { return Data; }
    void Close();

private:
    // Moves the cursor to any position, also one outside the item; the
    // pointer is formed by integer arithmetic and only dereferenced in range.
    void SetPosition(int64_t position);
    int64_t Position() const;

    const uint8_t* Cursor = nullptr;
    int32_t Remaining = 0;
    const uint8_t* Data = nullptr;
    uint32_t Size = 0;
    int32_t FromResource = 0;
};
