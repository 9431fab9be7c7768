#pragma once

// The virtual radio on a thread of its own, blocked in poll() on the master
// side of a pseudo-terminal, so that it timestamps a frame the moment its last
// byte arrives. For the benchmarks.
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "virtual-radio/radio_core.h"

namespace corvane::bench {

using Clock = std::chrono::steady_clock;

class RadioThread {
public:
    RadioThread() {
        int slave = -1;
        char name[256] = {};
        if (::openpty(&m_master, &slave, name, nullptr, nullptr) != 0) std::abort();
        termios t{};
        ::tcgetattr(m_master, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_master, TCSANOW, &t);
        ::close(slave);
        m_path = name;
        m_thread = std::thread([this] { run(); });
    }
    ~RadioThread() {
        m_stop = true;
        m_thread.join();
        ::close(m_master);
    }
    const std::string& path() const { return m_path; }
    std::uint64_t frames() const { return m_frames.load(); }
    Clock::time_point lastFrameAt() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastAt;
    }
    TuningImage::Block block() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_radio.block();
    }

private:
    void run() {
        char buf[1024];
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            const int r = ::poll(&p, 1, 5);
            if (r <= 0) continue;
            if (p.revents & POLLIN) {
                const ssize_t n = ::read(m_master, buf, sizeof buf);
                if (n > 0) {
                    const auto now = Clock::now();
                    std::vector<FrameEvent> events;
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        events = m_radio.receive(std::span<const std::uint8_t>(
                            reinterpret_cast<const std::uint8_t*>(buf), static_cast<std::size_t>(n)));
                        if (!events.empty()) m_lastAt = now;
                    }
                    for (const auto& e : events) {
                        if (!e.reply.empty()) (void)!::write(m_master, e.reply.data(), e.reply.size());
                    }
                    m_frames += events.size();
                    continue;
                }
            }
            // Nobody holds the slave: the tool closed the port between runs.
            m_radio.lineClosed();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    int m_master = -1;
    std::string m_path;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_frames{0};
    std::mutex m_mutex;
    VirtualRadio m_radio;
    Clock::time_point m_lastAt;
};

}  // namespace corvane::bench
