/*
 * Lays out the fields of the main window's status bar and keeps what they were last told, so that
 * their words can be built again in another language. Most setters store their state first (device
 * path, notice flag, message, last result) and then write the label; a language switch runs them
 * again on the stored state. The records' field keeps no state of its own: it is built from the
 * records at each showRecords call and changes language at the next one.
 */
#include "mainwin/status_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

#include "platform/qt_text.h"
#include "records/bench_records.h"
#include "traffic/link_status.h"
#include "widgets/elided_label.h"

namespace corvane {

namespace {

// What the device and the result keep when the bar is full: "/dev/ttyUSB0"
// whole, and "Read 10:42:03" or "Saved …/radio.dat 10:42:03".
constexpr int kDeviceKeeps = 16;
constexpr int kResultKeeps = 24;
// Seen at a glance: the values on show are not this radio's, or the
// snapshots wait on this bench.
constexpr const char* kAlertLook =
    "color: rgb(128, 0, 0); background-color: rgb(255, 236, 150); padding: 0 6px;";

// `more` lands inside the braces right after the alert look, whose closing semicolon keeps the two
// apart, so it has to be made of whole CSS declarations.
QString labelStyle(const QString& more = {}) {
    return QStringLiteral("QLabel { %1%2 }").arg(QLatin1String(kAlertLook), more);
}

}  // namespace

// The widgets have the bar or the port's field as parent, and this object is a child of the bar as
// well, so Qt deletes them together. Fields added as permanent widgets stand at the right end, in
// the order they are added.
MainStatusBar::MainStatusBar(QStatusBar* bar)
    : QObject(bar),
      m_bar(bar),
      m_portField(new QWidget(bar)),
      m_port(new QLabel(m_portField)),
      m_device(new ElidedLabel(Qt::ElideMiddle, kDeviceKeeps, 0, m_portField)),
      // The notice takes the room the port, its device and the messages leave
      // (asking for no more than 40 characters of its own); every field gives
      // way when the bar is full, keeping its first words.
      m_source(new ElidedLabel(Qt::ElideRight, 12, 40, bar)),
      m_message(new ElidedLabel(Qt::ElideRight, 24, 0, bar)),
      m_records(new ElidedLabel(Qt::ElideRight, 16, 0, bar)),
      // A long saved file must not widen the window: it gives way when the
      // bar is full, and the tooltip holds the whole text.
      m_result(new ElidedLabel(Qt::ElideMiddle, kResultKeeps, 0, bar)) {
    bar->setObjectName("StatusBar1");
    m_portField->setObjectName("StatusPort");
    m_port->setObjectName("StatusBar1_Panel1");
    m_device->setObjectName("StatusPortDevice");
    auto* portLayout = new QHBoxLayout(m_portField);
    portLayout->setContentsMargins(0, 0, 0, 0);
    portLayout->addWidget(m_port);
    portLayout->addWidget(m_device, 1);
    bar->addWidget(m_portField);

    m_source->setObjectName("StatusDataSource");
    m_source->setStyleSheet(labelStyle(QStringLiteral(" font-weight: bold;")));
    m_source->setVisible(false);
    bar->addWidget(m_source, 1);
    m_message->setObjectName("StatusMessage");
    bar->addPermanentWidget(m_message);
    m_records->setObjectName("StatusRecords");
    m_records->setVisible(false);
    bar->addPermanentWidget(m_records);
    m_result->setObjectName("StatusLastResult");
    bar->addPermanentWidget(m_result);
    // Runs last because it writes to the device, notice, message and result labels, which must be
    // in place by then.
    showTexts();
}

// Permanent widgets keep the order in which they were added, so the result is taken out and added
// again behind the link's two fields.
void MainStatusBar::attachLink(LinkStatusBar& link) {
    m_bar->removeWidget(m_result);
    m_bar->addPermanentWidget(link.stateLabel());
    m_bar->addPermanentWidget(link.progressBar());
    m_bar->addPermanentWidget(m_result);
    // removeWidget hides the label it takes out, and adding it again does not undo that.
    m_result->show();
    // Both handlers capture `this`, so the link must not call them once this object is gone.
    link.setDeviceOpened([this](const QString& path) { deviceOpened(path); });
    link.setResultHandler([this](const TextPair& result) { report(result); });
}

void MainStatusBar::setLanguage(std::uint8_t languageId) {
    m_languageId = languageId;
    showTexts();
}

void MainStatusBar::setPort(const QString& text) { m_port->setText(text); }

QString MainStatusBar::port() const { return m_port->text(); }

// The path is stored as given, even when empty, so that the "no device" words are picked afresh
// after a language switch.
void MainStatusBar::setDevice(const QString& path) {
    m_devicePath = path;
    const QString shown = path.isEmpty() ? q(Pick(kStatusNoDevice, m_languageId)) : path;
    m_device->setText(q(kTitleSeparator).trimmed() + ' ' + shown, shown);
}

// An empty path leaves the device on show as it is.
void MainStatusBar::deviceOpened(const QString& path) {
    if (!path.isEmpty() && path != m_devicePath) setDevice(path);
}

QString MainStatusBar::portAndDevice() const { return m_port->text() + ' ' + m_device->text(); }

void MainStatusBar::showDefaultDataNotice(bool shown) {
    m_sourceShown = shown;
    m_source->setText(q(Pick(kDefaultDataNotice, m_languageId)));
    m_source->setVisible(shown);
}

// The parameter is a copy, which lets showTexts pass m_said itself: the copy is complete before
// the member is overwritten.
void MainStatusBar::showMessage(Message message) {
    m_said = std::move(message);
    m_message->setText(QString::fromStdString(MessageText(m_said, m_languageId)));
}

QString MainStatusBar::messageText() const { return m_message->text(); }

// Keeps the address of `result`, not a copy, so the text pair must outlive its time on show. The
// time is taken once here; a later language switch shows the same time again.
void MainStatusBar::report(const TextPair& result, const QString& argument) {
    m_last = LastResult{&result, argument, QTime::currentTime()};
    showResult();
}

void MainStatusBar::newCommand() {
    showMessage(Message{});
    m_last = LastResult{};
    showResult();
}

void MainStatusBar::showTexts() {
    setDevice(m_devicePath);
    showDefaultDataNotice(m_sourceShown);
    showMessage(m_said);
    showResult();
}

// Without an argument the time is the first value filled in; with one the argument comes first and
// the time second, so a text has to be written for the way it is reported.
void MainStatusBar::showResult() {
    if (m_last.text == nullptr) {
        m_result->setText(QString());
        return;
    }
    const std::string at = m_last.at.toString(QStringLiteral("HH:mm:ss")).toStdString();
    const std::string text = m_last.argument.isEmpty()
                                 ? FillText(Pick(*m_last.text, m_languageId), {at})
                                 : FillText(Pick(*m_last.text, m_languageId),
                                            {m_last.argument.toStdString(), at});
    m_result->setText(QString::fromStdString(text));
}

void MainStatusBar::showRecords(const BenchRecords& records, const Message& off) {
    // Says how the records fare; records still to be opened have nothing to say.
    const std::uint8_t lang = m_languageId;
    // The empty style sheet takes away the look an earlier alert left on the label.
    const auto show = [this](const QString& text, const QString& tip, bool alert) {
        m_records->setText(text, tip);
        m_records->setStyleSheet(alert ? labelStyle() : QString());
        m_records->setVisible(true);
    };
    // Records that failed to open come before any server status. Records that are closed without
    // trouble go on to the server part below.
    if (!records.isOpen() && records.trouble() != RecordsTrouble::None) {
        show(q(Pick(records.offForNow() ? kRecordsOffForNow : kRecordsOffField, lang)),
             QString::fromStdString(MessageText(off, lang)), true);
        return;
    }
    const ServerStatus& st = records.status();
    if (st.state == ServerStatus::State::None || !records.server()) {
        m_records->setVisible(false);
        return;
    }
    const QString where = records.server()->display();
    QString text;
    bool alert = false;
    switch (st.state) {
        case ServerStatus::State::None:
        case ServerStatus::State::Connecting:
            text = q(Pick(kRecordsServerConnecting, lang)).arg(where);
            break;
        case ServerStatus::State::Reachable:
            // A refusal needs both waiting snapshots and a reason, and it wins over the "back"
            // text. With 3 waiting, no reason and 5 sent since the server was away, the field
            // tells of the 5.
            if (st.waiting > 0 && !st.reason.isEmpty()) {
                text = q(Pick(kRecordsServerRefused, lang)).arg(where).arg(st.waiting).arg(st.reason);
                alert = true;
            } else if (st.sentSinceAway > 0) {
                text = q(Pick(kRecordsServerBack, lang)).arg(where).arg(st.sentSinceAway);
            } else {
                text = q(Pick(kRecordsServerShared, lang)).arg(where);
            }
            break;
        case ServerStatus::State::Unreachable:
            text = q(Pick(kRecordsServerAway, lang)).arg(where).arg(st.waiting);
            alert = true;
            break;
    }
    // The tip puts the server's reason on a line above the field's full text, which the label
    // itself may have cut short.
    show(text,
         st.reason.isEmpty() ? QString()
                             : q(Pick(kRecordsServerReason, lang)).arg(st.reason) + u'\n' + text,
         alert);
}

}  // namespace corvane
