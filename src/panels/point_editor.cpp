/*
 * Joins a slider, an up-down and a text box into one editor for one value of a parameter group.
 * The slider is the way into the document: buttons, arrow keys and a committed text all set it,
 * and its change signal runs sliderChange, which writes the value, starts live tuning and brings
 * the other controls into line. LiveTuneEnabled, shared through the panel context, guards that
 * path; while it is off, moving the slider only moves the slider. A document step stays open over
 * a drag and is closed on release or commit.
 */
#include "panels/point_editor.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QSlider>
#include <QToolButton>
#include <QWidget>
#include <algorithm>

#include "model/named_values.h"
#include "model/tuning_document.h"
#include "panels/up_down.h"
#include "panels/value_text_box.h"
#include "panels/wheel_guard.h"
#include "panels/editor_flags.h"
#include "text/texts.h"

namespace corvane {

namespace {

QString controlName(const char* prefix, const EditorSpec& row, int element) {
    const QString code =
        QString::fromLatin1(row.code.data(), static_cast<qsizetype>(row.code.size()));
    // A group with a single element gets a name without an index, such as "Txt1846"; otherwise
    // ElementName adds the element's number.
    if (row.elements == 1) return QString::fromLatin1(prefix) + code;
    return ElementName(prefix, code, element);
}

}  // namespace

// The panel is the parent of the editor and its three controls and so deletes them; placing the
// controls in a layout is left to the panel.
PointEditor::PointEditor(const ParameterGroup& group, int element, const PanelContext& context,
                         QWidget* panel)
    : QObject(panel),
      m_group(group),
      m_spec(group.editor),
      m_element(element),
      m_context(context),
      m_slider(new QSlider(Qt::Horizontal, panel)),
      m_upDown(new UpDown(panel)),
      m_text(new ValueTextBox(group.editor.digits, panel)) {
    const EditorSpec& row = m_spec;
    const int minimum = EditorMinimum(row, element);
    const int maximum = EditorMaximum(row, element);

    m_slider->setObjectName(controlName("Sld", row, element));
    // The range is set before the signals are connected, so a value moved by the new limits does
    // not reach sliderChange and the document.
    m_slider->setRange(minimum, maximum);
    m_slider->setSingleStep(1);
    // About a sixteenth of the range: 0..255 gives 16, and 0..7 would give 0, so it is raised to
    // 1.
    m_slider->setPageStep(std::max(1, (maximum - minimum + 1) / 16));
    m_slider->setFocusPolicy(Qt::ClickFocus);
    m_slider->setMinimumWidth(220);
    IgnoreWheelUnlessFocused(m_slider);
    m_slider->installEventFilter(this);

    m_upDown->setObjectName(controlName("UD", row, element));
    m_upDown->setRange(minimum, maximum);

    m_text->setObjectName(controlName("Txt", row, element));
    m_text->setStepsOnArrows(true);
    m_text->setSelectAllOnFocus(true);
    m_text->setFixedWidth(TextBoxWidth(*m_text));
    m_text->setText(QString::number(m_slider->value()));

    // Every connection has the editor as its context, so none outlives it.
    connect(m_slider, &QSlider::valueChanged, this, [this] { sliderChange(); });
    // A drag ends its undo step when the slider is let go; a text box, when it is left.
    connect(m_slider, &QSlider::sliderReleased, this, [this] { m_context.document.closeStep(); });
    connect(m_upDown, &UpDown::upPressed, this, [this] { upButton(); });
    connect(m_upDown, &UpDown::downPressed, this, [this] { downButton(); });
    connect(m_text, &ValueTextBox::stepRequested, this, [this](int d) { arrowKey(d); });
    connect(m_text, &ValueTextBox::focusLeft, this, [this] { commit(); });
    connect(m_text, &QLineEdit::textChanged, this, [this] { textChange(); });
}

// Qt offers a key as ShortcutOverride before it tries shortcuts. Accepting it here makes the key
// arrive at the slider as an ordinary key press, so a shortcut on an arrow, Page, Home or End key
// does not take it away.
bool PointEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_slider || event->type() != QEvent::ShortcutOverride) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is ignored because it only tells where the key sits; with Ctrl, Shift or Alt
    // held the key stays open to shortcuts.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            event->accept();
            return true;
        default:
            return false;
    }
}

int PointEditor::point() const { return EditorPoint(m_spec, m_element); }

void PointEditor::nameControls(const QString& detail, std::uint8_t languageId) {
    const std::string_view title = languageId == 1 ? m_group.titleZh : m_group.titleEn;
    QString name = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
    if (!detail.isEmpty()) name += u' ' + detail;
    const auto named = [&](const TextPair& pattern) {
        return QString::fromStdString(FillText(Pick(pattern, languageId), {name.toStdString()}));
    };
    m_text->setAccessibleName(name);
    m_slider->setAccessibleName(named(kSliderName));
    m_upDown->upButton()->setAccessibleName(named(kStepUpName));
    m_upDown->downButton()->setAccessibleName(named(kStepDownName));
}

// The follower is not owned and must outlive its use here; null means there is none. It is shown
// at this editor's value plus the offset: 40 with an offset of 3 shows 43.
void PointEditor::setFollower(PointEditor* follower, int offset) {
    m_follower = follower;
    m_followerOffset = offset;
}

QString PointEditor::maximumText() const {
    return QString::number(EditorMaximum(m_spec, m_element));
}

QString PointEditor::minimumText() const {
    return QString::number(EditorMinimum(m_spec, m_element));
}

void PointEditor::sliderChange() {
    EditorFlags& flags = m_context.flags;
    // Also stops the nested call when a handler below moves another slider that shares these
    // flags.
    if (!flags.LiveTuneEnabled) return;
    // Off until this change has been handled, so the nested changes it raises
    // write and send nothing; on again however the handling ends.
    const QScopedValueRollback quiet(flags.LiveTuneEnabled, false);

    const int v = m_slider->value();
    // The nested change of the follower's slider does nothing: the flag is off.
    if (m_follower != nullptr) m_follower->m_slider->setValue(v + m_followerOffset);
    EditEditorValue(m_context.document, m_group, m_element, v);

    // The radio hears of the change first (its frame is written within the
    // start when the line is free); the text boxes and up-downs follow.
    if (m_group.live.kind != kind::None && m_context.startLiveTune) {
        // The flag is on again just while the run starts, then returns to off at the end of this
        // block, so the text boxes and up-downs below are still updated quietly.
        const QScopedValueRollback live(flags.LiveTuneEnabled, true);
        m_context.startLiveTune(m_group.live.kind);
    }
    m_text->showText(QString::number(v));
    m_upDown->setValue(v);
    if (m_follower != nullptr) {
        m_follower->m_text->showText(QString::number(v + m_followerOffset));
        m_follower->m_upDown->setValue(v + m_followerOffset);
    }
}

void PointEditor::buttonStep(const QString& boundText) {
    // At the limit the slider is left alone, so this press writes and sends nothing.
    if (m_text->text() == boundText) {
        m_text->setText(boundText);
    } else {
        // The up-down's value is taken as it stands, with no step added here; arrowKey has to add
        // its own.
        const int v = m_upDown->value();
        m_slider->setValue(v);
        m_text->setText(QString::number(v));
    }
    m_text->setCursorPosition(0);
    // Taking the focus selects the whole text; a box that has it already keeps
    // the caret at the start.
    if (!m_text->hasFocus()) m_text->setFocus(Qt::OtherFocusReason);
}

void PointEditor::upButton() { buttonStep(maximumText()); }

void PointEditor::downButton() { buttonStep(minimumText()); }

void PointEditor::arrowKey(int direction) {
    const int minimum = EditorMinimum(m_spec, m_element);
    const int maximum = EditorMaximum(m_spec, m_element);
    int n = 0;
    if (direction > 0) {
        // Steps from the up-down's value, not from typed text that is not committed yet: with 7 in
        // the up-down and "12" typed, Up gives 8. A text equal to the limit stays there.
        n = m_text->text() == maximumText() ? maximum : std::min(m_upDown->value() + 1, maximum);
    } else {
        n = m_text->text() == minimumText() ? minimum : std::max(m_upDown->value() - 1, minimum);
    }
    m_text->setText(QString::number(n));
    // All three controls are set directly, because sliderChange does not bring them into line when
    // the flag is off or the slider already has this value.
    m_upDown->setValue(n);
    m_slider->setValue(n);
    m_text->selectAll();
}

void PointEditor::commit() {
    // Within 0..15, "200" becomes 15 and an empty text becomes 0; the box is then rewritten with
    // the value in use.
    const int v = CommittedValue(m_text->text(), EditorMinimum(m_spec, m_element),
                                 EditorMaximum(m_spec, m_element));
    m_text->showText(QString::number(v));
    // QSlider signals only a real change, so leaving a box whose value is the same writes nothing.
    m_slider->setValue(v);
    m_upDown->setValue(v);
    // Comes last, so that the write raised by the slider still belongs to the step being closed.
    m_context.document.closeStep();
}

void PointEditor::textChange() {
    if (m_context.flags.PointMarkerEnabled && m_showMarker) m_showMarker(point());
}

// With LiveTuneEnabled on, moving the slider here runs sliderChange and writes to the document; a
// caller that only wants to display a value needs the flag off.
void PointEditor::showValue(int value) {
    m_text->showText(QString::number(value));
    // Reads the value back from the box with limits wider than the editor's, so a value outside
    // the editor's range is not pulled into it.
    const int shown = CommittedValue(m_text->text(), 0, 65535);
    // QSlider would clamp such a value: for a range of 0..15, 20 would move it to 15. It keeps its
    // position instead while the box shows 20.
    if (shown >= m_slider->minimum() && shown <= m_slider->maximum()) m_slider->setValue(shown);
    m_upDown->setValue(shown);
}

void PointEditor::showStoredValue() {
    const int stored = EditorStoredValue(m_context.document.image(), m_spec, m_element);
    // What is shown may differ from the stored value, so the display rule is applied between
    // reading and showing.
    showValue(EditorDisplayValue(m_spec, m_element, stored));
}

// The editor is a plain QObject without a visibility of its own, so each control is switched
// separately; their values do not change.
void PointEditor::setShown(bool shown) {
    m_slider->setVisible(shown);
    m_text->setVisible(shown);
    m_upDown->setVisible(shown);
}

}  // namespace corvane
