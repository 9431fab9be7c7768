// Every window of the tool as a screen reader meets it: each input on show has
// a name of its own, taken from its label, in the language on show (also after
// a switch of language in the running window).

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <functional>
#include <map>
#include <vector>

#include "autotune/frm_auto_tune.h"
#include "autotune/frm_targets.h"
#include "e2e/e2e_support.h"
#include "model/catalogue.h"
#include "station/frm_station.h"

using namespace corvane;
using namespace e2e;

namespace {

// A widget a technician types into, chooses from or presses.
bool isInput(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QTextEdit*>(w) ||
           (qobject_cast<const QAbstractItemView*>(w) && w->focusPolicy() != Qt::NoFocus);
}

// The name a screen reader says for `w`. A combo box is the one exception:
// on this platform Qt gives its current entry as its name and names it by
// its label relation, so that a reader says "Connection, combo box, Network".
QString accessibleName(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (a == nullptr) return {};
    if (qobject_cast<QComboBox*>(w)) {
        QStringList labels;
        for (const auto& [label, relation] : a->relations(QAccessible::Label)) {
            if (qobject_cast<QLabel*>(label->object()))
                labels << label->text(QAccessible::Name).trimmed();
        }
        return labels.join(u' ');
    }
    return a->text(QAccessible::Name).trimmed();
}

QString describe(const QWidget* w) {
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

// What a screen reader would stumble over in `window`: inputs on show
// without a name, and names that two inputs share. `within` narrows the walk
// to a part of the window (the traffic monitor's dock); `skip` leaves a part out.
QStringList namingFaults(QWidget* window, QWidget* within = nullptr, QWidget* skip = nullptr) {
    QWidget* root = within ? within : window;
    QStringList faults;
    std::map<QString, QWidget*> named;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!isInput(w) || !w->isVisibleTo(window)) continue;
        if (skip && (w == skip || skip->isAncestorOf(w))) continue;
        // The parts of a combo or spin box are spoken as the box; Qt's own
        // helpers (the menu bar's extension button) are named by Qt.
        if (qobject_cast<QComboBox*>(w->parentWidget()) ||
            qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            continue;
        if (w->objectName().startsWith(QLatin1String("qt_"))) continue;
        if (w->parentWidget() && w->parentWidget()->inherits("QComboBoxPrivateContainer")) continue;
        const QString name = accessibleName(w);
        if (name.isEmpty()) {
            faults << describe(w) + " has no name";
            continue;
        }
        // "Co&nnect" or "连接(&N)" keeps its access key's mark; "Power & Echo" is plain text.
        if (name.contains(QRegularExpression("&[^\\s&]")))
            faults << describe(w) + " is named with its access key: " + name;
        const auto [it, fresh] = named.emplace(name, w);
        if (!fresh)
            faults << describe(w) + " and " + describe(it->second) + " are both named \"" + name +
                          '"';
    }
    return faults;
}

// The window with the records open and the language chosen from its menu
// (so that the texts are set again, as a technician's switch does).
struct Bench {
    Rig rig;
    Window f;
    void start(int language) {
        f.start(rig);
        if (language == 1) f.action("mnuLan_CHS")->trigger();
    }
    // Opens a modal window from its menu item and looks at it as it shows,
    // then after each of `changes` (a choice that shows other fields).
    QStringList modalFaults(const char* action,
                            const std::vector<std::function<void(QDialog&)>>& changes = {}) {
        QStringList faults;
        bool opened = false;
        f.modal = [&](QDialog& d) {
            d.show();
            opened = true;
            faults = namingFaults(&d);
            for (const auto& change : changes) {
                change(d);
                faults << namingFaults(&d);
            }
        };
        f.action(action)->trigger();
        f.modal = [](QDialog&) {};
        if (!opened) faults << QString("%1 opened no window").arg(action);
        return faults;
    }
};

}  // namespace

class TestE2eAccessibility : public QObject {
    Q_OBJECT
  private slots:
    void everyInputIsNamed_data();
    void everyInputIsNamed();
    void namesFollowTheLanguage();
};

void TestE2eAccessibility::everyInputIsNamed_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("language");
    const QStringList windows{"main window", "traffic monitor", "port dialog", "About",
                              "History",     "Auto-Tune",       "targets",     "Station Mode"};
    for (int language : {0, 1}) {
        for (const QString& w : windows) {
            QTest::newRow(qPrintable(w + (language == 1 ? " (Chinese)" : " (English)")))
                << w << language;
        }
    }
}

void TestE2eAccessibility::everyInputIsNamed() {
    QFETCH(QString, window);
    QFETCH(int, language);
    Bench b;
    b.start(language);
    QStringList faults;
    if (window == "main window") {
        // Each panel in turn, the traffic monitor left to its own row.
        b.f.action("mnuViewTraffic")->setChecked(false);
        for (const TreeNode& node : TreeNodes()) {
            if (node.group == nullptr) continue;
            b.f.click(
                QString::fromLatin1(node.key.data(), static_cast<qsizetype>(node.key.size())));
            for (const QString& fault : namingFaults(b.f.w.get())) {
                faults << QString::fromLatin1(node.key.data(),
                                              static_cast<qsizetype>(node.key.size())) +
                              ": " + fault;
            }
        }
        faults.removeDuplicates();
    } else if (window == "traffic monitor") {
        b.f.action("mnuViewTraffic")->trigger();
        auto* dock = b.f.w->findChild<QDockWidget*>();
        QVERIFY(dock && dock->isVisible());
        faults = namingFaults(b.f.w.get(), dock);
    } else if (window == "port dialog") {
        faults = b.modalFaults("mnuSetup_COM");
    } else if (window == "About") {
        faults = b.modalFaults("mnuHelp_About");
    } else if (window == "History") {
        faults = b.modalFaults("mnuFileHistory");
    } else if (window == "Auto-Tune") {
        // The network fields, then the serial ones.
        faults = b.modalFaults("mnuToolsAutoTune", {[](QDialog& d) {
                                   auto* connection = d.findChild<QComboBox*>("CmbConnection");
                                   connection->setCurrentIndex(connection->findData("serial"));
                               }});
    } else if (window == "targets") {
        frmTargets targets(DefaultTargets(), b.f.dialogs, static_cast<std::uint8_t>(language));
        targets.show();
        faults = namingFaults(&targets);
    } else if (window == "Station Mode") {
        faults = b.modalFaults("mnuToolsStation");
    }
    // Every fault on its own line: a test message is cut after a few hundred characters.
    for (const QString& fault : faults) qInfo("%s", qPrintable(fault));
    QVERIFY2(
        faults.isEmpty(),
        qPrintable(QString("%1 faults, the first: %2").arg(faults.size()).arg(faults.value(0))));
}

// A switch of language names the inputs anew, and back again.
void TestE2eAccessibility::namesFollowTheLanguage() {
    Bench b;
    b.start(0);
    b.f.click("A2");
    const auto names = [&] {
        std::map<QString, QString> byWidget;
        for (const char* name : {"TxtGGL_0", "SldGGL_0", "TreeAdv"})
            byWidget[name] = accessibleName(b.f.find(name));
        byWidget["up"] =
            accessibleName(b.f.find("TxtGGL_0")->parentWidget()->findChild<QWidget*>("up"));
        return byWidget;
    };
    const auto english = names();
    QCOMPARE(english.at("TxtGGL_0"), QString("High Power ") + b.f.find<QLabel>("LabGGL_2")->text());
    QCOMPARE(english.at("SldGGL_0"), english.at("TxtGGL_0") + " slider");
    QCOMPARE(english.at("up"), english.at("TxtGGL_0") + " up");
    b.f.action("mnuLan_CHS")->trigger();
    const auto chinese = names();
    QCOMPARE(chinese.at("TxtGGL_0"), QString("高功率 ") + b.f.find<QLabel>("LabGGL_2")->text());
    QCOMPARE(chinese.at("SldGGL_0"), chinese.at("TxtGGL_0") + " 滑块");
    QCOMPARE(chinese.at("TreeAdv"), QString("功能"));
    b.f.action("mnuLan_Eng")->trigger();
    QVERIFY(names() == english);
}

QTEST_MAIN(TestE2eAccessibility)
#include "test_e2e_accessibility.moc"
