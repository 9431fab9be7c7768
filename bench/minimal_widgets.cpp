// The start-up benchmark's baseline: the least a Qt Widgets program of this
// kind does, a main window of the tool's size holding a tree, shown.
#include <QApplication>
#include <QMainWindow>
#include <QTreeWidget>

#include "startup_probe.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    corvane::bench::InstallStartupProbe();
    QMainWindow window;
    window.setCentralWidget(new QTreeWidget(&window));
    window.resize(1020, 660);
    window.show();
    return app.exec();
}
