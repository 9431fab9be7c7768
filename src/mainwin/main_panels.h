#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "band/band_panel.h"
#include "panels/live_tune.h"

class QLabel;
class QWidget;

namespace corvane {

class Dialogs;
class FunctionTree;
struct MainState;
struct ParameterGroup;
class PointEditor;
class TuningPanels;

// The main window's right-hand side: the title of the panel on show (LabBT)
// over the tuning panels and the band panel, one of which the function tree
// shows at a time. The panels may be built only when first needed; whoever
// asks for one through this class gets it built, with the texts and the data
// it would have had from the start.
class MainPanels {
  public:
    // `frameParent` receives the frame (Frame1); `startRun` starts a command
    // of a kind towards the radio (a live change, the calibration).
    MainPanels(MainState& state, Dialogs& dialogs, FunctionTree& tree, LiveTuneStarter startRun,
               QWidget* frameParent);
    ~MainPanels();
    MainPanels(const MainPanels&) = delete;
    MainPanels& operator=(const MainPanels&) = delete;

    QWidget* frame() const { return m_frame; }
    bool built() const { return m_panels != nullptr; }
    // Builds the panels now (every one hidden).
    void build();
    // Builds the panels if they are not yet.
    void ensure();

    // Commits every half-typed value of the panel on show.
    void commitPending();
    // When the band panel is on show: its check, then its copy into the image;
    // false when the check failed (the band panel stays on show).
    bool takeBandPanel();
    // The tree's node `key` chosen: the panel on show leaves (unless the band
    // check keeps it) and the node's panel shows.
    void choose(const QString& key);
    // No panel title before a node is chosen.
    void hideTitle();
    // Captions of the panels and the title in a language.
    void applyTexts(std::uint8_t languageId);
    // The image was replaced: the panels (or, unbuilt, the band they would
    // keep) show it, and the tree is open for choosing.
    void showImage();
    // Panels already built show the image again.
    void refresh();

    // The band panel's part in a run: its copy into the image, whether it is
    // on show, its check.
    BandLowCopy captureFreqSet();
    bool bandPanelOnShow() const;
    bool checkFreqSetBand();
    // The editor of a group's element, the panels built first.
    PointEditor* editor(const ParameterGroup& group, int element);

  private:
    void showPanel(const ParameterGroup& group, QWidget* panel);
    // The title of the panel on show, in the language on show.
    void showPanelTitle();

    MainState& m_state;
    Dialogs& m_dialogs;
    FunctionTree& m_tree;
    LiveTuneStarter m_startRun;
    QWidget* m_frame = nullptr;
    QLabel* m_title = nullptr;  // LabBT
    QWidget* m_panelArea = nullptr;
    BandPanel* m_band = nullptr;
    std::unique_ptr<TuningPanels> m_panels;
    std::vector<QWidget*> m_panelOrder;  // PicSF ... Pic1846, the order of every switch
};

}  // namespace corvane
