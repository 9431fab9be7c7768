// corvane-virtual-radio: a radio on a pseudo-terminal, for practice and tests.
// It serves the radio's side of the serial protocol on the master of a pty
// pair and puts a symbolic link to the slave where Corvane Tune can open it.
// Corvane Tune closes the port when a run ends (a run that follows while it is
// still open keeps it), so the master is kept open across those closes and the
// radio simply waits for the next opener.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <ratio>
#include <string>
#include <string_view>
#include <vector>

#include "storage/own_files.h"
#include "virtual-radio/instrument_server.h"
#include "virtual-radio/radio_air.h"
#include "virtual-radio/radio_core.h"
#include "virtual-radio/virtual_instrument.h"
#include "virtual-radio/whole_number.h"
#include "storage/program_folder.h"

namespace {

using namespace corvane;
using Clock = std::chrono::steady_clock;

constexpr const char* kProgram = "corvane-virtual-radio";
constexpr int kExitSetup = 2;
constexpr int kExitFailure = 1;
// While nobody holds the slave the master reports a hang-up at once, so the
// loop waits for the slave to be opened (an inotify event on it) instead of
// polling the master, and looks at least this often all the same.
constexpr auto kClosedNap = std::chrono::milliseconds(20);
// A real line at 57600 baud with 11 bits a byte (start, 8 data, 2 stop): the
// time `bytes` bytes take on it, exact to the nanosecond.
using LineBytes = std::chrono::duration<std::int64_t, std::ratio<11, 57600>>;
Clock::duration lineTime(std::size_t bytes) {
    return std::chrono::duration_cast<Clock::duration>(LineBytes(static_cast<std::int64_t>(bytes)));
}
// Replies beyond this, waiting to be sent, are dropped: a flood of requests
// from a peer that never reads must not grow the queue without end.
constexpr std::size_t kMaxQueuedBytes = 64 * 1024;

volatile std::sig_atomic_t g_stopSignal = 0;

void onStopSignal(int signo) { g_stopSignal = signo; }

struct Options {
    std::string link;
    std::string image;
    std::optional<std::string> serial;  // replaces the image's serial number
    FaultMode fault;
    bool lineSpeed = false;
    bool quiet = false;
    int instrumentPort = -1;  // -1: no instrument
    InstrumentFault instrumentFault;
    std::string air;  // the air's folder; empty: not on an air
};

void printUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: %s [--link PATH] [--image FILE.dat] [--serial TEXT] [--fault MODE]\n"
                 "       [--line-speed] [--instrument PORT [--instrument-fault MODE]]\n"
                 "       [--air DIR] [--quiet]\n"
                 "  --link PATH     where to put the symbolic link to the serial device\n"
                 "                  (default $XDG_RUNTIME_DIR/corvane-virtual-radio,\n"
                 "                  or /tmp/corvane-virtual-radio-$UID)\n"
                 "  --image FILE    tuning data file to start from (default CSWJ.dat beside\n"
                 "                  this program)\n"
                 "  --serial TEXT   the radio's serial number instead of the image's (1 to 5\n"
                 "                  characters, no blanks), to play a radio of its own\n"
                 "  --fault MODE    none, silent, garbage, short, late:MS, drop-write or\n"
                 "                  flip:OFFSET (a write answered but not kept, or kept with\n"
                 "                  the byte at image offset OFFSET changed)\n"
                 "  --line-speed    pace both directions like a 57600-baud 8N2 line\n"
                 "  --instrument PORT  also serve a SCPI test set on 127.0.0.1:PORT that\n"
                 "                  measures this radio (0: a free port, printed at start)\n"
                 "  --instrument-fault MODE  none, silent, garbage (measurements answered\n"
                 "                  with text that is not a number), slow:MS or drift:DB (power\n"
                 "                  read DB dB higher with each radio: each *IDN? after the first)\n"
                 "  --air DIR       put the radio on an air shared with other radio programs:\n"
                 "                  it publishes what it transmits to a file in DIR, and\n"
                 "                  --instrument measures the radio of DIR live-tuned last\n"
                 "                  (as a station's RF switch would), this one until any has\n"
                 "                  been; DIR is made when missing\n"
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

std::optional<int> ParseInstrumentPort(const std::string& text) {
    return ParseWholeNumber(text, 0, 65535);
}

// A serial number the radio's field can hold: 1 to 5 printable ASCII
// characters, none of them blank.
bool IsSerialNumberText(const std::string& text) {
    if (text.empty() || text.size() > kInfoFields[0].length) return false;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F) return false;
    }
    return true;
}

// An option's value read into the options; false (after saying why) for a
// value the option does not take.
using ValueReader = bool (*)(const std::string& value, Options& options);

bool refuse(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", kProgram, why.c_str());
    return false;
}

bool readLink(const std::string& value, Options& options) {
    if (value.empty()) return refuse("--link needs a path");
    options.link = value;
    return true;
}

bool readImage(const std::string& value, Options& options) {
    options.image = value;
    return true;
}

bool readSerial(const std::string& value, Options& options) {
    if (!IsSerialNumberText(value)) {
        return refuse("--serial needs 1 to " + std::to_string(kInfoFields[0].length) +
                      " printable characters without blanks");
    }
    options.serial = value;
    return true;
}

bool readFault(const std::string& value, Options& options) {
    const auto fault = ParseFaultMode(value);
    if (!fault) return refuse(fault.error());
    options.fault = *fault;
    return true;
}

bool readInstrument(const std::string& value, Options& options) {
    const auto port = ParseInstrumentPort(value);
    if (!port) return refuse("--instrument needs a TCP port number from 0 to 65535");
    options.instrumentPort = *port;
    return true;
}

bool readAir(const std::string& value, Options& options) {
    if (value.empty()) return refuse("--air needs a folder");
    options.air = value;
    return true;
}

bool readInstrumentFault(const std::string& value, Options& options) {
    const auto fault = ParseInstrumentFault(value);
    if (!fault) return refuse(fault.error());
    options.instrumentFault = *fault;
    return true;
}

// The options that take a value, as --NAME VALUE or --NAME=VALUE.
struct ValueOption {
    std::string_view name;
    ValueReader read;
};
constexpr ValueOption kValueOptions[] = {
    {"--link", readLink},           {"--image", readImage},
    {"--serial", readSerial},       {"--fault", readFault},
    {"--instrument", readInstrument}, {"--instrument-fault", readInstrumentFault},
    {"--air", readAir},
};

const ValueOption* valueOption(const std::string& arg) {
    for (const ValueOption& o : kValueOptions) {
        if (arg == o.name) return &o;
    }
    return nullptr;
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
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            return 0;
        } else if (arg == "--version" && !hasValue) {
            std::printf("%s %s\n", kProgram, CORVANE_VERSION);
            return 0;
        } else if (const ValueOption* option = valueOption(arg)) {
            if (!hasValue) {
                if (i + 1 >= argc) {
                    std::fprintf(stderr, "%s: %s needs a value\n", kProgram, arg.c_str());
                    return kExitSetup;
                }
                value = argv[++i];
            }
            if (!option->read(value, options)) return kExitSetup;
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
    if (options.instrumentFault.kind != InstrumentFaultKind::None && options.instrumentPort < 0) {
        std::fprintf(stderr, "%s: --instrument-fault needs --instrument PORT\n", kProgram);
        return kExitSetup;
    }
    return -1;
}

// Loads the radio's block and puts --serial in; false (after saying why) when
// --image names a bad file.
bool loadBlock(const Options& options, VirtualRadio& radio) {
    if (!options.image.empty()) {
        if (const PlainResult<void> loaded = radio.loadFile(options.image, LoadForm::Open);
            !loaded) {
            std::fprintf(stderr, "%s: %s: %s\n", kProgram, options.image.c_str(),
                         loaded.error().c_str());
            return false;
        }
    } else {
        const std::string fallback = ProgramFolder() + "/CSWJ.dat";
        if (const PlainResult<void> loaded = radio.loadFile(fallback, LoadForm::StartUp); !loaded) {
            std::fprintf(stderr, "%s: %s: %s; starting with an all-zero block\n", kProgram,
                         fallback.c_str(), loaded.error().c_str());
        }
    }
    if (options.serial) {
        TuningImage image = radio.image();
        image.setTextField(kInfoFields[0].offset, kInfoFields[0].length, *options.serial);
        radio.loadImage(image);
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

// A reply waiting to be sent. At line speed its byte k is written the moment
// it would have fully arrived over the line: start + (k + 1) byte times.
struct Outgoing {
    Clock::time_point due;    // not before this (the reply's delay)
    Clock::time_point start;  // line speed: when its first bit goes out
    ByteArray bytes;
    std::size_t sent = 0;
};

// Bytes read from the master that, at line speed, have not arrived yet: byte
// k of the chunk arrives at firstDue + k byte times.
struct Incoming {
    Clock::time_point firstDue;
    ByteArray bytes;
    std::size_t fed = 0;
};

// The serving loop on the pty master.
class Server {
  public:
    // `openedFd`: readable when someone opens the slave (-1: none).
    // `instrument`: the virtual instrument served in the same loop, if any.
    // `air`: where the radio publishes what it transmits, if on an air.
    Server(int master, int openedFd, VirtualRadio& radio, const Options& options,
           InstrumentServer* instrument = nullptr, AirPublisher* air = nullptr)
        : m_master(master), m_openedFd(openedFd), m_radio(radio), m_options(options),
          m_instrument(instrument), m_air(air) {
        if (m_instrument) m_instrument->setBeforeCommand([this] { syncLine(); });
    }

    // Runs until a stop signal; false on an unexpected failure of the master.
    bool run(const sigset_t& waitMask);

  private:
    void readAvailable();
    void take(std::span<const std::uint8_t> bytes);
    void feedArrived();
    void feed(std::span<const std::uint8_t> bytes, Clock::time_point at);
    void onFrame(const FrameEvent& event);
    void lineClosed();
    void flushOutput();
    Clock::time_point nextOutputAt(const Outgoing& head) const;
    const timespec* timeout(timespec& storage, bool& wantWrite) const;
    void syncLine();
    // The instrument's descriptors after `fds`' own, and the wait shortened to its next answer.
    const timespec* withInstrument(std::vector<pollfd>& fds, const timespec* wait,
                                   timespec& storage) const;

    int m_master;
    int m_openedFd;
    VirtualRadio& m_radio;
    const Options& m_options;
    bool m_slaveOpen = false;
    bool m_hangUp = false;  // a read found nobody holding the slave
    std::deque<Outgoing> m_out;
    std::size_t m_queued = 0;
    Clock::time_point m_outFreeAt{};  // line speed: the reply queue's last byte arrives then
    std::deque<Incoming> m_in;
    Clock::time_point m_inFreeAt{};  // line speed: the last byte taken in arrives then
    Clock::time_point m_feedAt{};    // when the bytes being fed to the radio arrived
    InstrumentServer* m_instrument;
    AirPublisher* m_air;
    bool m_airFailing = false;  // the last publication failed (said once until one works)
};

bool Server::run(const sigset_t& waitMask) {
    std::vector<pollfd> fds;
    while (g_stopSignal == 0) {
        if (!m_slaveOpen) {
            timespec nap{0, std::chrono::nanoseconds(kClosedNap).count()};
            fds.assign(1, pollfd{m_openedFd, POLLIN, 0});
            timespec instrumentWait{};
            const timespec* wait = withInstrument(fds, &nap, instrumentWait);
            if (::ppoll(fds.data(), fds.size(), wait, &waitMask) < 0 && errno != EINTR) {
                return false;
            }
            if (m_openedFd >= 0 && (fds[0].revents & POLLIN)) {
                char events[512];
                while (::read(m_openedFd, events, sizeof events) > 0) {
                }
            }
            if (g_stopSignal != 0) break;
            if (m_instrument) m_instrument->serve(fds, 1);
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
        fds.assign(1, pollfd{m_master, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0});
        timespec instrumentWait{};
        wait = withInstrument(fds, wait, instrumentWait);
        if (::ppoll(fds.data(), fds.size(), wait, &waitMask) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        const pollfd pfd = fds[0];
        m_hangUp = false;
        if (pfd.revents & POLLIN) readAvailable();
        if (pfd.revents & (POLLHUP | POLLERR) || m_hangUp) {
            lineClosed();
            continue;
        }
        if (m_instrument) {
            m_instrument->serve(fds, 1);
            if (!m_slaveOpen) continue;  // the instrument's look at the line found it closed
        }
        feedArrived();
        flushOutput();
    }
    return true;
}

const timespec* Server::withInstrument(std::vector<pollfd>& fds, const timespec* wait,
                                       timespec& storage) const {
    if (!m_instrument) return wait;
    m_instrument->addPollFds(fds);
    const auto due = m_instrument->nextDue();
    if (!due) return wait;
    const auto left = std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::nanoseconds>(*due - Clock::now()).count());
    if (wait != nullptr && wait->tv_sec * 1'000'000'000LL + wait->tv_nsec <= left) return wait;
    storage.tv_sec = static_cast<time_t>(left / 1'000'000'000);
    storage.tv_nsec = static_cast<long>(left % 1'000'000'000);
    return &storage;
}

// Before the instrument answers, the radio takes what has reached its line:
// a reading follows the last change the tool has sent (at line speed, once
// the frame has arrived, as on a real line).
void Server::syncLine() {
    const bool wasHangUp = m_hangUp;
    m_hangUp = false;
    readAvailable();
    if (m_hangUp) {
        // Nobody holds the line: what was written on it reaches the radio now.
        lineClosed();
        return;
    }
    m_hangUp = wasHangUp;
    feedArrived();
}

// When the head reply's next byte is to be written.
Clock::time_point Server::nextOutputAt(const Outgoing& head) const {
    return m_options.lineSpeed ? head.start + lineTime(head.sent + 1) : head.due;
}

// How long the loop may wait: until the next byte is due in either direction,
// or for ever.
const timespec* Server::timeout(timespec& storage, bool& wantWrite) const {
    const auto now = Clock::now();
    bool any = false;
    Clock::time_point next{};
    if (!m_out.empty()) {
        const auto at = nextOutputAt(m_out.front());
        if (at <= now) {
            // Due already: wait for room on the line (a write found it full).
            wantWrite = true;
        } else {
            next = at;
            any = true;
        }
    }
    if (!m_in.empty()) {
        const Incoming& head = m_in.front();
        const auto at = head.firstDue + lineTime(head.fed);
        if (!any || at < next) next = at;
        any = true;
    }
    if (!any) return nullptr;
    const auto left = std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::nanoseconds>(next - now).count());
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
            take(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EIO: nobody holds the slave any more. EAGAIN: all read.
        if (n < 0 && errno == EIO) m_hangUp = true;
        return;
    }
}

// Bytes just read from the master. Unpaced they reach the radio at once; at
// line speed each arrives one byte time after the one before it, the first
// one byte time after it was read (the other side wrote it then), so a
// request is taken in no faster than the line could deliver it.
void Server::take(std::span<const std::uint8_t> bytes) {
    const auto now = Clock::now();
    if (!m_options.lineSpeed) {
        feed(bytes, now);
        return;
    }
    const auto start = std::max(now, m_inFreeAt);
    m_in.push_back({start + lineTime(1), ByteArray(bytes.begin(), bytes.end()), 0});
    m_inFreeAt = start + lineTime(bytes.size());
    feedArrived();
}

// Hands the radio, byte by byte, every byte that has arrived by now.
void Server::feedArrived() {
    const auto now = Clock::now();
    while (!m_in.empty()) {
        Incoming& head = m_in.front();
        while (head.fed < head.bytes.size()) {
            const auto at = head.firstDue + lineTime(head.fed);
            if (at > now) return;
            feed(std::span<const std::uint8_t>(head.bytes.data() + head.fed, 1), at);
            ++head.fed;
        }
        m_in.pop_front();
    }
}

void Server::feed(std::span<const std::uint8_t> bytes, Clock::time_point at) {
    m_feedAt = at;
    m_radio.receive(bytes, [this](const FrameEvent& e) { onFrame(e); });
}

void Server::onFrame(const FrameEvent& event) {
    // Published before the frame's line is printed: once it shows, the air has it.
    if (m_air) {
        const PlainResult<void> published = m_air->follow(m_radio);
        if (!published && !m_airFailing) {
            std::fprintf(stderr, "%s: cannot publish the radio's state on the air: %s\n",
                         kProgram, published.error().c_str());
        }
        m_airFailing = !published;
    }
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
    // The reply follows the frame's last byte, and at line speed the replies
    // before it: the line carries one byte at a time.
    const auto due = m_feedAt + event.replyDelay;
    const auto start = std::max(due, m_outFreeAt);
    m_out.push_back({due, start, event.reply, 0});
    m_queued += event.reply.size();
    m_outFreeAt = start + lineTime(event.reply.size());
}

// Nobody holds the slave: an unfinished frame and unsent replies belong to
// the run that just ended.
void Server::lineClosed() {
    m_slaveOpen = false;
    // What was written before the close was on the line: the radio gets it.
    for (Incoming& in : m_in) {
        feed(std::span<const std::uint8_t>(in.bytes.data() + in.fed, in.bytes.size() - in.fed),
             m_feedAt);
    }
    m_in.clear();
    m_inFreeAt = {};
    m_outFreeAt = {};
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
        const auto now = Clock::now();
        if (head.due > now) return;
        std::size_t upTo = head.bytes.size();
        if (m_options.lineSpeed) {
            // Only the bytes that have fully arrived by now.
            if (now < head.start) return;
            const auto onLine = std::chrono::duration_cast<LineBytes>(now - head.start).count();
            upTo = std::min(upTo, static_cast<std::size_t>(onLine));
            if (upTo <= head.sent) return;
        }
        const ssize_t n = ::write(m_master, head.bytes.data() + head.sent, upTo - head.sent);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;  // wait for POLLOUT
            lineClosed();  // EIO and the like: the line is gone
            return;
        }
        const auto written = static_cast<std::size_t>(n);
        head.sent += written;
        m_queued -= written;
        if (head.sent == head.bytes.size()) m_out.pop_front();
    }
}

// The pty pair: the master raw and non-blocking, the slave closed again (only
// the opener holds it, so its closes show as hang-ups). False (after saying
// why) when there is none to be had.
bool openLine(int& master, char (&slaveName)[PATH_MAX]) {
    int slave = -1;
    if (::openpty(&master, &slave, slaveName, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "%s: cannot open a pseudo-terminal: %s\n", kProgram,
                     std::strerror(errno));
        return false;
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
    ::close(slave);
    return true;
}

// Stop signals stay blocked except inside the waits, so none is lost between
// a check of the flag and the next wait; returns the mask for the waits.
sigset_t catchStopSignals() {
    constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int signo : kStopSignals) sigaddset(&stopSignals, signo);
    sigset_t waitMask;
    ::sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    for (int signo : kStopSignals) sigdelset(&waitMask, signo);
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int signo : kStopSignals) ::sigaction(signo, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);  // a closed stdout must not kill the radio
    return waitMask;
}

// The lines that say where the radio and its instrument listen.
void announce(const Options& options, const char* slaveName, const VirtualRadio& radio,
              const InstrumentServer* scpi, const AirPublisher* air) {
    if (air != nullptr) std::printf("%s: on the air as %s\n", kProgram, air->path().c_str());
    if (scpi != nullptr) {
        std::printf("%s: instrument on 127.0.0.1:%d", kProgram, scpi->port());
        if (options.instrumentFault.kind != InstrumentFaultKind::None) {
            std::printf(" (fault %s)", InstrumentFaultName(options.instrumentFault).c_str());
        }
        std::printf("\n");
    }
    std::printf("%s: listening on %s -> %s", kProgram, options.link.c_str(), slaveName);
    if (options.fault.kind != FaultKind::None) {
        std::printf(" (fault %s)", FaultModeName(options.fault).c_str());
    }
    std::printf("; radio: %s\n", DescribeIdentity(radio.image()).c_str());
}

// Wakes the serving loop when the tool opens the port, so that a request
// right after the open is answered at once, not after a nap; -1 without.
int watchOpens(const char* slaveName) {
    int opened = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (opened >= 0 && ::inotify_add_watch(opened, slaveName, IN_OPEN) < 0) {
        ::close(opened);
        opened = -1;
    }
    return opened;
}

}  // namespace

int main(int argc, char** argv) {
    corvane::IgnoreFileSizeSignal();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options;
    if (const int code = parseOptions(argc, argv, options); code >= 0) return code;
    // A byte takes 191 us on the line: wake-ups must not be rounded up by the
    // default 50 us of timer slack.
    if (options.lineSpeed) ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

    VirtualRadio radio(options.fault);
    if (!loadBlock(options, radio)) return kExitSetup;

    int master = -1;
    char slaveName[PATH_MAX] = {};
    if (!openLine(master, slaveName)) return kExitFailure;
    const sigset_t waitMask = catchStopSignals();

    std::string error;
    VirtualInstrument instrument(radio, options.instrumentFault);
    std::optional<RadioAir> air;
    std::optional<AirPublisher> publisher;
    if (!options.air.empty()) {
        if (const PlainResult<void> made = MakeOwnFolders(options.air); !made) {
            std::fprintf(stderr, "%s: --air: %s\n", kProgram, made.error().c_str());
            ::close(master);
            return kExitSetup;
        }
        air.emplace(options.air);
        publisher.emplace(options.air, AirFileName(options.link));
        instrument.setAir(&*air);
    }
    std::optional<InstrumentServer> scpi;
    if (options.instrumentPort >= 0) {
        scpi.emplace(instrument, options.quiet);
        if (const PlainResult<void> listening = scpi->listen(options.instrumentPort); !listening) {
            std::fprintf(stderr, "%s: the instrument cannot listen on %s\n", kProgram,
                         listening.error().c_str());
            ::close(master);
            return kExitSetup;
        }
    }
    if (!placeLink(options.link, slaveName, error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        ::close(master);
        return kExitSetup;
    }
    // At start the radio is the one in front, until another is live-tuned.
    if (publisher) {
        if (const PlainResult<void> published = publisher->putInFront(radio); !published) {
            std::fprintf(stderr, "%s: --air: %s\n", kProgram, published.error().c_str());
            removeLink(options.link, slaveName);
            ::close(master);
            return kExitSetup;
        }
    }
    announce(options, slaveName, radio, scpi ? &*scpi : nullptr, publisher ? &*publisher : nullptr);

    const int opened = watchOpens(slaveName);
    Server server(master, opened, radio, options, scpi ? &*scpi : nullptr,
                  publisher ? &*publisher : nullptr);
    const bool ok = server.run(waitMask);
    const int failure = errno;
    if (publisher) publisher->withdraw();
    removeLink(options.link, slaveName);
    if (opened >= 0) ::close(opened);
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
