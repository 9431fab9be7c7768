#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "link/frames.h"
#include "model/tuning_image.h"

class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace corvane {

class Dialogs;
class TuningDocument;
class TuningImage;
struct AppSettings;
struct StoredBand;

namespace band_detail {
class FreqGrid;
class FreqEditor;
class ModelBox;
}  // namespace band_detail

// The band and model panel PicCPU: the band limits grid GridFreqSet with its
// floating cell editor TxtFreqSet, the knob type list Combo3, the model box
// Text2 and the 67 Hz tone calibration button CmdCPU. Edits stay in the panel
// until CaptureFreqSet copies them into the image (an edit of the document);
// RefreshFreqSet shows the image. Children carry the system's control names as
// their objectName.
// The capture of a band panel whose limit cells hold `lowText` and `highText`
// and whose knob list shows entry `knob` (-1: none): what CaptureFreqSet
// writes into the image and the stored band, and the copies it returns.
BandLowCopy CaptureBand(TuningDocument& document, StoredBand& band, const QString& lowText,
                        const QString& highText, int knob);
// The band limits the panel shows for the image, as StoredBandLow/High.
void StoreImageBand(const TuningImage& image, StoredBand& band);
// The capture of a band panel showing the image as it stands: what a link run
// captures while the panel is still to be built.
BandLowCopy CaptureShownImage(TuningDocument& document, StoredBand& band);

class BandPanel : public QWidget {
    Q_OBJECT
public:
    BandPanel(TuningDocument& document, StoredBand& band, const AppSettings& settings,
              Dialogs& dialogs, QWidget* parent = nullptr);
    ~BandPanel() override;

    // Image bytes 149..152 and 173..177 into the panel; sets StoredBandLow/High.
    // Also shows the radio's information texts (serial number, model, machine
    // ID, frequency range, software version and date), which nothing edits.
    void RefreshFreqSet();

    // The panel into image bytes 149..152 and 173..177; returns the copies of
    // bytes 149 and 150. Text2 shows "SLDZ" afterwards, which is also the model
    // written. A limit cell that does not hold a band limit the radio can take
    // leaves that limit's bytes as they were. Combo3 without a selection
    // captures knob 1.
    BandLowCopy CaptureFreqSet();

    // The band check: upper - lower must lie in 0..70 MHz. On failure (a cell
    // without a number fails too) both cells get StoredBandLow/High back and
    // the band message is shown; false.
    bool CheckFreqSetBand();

    // Opens TxtFreqSet over the current cell when it is a limit cell.
    void EditFreqSetCell();

    // Commits TxtFreqSet into its cell and hides it; nothing while it is hidden.
    // Also runs when the box loses the focus to another control.
    void ValidateFreqSet();

    // Whether TxtFreqSet is open (shown, whatever the panel's own visibility).
    bool freqSetEditorVisible() const;

    // The grid's captions, layout and colours, current cell (1,1); the four
    // captions; Combo3's entries, keeping its selection. The limit cells keep
    // their text; an open cell editor is committed first.
    void applyTexts(std::uint8_t languageId);

    // Run by CmdCPU; the window starts the calibration run there.
    void setCalibrateHandler(std::function<void()> handler);

    // FreqSetRow and FreqSetCol: the grid's current cell as last entered.
    int freqSetRow() const { return m_freqSetRow; }
    int freqSetCol() const { return m_freqSetCol; }

private:
    // The constructor's steps: the children, each with its name and handlers,
    // then the layout and the tab order.
    void buildGrid();
    void buildCellEditor();
    void buildFields();
    void buildIdentity();
    void layOut();

    // Handlers of the controls' events.
    // The key handlers return true for a key they used or swallowed.
    void gridEnterCell(int row, int column);
    bool gridKeyPress(const QKeyEvent* event);
    void gridGotFocus();
    bool editorKeyPress(const QKeyEvent* event);
    void editorLostFocus(Qt::FocusReason reason);

    void hideEditor();
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString& text);

    TuningDocument& m_document;
    StoredBand& m_band;
    const AppSettings& m_settings;
    Dialogs& m_dialogs;
    band_detail::FreqGrid* m_grid = nullptr;
    band_detail::FreqEditor* m_editor = nullptr;
    QComboBox* m_knob = nullptr;
    band_detail::ModelBox* m_model = nullptr;
    QLabel* m_knobLabel = nullptr;
    QLabel* m_modelLabel = nullptr;
    QLabel* m_calibrationLabel = nullptr;
    QPushButton* m_calibrate = nullptr;
    QGroupBox* m_identity = nullptr;  // the radio's information texts, read-only
    std::array<QLabel*, kInfoFields.size()> m_infoCaptions{};
    std::array<QLabel*, kInfoFields.size()> m_infoValues{};
    std::function<void()> m_calibrateHandler;

    int m_freqSetRow = 1;
    int m_freqSetCol = 1;
    QString m_cellOldText;
    bool m_hidingEditor = false;  // the editor is being closed: focus moves are not commits
};

}  // namespace corvane
