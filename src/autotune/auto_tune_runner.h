#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "autotune/instrument_files.h"
#include "autotune/window_tune_radio.h"
#include "records/auto_tune_record.h"
#include "text/texts.h"
#include "tune/auto_tune.h"

class QSettings;

namespace corvane {

class BenchRecords;
class Dialogs;
class InstrumentChannel;
class QtInstrumentTimer;
class ScpiInstrument;
struct AutoTuneSetup;

// What an auto-tune gets from the main window.
struct AutoTuneHost {
    AutoTuneHost(AutoTuneWindow w, Dialogs& d) : window(std::move(w)), dialogs(d) {}
    AutoTuneWindow window;
    Dialogs& dialogs;
    std::uint8_t languageId = 0;
    double bandLowerMhz = 0.0;
    double bandUpperMhz = 0.0;
    bool dataLoaded = false;  // a radio's data (or a file's) is on show, not the default data
    // A whole-image read or write, or a write command, is under way.
    std::function<bool()> linkBusy;
    BenchRecords* records = nullptr;  // may be closed; results go on to a shared server from there
    QSettings* settings = nullptr;     // the [AutoTune] group is kept there; may be null
    QString settingsFolder;            // profiles and targets; empty: none
    // Proposed when a note is asked for an instrument past its calibration
    // date (station mode: the note given for its last radio).
    QString calibrationNote;
};

// What a run's record keeps besides its points and its instrument: the
// name of the targets file its plan's targets came from (empty: the
// built-in defaults) and the note that let an instrument past its
// calibration date be used.
struct AutoTuneContext {
    QString targetsName;
    QString calibrationNote;
};

// An auto-tune through the panels' editors: the instrument (made from the
// setup and its profile, kept while they stay the same), the run over a plan,
// and at its end the record made and stored in the records. The Auto-Tune
// window drives it with the fields on show; station mode with the instrument,
// the profile, the points and the targets as the window keeps them (the
// [AutoTune] group, the profiles and the targets file) and the groups it is given.
class AutoTuneRunner {
public:
    struct End {
        AutoTuneOutcome outcome = AutoTuneOutcome::Completed;
        bool passed = false;  // completed, every point within its limits
        int passedPoints = 0;
        int donePoints = 0;   // the points that were begun
        QString message;      // what the record keeps of how it ended
        QString reason;       // why it did not pass, in the host's language
        std::optional<AutoTuneRecord> record;
        bool stored = false;       // the record is in the records (its id set)
        bool storeFailed = false;  // it was to be stored and could not be
        QString storeError;        // why not
    };
    using Done = std::function<void(const End&)>;
    struct Events {
        // A reading was taken, or a point ended: its row in results().
        std::function<void(std::size_t index)> pointChanged;
        // What a completed run's record says of it; nothing when not given.
        std::function<QString(int passedPoints, int donePoints)> completed;
        Done done;
    };

    explicit AutoTuneRunner(AutoTuneHost host);
    ~AutoTuneRunner();
    AutoTuneRunner(const AutoTuneRunner&) = delete;
    AutoTuneRunner& operator=(const AutoTuneRunner&) = delete;

    // The instrument of the setup and the profile: the one made before while
    // they are the same, else a new one (a run under way is dropped; `made`
    // says so).
    ScpiInstrument& instrument(const AutoTuneSetup& setup, const ProfileEntry& entry, bool* made = nullptr);
    // The instrument made last; nullptr before the first.
    ScpiInstrument* currentInstrument() const { return m_instrument.get(); }

    // Why no auto-tune can start now (no radio's data on show, the link
    // busy); empty when one can.
    QString refusal() const;
    // The plan of the items with the targets and the profile's step and settling time.
    static TunePlan planOf(std::vector<TuneItem> items, const Targets& targets, const InstrumentProfile& profile);
    // Whether the instrument of `profile` may tune today: an empty note when
    // its calibration is not past due (or the profile gives no date), else
    // the note the technician gives through the dialogs; a failure that
    // names the due date when none is given.
    Result<QString> calibrationNote(const InstrumentProfile& profile) const;
    // Tunes the plan's points with the instrument made last; false when
    // there is none or a run is under way.
    bool start(TunePlan plan, Events events, AutoTuneContext context = {});
    // Starts tuning the groups (their codes) as station mode does, everything
    // else from the settings and files; `done` runs once at its end. False
    // with why when it cannot start.
    bool start(const QStringList& groups, Done done, QString& why);
    // Ends a run under way as the Stop button does: its end is stored and told.
    void interrupt();
    // Ends a run under way; its `done` does not run. The points keep what
    // the auto-tune's Stop leaves them.
    void stop();
    bool running() const { return m_tune && m_tune->running(); }
    // The points of the run under way or of the last one.
    const std::vector<PointResult>& results() const;

private:
    void finished(const AutoTuneEnd& end);
    QString text(const TextPair& pair) const;
    QString groupName(const ParameterGroup& g) const;

    AutoTuneHost m_host;
    std::unique_ptr<QtInstrumentTimer> m_queryTimer;
    std::unique_ptr<QtInstrumentTimer> m_settleTimer;
    std::unique_ptr<WindowTuneRadio> m_radio;
    std::unique_ptr<InstrumentChannel> m_channel;
    std::unique_ptr<ScpiInstrument> m_instrument;
    QString m_instrumentKey;  // the setup and profile the instrument was made from
    std::unique_ptr<AutoTune> m_tune;
    QString m_startedAt;
    AutoTuneContext m_context;
    TargetSet m_targets;  // the plan's, as the record keeps them
    Events m_events;
};

}  // namespace corvane
