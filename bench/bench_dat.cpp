// corvane-dat over many files in one process: `corvane-dat export` of 10,000
// tuning data files (every one different) beside `cat` of the same files,
// both to /dev/null, in turn, round after round. The files lie in a fresh
// folder that both read warm from the page cache.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "sample_image.h"
#include "stats.h"
#include "storage/data_file.h"

// Writes a set of differing tuning files, then times two child processes over the same list of
// paths: the exporter and a plain `cat`, which stands for the bare cost of reading. Each child
// gets every path on one command line, so a single process start is spread over all files. The
// first `cat` run is not counted; after it the two alternate, and each round's medians feed both
// the table row and the files-per-second figures. Any failed write or counted run ends the program
// with 1.
extern char** environ;

using namespace corvane;
using namespace corvane::bench;
using Clock = std::chrono::steady_clock;

namespace {

// Runs a program with standard output to /dev/null; its time in milliseconds,
// or nullopt when it fails.
std::optional<double> timed(const std::vector<std::string>& argv) {
    // These pointers borrow the strings in `argv`, which must stay unchanged until the spawn; the
    // closing null marks the end of the list.
    std::vector<char*> a;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = -1;
    // A name without a slash, such as `cat`, is looked up on PATH; the exporter's full path is
    // used as it stands. Too long an argument list also ends here, as a nonzero code.
    const int rc = posix_spawnp(&pid, a[0], &actions, nullptr, a.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return std::nullopt;
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // A child killed by a signal counts as failed too, so a run cut short never yields a time.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to the minimum, here 3 rounds.
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 5;
    const int files = argc > 2 ? std::max(100, std::atoi(argv[2])) : 10000;
    QTemporaryDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i) {
        TuningImage image;
        setBandTensOfMhz(image, 40, 47);
        setInfoText(image, kInfoFields[0], std::to_string(10000 + i % 90000));
        // The pattern shifts by one per file: byte 69 is 91 in file 0 and 92 in file 1. It repeats
        // after 128 files, where the serial still differs.
        for (std::size_t off = 69; off <= 205; ++off)
            image.setByte(off, static_cast<std::uint8_t>((off * 31 + i) & 0x7F));
        paths.push_back(
            dir.filePath(QString("radio-%1.dat").arg(i, 5, 10, QChar('0'))).toStdString());
        if (!SaveTuningFile(paths.back(), image).ok) {
            std::fprintf(stderr, "bench_dat: cannot write %s\n", paths.back().c_str());
            return 1;
        }
    }
    std::vector<std::string> exportArgs{
        QCoreApplication::applicationDirPath().toStdString() + "/corvane-dat", "export"};
    std::vector<std::string> catArgs{"cat"};
    exportArgs.insert(exportArgs.end(), paths.begin(), paths.end());
    catArgs.insert(catArgs.end(), paths.begin(), paths.end());
    timed(catArgs);  // the files into the page cache

    Paired time;
    std::vector<double> rate, catRate;
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> a, b;
        for (int i = 0; i < 3; ++i) {
            const auto e = timed(exportArgs);
            const auto c = timed(catArgs);
            if (!e || !c) {
                std::fprintf(stderr, "bench_dat: corvane-dat export or cat failed\n");
                return 1;
            }
            a.push_back(*e);
            b.push_back(*c);
        }
        time.addRound(a, b);
        // Milliseconds become seconds first: 10000 files in 250 ms give 40000 per second.
        rate.push_back(files / (median(a) / 1000.0));
        catRate.push_back(files / (median(b) / 1000.0));
    }
    printHeader();
    char what[128];
    std::snprintf(what, sizeof what, "corvane-dat export of %d files, one process", files);
    printRow(what, time, "cat of the same files", 1, " ms", 3);
    std::printf("| the same in files per second | %s | cat | %s | | %zu × 3 |\n",
                figure(rate, 0, "/s").c_str(), figure(catRate, 0, "/s").c_str(), rate.size());
    return 0;
}
