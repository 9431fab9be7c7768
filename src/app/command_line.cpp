/*
 * Scans the arguments from left to right, prints the answer to the first information option it
 * meets, and turns the state of the output stream into the exit status.
 */
#include "app/command_line.h"

#include <cerrno>
#include <cstring>

namespace corvane {

const char* ProgramVersion() { return CORVANE_VERSION; }

std::optional<int> AnswerInfoOptions(int argc, char** argv, std::FILE* out) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fprintf(out, "corvane-tune %s\n", ProgramVersion());
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs("usage: corvane-tune [--help | --version]\n"
                       "Tunes a UHF hand-held two-way radio over its serial programming cable;\n"
                       "everything is done in the window. Other arguments are ignored.\n"
                       "  --help     show this help and exit\n"
                       "  --version  show the version and exit\n"
                       "See corvane-tune(1).\n",
                       out);
        } else {
            continue;
        }
        // Printing may only fill the stream's buffer, so a full disk can go unnoticed until the
        // flush. ferror() also catches a write that failed before it.
        if (std::fflush(out) != 0 || std::ferror(out)) {
            std::fprintf(stderr, "corvane-tune: cannot write to standard output: %s\n",
                         std::strerror(errno));
            return 1;
        }
        return 0;
    }
    return std::nullopt;
}

}  // namespace corvane
