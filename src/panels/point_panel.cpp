/*
 * Builds the panel of one catalogue group and moves values between its editors and the document's
 * image. The constructor lays out a grid with one row per point, places the chart and then appends
 * the value boxes. After that, showStoredValues fills the controls from the image and commitAll
 * takes pending text back. An editor reports a change through the marker callback, which ends in
 * showMarker and updates the markers and the chart. The editors' spoken names depend on the
 * language and on the point labels, so applyTexts and showPointLabels both finish with
 * nameEditors.
 */
#include "panels/point_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include "panels/marker.h"
#include "panels/point_chart.h"
#include "panels/point_editor.h"
#include "panels/up_down.h"
#include "panels/value_box.h"
#include "panels/value_text_box.h"

namespace corvane {

namespace {

// Both layouts put two values on one point's row. The answer decides the number of grid columns,
// the place of the chart and whether a name needs its column's header.
bool twoPerPoint(const EditorSpec& group) {
    return group.layout == EditorLayout::TwoPerPoint || group.layout == EditorLayout::TwoColumns;
}

// The object name is the key by which TuningPanels::applyTexts finds the label again. Plain text
// keeps a caption containing markup characters from being rendered as rich text.
QLabel* makeLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

// The group row is kept by reference, here and in the editors, so it has to outlive the panel.
PointPanel::PointPanel(const ParameterGroup& row, const PanelContext& context, QWidget* parent)
    : QWidget(parent),
      m_group(row),
      m_spec(row.editor),
      m_grid(new QGridLayout),
      m_outer(new QVBoxLayout(this)) {
    const EditorSpec& group = m_spec;
    const QString code =
        QString::fromLatin1(group.code.data(), static_cast<qsizetype>(group.code.size()));
    setObjectName(QStringLiteral("Pic") + code);
    // The curve beside the points, at their top; under them where two values
    // per point already take the width.
    m_chart = new PointChart(m_group, context.document, this);
    if (twoPerPoint(m_spec)) {
        m_outer->addLayout(m_grid);
        m_outer->addSpacing(8);
        m_outer->addWidget(m_chart, 0, Qt::AlignLeft);
    } else {
        auto* top = new QHBoxLayout;
        top->addLayout(m_grid, 1);
        top->addSpacing(12);
        top->addWidget(m_chart, 0, Qt::AlignTop);
        m_outer->addLayout(top);
    }
    m_outer->addStretch(1);
    m_grid->setHorizontalSpacing(8);

    // Columns: point label, then slider, up-down and text box per value, then the marker.
    const int values = twoPerPoint(group) ? 2 : 1;
    // One value per point uses columns 1 to 3 and puts the marker in 4; with two values the second
    // slider starts at 4 and the marker moves to 7.
    const int markerColumn = 1 + 3 * values;
    // Label numbers 0 to `values` belong to the headers, so the first point's label is number 2
    // with one value per point and number 3 with two.
    const int firstPointLabel = 1 + values;

    m_grid->addWidget(makeLabel(ElementName("Lab", code, 0), this), 0, 0);
    for (int c = 0; c < values; ++c) {
        QLabel* header = makeLabel(ElementName("Lab", code, 1 + c), this);
        const std::string_view text = m_group.columnHeaders[static_cast<std::size_t>(c)];
        if (!text.empty()) {
            header->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
        }
        // The header spans the slider, up-down and text box of its value; for c = 1 that is
        // columns 4 to 6.
        m_grid->addWidget(header, 0, 1 + 3 * c, 1, 3);
    }

    // Sized in advance because the loop below goes by point, while both vectors are indexed by
    // element.
    m_editors.resize(static_cast<std::size_t>(group.elements), nullptr);
    m_columns.resize(static_cast<std::size_t>(group.elements), 0);
    // Row by row, so that Tab runs through the text boxes point after point.
    for (int p = 0; p < kPoints; ++p) {
        QLabel* label = makeLabel(ElementName("Lab", code, firstPointLabel + p), this);
        m_pointLabels.push_back(label);
        m_grid->addWidget(label, p + 1, 0);
        int column = 0;
        for (int e = 0; e < group.elements; ++e) {
            // Elements of the same point get their columns in ascending element order. Every
            // element must map to a point from 0 to kPoints - 1: a slot that is never filled stays
            // null, and the loops over m_editors use the pointers without a check.
            if (EditorPoint(group, e) != p) continue;
            auto* editor = new PointEditor(m_group, e, context, this);
            editor->setMarker([this](int point) { showMarker(point); });
            m_editors[static_cast<std::size_t>(e)] = editor;
            m_columns[static_cast<std::size_t>(e)] = column;
            m_grid->addWidget(editor->slider(), p + 1, 1 + 3 * column);
            m_grid->addWidget(editor->upDown(), p + 1, 2 + 3 * column);
            m_grid->addWidget(editor->textBox(), p + 1, 3 + 3 * column);
            ++column;
        }
        QLabel* marker = MakeMarker(ElementName("Img", code, p), this);
        m_markers.push_back(marker);
        m_grid->addWidget(marker, p + 1, markerColumn);
    }
    // Spare width goes to the sliders, in column 1 and, with two values, column 4.
    m_grid->setColumnStretch(1, 1);
    if (values == 2) m_grid->setColumnStretch(4, 1);
    addValueBoxes(context);
}

void PointPanel::addValueBoxes(const PanelContext& context) {
    const std::vector<const ValueBoxSpec*> rows = ValueBoxesOf(m_group.code);
    if (rows.empty()) return;
    constexpr int columns = 2;
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    int index = 0;
    for (const ValueBoxSpec* boxRow : rows) {
        auto* box = new ValueBox(*boxRow, context, this);
        m_valueBoxes.push_back(box);
        const int row = index / columns;
        // A box takes two columns, caption and text. Index 3 gives row 1 with its caption in
        // column 2 and its text box in column 3.
        const int column = 2 * (index % columns);
        grid->addWidget(box->caption(), row, column);
        grid->addWidget(box->textBox(), row, column + 1);
        ++index;
    }
    // The empty column after the last box takes the spare width and keeps the boxes to the left.
    grid->setColumnStretch(2 * columns, 1);
    addSection(grid);
}

// Needs the stretch to be the last item of m_outer already, so the constructor adds it before the
// value boxes. Later sections land under earlier ones.
void PointPanel::addSection(QLayout* section) {
    // Below the points and above the stretch that keeps the panel at the top.
    m_outer->insertSpacing(m_outer->count() - 1, 12);
    // The spacing has raised the count by one, so count() - 1 is again the index of the stretch.
    // With four items, the spacing goes in at 3 and the section at 4, which leaves the stretch at
    // 5.
    m_outer->insertLayout(m_outer->count() - 1, section);
}

// `point` counts from 0; a number that matches no marker hides them all.
void PointPanel::showMarker(int point) {
    // Only a marker whose visibility changes is touched: hiding and showing
    // the one already on show would lay the whole window out anew on every
    // change of a value.
    for (std::size_t i = 0; i < m_markers.size(); ++i) {
        m_markers[i]->setVisible(static_cast<int>(i) == point);
    }
    m_chart->setCurrentPoint(point);
}

void PointPanel::applyTexts(std::uint8_t languageId) {
    // Kept because showPointLabels renames the editors later without being given a language.
    m_language = languageId;
    m_chart->setLanguage(languageId);
    nameEditors();
}

void PointPanel::nameEditors() {
    for (std::size_t e = 0; e < m_editors.size(); ++e) {
        PointEditor* editor = m_editors[e];
        const QString label = pointLabel(editor->point())->text();
        // Until a label has text, the point's number counted from 1 stands in for it.
        QString name = label.isEmpty() ? QString::number(editor->point() + 1) : label;
        // Without this part, the two editors of a point would carry the same name. A column
        // without a header is named by its number, so the second value of an unlabelled first
        // point becomes "1 2".
        if (twoPerPoint(m_spec)) {
            const std::string_view header =
                m_group.columnHeaders[static_cast<std::size_t>(m_columns[e])];
            name += u' ' +
                    (header.empty()
                         ? QString::number(m_columns[e] + 1)
                         : QString::fromUtf8(header.data(), static_cast<qsizetype>(header.size())));
        }
        editor->nameControls(name, m_language);
    }
}

void PointPanel::showPointLabels(double lowerMhz, double upperMhz) {
    for (int p = 0; p < kPoints; ++p) {
        const bool shown = PointShown(lowerMhz, upperMhz, p);
        QLabel* label = pointLabel(p);
        label->setVisible(shown);
        // Hidden editors keep their values and their bytes.
        for (PointEditor* editor : m_editors) {
            if (editor->point() == p) editor->setShown(shown);
        }
        label->setText(QString::fromStdString(PointLabel(lowerMhz, p)));
    }
    m_chart->setBand(lowerMhz, upperMhz);
    // Has to follow the loop, because the names are read from the label texts set there.
    nameEditors();
}

// Filling moves the sliders, so the caller has to hold LiveTuneEnabled off, as
// TuningPanels::Refreshdata does; otherwise a slider change would count as an edit.
void PointPanel::showStoredValues() {
    for (PointEditor* editor : m_editors) editor->showStoredValue();
    for (ValueBox* box : m_valueBoxes) box->showValue();
}

// Editors of hidden points are committed too. A commit that leaves its slider where it was makes
// no edit, since the slider reports only real changes.
void PointPanel::commitAll() {
    for (PointEditor* editor : m_editors) editor->commit();
    for (ValueBox* box : m_valueBoxes) box->commit();
}

}  // namespace corvane
