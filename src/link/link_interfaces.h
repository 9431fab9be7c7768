#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "link/frames.h"
#include "result/result.h"

namespace corvane {

// The serial line the link engine drives. Implemented on QSerialPort in
// platform/, and by a fake in the tests.
class SerialLine {
public:
    virtual ~SerialLine() = default;
    // Chooses the port by the n of COMn; opened by the next open().
    virtual void setPortNumber(std::uint8_t n) = 0;
    // A failure with a description fit for the technician ("COM33
    // (/dev/ttyUSB0): Permission denied ...") when the port cannot be opened.
    virtual PlainResult<void> open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // While open: false once the device has gone away (the cable pulled, the
    // radio's side of a pseudo-terminal closed), even before any notification
    // has said so. A cheap look, made at the start of every run.
    virtual bool isConnected() = 0;
    // Only while closed.
    virtual void setBufferSizes(std::size_t receive, std::size_t transmit) = 0;
    virtual void discardReceived() = 0;
    virtual void discardUnsent() = 0;
    // 57600 baud, no parity, 8 data bits, 2 stop bits, raw bytes.
    virtual PlainResult<void> configure() = 0;
    // 0: never notify; otherwise notify once when at least n bytes wait.
    virtual void setReceiveThreshold(std::size_t n) = 0;
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
    // Every byte waiting, including what the operating system still holds.
    virtual ByteArray readAll() = 0;
    // How many bytes readAll() would give now, without taking them.
    virtual std::size_t bytesWaiting() = 0;
    // While paused the line takes nothing from the device and notifies
    // nothing: what arrives waits in the system's buffer (beyond it the
    // system drops it). The next readAll() or discardReceived() takes it.
    virtual void pauseReceiving(bool paused) = 0;
};

// The kind of a serial notification; only Receive is acted on.
enum class CommEvent { Receive = 2, Other = 0 };

// One timer on the event thread: fires repeatedly every interval while enabled.
class LinkTimer {
public:
    virtual ~LinkTimer() = default;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
};

// What the engine shows the technician.
class LinkUser {
public:
    virtual ~LinkUser() = default;
    virtual void warning(const std::string& title, const std::string& text) = 0;
    virtual void information(const std::string& title, const std::string& text) = 0;
    // The Retry or Cancel question; true for Retry.
    virtual bool askRetry(const std::string& text) = 0;
};

// The window's side of a run: the band capture at its start and the actions
// after a completed whole-image run.
class LinkHost {
public:
    virtual ~LinkHost() = default;
    // Copies the band panel into the image (band limits, knob type, model) and
    // returns the copies of bytes 149 and 150.
    virtual BandLowCopy captureFreqSet() = 0;
    // An accepted read reply: its offsets 8..205 become image bytes 9..206
    // (CopyReadReply); then every panel and the band panel are refreshed, the
    // tree is enabled and expanded, Read and Write are enabled. A read that is
    // a step of a longer command (the backup before a write, the read back
    // after it) is the host's own: it returns false, and the engine shows no
    // completion message.
    virtual bool readCompleted(std::span<const std::uint8_t> reply) = 0;
    // The radio acknowledged a whole-image write of the image; false, as
    // above, when the host reports the command's end itself.
    virtual bool writeCompleted() = 0;
    // For the write command: whether the band panel is on show, and its band
    // check (which restores the grid and shows its own message on failure).
    virtual bool bandPanelOnShow() const = 0;
    virtual bool checkFreqSetBand() = 0;
};

}  // namespace corvane
