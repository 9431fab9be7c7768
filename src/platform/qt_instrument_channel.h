#pragma once

#include <QObject>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <string>

#include "instrument/instrument.h"

namespace corvane {

// SCPI over TCP: a raw socket to the host and port the technician entered,
// nowhere else (port 5025 by default, as test sets use).
class QtTcpInstrumentChannel : public QObject, public InstrumentChannel {
public:
    static constexpr quint16 kDefaultPort = 5025;

    QtTcpInstrumentChannel(QString host, quint16 port, QObject* parent = nullptr);
    ~QtTcpInstrumentChannel() override;

    void setHandlers(Handlers handlers) override { m_handlers = std::move(handlers); }
    void open() override;
    void close() override;
    bool isOpen() const override;
    bool send(std::string_view bytes) override;
    std::string where() const override;

private:
    void onError();
    Handlers m_handlers;
    QString m_host;
    quint16 m_port;
    QTcpSocket m_socket;
    bool m_closing = false;
};

// SCPI over a serial port: 8 data bits, no parity, one stop bit, no flow
// control, at the profile's baud rate.
class QtSerialInstrumentChannel : public QObject, public InstrumentChannel {
public:
    QtSerialInstrumentChannel(QString device, int baudRate, QObject* parent = nullptr);
    ~QtSerialInstrumentChannel() override;

    void setHandlers(Handlers handlers) override { m_handlers = std::move(handlers); }
    void open() override;
    void close() override;
    bool isOpen() const override { return m_port.isOpen(); }
    bool send(std::string_view bytes) override;
    std::string where() const override { return m_device.toStdString(); }

private:
    Handlers m_handlers;
    QString m_device;
    int m_baudRate;
    QSerialPort m_port;
};

// A single-shot QTimer behind the instrument's timer interface.
class QtInstrumentTimer : public QObject, public InstrumentTimer {
public:
    explicit QtInstrumentTimer(QObject* parent = nullptr);
    void start(int ms, std::function<void()> expired) override;
    void stop() override;

private:
    QTimer m_timer;
    std::function<void()> m_expired;
};

}  // namespace corvane
