/*
 * Carries text commands and answers between the program and an instrument over TCP or a serial
 * port, and supplies a one-shot timer. open() starts the link and its outcome arrives through the
 * opened or failed handler; send() writes through Send, and arriving bytes go through Deliver to
 * the received handler. Handlers are optional, so each is tested before its call. In the TCP
 * channel m_closing marks an abort made by the channel itself, which keeps it from being reported
 * as a failure.
 */
#include "platform/qt_instrument_channel.h"

#include "platform/log_categories.h"

namespace corvane {

namespace {

// SCPI lines as a log shows them: without their line ends.
QByteArray LogText(QByteArrayView bytes) { return bytes.toByteArray().trimmed(); }

// What came from the instrument at `where`, logged and handed on.
void Deliver(const std::string& where, const InstrumentChannel::Handlers& handlers, const QByteArray& bytes) {
    qCInfo(lcInstrument, "answer from %s: %s", where.c_str(), LogText(bytes).constData());
    // The bytes are passed on as they arrived, so one answer can come in several pieces. The view
    // is valid only during the call.
    if (handlers.received) {
        handlers.received(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
}

// A query or command to the instrument at `where`, written whole and logged.
bool Send(const std::string& where, QIODevice& device, std::string_view bytes) {
    const auto size = static_cast<qint64>(bytes.size());
    // A partial write counts as a failure. Success means that the device has accepted the bytes,
    // not that they have reached the instrument.
    if (device.write(bytes.data(), size) != size) {
        qCInfo(lcInstrument, "query to %s not written: %s", where.c_str(),
               qUtf8Printable(device.errorString()));
        return false;
    }
    qCInfo(lcInstrument, "query to %s: %s", where.c_str(),
           LogText(QByteArrayView(bytes.data(), size)).constData());
    return true;
}

}  // namespace

QtTcpInstrumentChannel::QtTcpInstrumentChannel(QString host, quint16 port, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_port(port) {
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        // Commands are short lines: send each at once.
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (m_handlers.opened) m_handlers.opened();
    });
    connect(&m_socket, &QTcpSocket::readyRead, this,
            [this] { Deliver(where(), m_handlers, m_socket.readAll()); });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] { onError(); });
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        if (m_closing) return;
        if (m_handlers.failed) m_handlers.failed("the instrument closed the connection");
    });
}

QtTcpInstrumentChannel::~QtTcpInstrumentChannel() {
    // Cleared first, so that closing cannot call back into an owner that is being destroyed.
    m_handlers = {};
    close();
}

void QtTcpInstrumentChannel::onError() {
    if (m_closing) return;
    // A closed connection is reported by `disconnected`.
    if (m_socket.error() == QAbstractSocket::RemoteHostClosedError) return;
    // Copied before the abort, which can clear the error text. The flag is down again before the
    // handler runs, so the handler may call open() and have new errors reported.
    const std::string reason = m_socket.errorString().toStdString();
    m_closing = true;
    m_socket.abort();
    m_closing = false;
    if (m_handlers.failed) m_handlers.failed(reason);
}

void QtTcpInstrumentChannel::open() {
    close();
    m_socket.connectToHost(m_host, m_port);
}

void QtTcpInstrumentChannel::close() {
    m_closing = true;
    m_socket.abort();
    m_closing = false;
}

bool QtTcpInstrumentChannel::isOpen() const {
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

bool QtTcpInstrumentChannel::send(std::string_view bytes) {
    // A socket that is still connecting is not open yet, so bytes sent before that are refused and
    // not queued.
    if (!isOpen() || !Send(where(), m_socket, bytes)) return false;
    m_socket.flush();
    return true;
}

std::string QtTcpInstrumentChannel::where() const {
    // An IPv6 address in brackets, so that its port stands apart.
    const bool bracketed = m_host.contains(u':');
    std::string text;
    if (bracketed) text += '[';
    text += m_host.toStdString();
    if (bracketed) text += ']';
    text += ':';
    text += std::to_string(m_port);
    return text;
}

QtSerialInstrumentChannel::QtSerialInstrumentChannel(QString device, int baudRate, QObject* parent)
    : QObject(parent), m_device(std::move(device)), m_baudRate(baudRate) {
    connect(&m_port, &QSerialPort::readyRead, this,
            [this] { Deliver(where(), m_handlers, m_port.readAll()); });
    connect(&m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // Only a resource error on an open port, such as an unplugged device, is handled here.
        // Failures to open or configure the port are collected and reported by open().
        if (e != QSerialPort::ResourceError || !m_port.isOpen()) return;
        const std::string reason = m_port.errorString().toStdString();
        m_port.close();
        if (m_handlers.failed) m_handlers.failed(reason);
    });
}

QtSerialInstrumentChannel::~QtSerialInstrumentChannel() {
    m_handlers = {};
    close();
}

void QtSerialInstrumentChannel::open() {
    close();
    m_port.setPortName(m_device);
    std::string failure;
    if (!m_port.open(QIODevice::ReadWrite)) {
        failure = m_device.toStdString() + ": " + m_port.errorString().toStdString();
    } else if (!m_port.setBaudRate(m_baudRate) || !m_port.setDataBits(QSerialPort::Data8) ||
               !m_port.setParity(QSerialPort::NoParity) ||
               !m_port.setStopBits(QSerialPort::OneStop) ||
               !m_port.setFlowControl(QSerialPort::NoFlowControl)) {
        // The error text is read before close(), which clears it.
        failure = m_device.toStdString() + ": " + m_port.errorString().toStdString();
        m_port.close();
    }
    // The handlers run from the event loop, never inside open().
    QTimer::singleShot(0, this, [this, failure] {
        // close() may run before the event loop gets here, so the port is checked again and a
        // closed one reports no opening.
        if (!failure.empty()) {
            if (m_handlers.failed) m_handlers.failed(failure);
        } else if (m_port.isOpen() && m_handlers.opened) {
            m_handlers.opened();
        }
    });
}

void QtSerialInstrumentChannel::close() {
    if (m_port.isOpen()) m_port.close();
}

bool QtSerialInstrumentChannel::send(std::string_view bytes) {
    if (!m_port.isOpen() || !Send(where(), m_port, bytes)) return false;
    m_port.flush();
    return true;
}

QtInstrumentTimer::QtInstrumentTimer(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The handler may start the timer again.
        auto expired = std::move(m_expired);
        // A moved-from std::function has an unspecified state, so it is emptied explicitly. This
        // has to come before the call, or it would wipe out the function that a restart has just
        // stored.
        m_expired = nullptr;
        if (expired) expired();
    });
}

void QtInstrumentTimer::start(int ms, std::function<void()> expired) {
    // A start while the timer is running replaces the waiting function, which is then not called,
    // and counts from the beginning.
    m_expired = std::move(expired);
    m_timer.start(ms);
}

void QtInstrumentTimer::stop() {
    m_timer.stop();
    m_expired = nullptr;
}

}  // namespace corvane
