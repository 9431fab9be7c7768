#pragma once

// What both benchmarks share: milliseconds, medians and 99th percentiles, a
// wait that keeps the event loop turning, and the bare open-and-write of a
// frame that live tuning is measured against.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>
#include <algorithm>
#include <optional>
#include <vector>

#include "link/frames.h"
#include "radio_thread.h"

namespace corvane::bench {

inline double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double p99(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

template <typename Pred>
bool spinUntil(Pred pred, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (t.elapsed() > timeoutMs) return false;
    }
    return true;
}

// Opens the radio's line, sets it up as the link does, writes `frame` and
// closes it again, `runs` times: the time to the last byte at the radio each
// time; nullopt when the line cannot be opened or a frame never arrives.
inline std::optional<std::vector<double>> bareWrites(RadioThread& radio, const ByteArray& frame,
                                                     int runs) {
    std::vector<double> out;
    for (int i = 0; i < runs; ++i) {
        const auto before = radio.frames();
        const auto start = Clock::now();
        QSerialPort port;
        port.setPortName(QString::fromStdString(radio.path()));
        if (!port.open(QIODevice::ReadWrite)) return std::nullopt;
        port.setBaudRate(57600);
        port.setDataBits(QSerialPort::Data8);
        port.setParity(QSerialPort::NoParity);
        port.setStopBits(QSerialPort::TwoStop);
        port.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
        port.flush();
        if (!spinUntil([&] { return radio.frames() > before; }, 2000)) return std::nullopt;
        out.push_back(ms(radio.lastFrameAt() - start));
        port.close();
    }
    return out;
}

}  // namespace corvane::bench
