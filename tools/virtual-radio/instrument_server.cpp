/*
 * Offers a virtual instrument to TCP clients on this machine as a line-based command server that
 * never blocks. The owner's poll loop drives it: addPollFds adds the descriptors, nextDue tells
 * when the next delayed answer is due, and serve handles what poll reported. Commands are read
 * into a buffer per client and passed to the instrument line by line; the answers wait in a queue
 * until their time and then move to the output buffer. A descriptor of -1 marks a connection that
 * is closed but not yet removed from the list.
 */
#include "virtual-radio/instrument_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace corvane {
namespace {

// Takes the descriptor by reference so that the owner sees the -1; a second close could hit a new
// connection that was given the same number.
void closeConnection(int& fd) {
    ::close(fd);
    fd = -1;
}

// After a read or send that failed: true when it was interrupted and is to be
// tried again; otherwise the connection `fd` is closed, unless the call would
// only have blocked.
bool retryAfterError(int& fd) {
    if (errno == EINTR) return true;
    if (errno != EAGAIN && errno != EWOULDBLOCK) closeConnection(fd);
    return false;
}

}  // namespace

InstrumentServer::InstrumentServer(VirtualInstrument& instrument, bool quiet)
    : m_instrument(instrument), m_quiet(quiet) {}

InstrumentServer::~InstrumentServer() {
    for (Client& c : m_clients) ::close(c.fd);
    if (m_listen >= 0) ::close(m_listen);
}

PlainResult<void> InstrumentServer::listen(int port) {
    // Non-blocking, because accept() below calls until nothing is left and must not hang on the
    // last call.
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listen < 0) return PlainFailure{std::string("socket: ") + std::strerror(errno)};
    const int yes = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    // The loopback address only: the practice instrument is not offered to the network.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listen, 4) != 0) {
        // The text is made before the close, which may change errno.
        const std::string why = "127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(m_listen);
        m_listen = -1;
        return PlainFailure{why};
    }
    // Asks for the bound address, since with port 0 the system chose the number.
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    return {};
}

// The listener goes first and then the clients in list order; serve counts on this layout.
void InstrumentServer::addPollFds(std::vector<pollfd>& fds) const {
    if (m_listen >= 0) fds.push_back({m_listen, POLLIN, 0});
    const auto now = Clock::now();
    for (const Client& c : m_clients) {
        // POLLOUT is asked for only when something can be sent now. A socket is writable most of
        // the time, so asking always would wake the loop without pause.
        const bool due = !c.out.empty() || (!c.later.empty() && c.later.front().due <= now);
        fds.push_back({c.fd, static_cast<short>(POLLIN | (due ? POLLOUT : 0)), 0});
    }
}

std::optional<InstrumentServer::Clock::time_point> InstrumentServer::nextDue() const {
    std::optional<Clock::time_point> next;
    for (const Client& c : m_clients) {
        // Looking at the front is enough, because readFrom keeps each queue in order of due time.
        if (!c.later.empty() && (!next || c.later.front().due < *next)) next = c.later.front().due;
    }
    return next;
}

// `first` is the index in `fds` at which addPollFds began to append.
void InstrumentServer::serve(const std::vector<pollfd>& fds, std::size_t first) {
    // Clients first, by the descriptors that were waited on; new ones after.
    const std::size_t known = m_clients.size();
    const std::size_t clientsAt = first + (m_listen >= 0 ? 1 : 0);
    // Runs backwards, since drop erases from the list and would shift the clients not yet visited.
    for (std::size_t i = known; i-- > 0;) {
        const std::size_t at = clientsAt + i;
        // An entry counts only if its descriptor is still this client's; otherwise the client is
        // treated as having no events.
        const short revents = at < fds.size() && fds[at].fd == m_clients[i].fd ? fds[at].revents : 0;
        if (revents & POLLIN) readFrom(m_clients[i]);
        // A hang-up that comes with POLLIN is not dropped here, as data may still be waiting; the
        // read finds the end by itself.
        if (m_clients[i].fd < 0 || (revents & (POLLERR | POLLNVAL)) ||
            ((revents & POLLHUP) && !(revents & POLLIN))) {
            drop(i);
            continue;
        }
        // Done for every remaining client, with or without an event, because an answer can fall
        // due by time alone.
        flush(m_clients[i]);
        if (m_clients[i].fd < 0) drop(i);
    }
    if (m_listen >= 0 && first < fds.size() && fds[first].fd == m_listen && (fds[first].revents & POLLIN)) {
        accept();
    }
}

void InstrumentServer::accept() {
    for (;;) {
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        // Accepted and closed at once, so the client sees an end instead of waiting in the
        // backlog.
        if (m_clients.size() >= kMaxClients) {
            ::close(fd);
            if (!m_quiet) std::printf("instrument: connection refused, %zu clients already\n", kMaxClients);
            continue;
        }
        // Sends small answers right away instead of letting TCP hold them back to join them with
        // later data.
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        m_clients.push_back({fd, {}, {}, {}});
        if (!m_quiet) std::printf("instrument: client connected\n");
    }
}

void InstrumentServer::readFrom(Client& c) {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(c.fd, buf, sizeof buf);
        if (n == 0) {
            closeConnection(c.fd);
            return;
        }
        if (n < 0) {
            if (retryAfterError(c.fd)) continue;
            break;
        }
        c.in.append(buf, static_cast<std::size_t>(n));
        if (c.in.size() > kMaxLine && c.in.find('\n') == std::string::npos) {
            // A line without end: what came is dropped, the instrument listens on.
            c.in.clear();
        }
    }
    // One read may bring several commands or part of one: "A\nB\nC" handles A and B and leaves C
    // in the buffer until its newline comes.
    for (std::size_t nl; (nl = c.in.find('\n')) != std::string::npos;) {
        const std::string line = c.in.substr(0, nl);
        c.in.erase(0, nl + 1);
        if (m_beforeCommand) m_beforeCommand();
        const VirtualInstrument::Answer a = m_instrument.handle(line);
        if (!m_quiet) {
            std::printf("instrument: %s%s%s\n", line.c_str(), a.line ? " -> " : "",
                        a.line ? a.line->c_str() : "");
        }
        if (!a.line) continue;
        Pending p{Clock::now() + a.delay, *a.line + "\n"};
        // Answers keep their order even when a later one is due sooner.
        if (!c.later.empty() && c.later.back().due > p.due) p.due = c.later.back().due;
        c.later.push_back(std::move(p));
    }
}

void InstrumentServer::flush(Client& c) {
    if (c.fd < 0) return;
    const auto now = Clock::now();
    while (!c.later.empty() && c.later.front().due <= now) {
        c.out += c.later.front().bytes;
        c.later.pop_front();
    }
    while (!c.out.empty()) {
        // May take only part of the data; what is left stays in `out` and makes addPollFds ask for
        // POLLOUT. MSG_NOSIGNAL turns a vanished peer into an error, where SIGPIPE would end the
        // process.
        const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (retryAfterError(c.fd)) continue;
            return;
        }
        c.out.erase(0, static_cast<std::size_t>(n));
    }
    // A client that never reads must not grow the queue without end.
    if (c.later.size() > 256) c.later.pop_front();
}

void InstrumentServer::drop(std::size_t index) {
    // The descriptor may be closed already, by a read or a send that failed.
    if (m_clients[index].fd >= 0) ::close(m_clients[index].fd);
    m_clients.erase(m_clients.begin() + static_cast<long>(index));
    if (!m_quiet) std::printf("instrument: client disconnected\n");
}

}  // namespace corvane
