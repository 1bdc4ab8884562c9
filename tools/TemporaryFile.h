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
