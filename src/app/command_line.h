#pragma once

#include <cstdio>
#include <optional>

// What corvane-tune reads of its command line, before any window or Qt
// application exists: --help and --version print to standard output and end
// the program, as Debian's tools do; every other argument is left alone (Qt
// takes its own, the rest are ignored).
namespace corvane {

// The program's version, "1.10".
const char* ProgramVersion();

// The exit status when `argv` holds --help or --version (the first of them
// decides), after printing its answer to `out`: 0, or 1 when the answer could
// not be written. nullopt when the window is to start.
std::optional<int> AnswerInfoOptions(int argc, char** argv, std::FILE* out = stdout);

}  // namespace corvane
