#pragma once

// What the link and window benchmarks share: milliseconds, a wait that blocks
// in the event loop as the program does, and the two baselines of a live
// change: a write of the frame on a port that is already open and set up (the
// floor), and the open, set-up and write that every change used to cost.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QTimer>
#include <optional>
#include <vector>

#include "link/frames.h"
#include "radio_thread.h"
#include "stats.h"

namespace corvane::bench {

inline double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Runs the event loop, blocked between events, until `pred` holds; false after
// `timeoutMs`. The radio thread wakes the loop after every frame.
template <typename Pred>
bool waitUntil(Pred pred, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    QTimer clock;  // looks at the time now and then, whatever else happens
    clock.start(20);
    while (!pred()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

inline bool setUp(QSerialPort& port) {
    return port.setBaudRate(57600) && port.setDataBits(QSerialPort::Data8) &&
           port.setParity(QSerialPort::NoParity) && port.setStopBits(QSerialPort::TwoStop) &&
           port.setFlowControl(QSerialPort::NoFlowControl);
}

inline std::optional<double> writeAndTime(QSerialPort& port, RadioThread& radio,
                                          const ByteArray& frame, Clock::time_point start) {
    const auto before = radio.frames();
    port.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
    port.flush();
    if (!waitUntil([&] { return radio.frames() > before; }, 2000)) return std::nullopt;
    return ms(radio.lastFrameAt() - start);
}

// The floor: a port opened and set up once; each write is timed to the last
// byte at the radio.
class OpenPort {
  public:
    explicit OpenPort(RadioThread& radio) : m_radio(radio) {
        m_port.setPortName(QString::fromStdString(radio.path()));
        m_ok = m_port.open(QIODevice::ReadWrite) && setUp(m_port);
    }
    bool ok() const { return m_ok; }
    std::optional<double> write(const ByteArray& frame) {
        return writeAndTime(m_port, m_radio, frame, Clock::now());
    }

  private:
    RadioThread& m_radio;
    QSerialPort m_port;
    bool m_ok = false;
};

// Opens the radio's line, sets it up, writes the frame and closes the line:
// the time to the last byte at the radio.
inline std::optional<double> openSetUpAndWrite(RadioThread& radio, const ByteArray& frame) {
    const auto start = Clock::now();
    QSerialPort port;
    port.setPortName(QString::fromStdString(radio.path()));
    if (!port.open(QIODevice::ReadWrite) || !setUp(port)) return std::nullopt;
    return writeAndTime(port, radio, frame, start);
}

// Times `rounds` rounds of `samples` changes, each followed by the same frame
// written on the floor's open port and by an open, set-up and write on
// `openRadio`; the change against each baseline, round by round. False when a
// baseline frame never arrived.
template <typename Change>
bool timeAgainstBaselines(int rounds, int samples, Change change, OpenPort& floorPort,
                          RadioThread& openRadio, const ByteArray& frame, Paired& vsFloor,
                          Paired& vsOpen) {
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> a, b, c;
        for (int i = 0; i < samples; ++i) {
            a.push_back(change());
            const auto f = floorPort.write(frame);
            const auto o = openSetUpAndWrite(openRadio, frame);
            if (!f || !o) return false;
            b.push_back(*f);
            c.push_back(*o);
        }
        vsFloor.addRound(a, b);
        vsOpen.addRound(a, c);
    }
    return true;
}

// A 57600-baud 8N2 line: 11 bits a byte.
inline double lineMs(std::size_t bytes) { return static_cast<double>(bytes) * 11.0 / 57.6; }

}  // namespace corvane::bench
