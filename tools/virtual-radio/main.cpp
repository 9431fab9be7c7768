// corvane-virtual-radio: a radio on a pseudo-terminal, for practice and tests.
// It serves the radio's side of the serial protocol on the master of a pty
// pair and puts a symbolic link to the slave where Corvane Tune can open it.
// Corvane Tune opens and closes the port for every run, so the master is kept
// open across those closes and the radio simply waits for the next opener.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "virtual-radio/radio_core.h"

namespace {

using namespace corvane;
using Clock = std::chrono::steady_clock;

constexpr const char* kProgram = "corvane-virtual-radio";
constexpr int kExitSetup = 2;
constexpr int kExitFailure = 1;
// While nobody holds the slave the master reports a hang-up at once, so the
// loop naps this long between looks instead of polling it.
constexpr auto kClosedNap = std::chrono::milliseconds(20);
// A real line at 57600 baud with 11 bits a byte (start, 8 data, 2 stop).
constexpr auto kByteTime = std::chrono::nanoseconds(11'000'000'000LL / 57600);
constexpr std::size_t kPacedChunk = 4;
// Replies beyond this, waiting to be sent, are dropped: a flood of requests
// from a peer that never reads must not grow the queue without end.
constexpr std::size_t kMaxQueuedBytes = 64 * 1024;

volatile std::sig_atomic_t g_stopSignal = 0;

void onStopSignal(int signo) { g_stopSignal = signo; }

struct Options {
    std::string link;
    std::string image;
    FaultMode fault;
    bool lineSpeed = false;
    bool quiet = false;
};

void printUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: %s [--link PATH] [--image FILE.dat] [--fault MODE] [--line-speed] "
                 "[--quiet]\n"
                 "  --link PATH     where to put the symbolic link to the serial device\n"
                 "                  (default $XDG_RUNTIME_DIR/corvane-virtual-radio,\n"
                 "                  or /tmp/corvane-virtual-radio-$UID)\n"
                 "  --image FILE    tuning data file to start from (default CSWJ.dat beside\n"
                 "                  this program)\n"
                 "  --fault MODE    none, silent, garbage, short, late:MS, drop-write or\n"
                 "                  flip:OFFSET (a write answered but not kept, or kept with\n"
                 "                  the byte at image offset OFFSET changed)\n"
                 "  --line-speed    send replies at the pace of a 57600-baud line\n"
                 "  --quiet         print only the listening line and errors\n"
                 "  --help          show this help and exit\n"
                 "  --version       show the version and exit\n",
                 kProgram);
}

std::string defaultLinkPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] != '\0') {
        return std::string(runtime) + "/corvane-virtual-radio";
    }
    return "/tmp/corvane-virtual-radio-" + std::to_string(::getuid());
}

// Returns -1 when the options are fine, else the exit code.
int parseOptions(int argc, char** argv, Options& options) {
    options.link = defaultLinkPath();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            hasValue = true;
        }
        auto takeValue = [&]() -> bool {
            if (hasValue) return true;
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: %s needs a value\n", kProgram, arg.c_str());
                return false;
            }
            value = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            return 0;
        } else if (arg == "--version" && !hasValue) {
            std::printf("%s %s\n", kProgram, CORVANE_VERSION);
            return 0;
        } else if (arg == "--link") {
            if (!takeValue()) return kExitSetup;
            if (value.empty()) {
                std::fprintf(stderr, "%s: --link needs a path\n", kProgram);
                return kExitSetup;
            }
            options.link = value;
        } else if (arg == "--image") {
            if (!takeValue()) return kExitSetup;
            options.image = value;
        } else if (arg == "--fault") {
            if (!takeValue()) return kExitSetup;
            std::string error;
            const auto fault = ParseFaultMode(value, error);
            if (!fault) {
                std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
                return kExitSetup;
            }
            options.fault = *fault;
        } else if (arg == "--line-speed" && !hasValue) {
            options.lineSpeed = true;
        } else if (arg == "--quiet" && !hasValue) {
            options.quiet = true;
        } else {
            std::fprintf(stderr, "%s: unknown option '%s'\n", kProgram, argv[i]);
            printUsage(stderr);
            return kExitSetup;
        }
    }
    return -1;
}

std::string executableDir() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// Loads the radio's block; false (after saying why) when --image names a bad file.
bool loadBlock(const Options& options, VirtualRadio& radio) {
    std::string error;
    if (!options.image.empty()) {
        if (!radio.loadFile(options.image, LoadForm::Open, error)) {
            std::fprintf(stderr, "%s: %s: %s\n", kProgram, options.image.c_str(), error.c_str());
            return false;
        }
        return true;
    }
    const std::string fallback = executableDir() + "/CSWJ.dat";
    if (!radio.loadFile(fallback, LoadForm::StartUp, error)) {
        std::fprintf(stderr, "%s: %s: %s; starting with an all-zero block\n", kProgram,
                     fallback.c_str(), error.c_str());
    }
    return true;
}

// Puts a symbolic link to `target` at `path`. An existing symbolic link is
// replaced; anything else there is left alone and refused.
bool placeLink(const std::string& path, const std::string& target, std::string& error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = path + " exists and is not a symbolic link; not replacing it";
            return false;
        }
        // Replace the old link in one step, so there is never a moment without one.
        const std::string temp = path + ".new-" + std::to_string(::getpid());
        ::unlink(temp.c_str());
        if (::symlink(target.c_str(), temp.c_str()) != 0) {
            error = temp + ": " + std::strerror(errno);
            return false;
        }
        if (::rename(temp.c_str(), path.c_str()) != 0) {
            error = path + ": " + std::strerror(errno);
            ::unlink(temp.c_str());
            return false;
        }
        return true;
    }
    if (errno != ENOENT) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (::symlink(target.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Removes the link only while it still points to our slave: another radio
// started since may have taken the path over.
void removeLink(const std::string& path, const std::string& target) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    if (n > 0 && std::string(buf, static_cast<std::size_t>(n)) == target) ::unlink(path.c_str());
}

struct Outgoing {
    Clock::time_point due;
    ByteArray bytes;
    std::size_t sent = 0;
};

// The serving loop on the pty master.
class Server {
  public:
    Server(int master, VirtualRadio& radio, const Options& options)
        : m_master(master), m_radio(radio), m_options(options) {}

    // Runs until a stop signal; false on an unexpected failure of the master.
    bool run(const sigset_t& waitMask);

  private:
    void readAvailable();
    void onFrame(const FrameEvent& event);
    void lineClosed();
    void flushOutput();
    const timespec* timeout(timespec& storage, bool& wantWrite) const;

    int m_master;
    VirtualRadio& m_radio;
    const Options& m_options;
    bool m_slaveOpen = false;
    bool m_hangUp = false;  // a read found nobody holding the slave
    std::deque<Outgoing> m_out;
    std::size_t m_queued = 0;
};

bool Server::run(const sigset_t& waitMask) {
    while (g_stopSignal == 0) {
        if (!m_slaveOpen) {
            const timespec nap{0, std::chrono::nanoseconds(kClosedNap).count()};
            if (::ppoll(nullptr, 0, &nap, &waitMask) < 0 && errno != EINTR) return false;
            if (g_stopSignal != 0) break;
            pollfd probe{m_master, POLLIN, 0};
            if (::poll(&probe, 1, 0) < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            m_hangUp = false;
            // A peer may have opened, written and closed during the nap.
            if (probe.revents & POLLIN) readAvailable();
            if (probe.revents & POLLHUP || m_hangUp) {
                if (probe.revents & POLLIN) lineClosed();
            } else {
                m_slaveOpen = true;
            }
            continue;
        }

        timespec storage{};
        bool wantWrite = false;
        const timespec* wait = timeout(storage, wantWrite);
        pollfd pfd{m_master, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0};
        if (::ppoll(&pfd, 1, wait, &waitMask) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        m_hangUp = false;
        if (pfd.revents & POLLIN) readAvailable();
        if (pfd.revents & (POLLHUP | POLLERR) || m_hangUp) {
            lineClosed();
            continue;
        }
        flushOutput();
    }
    return true;
}

// How long the loop may wait: until the next reply is due, or for ever.
const timespec* Server::timeout(timespec& storage, bool& wantWrite) const {
    if (m_out.empty()) return nullptr;
    const auto now = Clock::now();
    const auto due = m_out.front().due;
    if (due <= now) {
        // Due already: wait for room on the line (a write found it full).
        wantWrite = true;
        return nullptr;
    }
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(due - now).count();
    storage.tv_sec = static_cast<time_t>(left / 1'000'000'000);
    storage.tv_nsec = static_cast<long>(left % 1'000'000'000);
    return &storage;
}

void Server::readAvailable() {
    std::uint8_t buf[4096];
    // A bounded number of reads per round, so a flood does not starve the replies.
    for (int round = 0; round < 64; ++round) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            m_radio.receive(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)),
                            [this](const FrameEvent& e) { onFrame(e); });
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EIO: nobody holds the slave any more. EAGAIN: all read.
        if (n < 0 && errno == EIO) m_hangUp = true;
        return;
    }
}

void Server::onFrame(const FrameEvent& event) {
    if (!m_options.quiet) {
        std::printf("#%llu %s\n", static_cast<unsigned long long>(event.number),
                    event.description.c_str());
    }
    if (event.reply.empty()) return;
    if (m_queued + event.reply.size() > kMaxQueuedBytes) {
        if (!m_options.quiet) {
            std::printf("#%llu reply dropped: %zu bytes already wait to be sent\n",
                        static_cast<unsigned long long>(event.number), m_queued);
        }
        return;
    }
    m_out.push_back({Clock::now() + event.replyDelay, event.reply, 0});
    m_queued += event.reply.size();
}

// Nobody holds the slave: an unfinished frame and unsent replies belong to
// the run that just ended.
void Server::lineClosed() {
    m_slaveOpen = false;
    const std::size_t dropped = m_radio.lineClosed();
    const std::size_t unsent = m_queued;
    m_out.clear();
    m_queued = 0;
    if (m_options.quiet) return;
    if (dropped > 0) {
        std::printf("line closed: dropped %zu bytes of an unfinished frame\n", dropped);
    }
    if (unsent > 0) std::printf("line closed: %zu reply bytes not sent\n", unsent);
}

void Server::flushOutput() {
    while (!m_out.empty()) {
        Outgoing& head = m_out.front();
        if (head.due > Clock::now()) return;
        const std::size_t left = head.bytes.size() - head.sent;
        const std::size_t chunk = m_options.lineSpeed ? std::min(left, kPacedChunk) : left;
        const ssize_t n = ::write(m_master, head.bytes.data() + head.sent, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;  // wait for POLLOUT
            lineClosed();  // EIO and the like: the line is gone
            return;
        }
        const auto written = static_cast<std::size_t>(n);
        head.sent += written;
        m_queued -= written;
        if (m_options.lineSpeed) head.due += kByteTime * static_cast<long>(written);
        if (head.sent == head.bytes.size()) m_out.pop_front();
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options;
    if (const int code = parseOptions(argc, argv, options); code >= 0) return code;

    VirtualRadio radio(options.fault);
    if (!loadBlock(options, radio)) return kExitSetup;

    int master = -1;
    int slave = -1;
    char slaveName[PATH_MAX] = {};
    if (::openpty(&master, &slave, slaveName, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "%s: cannot open a pseudo-terminal: %s\n", kProgram,
                     std::strerror(errno));
        return kExitFailure;
    }
    // Raw on the master sets the line discipline of the pair: no echo, no
    // line editing, no character translation, whatever the opener sets later.
    termios tio{};
    if (::tcgetattr(master, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(master, TCSANOW, &tio);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    // Only the opener holds the slave, so its closes show as hang-ups.
    ::close(slave);

    // Stop signals stay blocked except inside the waits, so none is lost
    // between a check of the flag and the next wait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    sigset_t waitMask;
    ::sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGHUP);
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);  // a closed stdout must not kill the radio

    std::string error;
    if (!placeLink(options.link, slaveName, error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        ::close(master);
        return kExitSetup;
    }
    std::printf("%s: listening on %s -> %s", kProgram, options.link.c_str(), slaveName);
    if (options.fault.kind != FaultKind::None) {
        std::printf(" (fault %s)", FaultModeName(options.fault).c_str());
    }
    std::printf("; radio: %s\n", DescribeIdentity(radio.image()).c_str());

    Server server(master, radio, options);
    const bool ok = server.run(waitMask);
    const int failure = errno;
    removeLink(options.link, slaveName);
    ::close(master);
    if (!ok) {
        std::fprintf(stderr, "%s: waiting on the line failed: %s\n", kProgram,
                     std::strerror(failure));
        return kExitFailure;
    }
    if (!options.quiet) {
        std::fprintf(stderr, "%s: stopped after %llu frames (%llu refused)\n", kProgram,
                     static_cast<unsigned long long>(radio.frameCount()),
                     static_cast<unsigned long long>(radio.refusedCount()));
    }
    return 0;
}
