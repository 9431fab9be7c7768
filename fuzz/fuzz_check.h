#pragma once

#include <cstdio>

// A broken invariant in a fuzz target: say which one, then stop the run with a
// trap so libFuzzer keeps the input as a crash.
namespace corvane::fuzz {

inline void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    __builtin_trap();
}

}  // namespace corvane::fuzz
