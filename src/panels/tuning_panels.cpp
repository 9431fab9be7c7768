/*
 * Creates a panel for each catalogue group except the band group and runs the window's operations
 * over them. An entry holds the panel as a plain widget and also under a pointer of its own class;
 * the operations test those pointers to find what a panel can do. Refreshdata carries values from
 * the image to the controls with the change handling switched off, and commitPanel takes the
 * pending text of one panel the other way. Captions reach the controls by object name, so those
 * names tie the caption tables to the panels.
 */
#include "panels/tuning_panels.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScopedValueRollback>
#include <QWidget>

#include "model/tuning_document.h"
#include "panels/panel_1846.h"
#include "panels/point_panel.h"
#include "panels/send_signal.h"
#include "panels/sf_panel.h"
#include "panels/volume_panel.h"
#include "panels/editor_flags.h"
#include "text/texts.h"

namespace corvane {

namespace {

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The result must equal the object name the panel gave its control: "OptSF" with element 1 becomes
// "OptSF_1", and a row without an element keeps the bare name.
QString controlName(const ControlCaption& row) {
    QString name = toQString(row.control);
    if (row.element != kNoElement) name += u'_' + QString::number(row.element);
    return name;
}

}  // namespace

// Entries and panels point into `groups`, so its rows must outlive this object, not just the
// constructor call.
TuningPanels::TuningPanels(const PanelContext& context, std::uint8_t languageId,
                           QWidget* panelArea, std::span<const ParameterGroup> groups)
    : m_context(context) {
    for (const ParameterGroup& group : groups) {
        Entry e{&group, nullptr};
        switch (group.panelKind) {
            case PanelKind::Band:
                continue;  // the window's own panel
            case PanelKind::Calibration:
                e.widget = e.calibration = new SfPanel(group, m_context, panelArea);
                break;
            case PanelKind::Points:
                e.widget = e.points = new PointPanel(group, m_context, panelArea);
                if (group.sendSignalChoice) {
                    // Parented to the point panel, so it is destroyed along with it.
                    e.sendSignal = new SendSignalChoice(m_context, e.points);
                }
                break;
            case PanelKind::Volume:
                e.widget = e.volume = new VolumePanel(m_context, panelArea);
                break;
            case PanelKind::Single:
                e.widget = e.single = new Panel1846(group, m_context, panelArea);
                break;
        }
        // Relies on the switch having set the widget; a new PanelKind needs its own case, or this
        // would go through a null pointer.
        e.widget->hide();
        m_entries.push_back(e);
        m_panels.push_back(e.widget);
    }
    // Runs once the loop is done, because captions are looked up among the finished panels.
    applyTexts(languageId);
}

// The returned pointer stays valid because m_entries grows only in the constructor.
const TuningPanels::Entry* TuningPanels::entry(std::uint16_t panelCode) const {
    for (const Entry& e : m_entries) {
        if (e.group->panelCode == panelCode) return &e;
    }
    return nullptr;
}

QWidget* TuningPanels::panel(std::uint16_t panelCode) const {
    const Entry* e = entry(panelCode);
    return e != nullptr ? e->widget : nullptr;
}

PointEditor* TuningPanels::editor(std::string_view groupCode, int element) const {
    for (const Entry& e : m_entries) {
        if (e.group->code != groupCode) continue;
        if (e.points != nullptr) {
            const auto& editors = e.points->editors();
            // The range is tested here so that a wrong element gives nullptr; the same goes for
            // the calibration pair, whose own accessor would throw.
            if (element >= 0 && element < static_cast<int>(editors.size())) {
                return editors[static_cast<std::size_t>(element)];
            }
        }
        if (e.calibration != nullptr && (element == 0 || element == 1)) {
            return e.calibration->editor(element);
        }
    }
    return nullptr;
}

void TuningPanels::Refreshdata() {
    EditorFlags& flags = m_context.flags;
    // With both flags off, the controls' changes neither write, send nor move
    // a marker while they are filled.
    const QScopedValueRollback quiet(flags.LiveTuneEnabled, false);
    // Starting state: the transmit row is marked and the first send-signal option is checked. That
    // option remains if the stored byte names none.
    for (const Entry& e : m_entries) {
        if (e.calibration) e.calibration->selectRow(0);
        if (e.sendSignal) e.sendSignal->select(0);
    }
    flags.PointMarkerEnabled = false;

    const TuningImage& image = m_context.document.image();
    for (const Entry& e : m_entries) {
        if (e.calibration) {
            e.calibration->showCalibration();
            e.calibration->showOffset();
        }
        if (e.points) e.points->showStoredValues();
        if (e.sendSignal) {
            const int choice = image.byte(kSendSignalOffset);
            // A stored 3 selects option 2, while 0 or 5 leaves option 0 from the first loop.
            if (choice >= 1 && choice <= 4) e.sendSignal->select(choice - 1);
        }
        if (e.volume) e.volume->showStoredValues();
        if (e.single) e.single->showStoredValues();
    }

    // Set to true whatever it was before. LiveTuneEnabled instead returns to its former value, so
    // a refresh run while it is off leaves it off.
    flags.PointMarkerEnabled = true;
}

// The flags are left as they are, so a changed value becomes an edit here and can start live
// tuning. An unknown code does nothing, and a volume panel has nothing to commit.
void TuningPanels::commitPanel(std::uint16_t currentPanel) {
    const Entry* e = entry(currentPanel);
    if (e == nullptr) return;
    if (e->calibration) e->calibration->commitAll();
    if (e->points) e->points->commitAll();
    if (e->single) e->single->commitAll();
}

void TuningPanels::applyTexts(std::uint8_t languageId) {
    // Only our own panels are searched: the band panel's captions are its own.
    const auto setCaption = [&](const ControlCaption& row) {
        const QString name = controlName(row);
        const QString text = toQString(Pick(row.text, languageId));
        for (QWidget* p : m_panels) {
            // The search goes through nested children and stops at the first panel with a match,
            // so a control name must be unique across the panels. A caption without a control is
            // skipped.
            QWidget* control = p->findChild<QWidget*>(name);
            if (control == nullptr) continue;
            if (auto* label = qobject_cast<QLabel*>(control)) label->setText(text);
            if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(text);
            return;
        }
    };
    // Captions go first because the calibration panel builds its editors' names from the option
    // texts set here.
    for (const ControlCaption& row : PanelCaptions()) setCaption(row);
    for (const ControlCaption& row : kOptionCaptions) setCaption(row);
    for (const Entry& e : m_entries) {
        if (e.volume) e.volume->fillLists();
        if (e.points) e.points->applyTexts(languageId);
        if (e.calibration) e.calibration->applyTexts(languageId);
        if (e.single) e.single->applyTexts(languageId);
    }
}

void TuningPanels::showPointLabels(std::uint16_t panelCode, double lowerMhz, double upperMhz) {
    const Entry* e = entry(panelCode);
    // A code that belongs to another kind of panel, or to none, is ignored.
    if (e != nullptr && e->points) e->points->showPointLabels(lowerMhz, upperMhz);
}

void TuningPanels::showSfCentre(const QString& text) {
    for (const Entry& e : m_entries) {
        if (e.calibration) e.calibration->showCentre(text);
    }
}

}  // namespace corvane
