// Start-up and memory of the real program, as a technician meets them: each
// sample execs corvane-tune (its benchmark build, which only adds the probe
// that reports the first paint) as a process of its own under an X server, and
// the minimal Qt Widgets program beside it, alternately: tool, minimal, tool,
// minimal ... Start-up runs from just before the exec to the end of the first
// paint of the main window with the default file loaded. Memory is the peak
// resident size of the tool after start-up and a whole-image read from a
// virtual radio (Ctrl+R pressed through the X server, measured when the
// completion box has painted), beside the minimal program's after its start-up.
//
// Needs Xvfb and xdotool (scripts/bench.sh installs them); with DISPLAY unset
// it starts an Xvfb of its own.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "stats.h"
#include "storage/program_folder.h"

extern char** environ;

using namespace corvane::bench;

namespace {

long long nowNs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// Starts `argv` with `extraEnv` added and standard output and error silenced;
// `keepFd` stays open in the child. Returns the process id, or -1.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
            int keepFd = -1) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const auto& e : extraEnv) env.push_back(e);
    std::vector<char*> a, v;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const auto& s : env) v.push_back(const_cast<char*>(s.c_str()));
    v.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    (void)keepFd;  // inherited: it is opened without close-on-exec
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, a[0], &actions, nullptr, a.data(), v.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

int run(const std::vector<std::string>& argv) {
    const pid_t pid = spawn(argv, {});
    if (pid < 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Exposure {
    std::string cls;
    std::string name;
    unsigned long long winId = 0;
    long long atNs = 0;
    int wakes = 0;
    long peakKiB = 0;
};

// Reads probe lines until a window of class `cls` has painted, or the time is up.
std::optional<Exposure> waitForExposure(int fd, std::string& pending, const std::string& cls,
                                        int timeoutMs) {
    const long long deadline = nowNs() + timeoutMs * 1000000LL;
    for (;;) {
        std::size_t eol;
        while ((eol = pending.find('\n')) != std::string::npos) {
            std::istringstream line(pending.substr(0, eol));
            pending.erase(0, eol + 1);
            std::string word;
            Exposure e;
            line >> word >> e.cls >> e.name >> e.winId >> e.atNs >> e.wakes >> e.peakKiB;
            if (word == "exposed" && e.cls == cls) return e;
        }
        const long long left = (deadline - nowNs()) / 1000000LL;
        if (left <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return std::nullopt;  // the program ended
        pending.append(buf, static_cast<std::size_t>(n));
    }
}

struct Sample {
    double startupMs = 0;
    int wakes = 0;
    double peakMiB = 0;  // tool: after the read; minimal program: after start-up
};

// One start of a program with the probe; `readFirst` presses Ctrl+R once the
// window has painted and waits for the completion box.
std::optional<Sample> startOnce(const std::string& program, const std::string& cls, bool readFirst,
                                const std::vector<std::string>& env) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> childEnv = env;
    childEnv.push_back("CORVANE_STARTUP_PROBE_FD=" + std::to_string(fds[1]));
    const long long t0 = nowNs();
    const pid_t pid = spawn({program}, childEnv, fds[1]);
    ::close(fds[1]);
    std::string pending;
    std::optional<Sample> out;
    if (pid > 0) {
        if (const auto e = waitForExposure(fds[0], pending, cls, 20000)) {
            Sample s;
            s.startupMs = static_cast<double>(e->atNs - t0) / 1e6;
            s.wakes = e->wakes;
            s.peakMiB = static_cast<double>(e->peakKiB) / 1024.0;
            if (readFirst) {
                const std::string wid = std::to_string(e->winId);
                run({"xdotool", "windowfocus", "--sync", wid});
                run({"xdotool", "key", "ctrl+r"});
                if (const auto box = waitForExposure(fds[0], pending, "QMessageBox", 20000)) {
                    s.peakMiB = static_cast<double>(box->peakKiB) / 1024.0;
                    out = s;
                } else {
                    std::fprintf(stderr, "bench_startup: the read's completion box never showed\n");
                }
            } else {
                out = s;
            }
        } else {
            std::fprintf(stderr, "bench_startup: %s never painted its window\n", program.c_str());
        }
    }
    stop(pid);
    ::close(fds[0]);
    return out;
}

// An X server of our own when there is none: Xvfb picks a free display.
pid_t startXvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const pid_t pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                             "1280x1024x24", "-nolisten", "tcp"},
                            {}, fds[1]);
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char buf[32];
    while (number.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (number.empty()) {
        stop(pid);
        return -1;
    }
    ::setenv("DISPLAY", (":" + number.substr(0, number.find('\n'))).c_str(), 1);
    return pid;
}

}  // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (!onPath("xdotool") || (!std::getenv("DISPLAY") && !onPath("Xvfb"))) {
        std::fprintf(stderr,
                     "bench_startup: needs xdotool and an X server (Xvfb); scripts/bench.sh "
                     "installs them\n");
        return 2;
    }
    pid_t xvfb = -1;
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
        xvfb = startXvfb();
        if (xvfb < 0) {
            std::fprintf(stderr, "bench_startup: Xvfb did not start\n");
            return 2;
        }
    }

    const std::string bin = corvane::ProgramFolder();
    char dirTemplate[] = "/tmp/corvane-bench-XXXXXX";
    const std::string dir = ::mkdtemp(dirTemplate);
    const std::string link = dir + "/radio";
    ::mkdir((dir + "/config").c_str(), 0700);
    ::mkdir((dir + "/config/Corvane").c_str(), 0700);
    if (FILE* f = std::fopen((dir + "/config/Corvane/Corvane Tune.conf").c_str(), "w")) {
        std::fprintf(f, "[General]\ngbPort=9\n\n[SerialPorts]\nCOM9=%s\n", link.c_str());
        std::fclose(f);
    }
    const pid_t radio = spawn({bin + "/corvane-virtual-radio", "--link", link, "--quiet"}, {});
    for (int i = 0; i < 200 && ::access(link.c_str(), F_OK) != 0; ++i) ::usleep(10000);
    const std::vector<std::string> env{"XDG_CONFIG_HOME=" + dir + "/config"};

    const std::string tool = bin + "/corvane-tune-probe";
    const std::string minimal = bin + "/bench_minimal_widgets";
    // One start of each first: the font and icon caches are then as warm as
    // on a technician's second start of the day.
    const bool warm = startOnce(tool, "corvane::frmMain", true, env) &&
                      startOnce(minimal, "QMainWindow", false, env);
    std::vector<double> startupRatio, memoryRatio;
    std::vector<double> toolMs, minimalMs, toolMiB, minimalMiB, toolWakes, minimalWakes;
    bool ok = warm;
    for (int i = 0; ok && i < pairs; ++i) {
        const auto a = startOnce(tool, "corvane::frmMain", true, env);
        const auto b = startOnce(minimal, "QMainWindow", false, env);
        ok = a && b;
        if (!ok) break;
        toolMs.push_back(a->startupMs);
        minimalMs.push_back(b->startupMs);
        toolMiB.push_back(a->peakMiB);
        minimalMiB.push_back(b->peakMiB);
        toolWakes.push_back(a->wakes);
        minimalWakes.push_back(b->wakes);
        startupRatio.push_back(a->startupMs / b->startupMs);
        memoryRatio.push_back(a->peakMiB / b->peakMiB);
    }
    stop(radio);
    stop(xvfb);
    run({"rm", "-rf", dir});
    if (!ok) return 1;

    std::printf("bench_startup on X display %s\n\n", std::getenv("DISPLAY"));
    printHeader();
    auto row = [&](const char* what, const std::vector<double>& a, const char* base,
                   const std::vector<double>& b, const std::vector<double>& r, int digits,
                   const char* unit) {
        std::printf("| %s | %s | %s | %s | %s | %zu × 1 |\n", what, figure(a, digits, unit).c_str(),
                    base, figure(b, digits, unit).c_str(), figure(r, 2, " ×").c_str(), a.size());
    };
    row("start-up: exec of corvane-tune to the first paint of its window, default file loaded",
        toolMs, "minimal Qt Widgets program (QMainWindow + QTreeWidget)", minimalMs, startupRatio,
        1, " ms");
    std::vector<double> wakeRatio;
    for (std::size_t i = 0; i < toolWakes.size(); ++i)
        wakeRatio.push_back(toolWakes[i] / std::max(1.0, minimalWakes[i]));
    row("write calls before that first paint (every event posted to the event loop wakes it with "
        "one)",
        toolWakes, "the minimal program's", minimalWakes, wakeRatio, 0, "");
    row("peak resident memory after start-up and a whole-image read", toolMiB,
        "the minimal program after start-up", minimalMiB, memoryRatio, 1, " MiB");
    return 0;
}
