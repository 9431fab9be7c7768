#pragma once

#include <QObject>
#include <QSerialPort>
#include <functional>
#include <optional>
#include <string>

#include "link/link_interfaces.h"

namespace corvane {

// Where the device of COMn is: its path, or nullopt with a reason.
using PortResolver = std::function<std::optional<std::string>(std::uint8_t n, std::string& why)>;

// The link's serial line on QSerialPort: raw bytes at 57600 baud, 8 data
// bits, no parity, 2 stop bits. The receive threshold is emulated: the
// notification fires once when at least n bytes wait (0: never).
class QtSerialLine : public QObject, public SerialLine {
    Q_OBJECT
public:
    explicit QtSerialLine(PortResolver resolver, QObject* parent = nullptr);
    ~QtSerialLine() override;

    void setPortNumber(std::uint8_t n) override { m_portNumber = n; }
    PlainResult<void> open() override;
    void close() override;
    bool isOpen() const override;
    bool isConnected() override;
    void setBufferSizes(std::size_t receive, std::size_t transmit) override;
    void discardReceived() override;
    void discardUnsent() override;
    PlainResult<void> configure() override;
    void setReceiveThreshold(std::size_t n) override;
    bool write(std::span<const std::uint8_t> bytes) override;
    ByteArray readAll() override;

    // Called on the event thread for every notification of the line.
    void setNotificationHandler(std::function<void(CommEvent)> handler) {
        m_handler = std::move(handler);
    }

    std::size_t bytesWaiting() override;
    void pauseReceiving(bool paused) override;

    std::string devicePath() const { return m_devicePath; }
    // Bytes received and not yet read, as far as the event loop has taken them
    // in; unlike bytesWaiting() it leaves the system's buffer alone, so the
    // receive notification still comes.
    std::size_t bytesBuffered() const {
        return static_cast<std::size_t>(m_pending.size() + m_port.bytesAvailable());
    }
    // How often the line has taken bytes from the port on a readyRead of its own.
    std::uint64_t readsServed() const { return m_readsServed; }
    // The language of the open errors (0 English, 1 Chinese); English when unset.
    void setLanguage(std::function<std::uint8_t()> language) { m_language = std::move(language); }

private:
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    void pullFromSystem();
    void checkThreshold();

    QSerialPort m_port;
    PortResolver m_resolver;
    std::function<void(CommEvent)> m_handler;
    std::function<std::uint8_t()> m_language;
    std::uint8_t m_portNumber = 1;
    std::string m_devicePath;
    QByteArray m_pending;  // bytes read from the port, not yet handed out
    std::size_t m_threshold = 0;
    bool m_notified = false;
    std::size_t m_receiveBuffer = 1024;
    // While set, readyRead is left unanswered: QSerialPort fills its buffer
    // of m_receiveBuffer bytes, then stops watching the device.
    bool m_receivePaused = false;
    std::uint64_t m_readsServed = 0;
};

// Text shown when a port cannot be opened: "COM33 (/dev/ttyUSB0): reason",
// and for a permission error a line saying so in the language (the window's
// connection check adds the group and the command that grant it).
std::string DescribeOpenError(std::uint8_t n, const std::string& path, QSerialPort::SerialPortError error,
                              const std::string& reason, std::uint8_t languageId = 0);

}  // namespace corvane
