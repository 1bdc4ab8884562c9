// Polling a file for saves.
#include "tools/zelk/FileWatch.h"

#include <utility>

FileWatch::FileWatch(std::string path) : path(std::move(path))
{
    // When the file is missing at the start, missing is still false, so the first Poll reports
    // Deleted once.
    Look(seen);
}

bool FileWatch::Look(struct stat& now) const
{
    return stat(path.c_str(), &now) == 0;
}

FileWatch::Event FileWatch::Poll()
{
    struct stat now {};
    if (!Look(now)) {
        if (missing) return Event::None;
        missing = true;
        return Event::Deleted;
    }
    missing = false;
    // Inode and device are compared along with time and size, so a new file renamed over the old
    // counts as Saved.
    const bool same = now.st_mtim.tv_sec == seen.st_mtim.tv_sec && now.st_mtim.tv_nsec == seen.st_mtim.tv_nsec &&
                      now.st_size == seen.st_size && now.st_ino == seen.st_ino && now.st_dev == seen.st_dev;
    seen = now;
    return same ? Event::None : Event::Saved;
}
