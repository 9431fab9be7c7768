#pragma once

// What a test reads and does on a main window it has started: its children
// by object name, the function tree, the image it holds.

#include <QAction>
#include <QLabel>
#include <QTreeWidgetItem>
#include <QtTest>
#include <memory>

#include "mainwin/frm_main.h"
#include "mainwin/function_tree.h"

struct WindowView {
    std::unique_ptr<corvane::frmMain> w;

    template <typename T = QWidget>
    T* find(const QString& name) const {
        T* found = w->findChild<T*>(name);
        if (!found) qWarning("no child named %s", qPrintable(name));
        return found;
    }
    QAction* action(const QString& name) const { return find<QAction>(name); }
    corvane::FunctionTree* tree() const { return find<corvane::FunctionTree>("TreeAdv"); }
    const corvane::TuningImage& image() const { return w->state().image(); }
    QString statusPort() const { return find<QLabel>("StatusBar1_Panel1")->text(); }
    // Chooses a tree node with the mouse, as the technician does; the node's
    // folder must be open.
    void click(const QString& key) {
        QTreeWidgetItem* item = tree()->node(key);
        tree()->scrollToItem(item);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {},
                          tree()->visualItemRect(item).center());
    }
};
