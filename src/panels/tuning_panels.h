#pragma once

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

#include "model/catalogue.h"
#include "panels/live_tune.h"

class QWidget;

namespace corvane {

class Panel1846;
class PointEditor;
class PointPanel;
class SendSignalChoice;
class SfPanel;
class VolumePanel;

// The tuning panels of the main window and what the window does with them as a
// whole: the refresh from the image, the pending-edit commit of the panel on
// show, the captions of a language and the point labels of a band. One panel
// is built for each catalogue group (but the band group, whose panel is the
// window's), of the class its row names; they are children of the panel area
// and start hidden; the window shows one at a time. Every change an editor
// makes is an edit of the document, and live tuning goes through the context's
// starter.
class TuningPanels {
public:
    TuningPanels(const PanelContext& context, std::uint8_t languageId, QWidget* panelArea,
                 std::span<const ParameterGroup> groups = Groups());
    TuningPanels(const TuningPanels&) = delete;
    TuningPanels& operator=(const TuningPanels&) = delete;

    // The panels in the catalogue's order (PicSF, PicGGL, ... Pic1846).
    const std::vector<QWidget*>& panels() const { return m_panels; }
    // The panel of a CurrentPanel code; nullptr for codes that are not ours.
    QWidget* panel(std::uint16_t panelCode) const;
    // The editor of a group's element (a point panel's or the calibration
    // pair's); nullptr for a group without one.
    PointEditor* editor(std::string_view groupCode, int element) const;

    // Copies the whole image into every panel, shown or not. Starts nothing and
    // writes nothing but the five volume bytes, which the lists store again
    // (without an undo step of their own).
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
    struct Entry {
        const ParameterGroup* group;
        QWidget* widget;
        PointPanel* points = nullptr;
        SfPanel* calibration = nullptr;
        VolumePanel* volume = nullptr;
        Panel1846* single = nullptr;
        SendSignalChoice* sendSignal = nullptr;
    };
    const Entry* entry(std::uint16_t panelCode) const;

    PanelContext m_context;
    std::vector<Entry> m_entries;
    std::vector<QWidget*> m_panels;
};

}  // namespace corvane
