#pragma once

#include <QSocketNotifier>
#include <QTimer>
#include <memory>
#include <vector>

#include "support/pty_pair.h"
#include "virtual-radio/radio_core.h"

// The virtual radio served in-process on the master side of a pseudo-terminal,
// from the test's own event loop; the program under test opens the slave with
// QSerialPort. The test reads the radio's block and frames directly.
class RadioOnPty : public QObject {
public:
    explicit RadioOnPty(corvane::FaultMode fault = {}) : m_radio(fault) {
        m_notifier = std::make_unique<QSocketNotifier>(m_pty.master(), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { pump(); });
    }
    ~RadioOnPty() override { m_notifier.reset(); }

    bool ok() const { return m_pty.ok(); }
    const std::string& slavePath() const { return m_pty.slavePath(); }
    corvane::VirtualRadio& radio() { return m_radio; }
    const std::vector<corvane::FrameEvent>& events() const { return m_events; }
    std::size_t framesOf(corvane::CommandKind kind) const {
        std::size_t n = 0;
        for (const auto& e : m_events) n += e.commandKind == kind ? 1 : 0;
        return n;
    }

    // Bytes on the line that are no answer of the radio (another device, a
    // cable that picks up noise), written as far as the line takes them now;
    // how many it took.
    qsizetype sendRaw(const QByteArray& bytes) {
        const ssize_t n = ::write(m_pty.master(), bytes.constData(), static_cast<size_t>(bytes.size()));
        return n > 0 ? n : 0;
    }
    // Replies sent so far, those held back by a late fault once their time came.
    std::size_t repliesSent() const { return m_repliesSent; }

    // The radio is switched off: its side of the line goes away.
    void stop() {
        m_notifier.reset();
        m_stopped = true;
        m_pty.closeMaster();
    }

private:
    void pump() {
        char buf[1024];
        const ssize_t n = ::read(m_pty.master(), buf, sizeof buf);
        if (n > 0) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(buf);
            m_radio.receive(std::span<const std::uint8_t>(p, static_cast<std::size_t>(n)),
                            [this](const corvane::FrameEvent& e) { answer(e); });
            return;
        }
        if (n < 0 && errno == EAGAIN) return;
        // Nobody holds the slave (EIO): the other side closed the port. Wait a
        // little before looking again, as a radio on a real line would idle.
        m_radio.lineClosed();
        m_notifier->setEnabled(false);
        QTimer::singleShot(5, this, [this] {
            if (m_notifier) m_notifier->setEnabled(true);
        });
    }

    void answer(const corvane::FrameEvent& e) {
        m_events.push_back(e);
        if (e.reply.empty()) return;
        const QByteArray reply(reinterpret_cast<const char*>(e.reply.data()),
                               static_cast<qsizetype>(e.reply.size()));
        if (e.replyDelay.count() == 0) {
            m_pty.send(reply);
            ++m_repliesSent;
        } else {
            QTimer::singleShot(static_cast<int>(e.replyDelay.count()), this, [this, reply] {
                if (m_stopped) return;
                m_pty.send(reply);
                ++m_repliesSent;
            });
        }
    }

    PtyPair m_pty;
    corvane::VirtualRadio m_radio;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::vector<corvane::FrameEvent> m_events;
    bool m_stopped = false;
    std::size_t m_repliesSent = 0;
};
