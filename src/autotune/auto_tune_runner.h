#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "autotune/frm_auto_tune.h"

namespace corvane {

// An auto-tune without its window: the instrument, the profile, the points
// and the targets as the Auto-Tune window keeps them (the [AutoTune] group,
// the profiles and the targets file), the groups given by the caller. Its
// result is stored in the records as the window stores it.
class AutoTuneRunner {
public:
    struct End {
        bool passed = false;  // completed, every point within its limits
        QString reason;       // why not, in the host's language
        std::optional<AutoTuneRecord> record;
    };
    using Done = std::function<void(const End&)>;

    explicit AutoTuneRunner(AutoTuneHost host);
    ~AutoTuneRunner();
    AutoTuneRunner(const AutoTuneRunner&) = delete;
    AutoTuneRunner& operator=(const AutoTuneRunner&) = delete;

    // Starts tuning the groups (their codes); `done` runs once at its end.
    // False with why when it cannot start.
    bool start(const QStringList& groups, Done done, QString& why);
    // Ends a run under way; its `done` does not run. The points keep what
    // the auto-tune's Stop leaves them.
    void stop();
    bool running() const { return m_tune && m_tune->running(); }

private:
    void finished(const AutoTuneEnd& end);
    QString text(const TextPair& pair) const;

    AutoTuneHost m_host;
    std::unique_ptr<QtInstrumentTimer> m_queryTimer;
    std::unique_ptr<QtInstrumentTimer> m_settleTimer;
    std::unique_ptr<WindowTuneRadio> m_radio;
    std::unique_ptr<InstrumentChannel> m_channel;
    std::unique_ptr<ScpiInstrument> m_instrument;
    std::unique_ptr<AutoTune> m_tune;
    QString m_startedAt;
    Done m_done;
};

}  // namespace corvane
