#include "panels/tuning_panels.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>
#include <exception>

#include "model/catalogue.h"
#include "panels/panel_1846.h"
#include "panels/point_panel.h"
#include "panels/send_signal.h"
#include "panels/sf_panel.h"
#include "panels/volume_panel.h"
#include "state/main_state.h"
#include "text/texts.h"

namespace corvane {

namespace {

// The squelch panel's Nosize and PK boxes, two to a row, in commit order.
const std::vector<int> kSquelchBoxes{179, 180, 181, 182};
constexpr std::size_t kChoiceByte = 123;

PointPanel* makePointPanel(std::string_view code, MainState& state,
                           const LiveTuneStarter& startLiveTune, QWidget* parent) {
    return new PointPanel(*FindEditor(code), state, startLiveTune, parent);
}

// Each step of the refresh stands alone: one that fails is skipped and the
// refresh goes on.
template <typename Step>
void refreshStep(Step step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString controlName(const ControlCaption& row) {
    QString name = toQString(row.control);
    if (row.element != kNoElement) name += u'_' + QString::number(row.element);
    return name;
}

}  // namespace

TuningPanels::TuningPanels(MainState& state, LiveTuneStarter startLiveTune, QWidget* panelArea)
    : m_state(state),
      m_sf(new SfPanel(state, startLiveTune, panelArea)),
      m_ggl(makePointPanel("GGL", state, startLiveTune, panelArea)),
      m_dgl(makePointPanel("DGL", state, startLiveTune, panelArea)),
      m_st(makePointPanel("ST", state, startLiveTune, panelArea)),
      m_vo(new VolumePanel(state, panelArea)),
      m_sq0k(makePointPanel("SQ0K", state, startLiveTune, panelArea)),
      m_sq9k(makePointPanel("SQ9K", state, startLiveTune, panelArea)),
      m_sq9g(makePointPanel("SQ9G", state, startLiveTune, panelArea)),
      m_qtdqt(makePointPanel("QTDQT", state, startLiveTune, panelArea)),
      m_1846(new Panel1846(state, startLiveTune, panelArea)),
      m_sendSignal(new SendSignalChoice(state, startLiveTune, m_st)) {
    m_sq0k->addValueBoxes(kSquelchBoxes, 2);
    m_panels = {m_sf, m_ggl, m_dgl, m_st, m_vo, m_sq0k, m_sq9k, m_sq9g, m_qtdqt, m_1846};
    for (QWidget* p : m_panels) p->hide();
    applyTexts(state.languageId());
}

QWidget* TuningPanels::panel(std::uint16_t panelCode) const {
    switch (panelCode) {
        case panel::SF:
            return m_sf;
        case panel::VO:
            return m_vo;
        case panel::P1846:
            return m_1846;
        default:
            return pointPanel(panelCode);
    }
}

PointPanel* TuningPanels::pointPanel(std::uint16_t panelCode) const {
    switch (panelCode) {
        case panel::GGL:
            return m_ggl;
        case panel::DGL:
            return m_dgl;
        case panel::ST:
            return m_st;
        case panel::SQ0K:
            return m_sq0k;
        case panel::SQ9K:
            return m_sq9k;
        case panel::SQ9G:
            return m_sq9g;
        case panel::QTDQT:
            return m_qtdqt;
        default:
            return nullptr;
    }
}

void TuningPanels::Refreshdata() {
    // With both flags off, the controls' changes neither write, send nor move
    // a marker while they are filled.
    m_state.LiveTuneEnabled = false;
    refreshStep([&] {
        m_sf->selectRow(0);
        m_sendSignal->select(0);
    });
    m_state.PointMarkerEnabled = false;

    refreshStep([&] { m_sf->showCalibration(); });
    refreshStep([&] { m_sf->showOffset(); });
    refreshStep([&] { m_ggl->showStoredValues(); });
    refreshStep([&] { m_dgl->showStoredValues(); });
    refreshStep([&] { m_st->showStoredValues(); });
    refreshStep([&] {
        const int choice = m_state.image.byte(kChoiceByte);
        if (choice >= 1 && choice <= 4) m_sendSignal->select(choice - 1);
    });
    refreshStep([&] { m_qtdqt->showStoredValues(); });
    refreshStep([&] { m_sq0k->showStoredValues(); });
    refreshStep([&] {
        m_sq9k->showStoredValues();
        m_sq9g->showStoredValues();
    });
    refreshStep([&] { m_vo->showStoredValues(); });
    refreshStep([&] { m_1846->showStoredValues(); });

    m_state.LiveTuneEnabled = true;
    m_state.PointMarkerEnabled = true;
}

void TuningPanels::commitPanel(std::uint16_t currentPanel) {
    switch (currentPanel) {
        case panel::SF:
            m_sf->commitAll();
            return;
        case panel::P1846:
            m_1846->commitAll();
            return;
        default:
            if (PointPanel* p = pointPanel(currentPanel)) p->commitAll();
            return;
    }
}

void TuningPanels::applyTexts(std::uint8_t languageId) {
    // Only our own panels are searched: the band panel's captions are its own.
    const auto setCaption = [&](const ControlCaption& row) {
        const QString name = controlName(row);
        const QString text = toQString(Pick(row.text, languageId));
        for (QWidget* p : m_panels) {
            QWidget* control = p->findChild<QWidget*>(name);
            if (control == nullptr) continue;
            if (auto* label = qobject_cast<QLabel*>(control)) label->setText(text);
            if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(text);
            return;
        }
    };
    for (const ControlCaption& row : kPanelCaptions) setCaption(row);
    for (const ControlCaption& row : kOptionCaptions) setCaption(row);
    m_vo->fillLists();
}

void TuningPanels::showPointLabels(std::uint16_t panelCode, double lowerMhz, double upperMhz) {
    if (PointPanel* p = pointPanel(panelCode)) p->showPointLabels(lowerMhz, upperMhz);
}

void TuningPanels::showSfCentre(const QString& text) { m_sf->showCentre(text); }

}  // namespace corvane
