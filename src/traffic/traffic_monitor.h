#pragma once

#include <QDockWidget>
#include <QString>
#include <cstdint>
#include <functional>

#include "link/traffic_recorder.h"
#include "platform/dialogs.h"

class QPushButton;
class QTableView;
class QTimer;

namespace corvane {

class TrafficModel;

// The traffic monitor: a dock window listing every frame the link sent and
// every byte that came back or was thrown away, newest at the bottom, with
// Copy (the selected rows as text), Save as Text (the whole log in a plain
// timestamped file, to attach to a report) and Clear. It follows the recorder
// from the event loop, a little after the link's call, and only while shown.
class TrafficMonitor : public QDockWidget {
    Q_OBJECT
  public:
    TrafficMonitor(TrafficRecorder& recorder, Dialogs& dialogs, QWidget* parent = nullptr);

    void applyTexts(std::uint8_t languageId);
    // The port line of a saved log: "COM9 — /dev/pts/3".
    std::function<QString()> portText;
    // Told the saved file's path after Save as Text.
    std::function<void(const QString&)> onSaved;

    TrafficModel& model() { return *m_model; }
    QTableView* view() const { return m_view; }
    // The selected rows, one line each, in order.
    QString selectedText() const;
    void copySelection();
    // Asks for a file and writes the log to it; false when cancelled or failed.
    bool saveAs();
    void clear();
    // The whole log as Save writes it.
    QString logText() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void scheduleSync();
    void sync();

    TrafficRecorder& m_recorder;
    Dialogs& m_dialogs;
    TrafficModel* m_model;
    QTableView* m_view;
    QPushButton* m_copy;
    QPushButton* m_save;
    QPushButton* m_clear;
    QAction* m_copyKey;
    QTimer* m_syncTimer;
    std::uint8_t m_languageId = 0;
};

}  // namespace corvane
