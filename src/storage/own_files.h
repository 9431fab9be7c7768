#pragma once

#include <string>

namespace corvane {

// How the program makes the files that hold a bench's records and settings
// (serial numbers, operators, calibration images): readable by their owner
// only. What the user made himself is left as it is.

// Makes `folder` and every missing folder above it, each new one 0700;
// folders that exist keep their mode. False with the reason in `error`.
bool MakeOwnFolders(const std::string& folder, std::string& error);

// Creates `path` empty with mode 0600 unless something is there already;
// `created` says whether this call made it. False with the reason in `error`
// when it neither exists nor can be made.
bool CreateOwnFile(const std::string& path, bool& created, std::string& error);

// A write beyond the file-size limit (ulimit -f) then fails with EFBIG, which
// the program reports as any failed write, instead of SIGXFSZ ending it.
// Every program of the project calls it first thing in main.
void IgnoreFileSizeSignal();

}  // namespace corvane
