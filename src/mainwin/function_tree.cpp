#include "mainwin/function_tree.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QStyle>
#include <algorithm>

#include "mainwin/drawn_icons.h"
#include "platform/qt_text.h"
#include "text/texts.h"

namespace corvane {

namespace {

constexpr int kKeyRole = Qt::UserRole;
constexpr int kIconRole = Qt::UserRole + 1;

QIcon iconForIndex(int index) {
    switch (index) {
        case 2: return MakeDrawnIcon(DrawnIcon::Radio);
        case 3: return MakeDrawnIcon(DrawnIcon::FolderOpen);
        case 4: return MakeDrawnIcon(DrawnIcon::Folder);
        case 5: return MakeDrawnIcon(DrawnIcon::Reload);
        case 6: return MakeDrawnIcon(DrawnIcon::Read);
        case 7: return MakeDrawnIcon(DrawnIcon::Write);
        case 8: return MakeDrawnIcon(DrawnIcon::List);
        default: return MakeDrawnIcon(DrawnIcon::Page);
    }
}

}  // namespace

FunctionTree::FunctionTree(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("TreeAdv");
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        if (item) emit nodeClick(keyOf(item));
    });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (iconOf(item) == 4) setIcon(item, 3);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (iconOf(item) == 3) setIcon(item, 4);
    });
}

void FunctionTree::build(std::span<const ParameterGroup> groups) {
    clear();
    const auto text = [](std::string_view s) {
        return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
    };
    for (const TreeNode& row : TreeNodes(groups)) {
        QTreeWidgetItem* item = row.parentKey.empty()
                                    ? new QTreeWidgetItem(this)
                                    : new QTreeWidgetItem(node(text(row.parentKey)));
        item->setData(0, kKeyRole, text(row.key));
        setIcon(item, row.icon);
    }
}

QTreeWidgetItem* FunctionTree::node(const QString& key) const {
    for (QTreeWidgetItemIterator it(const_cast<FunctionTree*>(this)); *it; ++it) {
        if (keyOf(*it) == key) return *it;
    }
    return nullptr;
}

QString FunctionTree::keyOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kKeyRole).toString() : QString();
}

int FunctionTree::iconOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kIconRole).toInt() : 0;
}

void FunctionTree::setIcon(QTreeWidgetItem* item, int index) {
    item->setData(0, kIconRole, index);
    item->setIcon(0, iconForIndex(index));
}

void FunctionTree::setNodeText(const QString& key, const QString& text) {
    if (QTreeWidgetItem* item = node(key)) item->setText(0, text);
}

void FunctionTree::selectQuietly(const QString& key) {
    QTreeWidgetItem* item = node(key);
    if (!item) return;
    const QSignalBlocker block(this);
    setCurrentItem(item);
}

void FunctionTree::keyPressEvent(QKeyEvent* event) {
    QTreeWidgetItem* before = currentItem();
    QTreeWidget::keyPressEvent(event);
    QTreeWidgetItem* after = currentItem();
    // Moving to another node with the keyboard chooses it, as a click does;
    // Enter and Space choose the node that is already selected.
    const bool confirm = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                         event->key() == Qt::Key_Space;
    if (after && (after != before || confirm)) emit nodeClick(keyOf(after));
}

void FunctionTree::applyTexts(std::uint8_t languageId) {
    for (const auto& t : TreeTexts()) setNodeText(q(t.key), q(Pick(t.text, languageId)));
    setAccessibleName(q(Pick(kFunctionTreeName, languageId)));
    fitWidth(languageId);
}

void FunctionTree::fitWidth(std::uint8_t languageId) {
    // Wide enough for the longest node caption in the language on show (made
    // again when it changes), so that a panel with two columns cannot squeeze
    // the names. The other language's captions are not measured: in English
    // that would load a Chinese font (megabytes, and time at start) for text
    // that is not on screen.
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const TreeNode& n : TreeNodes()) {
        const TreeText* text = nullptr;
        for (const auto& t : TreeTexts()) {
            if (t.key == n.key) text = &t;
        }
        if (text == nullptr) continue;
        int depth = 0;
        for (std::string_view parent = n.parentKey; !parent.empty(); ++depth) {
            std::string_view next;
            for (const TreeNode& p : TreeNodes()) {
                if (p.key == parent) next = p.parentKey;
            }
            parent = next;
        }
        {
            const std::string_view caption = languageId == 1 ? text->text.zh : text->text.en;
            const int w = metrics.horizontalAdvance(q(caption)) + indentation() * (depth + 1) +
                          iconSize().width() + 16;
            widest = std::max(widest, w);
        }
    }
    setMinimumWidth(widest + 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

}  // namespace corvane
