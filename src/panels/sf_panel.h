#pragma once

#include <QWidget>
#include <array>

#include "panels/live_tune.h"

class QLabel;
class QRadioButton;

namespace corvane {

struct ParameterGroup;
class PointEditor;
class ValueTextBox;

// The frequency calibration panel PicSF: the transmit (TxtSF_0, SldSF_0,
// UDSF_0) and receive (element 1) calibration editors, the options OptSF_0/1
// that show which of them was edited last, the band's centre frequency in
// LabSF_3 and LabSF_4, and the offset box TxtSF1, which is never shown.
// A transmit change sets the receive value to transmit + 10 and sends once.
class SfPanel : public QWidget {
public:
    SfPanel(const ParameterGroup& group, const PanelContext& context, QWidget* parent);

    PointEditor* editor(int row) const { return m_editors.at(static_cast<std::size_t>(row)); }
    ValueTextBox* offsetBox() const { return m_offset; }

    void showCentre(const QString& text);
    // The editors' names in a language: the group's title and the row's
    // option (transmit, receive); run after the options' captions are set.
    void applyTexts(std::uint8_t languageId);
    // Refresh: the transmit option, the two editors and the offset box.
    void selectRow(int row);
    void showCalibration();
    void showOffset();
    // TxtSF_0, TxtSF_1, then the offset box.
    void commitAll();
    void commitOffset();

private:
    const ParameterGroup& m_group;
    PanelContext m_context;
    std::array<PointEditor*, 2> m_editors{};
    std::array<QRadioButton*, 2> m_options{};
    std::array<QLabel*, 6> m_labels{};
    ValueTextBox* m_offset;
};

}  // namespace corvane
