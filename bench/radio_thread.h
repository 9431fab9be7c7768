#pragma once

// The virtual radio on a thread of its own, blocked in poll() on the master
// side of a pseudo-terminal, so that it timestamps a frame the moment its last
// byte arrives. It wakes the event thread after every frame, so a benchmark
// can wait in its event loop as the program does, blocked rather than spinning.
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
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
    RadioThread(const RadioThread&) = delete;
    RadioThread& operator=(const RadioThread&) = delete;

    const std::string& path() const { return m_path; }
    std::uint64_t frames() const { return m_frames.load(); }
    // How often the other side has closed the line.
    std::uint64_t closes() const { return m_closes.load(); }
    Clock::time_point lastFrameAt() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastAt;
    }
    // The bytes of the last read that completed a frame.
    ByteArray lastChunk() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastChunk;
    }
    TuningImage::Block block() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_radio.block();
    }

  private:
    void run() {
        std::uint8_t buf[1024];
        bool open = false;
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            const int r = ::poll(&p, 1, 5);
            if (r <= 0) continue;
            if (p.revents & POLLIN) {
                const ssize_t n = ::read(m_master, buf, sizeof buf);
                if (n > 0) {
                    open = true;
                    const auto now = Clock::now();
                    const std::span<const std::uint8_t> bytes(buf, static_cast<std::size_t>(n));
                    std::vector<FrameEvent> events;
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        events = m_radio.receive(bytes);
                        if (!events.empty()) {
                            m_lastAt = now;
                            m_lastChunk.assign(bytes.begin(), bytes.end());
                        }
                    }
                    for (const auto& e : events) {
                        if (!e.reply.empty())
                            (void)!::write(m_master, e.reply.data(), e.reply.size());
                    }
                    m_frames += events.size();
                    if (!events.empty())
                        QMetaObject::invokeMethod(
                            qApp, [] {}, Qt::QueuedConnection);
                    continue;
                }
            }
            // Nobody holds the slave: the tool closed the port.
            if (open) {
                open = false;
                ++m_closes;
                QMetaObject::invokeMethod(
                    qApp, [] {}, Qt::QueuedConnection);
            }
            m_radio.lineClosed();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    int m_master = -1;
    std::string m_path;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_frames{0};
    std::atomic<std::uint64_t> m_closes{0};
    std::mutex m_mutex;
    VirtualRadio m_radio;
    Clock::time_point m_lastAt;
    ByteArray m_lastChunk;
};

}  // namespace corvane::bench
