#pragma once

#include <string>

#include "result/result.h"

namespace corvane {

// How the program makes the files that hold a bench's records and settings
// (serial numbers, operators, calibration images): readable by their owner
// only. What the user made himself is left as it is.

// Makes `folder` and every missing folder above it, each new one 0700;
// folders that exist keep their mode. A failure with the reason.
PlainResult<void> MakeOwnFolders(const std::string& folder);

// Creates `path` empty with mode 0600 unless something is there already;
// true when this call made it. A failure with the reason when it neither
// exists nor can be made.
PlainResult<bool> CreateOwnFile(const std::string& path);

// A write beyond the file-size limit (ulimit -f) then fails with EFBIG, which
// the program reports as any failed write, instead of SIGXFSZ ending it.
// Every program of the project calls it first thing in main.
void IgnoreFileSizeSignal();

}  // namespace corvane
