#pragma once

#include <QTreeWidget>
#include <cstdint>
#include <span>

#include "model/catalogue.h"

namespace corvane {

// The function tree TreeAdv: the catalogue's folders and one keyed node per
// group, which select the panels.
// NodeClick is raised for a node chosen by the mouse (also the node already
// selected) and for a node reached with the keyboard.
class FunctionTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit FunctionTree(QWidget* parent = nullptr);

    // Adds the nodes of the groups and their folders in their order, with their icons.
    void build(std::span<const ParameterGroup> groups = Groups());
    QTreeWidgetItem* node(const QString& key) const;
    static QString keyOf(const QTreeWidgetItem* item);
    // Icon index of a node (1..8); the branch nodes switch 4 <-> 3 on expand and collapse.
    static int iconOf(const QTreeWidgetItem* item);
    void setNodeText(const QString& key, const QString& text);
    // Selects a node without raising NodeClick.
    void selectQuietly(const QString& key);
    // The nodes' captions and the tree's name in a language, the tree made
    // wide enough for them.
    void applyTexts(std::uint8_t languageId);

signals:
    void nodeClick(const QString& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setIcon(QTreeWidgetItem* item, int index);
    void fitWidth(std::uint8_t languageId);
};

}  // namespace corvane
