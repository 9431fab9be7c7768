#pragma once

#include <QObject>
#include <QString>
#include <QTime>
#include <cstdint>
#include <functional>
#include <string>

#include "diagnosis/connection_check.h"
#include "link/link_engine.h"
#include "link/run_tracker.h"
#include "link/traffic_recorder.h"
#include "text/texts.h"

class QLabel;
class QProgressBar;
class QStatusBar;
class QTimer;

namespace corvane {

class ElidedLabel;

// The link in the status bar: the device behind the port (beside the port's
// own panel), the state of the run (idle, sending, waiting for the radio,
// re-sent k of 7, asking), a progress bar during whole-image runs (bytes
// received of expected, the attempt) and the last result ("Read 10:42:03").
// It reads the engine's state when the line reports an event and, while a run
// is under way, a few times a second; it never changes the run.
class LinkStatusBar : public QObject {
    Q_OBJECT
  public:
    // bytesArrived: bytes of the reply that have come so far; device: the path
    // the line opened last.
    LinkStatusBar(QStatusBar* bar, const LinkEngine& engine, const LinkState& state,
                  TrafficRecorder& recorder, RunTracker& runs,
                  std::function<std::size_t()> bytesArrived, std::function<std::string()> device,
                  QObject* parent = nullptr);

    void setLanguage(std::uint8_t languageId);
    // The device of the port in use; empty: the port names no device.
    void setDevice(const QString& path);
    // The last result, with the time now; %1 of the text is the time, and an
    // argument, when given, goes before it.
    void report(const TextPair& result, const QString& argument = {});
    // No last result: a new command is under way.
    void clearResult();
    // Shows the run's state now.
    void refresh();

    ElidedLabel* deviceLabel() const { return m_device; }
    QLabel* stateLabel() const { return m_state; }
    ElidedLabel* resultLabel() const { return m_result; }
    QProgressBar* progressBar() const { return m_progress; }

  private:
    void scheduleRefresh();
    void showResult();
    void runEnded(const RunTally& run, RunEnd how);

    const LinkEngine& m_engine;
    const LinkState& m_link;
    std::function<std::size_t()> m_bytesArrived;
    std::function<std::string()> m_openedDevice;
    ElidedLabel* m_device;
    QLabel* m_state;
    QProgressBar* m_progress;
    ElidedLabel* m_result;
    QTimer* m_refreshSoon;
    QTimer* m_whileRunning;
    std::uint8_t m_languageId = 0;
    QString m_devicePath;
    bool m_hasDevice = false;
    const TextPair* m_resultText = nullptr;
    QString m_resultArgument;
    QTime m_resultTime;
};

// The likely causes of a failed open or a run without reply, one a line, in the
// language; empty when the check finds nothing to say (or no device to look at).
QString ConnectionCauses(CheckSituation situation, const std::string& devicePath,
                         const RunTally& run, std::uint8_t languageId);

}  // namespace corvane
