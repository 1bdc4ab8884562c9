// Temporaries that output files are written into before being renamed into
// place: beside the target, under a name no other run shares, and removed
// when the run is ended by SIGINT, SIGTERM or SIGHUP.  One thread.
#pragma once

#include <string>

// Creates an empty "PATH.XXXXXX.partial" with the usual permissions and
// returns its name; empty, with errno set, when it cannot.
std::string CreateTemporaryBeside(const std::string& path);

// The temporary was renamed into place or removed: a signal leaves it alone.
void ForgetTemporary(const std::string& name);

// The file an output named path is written to without a temporary: "-" for
// standard output, and path itself when it exists and is not a regular file (a
// device or a FIFO, which renaming would replace).  Empty otherwise.
std::string StraightTarget(const std::string& path);

// The file that replacing path replaces: what a symbolic link points to, so
// the link stays; path itself otherwise.
std::string ReplacedFile(const std::string& path);
