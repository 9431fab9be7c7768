#pragma once

#include <string>

namespace corvane {

// The folder of the running program's executable, from /proc/self/exe: the
// program folder, also when the program was started through a link in the
// bin folder. "." when the kernel does not say.
std::string ProgramFolder();

}  // namespace corvane
