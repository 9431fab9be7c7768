#pragma once

#include <QWidget>
#include <vector>

#include "model/catalogue.h"
#include "panels/live_tune.h"

class QLabel;
class QGridLayout;
class QVBoxLayout;

namespace corvane {

class PointChart;
class PointEditor;
class ValueBox;

// The panel of a group with values per point (GGL, DGL, ST, SQ0K, SQ9K, SQ9G,
// QTDQT), built from its catalogue row: one row per point with the point's
// label, its editors (one, or two side by side) and its marker, then the
// group's value boxes, with the group's curve beside the points. Column headers are LabX_0 ("Tunning frequency") and
// LabX_1 (LabX_1 and LabX_2 for two values per point); the point labels
// follow them.
class PointPanel : public QWidget {
public:
    PointPanel(const ParameterGroup& group, const PanelContext& context, QWidget* parent);

    const ParameterGroup& group() const { return m_group; }
    const EditorSpec& row() const { return m_spec; }
    const std::vector<PointEditor*>& editors() const { return m_editors; }  // by element
    QLabel* pointLabel(int point) const {
        return m_pointLabels.at(static_cast<std::size_t>(point));
    }
    PointChart* chart() const { return m_chart; }

    // Room below the points for a panel's other controls.
    void addSection(QLayout* section);

    // The point labels and the visibility of the points for a band.
    void showPointLabels(double lowerMhz, double upperMhz);
    // Every editor from the image, then the value boxes.
    void showStoredValues();
    // Commits every editor in element order, then the value boxes.
    void commitAll();
    // The texts of the panel's own parts (the curve, the editors' names) in a language.
    void applyTexts(std::uint8_t languageId);

private:
    void showMarker(int point);
    // Each editor named by its point's label (and its column's header where a
    // point has two values), after the group's title.
    void nameEditors();
    // The group's value boxes below the points, two labelled boxes to a row;
    // they are committed after the editors, in order.
    void addValueBoxes(const PanelContext& context);

    const ParameterGroup& m_group;
    const EditorSpec& m_spec;
    QGridLayout* m_grid;
    QVBoxLayout* m_outer;
    std::vector<PointEditor*> m_editors;
    std::vector<int> m_columns;  // by element: the editor's column within its point
    std::uint8_t m_language = 0;
    std::vector<QLabel*> m_pointLabels;
    std::vector<QLabel*> m_markers;
    std::vector<ValueBox*> m_valueBoxes;
    PointChart* m_chart = nullptr;
};

}  // namespace corvane
