#pragma once

#include <QObject>
#include <QString>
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

// The link in the status bar: the state of the run (idle, sending, waiting
// for the radio, re-sent k of 7, asking) and a progress bar during
// whole-image runs (bytes received of expected, the attempt). It tells its
// owner the device the line opened and the calibration's answer, which the
// owner shows beside the port and as the last result. It reads the engine's
// state when the line reports an event and, while a run is under way, a few
// times a second; it never changes the run. Its owner places the two fields
// in the bar.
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
    // Shows the run's state now.
    void refresh();
    // Told the path of each device the line opens.
    void setDeviceOpened(std::function<void(const QString& path)> opened);
    // Told a result of a run that has no box of its own (the calibration's answer).
    void setResultHandler(std::function<void(const TextPair& result)> result);

    QLabel* stateLabel() const { return m_state; }
    QProgressBar* progressBar() const { return m_progress; }

  private:
    void scheduleRefresh();
    void runEnded(const RunTally& run, RunEnd how);

    const LinkEngine& m_engine;
    const LinkState& m_link;
    std::function<std::size_t()> m_bytesArrived;
    std::function<std::string()> m_openedDevice;
    std::function<void(const QString&)> m_deviceOpened;
    std::function<void(const TextPair&)> m_result;
    QLabel* m_state;
    QProgressBar* m_progress;
    QTimer* m_refreshSoon;
    QTimer* m_whileRunning;
    std::uint8_t m_languageId = 0;
};

// The likely causes of a failed open or a run without reply, one a line, in the
// language; empty when the check finds nothing to say (or no device to look at).
QString ConnectionCauses(CheckSituation situation, const std::string& devicePath,
                         const RunTally& run, std::uint8_t languageId);

}  // namespace corvane
