#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "model/catalogue.h"
#include "panels/live_tune.h"

class QSlider;
class QWidget;

namespace corvane {

class TuningImage;
class UpDown;
class ValueTextBox;

// One value of a group, edited by a slider, an up-down and a text box that
// always show the same number. The group's catalogue row and the element
// index say everything that differs between the groups: bounds, digit limit,
// width, value and selector bytes, and the live-tuning kind.
//
// The slider's change is the only path to the image and the radio: the
// buttons, the arrow keys and the commit all end by writing the slider, whose
// change is raised only when its value really changes. LiveTuneEnabled guards
// it against the nested changes it raises itself and against the refresh.
// Each change is one edit of the document; the changes of one value merge
// into one undo step until the slider is released or the text box is left.
class PointEditor : public QObject {
public:
    // The controls are created as children of `panel`, named after the group
    // code and the element ("SldGGL_2", "UDGGL_2", "TxtGGL_2"); a one-element
    // group's controls carry no index ("Sld1846").
    PointEditor(const ParameterGroup& group, int element, const PanelContext& context,
                QWidget* panel);

    const EditorSpec& row() const { return m_spec; }
    const ParameterGroup& group() const { return m_group; }
    int element() const { return m_element; }
    int point() const;
    QSlider* slider() const { return m_slider; }
    UpDown* upDown() const { return m_upDown; }
    ValueTextBox* textBox() const { return m_text; }

    // Shows which point (or SF row) was edited last; run by the text change
    // while PointMarkerEnabled is set.
    void setMarker(std::function<void(int point)> showMarker) {
        m_showMarker = std::move(showMarker);
    }
    // Names the controls for a screen reader in a language: the text box by
    // the group's title and `detail` (the point's label, the row), the slider
    // and the two buttons after it.
    void nameControls(const QString& detail, std::uint8_t languageId);
    // The SF transmit editor: each of its slider changes also sets `follower`
    // to value + `offset` and stores it, and the run starts once for both.
    void setFollower(PointEditor* follower, int offset);

    // The operations on the editor, run by the events of its controls.
    void sliderChange();
    void upButton();
    void downButton();
    void arrowKey(int direction);  // +1 up, -1 down
    void commit();
    void textChange();

    // The panel refresh: the text gets the value, then the slider and the
    // up-down get the number read back from the text; a control whose range
    // does not hold it keeps its value.
    void showValue(int value);
    // The refresh of this editor from its bytes, with the display clamp: a
    // stored value above the maximum shows as the maximum.
    void showStoredValue();
    // Visibility of the slider, the text box and the up-down.
    void setShown(bool shown);

protected:
    // Claims the slider's own keys (arrows, Page Up and Down, Home, End) for
    // the slider: no window shortcut uses them, and the search for one would
    // come before every step.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buttonStep(const QString& boundText);
    QString maximumText() const;
    QString minimumText() const;

    const ParameterGroup& m_group;
    const EditorSpec& m_spec;
    const int m_element;
    PanelContext m_context;
    QSlider* m_slider;
    UpDown* m_upDown;
    ValueTextBox* m_text;
    std::function<void(int)> m_showMarker;
    PointEditor* m_follower = nullptr;
    int m_followerOffset = 0;
};

}  // namespace corvane
