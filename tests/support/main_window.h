#pragma once

// A main window on real widgets with a settings store, dialogs, a port list and
// a program folder of the test's own (with CSWJ.dat copied from DEFAULT_DAT).
// One per test: set what differs, then start().

#include <QDialog>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/settings_store.h"
#include "support/fake_dialogs.h"
#include "support/window_view.h"

struct Window : WindowView {
    QTemporaryDir dir;
    corvane::MemorySettingsBackend settings;
    std::unique_ptr<QSettings> portSettings;
    FakeDialogs dialogs;
    std::function<void(QDialog&)> modal = [](QDialog&) {};
    std::vector<QString> modalShown;  // object names of the dialogs run modal, in order
    std::string device;  // what every COMn opens; empty: the port map
    std::vector<std::string> ports{"COM1", "COM3"};  // the port dialog's list
    QString recordsPath;                             // empty: no records kept
    bool afterFirstPaint = false;
    // The link's waits; a test whose radio answers a whole-image run gives
    // the patient ones, so that a loaded machine's late answer is no retry.
    corvane::LinkTimeouts linkTimeouts;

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
        o.linkTimeouts = linkTimeouts;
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

    QStringList visiblePanels() const {
        QStringList out;
        for (QWidget* p : w->findChildren<QWidget*>(QRegularExpression("^Pic"))) {
            if (p->isVisible()) out << p->objectName();
        }
        return out;
    }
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
