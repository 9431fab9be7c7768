#include "platform/qt_serial_line.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "text/texts.h"

namespace corvane {

std::string DescribeOpenError(std::uint8_t n, const std::string& path,
                              QSerialPort::SerialPortError error, const std::string& reason,
                              std::uint8_t languageId) {
    std::string text = "COM" + std::to_string(n) + " (" + path + "): " + reason;
    if (error == QSerialPort::PermissionError) {
        text += '\n';
        text += Pick(kOpenPermissionHint, languageId);
    }
    return text;
}

QtSerialLine::QtSerialLine(PortResolver resolver, QObject* parent)
    : QObject(parent), m_resolver(std::move(resolver)) {
    connect(&m_port, &QSerialPort::readyRead, this, &QtSerialLine::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialLine::onError);
}

QtSerialLine::~QtSerialLine() { close(); }

PlainResult<void> QtSerialLine::open() {
    std::string why;
    const auto path = m_resolver ? m_resolver(m_portNumber, why) : std::nullopt;
    if (!path) {
        return PlainFailure{
            why.empty() ? "COM" + std::to_string(m_portNumber) + ": no such serial port" : why};
    }
    m_devicePath = *path;
    m_port.setPortName(QString::fromStdString(*path));
    m_port.setReadBufferSize(static_cast<qint64>(m_receiveBuffer));
    m_pending.clear();
    m_notified = false;
    if (!m_port.open(QIODevice::ReadWrite)) {
        return PlainFailure{DescribeOpenError(m_portNumber, *path, m_port.error(),
                                              m_port.errorString().toStdString(),
                                              m_language ? m_language() : std::uint8_t{0})};
    }
    return {};
}

void QtSerialLine::close() {
    if (m_port.isOpen()) m_port.close();
    m_pending.clear();
    m_notified = false;
}

bool QtSerialLine::isOpen() const { return m_port.isOpen(); }

bool QtSerialLine::isConnected() {
    if (!m_port.isOpen()) return false;
    // A vanished device shows as a hang-up on the descriptor at once, while
    // QSerialPort hears of it only at the next turn of the event loop.
    pollfd p{static_cast<int>(m_port.handle()), 0, 0};
    if (::poll(&p, 1, 0) < 0) return true;  // cannot tell: let the run find out
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

void QtSerialLine::setBufferSizes(std::size_t receive, std::size_t /*transmit*/) {
    // The transmit side needs no limit of its own: frames are at most 207 bytes.
    m_receiveBuffer = receive;
}

void QtSerialLine::discardReceived() {
    if (!m_port.isOpen()) return;
    pullFromSystem();
    // Usually nothing came: then there is nothing for the port to flush either
    // (every live-tuning change passes here on its way to the radio).
    if (!m_pending.isEmpty() || m_port.bytesAvailable() > 0) {
        m_port.clear(QSerialPort::Input);
        m_port.readAll();
    }
    m_pending.clear();
    m_notified = false;  // what comes next may reach the threshold again
}

void QtSerialLine::discardUnsent() {
    if (m_port.isOpen()) m_port.clear(QSerialPort::Output);
}

PlainResult<void> QtSerialLine::configure() {
    const bool ok = m_port.setBaudRate(57600) && m_port.setDataBits(QSerialPort::Data8) &&
                    m_port.setParity(QSerialPort::NoParity) &&
                    m_port.setStopBits(QSerialPort::TwoStop) &&
                    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        return PlainFailure{"COM" + std::to_string(m_portNumber) + " (" + m_devicePath +
                            "): " + m_port.errorString().toStdString()};
    }
    return {};
}

void QtSerialLine::setReceiveThreshold(std::size_t n) {
    m_threshold = n;
    m_notified = false;
    // Enough may be waiting already: notify from the event loop, never from
    // inside the caller.
    if (n > 0) QMetaObject::invokeMethod(this, [this] { checkThreshold(); }, Qt::QueuedConnection);
}

bool QtSerialLine::write(std::span<const std::uint8_t> bytes) {
    if (!m_port.isOpen()) return false;
    const auto size = static_cast<qint64>(bytes.size());
    if (m_port.write(reinterpret_cast<const char*>(bytes.data()), size) != size) return false;
    // Hand the frame to the operating system now rather than at the next
    // turn of the event loop: live tuning must reach the radio at once.
    m_port.flush();
    return true;
}

void QtSerialLine::pullFromSystem() {
    // QSerialPort fills its buffer only from the event loop; after a blocking
    // wait the bytes still sit in the operating system. Take them directly.
    if (!m_port.isOpen()) return;
    m_pending += m_port.readAll();
    const int fd = static_cast<int>(m_port.handle());
    if (fd < 0) return;
    char buf[512];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        m_pending.append(buf, n);
        if (m_pending.size() > static_cast<qsizetype>(64 * 1024)) break;  // a flood: enough
    }
}

std::size_t QtSerialLine::bytesWaiting() {
    pullFromSystem();
    return static_cast<std::size_t>(m_pending.size());
}

ByteArray QtSerialLine::readAll() {
    pullFromSystem();
    ByteArray out(m_pending.begin(), m_pending.end());
    m_pending.clear();
    m_notified = false;
    return out;
}

void QtSerialLine::pauseReceiving(bool paused) {
    if (paused == m_receivePaused) return;
    m_receivePaused = paused;
    // QSerialPort watches the device again once its buffer has room or its
    // size is set anew.
    if (!paused && m_port.isOpen()) m_port.setReadBufferSize(static_cast<qint64>(m_receiveBuffer));
}

void QtSerialLine::onReadyRead() {
    if (m_receivePaused) return;
    ++m_readsServed;
    m_pending += m_port.readAll();
    // Keep no more than a receive buffer's worth plus one reply; older bytes
    // of a flood are of no use to anyone.
    const auto cap = static_cast<qsizetype>(m_receiveBuffer + 1024);
    if (m_pending.size() > cap) m_pending.remove(0, m_pending.size() - cap);
    checkThreshold();
}

void QtSerialLine::checkThreshold() {
    if (m_threshold == 0 || m_notified) return;
    if (static_cast<std::size_t>(m_pending.size()) < m_threshold) return;
    m_notified = true;
    if (m_handler) m_handler(CommEvent::Receive);
}

void QtSerialLine::onError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError) return;
    // A vanished device (the cable pulled, the radio stopped): close it so
    // that the notifier does not fire without end; the run then ends by its
    // time-out and the technician is asked to check the connection.
    if (error == QSerialPort::ResourceError && m_port.isOpen()) m_port.close();
    if (m_handler) m_handler(CommEvent::Other);
}

}  // namespace corvane
