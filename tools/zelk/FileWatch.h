// Tells when a file has been saved again: its modification time, size or
// file identity differ from the last look.  Polled (a stat call, cheap
// enough ten times a second), so it sees an editor that writes in place as
// well as one that writes a new file and renames it over the old.  One thread.
#pragma once

#include <string>
#include <sys/stat.h>

class FileWatch {
public:
    // Takes the first look.
    explicit FileWatch(std::string path);

    enum class Event { None, Saved, Deleted };

    // Saved once for each change since the last call, Deleted once when the
    // file goes missing.  A file back as it was is no change.
    Event Poll();

private:
    bool Look(struct stat& now) const;

    std::string path;
    struct stat seen {};
    bool missing = false;
};
