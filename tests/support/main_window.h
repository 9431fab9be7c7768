#pragma once

// A main window on real widgets with a settings store, dialogs, a port list and
// a program folder of the test's own (with CSWJ.dat copied from DEFAULT_DAT).
// One per test: set what differs, then start().

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mainwin/frm_main.h"
#include "mainwin/function_tree.h"
#include "storage/settings_store.h"
#include "support/fake_dialogs.h"

struct Window {
    QTemporaryDir dir;
    corvane::MemorySettingsBackend settings;
    std::unique_ptr<QSettings> portSettings;
    FakeDialogs dialogs;
    std::function<void(QDialog&)> modal = [](QDialog&) {};
    std::vector<QString> modalShown;  // object names of the dialogs run modal, in order
    std::unique_ptr<corvane::frmMain> w;
    std::string device;  // what every COMn opens; empty: the port map
    std::vector<std::string> ports{"COM1", "COM3"};  // the port dialog's list
    QString recordsPath;                             // empty: no records kept
    bool afterFirstPaint = false;

    explicit Window(bool withDefaultFile = true) {
        if (withDefaultFile) QFile::copy(DEFAULT_DAT, dir.filePath("CSWJ.dat"));
        portSettings = std::make_unique<QSettings>(dir.filePath("ports.conf"), QSettings::IniFormat);
    }
    // The stored language is Chinese when the window starts.
    void setChinese() {
        settings.setValue(corvane::kSettingsKey, "Language",
                          {corvane::StoredValue::Kind::Text, "1", 0});
    }
    corvane::frmMain& start() {
        corvane::MainWindowOptions o;
        o.programDir = dir.path();
        o.settings = &settings;
        o.portSettings = portSettings.get();
        o.dialogs = &dialogs;
        o.portList = [this] { return ports; };
        if (!device.empty()) {
            o.portResolver = [this](std::uint8_t, std::string&) -> std::optional<std::string> {
                return device;
            };
        }
        o.afterFirstPaint = afterFirstPaint;
        o.recordsPath = recordsPath;
        o.runModal = [this](QDialog& d) {
            modalShown.push_back(d.objectName());
            modal(d);
        };
        w = std::make_unique<corvane::frmMain>(o);
        w->load();
        w->show();
        return *w;
    }

    template <typename T = QWidget>
    T* find(const QString& name) const {
        T* found = w->findChild<T*>(name);
        if (!found) qWarning("no child named %s", qPrintable(name));
        return found;
    }
    QAction* action(const QString& name) const { return find<QAction>(name); }
    corvane::FunctionTree* tree() const { return find<corvane::FunctionTree>("TreeAdv"); }
    const corvane::TuningImage& image() const { return w->state().image(); }
    // Chooses a tree node with the mouse, as the technician does.
    void click(const QString& key) {
        QTreeWidgetItem* item = tree()->node(key);
        tree()->scrollToItem(item);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {},
                          tree()->visualItemRect(item).center());
    }
    QStringList visiblePanels() const {
        QStringList out;
        for (QWidget* p : w->findChildren<QWidget*>(QRegularExpression("^Pic"))) {
            if (p->isVisible()) out << p->objectName();
        }
        return out;
    }
    QString statusPort() const { return find<QLabel>("StatusBar1_Panel1")->text(); }
    QString status() const { return find<QLabel>("StatusMessage")->text(); }
    QString lastMessage() const {
        return dialogs.messages.empty() ? QString() : dialogs.messages.back().text;
    }
    // A file in the test's folder, and writing one there.
    QString file(const QString& name) const { return dir.filePath(name); }
    void write(const QString& name, const QByteArray& text) const {
        QFile f(file(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(name));
    }
};
