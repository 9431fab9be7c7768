#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "link/link_engine.h"
#include "tune/auto_tune.h"

namespace corvane {

class PointEditor;
class TuningDocument;

// What the auto-tune needs of the main window, and no more.
struct AutoTuneWindow {
    TuningDocument& document;
    // The editor of a group's element on its panel. Empty for data without
    // panels (a station slot's own): each value then goes straight into the
    // document as the editor's change puts it there, and startLiveTune
    // starts its group's live-tuning run.
    std::function<PointEditor*(const ParameterGroup&, int element)> editor;
    std::function<LinkPhase()> linkPhase;
    // Stores the snapshot taken before the first change; its id, or 0.
    std::function<qint64(const TuningImage&)> snapshotBefore;
    std::function<void(CommandKind)> startLiveTune = nullptr;
};

// The radio side of an auto-tune in the window: every value is set through
// the point's editor as a technician's change is (its slider: the edit of the
// document with the editor's merge key, then the live-tuning run), or without
// panels by the same edit and run, so the frames are exactly those of a
// change by hand. A value is "sent" once the
// link engine has written its frame, which the engine shows by leaving the
// Pending phase; a run that could not start leaves it Idle at once (the
// engine has shown why).
class WindowTuneRadio : public QObject, public TuneRadio {
public:
    explicit WindowTuneRadio(AutoTuneWindow window, QObject* parent = nullptr);

    int currentValue(const TuneItem& item) const override;
    void setValue(const TuneItem& item, int value, Sent sent) override;
    void cancelSent() override;
    void beginPoint(const TuneItem& item) override;
    void endPoint(const TuneItem& item) override;
    void beforeFirstChange() override;

    qint64 snapshotId() const { return m_snapshot; }

private:
    // `sent` runs once the engine has written the frame.
    void waitSent(Sent sent);
    void poll();
    AutoTuneWindow m_window;
    QTimer m_poll;
    Sent m_sent;
    qint64 m_snapshot = 0;
};

}  // namespace corvane
