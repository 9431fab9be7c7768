#pragma once

#include <poll.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "result/result.h"
#include "virtual-radio/virtual_instrument.h"

namespace corvane {

// The virtual instrument's SCPI server on 127.0.0.1 only: one command per
// line, one answer line per query. It lives in the radio's own loop: the loop
// waits on its descriptors beside the radio's and hands it what it found.
class InstrumentServer {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t kMaxClients = 4;
    static constexpr std::size_t kMaxLine = 4096;

    InstrumentServer(VirtualInstrument& instrument, bool quiet);
    ~InstrumentServer();
    InstrumentServer(const InstrumentServer&) = delete;
    InstrumentServer& operator=(const InstrumentServer&) = delete;

    // Listens on 127.0.0.1:port (0: a free port the system chooses); a
    // failure with the reason.
    PlainResult<void> listen(int port);
    int port() const { return m_port; }

    // Runs before each command is handled: the radio takes the frames that
    // have reached its line, so a reading follows the last change sent.
    void setBeforeCommand(std::function<void()> sync) { m_beforeCommand = std::move(sync); }

    // Appends the descriptors to wait on.
    void addPollFds(std::vector<pollfd>& fds) const;
    // When the next delayed answer is due, if one waits.
    std::optional<Clock::time_point> nextDue() const;
    // Serves what the wait found; `fds[first..]` are the ones addPollFds added.
    void serve(const std::vector<pollfd>& fds, std::size_t first);

private:
    struct Pending {
        Clock::time_point due;
        std::string bytes;
    };
    struct Client {
        int fd = -1;
        std::string in;
        std::string out;  // due, not yet written
        std::deque<Pending> later;
    };
    void accept();
    void readFrom(Client& c);
    void flush(Client& c);
    void drop(std::size_t index);

    VirtualInstrument& m_instrument;
    bool m_quiet;
    int m_listen = -1;
    int m_port = 0;
    std::vector<Client> m_clients;
    std::function<void()> m_beforeCommand;
};

}  // namespace corvane
