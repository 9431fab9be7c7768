#include "autotune/window_tune_radio.h"

#include <QSlider>

#include "model/named_values.h"
#include "model/tuning_document.h"
#include "panels/point_editor.h"

namespace corvane {

WindowTuneRadio::WindowTuneRadio(AutoTuneWindow window, QObject* parent)
    : QObject(parent), m_window(std::move(window)) {
    // The engine sends on its first tick, on the next turn of the event loop;
    // the poll looks on each turn until then, which is a turn or two.
    m_poll.setInterval(0);
    connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
}

int WindowTuneRadio::currentValue(const TuneItem& item) const {
    const EditorSpec& e = item.group->editor;
    const int stored = EditorStoredValue(m_window.document.image(), e, item.element);
    return std::clamp(EditorDisplayValue(e, item.element, stored), EditorMinimum(e, item.element),
                      EditorMaximum(e, item.element));
}

void WindowTuneRadio::setValue(const TuneItem& item, int value, Sent sent) {
    cancelSent();
    if (!m_window.editor) {
        // As the slider would: within its bounds, the run also for a value
        // that stays the same.
        const EditorSpec& e = item.group->editor;
        const int v =
            std::clamp(value, EditorMinimum(e, item.element), EditorMaximum(e, item.element));
        EditEditorValue(m_window.document, *item.group, item.element, v);
        if (item.group->live.kind != kind::None && m_window.startLiveTune) {
            m_window.startLiveTune(item.group->live.kind);
        }
        waitSent(std::move(sent));
        return;
    }
    PointEditor* editor = m_window.editor(*item.group, item.element);
    if (editor == nullptr) {
        if (sent) QTimer::singleShot(0, this, [sent] { sent(false); });
        return;
    }
    // The slider raises its change only when its value changes; the same
    // value is set (and sent) by the editor's own change step.
    if (editor->slider()->value() != value) {
        editor->slider()->setValue(value);
    } else {
        editor->sliderChange();
    }
    waitSent(std::move(sent));
}

void WindowTuneRadio::waitSent(Sent sent) {
    if (!sent) return;
    m_sent = std::move(sent);
    m_poll.start();
    poll();
}

void WindowTuneRadio::poll() {
    if (!m_sent) {
        m_poll.stop();
        return;
    }
    const LinkPhase phase = m_window.linkPhase();
    if (phase == LinkPhase::Pending) return;
    m_poll.stop();
    Sent sent = std::move(m_sent);
    m_sent = nullptr;
    // Idle at once: the run could not start (its port could not be opened).
    const bool ok = phase != LinkPhase::Idle;
    // Reported from the event loop, never from inside setValue.
    QTimer::singleShot(0, this, [sent, ok] { sent(ok); });
}

void WindowTuneRadio::cancelSent() {
    m_sent = nullptr;
    m_poll.stop();
}

void WindowTuneRadio::beginPoint(const TuneItem&) { m_window.document.closeStep(); }

void WindowTuneRadio::endPoint(const TuneItem&) { m_window.document.closeStep(); }

void WindowTuneRadio::beforeFirstChange() {
    if (m_window.snapshotBefore) m_snapshot = m_window.snapshotBefore(m_window.document.image());
}

}  // namespace corvane
