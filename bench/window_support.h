#pragma once

// What the benchmarks of the whole window share: boxes answered at once, the
// main window's options for a radio behind COM9, the High Power panel chosen
// in the tree with the mouse, and a live change from a real key press.
#include <QAbstractSlider>
#include <QSettings>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <optional>

#include "bench_support.h"
#include "mainwin/frm_main.h"
#include "platform/dialogs.h"
#include "storage/settings_store.h"

namespace corvane::bench {

// Every box answered at once: messages dropped, questions answered `confirm`,
// no file chosen.
class QuietDialogs : public Dialogs {
  public:
    explicit QuietDialogs(bool confirm = false) : m_confirm(confirm) {}
    void message(Icon, const QString&, const QString&) override {}
    bool askRetryCancel(const QString&, const QString&) override { return false; }
    bool askConfirm(Icon, const QString&, const QString&, const QString&, const QString&) override {
        return m_confirm;
    }
    std::optional<QString> openFileName(const QString&) override { return std::nullopt; }
    std::optional<QString> saveFileName(const QString&, const QString&) override {
        return std::nullopt;
    }

  private:
    bool m_confirm;
};

// The main window's options for the radio on `link`: a port map in the file
// `portFile` that sends COM9 there, settings that choose COM9, the program
// folder of the benchmark (CSWJ.dat lies there) and `dialogs`.
struct WindowFixture {
    QSettings portMap;
    MemorySettingsBackend settings;
    MainWindowOptions options;

    WindowFixture(const QString& portFile, const QString& link, Dialogs& dialogs)
        : portMap(portFile, QSettings::IniFormat) {
        portMap.setValue("SerialPorts/COM9", link);
        portMap.sync();
        settings.setValue(kSettingsKey, "gbPort", {StoredValue::Kind::Text, "9", 0});
        options.programDir = QCoreApplication::applicationDirPath();
        options.settings = &settings;
        options.portSettings = &portMap;
        options.dialogs = &dialogs;
    }
};

// Clicks the tree node `caption` as a technician does, its group opened and
// the node scrolled into view; false when the tree has no such node.
inline bool clickTreeNode(frmMain& w, const QString& caption) {
    auto* tree = w.findChild<QTreeWidget*>("TreeAdv");
    const auto found = tree ? tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive)
                            : QList<QTreeWidgetItem*>{};
    if (found.isEmpty()) return false;
    if (found[0]->parent()) found[0]->parent()->setExpanded(true);
    tree->scrollToItem(found[0]);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(found[0]).center());
    return true;
}

// The slider `name` once it shows (a panel is built when it is first shown);
// nullptr when it has not shown within five seconds.
inline QAbstractSlider* shownSlider(frmMain& w, const char* name) {
    QAbstractSlider* slider = nullptr;
    const bool shown = waitUntil([&] {
        slider = w.findChild<QAbstractSlider*>(name);
        return slider && slider->isVisible();
    }, 5000);
    return shown ? slider : nullptr;
}

// Loads and shows the window, chooses High Power in the tree with the mouse
// once the window is exposed, and returns the panel's High Power slider once
// it shows; nullptr with what went wrong in `failure` otherwise.
inline QAbstractSlider* showHighPower(frmMain& w, const char*& failure) {
    w.load();
    w.show();
    if (!waitUntil([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }, 5000)) {
        failure = "no window";
        return nullptr;
    }
    if (!clickTreeNode(w, "High Power")) {
        failure = "no High Power node";
        return nullptr;
    }
    QAbstractSlider* slider = shownSlider(w, "SldGGL_3");
    if (!slider) failure = "the High Power panel did not show";
    return slider;
}

// One live change: Up or Down pressed on the focused slider through `window`,
// turning between 1000 and 3000, to the last byte of its frame at `radio`;
// nullopt when no frame arrived.
inline std::optional<double> keyToFrame(QWindow* window, const QAbstractSlider& slider,
                                        RadioThread& radio, int& direction) {
    if (slider.value() >= 3000) direction = -1;
    if (slider.value() <= 1000) direction = 1;
    const auto before = radio.frames();
    const auto start = Clock::now();
    QTest::keyClick(window, direction > 0 ? Qt::Key_Up : Qt::Key_Down);
    if (!waitUntil([&] { return radio.frames() > before; }, 2000)) return std::nullopt;
    return ms(radio.lastFrameAt() - start);
}

}  // namespace corvane::bench
