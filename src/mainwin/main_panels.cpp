#include "mainwin/main_panels.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "mainwin/function_tree.h"
#include "model/catalogue.h"
#include "panels/tuning_panels.h"
#include "platform/qt_text.h"
#include "state/main_state.h"

namespace corvane {

MainPanels::MainPanels(MainState& state, Dialogs& dialogs, FunctionTree& tree,
                       LiveTuneStarter startRun, QWidget* frameParent)
    : m_state(state), m_dialogs(dialogs), m_tree(tree), m_startRun(std::move(startRun)) {
    m_frame = new QWidget(frameParent);
    m_frame->setObjectName("Frame1");
    auto* frameLayout = new QVBoxLayout(m_frame);
    m_title = new QLabel(m_frame);
    m_title->setObjectName("LabBT");
    QFont titleFont = m_title->font();
    titleFont.setPointSize(titleFont.pointSize() + 3);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    frameLayout->addWidget(m_title);
    m_panelArea = new QWidget(m_frame);
    m_panelArea->setObjectName("PanelArea");
    auto* stack = new QGridLayout(m_panelArea);
    stack->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(m_panelArea, 1);
}

MainPanels::~MainPanels() = default;

void MainPanels::build() {
    QWidget* area = m_panelArea;
    auto* stack = static_cast<QGridLayout*>(area->layout());
    const PanelContext context{m_state.document, m_state.flags, m_startRun};
    m_panels = std::make_unique<TuningPanels>(context, m_state.languageId(), area);
    m_band = new BandPanel(m_state.document, m_state.band, m_state.settings, m_dialogs, area);
    m_band->setCalibrateHandler([this] { m_startRun(kind::CalibrateCPU); });

    // Every switch sets the visibility of all panels in the catalogue's order.
    for (const ParameterGroup& g : Groups()) {
        QWidget* p = g.panelKind == PanelKind::Band ? m_band : m_panels->panel(g.panelCode);
        if (p != nullptr) m_panelOrder.push_back(p);
    }
    for (QWidget* p : m_panelOrder) {
        stack->addWidget(p, 0, 0, Qt::AlignTop | Qt::AlignLeft);
        p->setVisible(false);
    }
}

void MainPanels::ensure() {
    if (m_panels) return;
    build();
    // What the language switch and the image's showing did for the other parts of the window.
    m_band->applyTexts(m_state.languageId());
    m_panels->applyTexts(m_state.languageId());
    if (m_tree.isEnabled()) {
        m_panels->Refreshdata();
        m_band->RefreshFreqSet();
    }
}

void MainPanels::commitPending() {
    if (!m_panels) return;  // nothing typed into panels not yet built
    if (m_band->freqSetEditorVisible()) m_band->ValidateFreqSet();
    m_panels->commitPanel(m_state.CurrentPanel);
}

bool MainPanels::takeBandPanel() {
    if (m_state.CurrentPanel != panel::FreqSet) return true;
    if (!m_band->CheckFreqSetBand()) return false;
    m_band->CaptureFreqSet();
    return true;
}

void MainPanels::choose(const QString& key) {
    ensure();
    commitPending();
    if (!takeBandPanel()) {
        // The band panel stays on show, and so does its node.
        m_tree.selectQuietly("Freq");
        return;
    }
    const ParameterGroup* g = FindGroupByTreeKey(key.toStdString());
    if (!g) return;  // Root, FS, JS
    QWidget* panelWidget = g->panelCode == panel::FreqSet ? static_cast<QWidget*>(m_band)
                                                          : m_panels->panel(g->panelCode);
    showPanel(*g, panelWidget);
    const double lower = LeadingNumber(m_state.band.StoredBandLow);
    const double upper = LeadingNumber(m_state.band.StoredBandHigh);
    if (g->panelCode == panel::SF) {
        m_panels->showSfCentre(q(SfCentreFrequency(lower, upper)));
    } else if (g->pointLabels) {
        m_panels->showPointLabels(g->panelCode, lower, upper);
    }
}

void MainPanels::showPanel(const ParameterGroup& group, QWidget* panelWidget) {
    m_state.CurrentPanel = group.panelCode;
    showPanelTitle();
    m_title->setVisible(true);
    for (QWidget* p : m_panelOrder) p->setVisible(p == panelWidget);
}

void MainPanels::showPanelTitle() {
    if (const ParameterGroup* g = FindGroupByPanel(m_state.CurrentPanel)) {
        m_title->setText(q(m_state.languageId() == 1 ? g->titleZh : g->titleEn));
    }
}

void MainPanels::hideTitle() { m_title->setVisible(false); }

void MainPanels::applyTexts(std::uint8_t languageId) {
    if (m_band) m_band->applyTexts(languageId);
    if (m_panels) m_panels->applyTexts(languageId);
    showPanelTitle();
}

void MainPanels::showImage() {
    if (m_panels) {
        m_panels->Refreshdata();
        m_band->RefreshFreqSet();
    } else {
        StoreImageBand(m_state.image(), m_state.band);  // what the band panel would keep
    }
    m_tree.setEnabled(true);
    if (QTreeWidgetItem* root = m_tree.node("Root")) root->setExpanded(true);
}

void MainPanels::refresh() {
    // Panels still to be built show the image when they are.
    if (!m_panels) return;
    m_panels->Refreshdata();
    m_band->RefreshFreqSet();
}

BandLowCopy MainPanels::captureFreqSet() {
    // A read or a write from the menu before any panel was shown leaves the
    // panels unbuilt: the capture is then of the image as the band panel would show it.
    if (!m_band) return CaptureShownImage(m_state.document, m_state.band);
    return m_band->CaptureFreqSet();
}

bool MainPanels::bandPanelOnShow() const { return m_state.CurrentPanel == panel::FreqSet; }

bool MainPanels::checkFreqSetBand() {
    ensure();
    return m_band->CheckFreqSetBand();
}

PointEditor* MainPanels::editor(const ParameterGroup& group, int element) {
    ensure();
    return m_panels->editor(group.code, element);
}

}  // namespace corvane
