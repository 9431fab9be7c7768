#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "panels/live_tune.h"

class QWidget;

namespace corvane {

struct MainState;
class Panel1846;
class PointPanel;
class SendSignalChoice;
class SfPanel;
class VolumePanel;

// The tuning panels of the main window and what the window does with them as a
// whole: the refresh from the image, the pending-edit commit of the panel on
// show, the captions of a language and the point labels of a band. The panels
// are children of the panel area and start hidden; the window shows one at a
// time. Every change an editor makes goes straight into the state's image, and
// live tuning goes through `startLiveTune`.
class TuningPanels {
public:
    static constexpr std::size_t kPanelCount = 10;

    TuningPanels(MainState& state, LiveTuneStarter startLiveTune, QWidget* panelArea);
    TuningPanels(const TuningPanels&) = delete;
    TuningPanels& operator=(const TuningPanels&) = delete;

    // PicSF, PicGGL, PicDGL, PicST, PicVO, PicSQ0K, PicSQ9K, PicSQ9G, PicQTDQT,
    // Pic1846: the window's switch order without the band panel.
    const std::array<QWidget*, kPanelCount>& panels() const { return m_panels; }
    // The panel of a CurrentPanel code; nullptr for codes that are not ours.
    QWidget* panel(std::uint16_t panelCode) const;

    // Copies the whole image into every panel, shown or not. Starts nothing and
    // writes nothing but the five volume bytes, which the lists store again.
    void Refreshdata();
    // Commits the text boxes of the panel `currentPanel` in their order, as
    // leaving each of them would.
    void commitPanel(std::uint16_t currentPanel);
    // Panel captions, option captions and the volume lists of a language.
    void applyTexts(std::uint8_t languageId);
    // The tree's step on showing a point panel: each point's label, and the
    // visibility of its label and editors for the band.
    void showPointLabels(std::uint16_t panelCode, double lowerMhz, double upperMhz);
    // The band's centre frequency in LabSF_3 and LabSF_4.
    void showSfCentre(const QString& text);

private:
    PointPanel* pointPanel(std::uint16_t panelCode) const;

    MainState& m_state;
    SfPanel* m_sf;
    PointPanel* m_ggl;
    PointPanel* m_dgl;
    PointPanel* m_st;
    VolumePanel* m_vo;
    PointPanel* m_sq0k;
    PointPanel* m_sq9k;
    PointPanel* m_sq9g;
    PointPanel* m_qtdqt;
    Panel1846* m_1846;
    SendSignalChoice* m_sendSignal;
    std::array<QWidget*, kPanelCount> m_panels{};
};

}  // namespace corvane
