#pragma once

#include <QObject>
#include <QString>
#include <QTime>
#include <cstdint>

#include "text/texts.h"

class QLabel;
class QStatusBar;
class QWidget;

namespace corvane {

class BenchRecords;
class ElidedLabel;
class LinkStatusBar;

// What the main window's status bar says, left to right: the port and its
// device as one field ("COM33 — /dev/ttyUSB0"), the notice that the values on
// show are the default data's, what the last command left to say, the
// records' field and, after the link's own fields, the last result with its
// time ("Read 10:42:03"). Every text follows the language on show.
class MainStatusBar : public QObject {
public:
    explicit MainStatusBar(QStatusBar* bar);

    void setLanguage(std::uint8_t languageId);

    // The port's panel ("COM3").
    void setPort(const QString& text);
    QString port() const;
    // The device behind the port; empty: the port names no device.
    void setDevice(const QString& path);
    // The device the line opened, shown when it differs from the one on show.
    void deviceOpened(const QString& path);
    // The port and its device, as they read in the bar.
    QString portAndDevice() const;

    void showDefaultDataNotice(bool shown);

    // What the last command left to say, said again after a language switch.
    void showMessage(Message message);
    QString messageText() const;

    // The last result, with the time now; %1 of the text is the time, and an
    // argument, when given, goes before it.
    void report(const TextPair& result, const QString& argument = {});
    // A command the technician starts: the words of the one before it go.
    void newCommand();
    // The link's fields (its state, the progress of a whole-image run) go
    // before the last result; the device the line opens and the
    // calibration's answer come from the link.
    void attachLink(LinkStatusBar& link);

    // The records' field: records that could not be opened (why: `off`), or
    // the records server's status; hidden when there is nothing to say.
    void showRecords(const BenchRecords& records, const Message& off);

private:
    void showTexts();
    void showResult();

    QStatusBar* m_bar;
    QWidget* m_portField;
    QLabel* m_port;
    ElidedLabel* m_device;
    ElidedLabel* m_source;
    ElidedLabel* m_message;
    ElidedLabel* m_records;
    ElidedLabel* m_result;
    std::uint8_t m_languageId = 0;
    QString m_devicePath;  // empty: none
    bool m_sourceShown = false;
    Message m_said;
    struct LastResult {
        const TextPair* text = nullptr;  // nullptr: none
        QString argument;
        QTime at;
    } m_last;
};

}  // namespace corvane
