/*
 * Runs the real main window from start to exit through its menus, tree, keys and boxes, then
 * checks the widgets, the document's image, the stored settings and the faked dialogs. A Window
 * object carries what surrounds one program run; a test fills in settings, device and answers
 * before start, which builds the frmMain and returns it. Where a radio is needed, a RadioOnPty
 * answers at the far end of a pseudo-terminal, and the test waits with QTRY checks because the
 * link works through the event loop. Helpers compare all captions of two windows and measure
 * contrast in drawn pixels.
 */
#include <QtTest>

#include <sys/stat.h>

#include <set>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "mainwin/frm_main.h"
#include "support/image_poke.h"
#include "mainwin/function_tree.h"
#include "model/catalogue.h"
#include "storage/data_file.h"
#include "support/fake_dialogs.h"
#include "support/main_window.h"
#include "support/quick_link.h"
#include "support/radio_on_pty.h"
#include "widgets/elided_label.h"

using namespace corvane;

namespace {

// Loads the file afresh on each call, so a test may change its copy and still compare with an
// unchanged one.
TuningImage defaultImage() { return LoadTuningFile(DEFAULT_DAT, LoadForm::Open).image; }

// Every caption the window shows, keyed by where it is, for comparing languages.
QStringList captions(frmMain& w) {
    // Gathers one "name=text" entry for each caption, hidden widgets included, since findChildren
    // does not ask whether a widget is visible. Combo entries carry their index and table cells
    // their row and column, so a text that moved to another place shows as a difference.
    QStringList out;
    for (QWidget* c : w.findChildren<QWidget*>()) {
        const QString at = c->objectName();
        if (auto* l = qobject_cast<QLabel*>(c)) out << at + "=" + l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(c)) out << at + "=" + b->text();
        if (auto* cb = qobject_cast<QComboBox*>(c)) {
            for (int i = 0; i < cb->count(); ++i) out << at + "[" + QString::number(i) + "]=" + cb->itemText(i);
        }
        if (auto* t = qobject_cast<QTableWidget*>(c)) {
            for (int r = 0; r < t->rowCount(); ++r)
                for (int k = 0; k < t->columnCount(); ++k)
                    if (t->item(r, k)) out << at + QString("(%1,%2)=").arg(r).arg(k) + t->item(r, k)->text();
        }
        if (auto* m = qobject_cast<QMenu*>(c)) out << at + "=" + m->title();
    }
    for (QAction* a : w.findChildren<QAction*>()) out << a->objectName() + "=" + a->text() + "|" + a->toolTip();
    // The tree's nodes are items, not widgets, so findChildren misses them and they are walked
    // separately, each under its own key.
    for (QTreeWidgetItemIterator it(w.findChild<QTreeWidget*>("TreeAdv")); *it; ++it)
        out << FunctionTree::keyOf(*it) + "=" + (*it)->text(0);
    // Sorting takes out the order in which widgets were created, which differs between a window
    // that built its panels at the start and one that built them later.
    out.sort();
    return out;
}

// WCAG 2 relative luminance of a colour and the contrast ratio of two.
double luminance(const QColor& c) {
    // Turns one sRGB channel from 0..255 into linear light from 0 to 1. Dark values take the
    // straight part: 10 / 255 is 0.0392, below 0.04045, and gives about 0.003.
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

// The order of the two colours does not matter. Equal colours give 1, and white on black gives
// 1.05 / 0.05 = 21; the added 0.05 also keeps black from dividing by zero.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// An item's colours as drawn: its background is the commonest colour of its
// rectangle, its text the pixel there that stands out from it most.
struct DrawnColours {
    QColor background;
    QColor text;
};

// The rectangle must overlap the image, because with no pixel counted there is no commonest colour
// to read. Callers therefore pass items of a bar or menu that is on show.
DrawnColours drawnColours(const QImage& image, const QRect& rect) {
    std::map<QRgb, int> count;
    const QRect r = rect.intersected(image.rect());
    // QRect's bottom and right are the last row and column inside it, hence the comparisons with
    // <=.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++count[image.pixel(x, y)];
    const auto commonest = std::max_element(count.begin(), count.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
    // The text starts as the background itself, at contrast 1, and is replaced by whichever colour
    // stands out more. An item drawn in one flat colour thus reports 1:1 and fails the contrast
    // checks instead of passing by accident.
    DrawnColours out{QColor(commonest->first), QColor(commonest->first)};
    for (const auto& [rgb, n] : count) {
        if (contrast(QColor(rgb), out.background) > contrast(out.text, out.background)) out.text = QColor(rgb);
    }
    return out;
}

}  // namespace

// Keeps no fields: each test builds its own Window, so a test can be run alone by name. QtTest
// calls the slot ending in _data first and then runs the test once for each row.
class TestFrmMain : public QObject {
    Q_OBJECT
private slots:
    void firstStartWithoutSettings();
    void storedChineseFromTheFirstPaint();
    void panelsBuiltWhenFirstShown_data();
    void panelsBuiltWhenFirstShown();
    void runsBeforeThePanelsAreBuilt_data();
    void runsBeforeThePanelsAreBuilt();
    void toolbarIconsDrawnOnTheFirstPaint_data();
    void toolbarIconsDrawnOnTheFirstPaint();
    void missingDefaultFileStartsWithoutData();
    void shutdownWritesTheSettingsForTheNextStart();
    void menusToolbarAndColours_data();
    void menusToolbarAndColours();
    void menuOrderToolbarAndColours();
    void highlightedMenuItemStandsOut_data();
    void highlightedMenuItemStandsOut();
    void chineseAndBackIsAFreshEnglishStart();
    void qtOwnDialogsSpeakTheLanguage_data();
    void qtOwnDialogsSpeakTheLanguage();
    void languageCommandsAndPendingEdits();
    void treeNodesIconsAndOrder();
    void choosingPanels_data();
    void choosingPanels();
    void panelTitleFollowsTheLanguage_data();
    void panelTitleFollowsTheLanguage();
    void keyboardChoosesNodes();
    void leavingTheBandPanelChecksTheBand();
    void openAFile();
    void openRefusesWrongFiles_data();
    void openRefusesWrongFiles();
    void saveWritesTheImage();
    void saveOnTheBandPanelChecksFirst();
    void commandsOnTheBandPanelCheckTheBandFirst_data();
    void commandsOnTheBandPanelCheckTheBandFirst();
    void failedSaveIsReported();
    void saveRefusalSpeaksTheWindowLanguage_data();
    void saveRefusalSpeaksTheWindowLanguage();
    void portEntryNamingAnUnsetVariableFailsTheRun_data();
    void portEntryNamingAnUnsetVariableFailsTheRun();
    void portDialogFromTheMenu();
    void aboutBoxOwnedFromTheMenuOnly();
    void toolbarCommitsBeforeItsCommand();
    void exitAsksNothing();
    void destroyedOnShowWithTheTrafficMonitorOpen();
    void readFromTheRadioEnablesTheTree();
    void toolbarWriteCommitsThenWrites();
    void calibrationButtonStartsItsRun();
    void shortcutsInATextBox_data();
    void shortcutsInATextBox();
    void statusBarShowsWholeTexts_data();
    void statusBarShowsWholeTexts();
    void statusBarLeavesNoStaleWords();
    void statusBarFieldsInOrder();
    void commandsFollowTheDocument();
    void treeKeepsItsNamesWhole_data();
    void treeKeepsItsNamesWhole();
};

// Nothing is stored, so what shows is the built-in choice: English, COM1 and gbBTL 6, with the
// default file loaded, no panel open and the tree ready for use.
void TestFrmMain::firstStartWithoutSettings() {
    Window f;
    frmMain& w = f.start();
    QCOMPARE(w.windowTitle(), QString::fromUtf8("Corvane Tune — default data, not read from a radio"));
    QVERIFY(f.action("mnuLan_Eng")->isChecked());
    QVERIFY(!f.action("mnuLan_CHS")->isChecked());
    QCOMPARE(f.statusPort(), QString("COM1"));
    QCOMPARE(int(w.state().settings.gbBTL), 6);
    QVERIFY(w.state().image() == defaultImage());
    QVERIFY(f.tree()->isEnabled());
    QVERIFY(f.tree()->node("Root")->isExpanded());
    QVERIFY(!f.find<QLabel>("LabBT")->isVisible());
    QVERIFY(f.visiblePanels().isEmpty());
    QCOMPARE(w.state().CurrentPanel, std::uint16_t{0});
    QVERIFY(w.state().flags.LiveTuneEnabled);
    QVERIFY(w.state().flags.PointMarkerEnabled);  // the first refresh has run
    // The panels show the file: the high power of point 1.
    QCOMPARE(f.find<QLineEdit>("TxtGGL_0")->text(), QString("2600"));
    // In this grid cell (1, 1) is the band's lower edge and cell (1, 2) its upper edge, in MHz;
    // other tests type into the same two cells.
    QCOMPARE(f.find<QTableWidget>("GridFreqSet")->item(1, 2)->text(), QString("470"));
}

void TestFrmMain::storedChineseFromTheFirstPaint() {
    Window f;
    // Must be stored before start, which reads the settings while the window is being built; the
    // captions are then Chinese without any switch of language.
    f.settings.setValue(kSettingsKey, "Language", {StoredValue::Kind::Text, "1", 0});
    f.settings.setValue(kSettingsKey, "gbPort", {StoredValue::Kind::Text, "3", 0});
    frmMain& w = f.start();
    QVERIFY(f.action("mnuLan_CHS")->isChecked());
    QVERIFY(!f.action("mnuLan_Eng")->isChecked());
    QCOMPARE(f.find<QMenu>("mnuFile")->title(), QString(" 文件(&F)"));
    QCOMPARE(f.action("mnuFileExit")->text(), QString(" 退出(&X)"));
    QCOMPARE(f.tree()->node("Root")->text(0), QString("Corvane 电调"));
    QCOMPARE(f.statusPort(), QString("COM3"));
    QCOMPARE(int(w.state().settings.languageId), 1);
    // A value stored as a single blank reads as 0, not as the default.
    Window g;
    g.settings.setValue(kSettingsKey, "gbPort", {StoredValue::Kind::Text, " ", 0});
    g.start();
    QCOMPARE(g.statusPort(), QString("COM0"));
}

void TestFrmMain::panelsBuiltWhenFirstShown_data() {
    QTest::addColumn<QString>("language");  // the stored language: "0" or "1"
    QTest::addColumn<bool>("chooseFirst");  // a node is chosen before the first paint
    QTest::newRow("English, chosen after the paint") << "0" << false;
    QTest::newRow("Chinese, chosen after the paint") << "1" << false;
    QTest::newRow("a node chosen before the paint") << "0" << true;
}

// Compares a window that has its panels from the start with one that builds them when a node is
// first chosen. Both get the same language and the same choice, after which their captions, image
// and band must be equal.
void TestFrmMain::panelsBuiltWhenFirstShown() {
    QFETCH(QString, language);
    QFETCH(bool, chooseFirst);
    // The program's start: the panels come when one is first chosen, and
    // look as if they had been there from the start.
    Window eager;
    Window late;
    // With this set, start returns a window that has loaded its image but built no panel, as the
    // two checks after start show.
    late.afterFirstPaint = true;
    for (Window* f : {&eager, &late}) {
        f->settings.setValue(kSettingsKey, "Language",
                             {StoredValue::Kind::Text, language.toStdString(), 0});
    }
    eager.start();
    frmMain& w = late.start();
    QVERIFY(!w.findChild<QWidget*>("PicGGL"));
    QVERIFY(w.state().image() == defaultImage());
    // Makes Root current, which opens no panel, and then moves down with the keyboard, so the
    // choice takes the same path as a user's key press.
    const auto choose = [](Window& f) {
        f.tree()->setCurrentItem(f.tree()->node("Root"));
        QTest::keyClick(f.tree(), Qt::Key_Down);  // FreqSet & Knob: the band panel
    };
    if (chooseFirst) choose(late);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCoreApplication::processEvents();  // what the first paint left for afterwards
    // The first paint alone builds nothing: the panel exists at this point only if a node was
    // chosen before it.
    QCOMPARE(w.findChild<QWidget*>("PicGGL") != nullptr, chooseFirst);
    if (!chooseFirst) choose(late);
    choose(eager);
    QCOMPARE(late.visiblePanels(), QStringList{"PicCPU"});
    // A whole-window comparison, so a caption that late building forgot or left in the other
    // language shows up without being listed here.
    QCOMPARE(captions(w), captions(*eager.w));
    QCOMPARE(late.visiblePanels(), eager.visiblePanels());
    QCOMPARE(late.find<QLineEdit>("TxtGGL_0")->text(), QString("2600"));
    QVERIFY(w.state().image() == eager.w->state().image());
    // The stored band edge is not part of the image, so equal images would not show that late
    // building set it up as well.
    QCOMPARE(w.state().band.StoredBandHigh, eager.w->state().band.StoredBandHigh);
    QVERIFY(w.state().flags.LiveTuneEnabled && w.state().flags.PointMarkerEnabled);
    // Choosing a panel afterwards works as ever.
    late.click("A2");
    QCOMPARE(late.visiblePanels(), QStringList{"PicGGL"});
}

void TestFrmMain::runsBeforeThePanelsAreBuilt_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("read") << "mnuProgram_Read";
    QTest::newRow("write") << "mnuProgram_Write";
}

void TestFrmMain::runsBeforeThePanelsAreBuilt() {
    QFETCH(QString, command);
    // The same run from the menu in a window with its panels built from the
    // start and in one with its panels still to be built, each with a radio
    // of its own. The file on show holds a model and a knob type the band
    // capture puts right before every run.
    TuningImage file = defaultImage();
    file.setByte(173, 9);
    for (std::size_t i = 0; i < 4; ++i) file.setByte(174 + i, 'A');
    TuningImage radioImage = defaultImage();
    radioImage.setWordLE(77, 3210);
    radioImage.setByte(151, 45);
    // The radios are declared before the windows and so destroyed after them: each window closes
    // its port while the other end still exists.
    RadioOnPty eagerRadio;
    RadioOnPty lateRadio;
    Window eager;
    Window late;
    late.afterFirstPaint = true;
    eager.linkTimeouts = late.linkTimeouts = kPatientLinkTimeouts;
    for (auto [f, radio] : {std::pair{&eager, &eagerRadio}, std::pair{&late, &lateRadio}}) {
        radio->radio().loadImage(radioImage);
        f->device = radio->slavePath();
        // Put into the window's folder under the default file's name before start, so this file,
        // not the shipped default, is what the window loads.
        QVERIFY(SaveTuningFile(f->dir.filePath("CSWJ.dat").toStdString(), file).ok);
        f->start();
        f->dialogs.confirmAnswers.push_back(true);  // the default data goes to this radio
        f->action(command)->trigger();
        // A message appears when the run has ended. The question before a write is kept in another
        // list, so it cannot end this wait early.
        QTRY_VERIFY_WITH_TIMEOUT(!f->dialogs.messages.empty(), 5000);
    }
    frmMain& w = *late.w;
    QCOMPARE(late.dialogs.messages.back().text, eager.dialogs.messages.back().text);
    QVERIFY(!w.findChild<QWidget*>("PicGGL"));  // the run built no panel
    QVERIFY(w.state().image() == eager.w->state().image());
    // After a write both radios must hold the same block, corrections of the band capture
    // included; after a read both must still hold what they were loaded with.
    QVERIFY(lateRadio.radio().block() == eagerRadio.radio().block());
    QCOMPARE(w.state().band.StoredBandLow, eager.w->state().band.StoredBandLow);
    QCOMPARE(w.state().band.StoredBandHigh, eager.w->state().band.StoredBandHigh);
    // Chosen afterwards, the panels show what the run left.
    for (Window* f : {&eager, &late}) f->click("A2");
    QCOMPARE(late.find<QLineEdit>("TxtGGL_0")->text(), eager.find<QLineEdit>("TxtGGL_0")->text());
    // The word at 77 is what TxtGGL_0 shows. A read brings the radio's 3210 into it, whereas a
    // write sends the file's own value, so the number is checked for the read alone.
    if (command == "mnuProgram_Read") QCOMPARE(late.find<QLineEdit>("TxtGGL_0")->text(), QString("3210"));
    for (Window* f : {&eager, &late}) f->click("Freq");
    // Alike but for the device of each window's own radio and the clock times
    // (of the last result, of the read in the title): the runs may end apart,
    // so one window's link may already be idle (its port closed after the
    // quiet time) while the other's still says how its run ended.
    const auto shown = [](frmMain& window) {
        // Drops the entry of the device label and turns each clock time into the same text, so
        // "Read 12:34:56" and "Read 12:35" both become "Read hh:mm". What is left has to be equal.
        return captions(window)
            .filter(QRegularExpression("^(?!StatusPortDevice=)"))
            .replaceInStrings(QRegularExpression("\\b\\d\\d:\\d\\d(:\\d\\d)?\\b"), "hh:mm");
    };
    // Waits rather than comparing once, because the link-state text of one window may change a
    // moment after the other's.
    QTRY_COMPARE_WITH_TIMEOUT(shown(w), shown(*eager.w), 5000);
}

void TestFrmMain::toolbarIconsDrawnOnTheFirstPaint_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "0";
    QTest::newRow("Chinese") << "1";
}

void TestFrmMain::toolbarIconsDrawnOnTheFirstPaint() {
    QFETCH(QString, language);
    Window f;
    f.afterFirstPaint = true;
    f.settings.setValue(kSettingsKey, "Language", {StoredValue::Kind::Text, language.toStdString(), 0});
    frmMain& w = f.start();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Every button shows a picture of its own on the toolbar's colour.
    auto* bar = f.find<QToolBar>("tlbActions");
    // Holds one number for each distinct picture; two buttons drawn alike would fall together and
    // leave the set too small.
    std::set<QRgb> looks;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator()) continue;
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
        QVERIFY2(button && !button->icon().isNull(), qPrintable(a->objectName()));
        const QImage shot = button->grab().toImage();
        const QRect iconRect(QPoint(0, 0), button->iconSize());
        // The icon lies in the middle of its button, so a rectangle of the icon's size is moved
        // from the corner to the button's centre and cut out. The button's frame then plays no
        // part in the checks.
        QImage picture = shot.copy(iconRect.translated(button->rect().center() - iconRect.center()));
        QRgb sum = 0;
        int standingOut = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // Mixes the pixels in order, so the same colours in other places give another
                // number. QRgb is unsigned, so the overflow simply wraps.
                sum = sum * 31 + picture.pixel(x, y);
                if (contrast(picture.pixel(x, y), QColor(171, 200, 247)) > 1.5) ++standingOut;
            }
        }
        // More than an eighth of the picture must stand out from the toolbar's colour: in 16 by 16
        // pixels, more than 32 of 256. An icon that is set but drawn blank fails here though
        // isNull passed above.
        QVERIFY2(standingOut * 8 > picture.width() * picture.height(), qPrintable(a->objectName()));
        looks.insert(sum);
    }
    // Seven buttons and seven different pictures.
    QCOMPARE(looks.size(), std::size_t{7});
    // Disabled and selected, an icon still draws.
    const QIcon icon = f.action("tlbActions_Read")->icon();
    for (const QIcon::Mode mode : {QIcon::Disabled, QIcon::Selected})
        QVERIFY(!icon.pixmap(QSize(16, 16), mode).toImage().isNull());
    // The tree's icons are drawn as well.
    QVERIFY(!f.tree()->node("Root")->icon(0).pixmap(QSize(16, 16)).isNull());
}

void TestFrmMain::missingDefaultFileStartsWithoutData() {
    Window f(false);
    frmMain& w = f.start();
    // With no default file the image is the empty one and the tree is disabled, but nothing is
    // reported: Read and Write stay available, so data can still come from a radio.
    QVERIFY(w.state().image() == TuningImage{});
    QVERIFY(!f.tree()->isEnabled());
    QVERIFY(f.action("mnuProgram_Read")->isEnabled());
    QVERIFY(f.action("mnuProgram_Write")->isEnabled());
    QVERIFY(f.dialogs.messages.empty());
    // A default file of the wrong type starts the same way, silently.
    Window g(false);
    // The folder exists as soon as the Window does, so the bad file can be put in place before
    // start looks for it.
    QFile bad(g.dir.filePath("CSWJ.dat"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not a tuning file");
    bad.close();
    frmMain& w2 = g.start();
    QVERIFY(w2.state().image() == TuningImage{});
    QVERIFY(!g.tree()->isEnabled());
    QVERIFY(g.dialogs.messages.empty());
}

void TestFrmMain::shutdownWritesTheSettingsForTheNextStart() {
    Window f;
    f.settings.setValue(kSettingsKey, "Language", {StoredValue::Kind::Text, "0", 0});
    frmMain& w = f.start();
    f.action("mnuLan_CHS")->trigger();
    // Changed in the state directly, without the port dialog, so the test covers what closing
    // writes and not how the value was chosen.
    w.state().settings.gbPort = 3;
    w.state().settings.gbBTL = 2;
    QVERIFY(w.close());
    // "Language" is updated under its own name; no second value appears.
    QCOMPARE(*f.settings.valueNames(kSettingsKey),
             (std::vector<std::string>{"Language", "gbPort", "gbBTL"}));
    QCOMPARE(f.settings.value(kSettingsKey, "Language")->text, std::string("1"));
    QCOMPARE(f.settings.value(kSettingsKey, "gbPort")->text, std::string("3"));
    QCOMPARE(f.settings.value(kSettingsKey, "gbBTL")->text, std::string("2"));
    // Destroys the first window but keeps the Window object with its settings, so the next start
    // is a second run of the program on what the first one left.
    f.w.reset();
    frmMain& again = f.start();
    QCOMPARE(f.statusPort(), QString("COM3"));
    QVERIFY(f.action("mnuLan_CHS")->isChecked());
    QCOMPARE(int(again.state().settings.gbBTL), 2);
}

// The enabled column is the state right after a start with the default file. Undo and Redo are off
// because there is no history yet. Ctrl+A belongs to About, which text boxes would otherwise take;
// shortcutsInATextBox covers that.
void TestFrmMain::menusToolbarAndColours_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("New") << "mnuFileNew" << "Ctrl+N" << false;
    QTest::newRow("Open") << "mnuFileOpen" << "Ctrl+O" << true;
    QTest::newRow("Undo") << "mnuEditUndo" << "Ctrl+Z" << false;
    QTest::newRow("Redo") << "mnuEditRedo" << "Ctrl+Shift+Z" << false;
    QTest::newRow("Save") << "mnuFileSave" << "Ctrl+S" << true;
    QTest::newRow("Save As") << "mnuFileSaveAS" << "" << false;
    QTest::newRow("Exit") << "mnuFileExit" << "Ctrl+Q" << true;
    QTest::newRow("Port") << "mnuSetup_COM" << "" << true;
    QTest::newRow("Read") << "mnuProgram_Read" << "Ctrl+R" << true;
    QTest::newRow("Write") << "mnuProgram_Write" << "Ctrl+W" << true;
    QTest::newRow("Result") << "mnuProgram_Result" << "" << false;
    QTest::newRow("English") << "mnuLan_Eng" << "" << true;
    QTest::newRow("Chinese") << "mnuLan_CHS" << "" << true;
    QTest::newRow("About") << "mnuHelp_About" << "Ctrl+A" << true;
    QTest::newRow("Auto-Tune") << "mnuToolsAutoTune" << "" << true;
}

void TestFrmMain::menusToolbarAndColours() {
    QFETCH(QString, name);
    QFETCH(QString, shortcut);
    QFETCH(bool, enabled);
    Window f;
    f.start();
    // An action without a shortcut gives an empty string, which is what the empty cells in the
    // rows stand for.
    QCOMPARE(f.action(name)->shortcut().toString(), shortcut);
    QCOMPARE(f.action(name)->isEnabled(), enabled);
}

void TestFrmMain::menuOrderToolbarAndColours() {
    Window f;
    frmMain& w = f.start();
    // The menus in order, the empty Setup menu disabled.
    QStringList order;
    for (QAction* a : w.menuBar()->actions()) order << a->objectName();
    QCOMPARE(order, (QStringList{"mnuFile", "mnuEdit", "mnuProgram", "mnuView", "mnuTools",
                                 "mnuSetup", "mnuLan", "mnuHelp"}));
    // A menu is greyed out in the bar through its menu action, so that is where the state is read.
    QVERIFY(!f.find<QMenu>("mnuSetup")->menuAction()->isEnabled());
    // Looks at the style sheet's text only; toolbarIconsDrawnOnTheFirstPaint measures against this
    // same colour in drawn pixels.
    QVERIFY(w.menuBar()->styleSheet().contains("rgb(171, 200, 247)"));
    auto* bar = f.find<QToolBar>("tlbActions");
    QVERIFY(bar->styleSheet().contains("rgb(171, 200, 247)"));
    QStringList buttons;
    // Separators are written as a bar, so the comparison covers the grouping of the buttons as
    // well as their order.
    for (QAction* a : bar->actions()) buttons << (a->isSeparator() ? "|" : a->toolTip());
    QCOMPARE(buttons, (QStringList{"New", "|", "Open", "Save", "|", "Read", "Write", "|", "Tunning", "PTT Toggle"}));
    for (QAction* a : bar->actions()) QVERIFY(a->isSeparator() || !a->icon().isNull());
}

void TestFrmMain::highlightedMenuItemStandsOut_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<bool>("chinese");
    // The Setup menu is left out: it is empty and disabled, so it has no item to highlight.
    for (const char* menu : {"mnuFile", "mnuEdit", "mnuProgram", "mnuView", "mnuTools", "mnuLan", "mnuHelp"}) {
        QTest::addRow("%s English", menu) << menu << false;
        QTest::addRow("%s Chinese", menu) << menu << true;
    }
}

// The menu as drawn: the item under the keyboard a bar of its own with text
// that reads at 4.5:1 or better, the menu's title in the bar as well, and a
// disabled item fainter than an enabled one and never under a bar.
void TestFrmMain::highlightedMenuItemStandsOut() {
    QFETCH(QString, menu);
    QFETCH(bool, chinese);
    Window f;
    frmMain& w = f.start();
    if (chinese) f.action("mnuLan_CHS")->trigger();
    // An edit, so that Undo is enabled in the Edit menu.
    w.state().document.edit({"GGL", {}, -1}, [](TuningImage& i) { i.setWordLE(83, 900); });
    auto* m = f.find<QMenu>(menu);
    QCoreApplication::processEvents();
    // Making a title active opens its menu, as moving along the bar with the keyboard does. Both
    // the title and the menu are on show from here on.
    w.menuBar()->setActiveAction(m->menuAction());
    QTRY_VERIFY(m->isVisible());
    const DrawnColours title =
        drawnColours(w.menuBar()->grab().toImage(), w.menuBar()->actionGeometry(m->menuAction()));
    QVERIFY2(contrast(title.text, title.background) >= 4.5,
             qPrintable(QString("menu title %1 on %2").arg(title.text.name(), title.background.name())));

    // Sorted by their state now, after the edit above. Enabled items must take the bar and
    // disabled ones must refuse it.
    QList<QAction*> enabled, disabled;
    for (QAction* a : m->actions()) {
        if (!a->isSeparator()) (a->isEnabled() ? enabled : disabled) << a;
    }
    QVERIFY(!enabled.isEmpty());
    // The menu's plain background has to be measured with no item active, or the first item would
    // report the colour of the bar.
    m->setActiveAction(nullptr);
    const QColor menuBackground =
        drawnColours(m->grab().toImage(), m->actionGeometry(enabled.first())).background;
    m->setActiveAction(enabled.first());
    QImage drawn = m->grab().toImage();
    const DrawnColours on = drawnColours(drawn, m->actionGeometry(enabled.first()));
    QVERIFY2(contrast(on.text, on.background) >= 4.5,
             qPrintable(QString("%1 on %2").arg(on.text.name(), on.background.name())));
    // The bar itself must differ from the menu by 3:1, so that the choice can be seen and not only
    // read.
    QVERIFY2(contrast(on.background, menuBackground) >= 3.0,
             qPrintable(QString("bar %1 in %2").arg(on.background.name(), menuBackground.name())));
    // A second enabled item shows in the same picture that the bar covers one item and leaves the
    // others plain. A menu with one enabled item has nothing to compare.
    if (enabled.size() > 1) {
        const DrawnColours rest = drawnColours(drawn, m->actionGeometry(enabled.at(1)));
        QCOMPARE(rest.background, menuBackground);
        QVERIFY(contrast(rest.text, rest.background) >= 4.5);
    }
    // The keyboard is put on each disabled item in turn; its background must stay the menu's own.
    for (QAction* a : disabled) {
        m->setActiveAction(a);
        drawn = m->grab().toImage();
        const DrawnColours off = drawnColours(drawn, m->actionGeometry(a));
        QCOMPARE(off.background, menuBackground);
        const DrawnColours rest = drawnColours(drawn, m->actionGeometry(enabled.first()));
        // Fainter means less than half the contrast: if an enabled item reads at 12:1, a disabled
        // one must stay below 6:1. The check after it keeps the item at 2:1 or more, so it can
        // still be made out.
        QVERIFY2(contrast(off.text, off.background) * 2 < contrast(rest.text, rest.background),
                 qPrintable(a->objectName()));
        QVERIFY2(contrast(off.text, off.background) >= 2.0, qPrintable(a->objectName()));
    }
    m->hide();
}

// The reference comes from a window that never left English, so text that a switch fails to put
// back shows as a difference from a first start.
void TestFrmMain::chineseAndBackIsAFreshEnglishStart() {
    Window fresh;
    const QStringList english = captions(fresh.start());
    Window f;
    frmMain& w = f.start();
    f.action("mnuLan_CHS")->trigger();
    const QStringList chinese = captions(w);
    // Without this the test would also pass if the switch did nothing at all.
    QVERIFY(chinese != english);
    QVERIFY(chinese.contains("mnuFile= 文件(&F)"));
    QVERIFY(chinese.contains("Freq=频段选择和旋钮"));
    f.action("mnuLan_Eng")->trigger();
    const QStringList back = captions(w);
    QCOMPARE(back, english);
    // The blanks around these titles are part of the captions and must come back as well.
    QVERIFY(back.contains("mnuSetup=   &Setup"));
    QVERIFY(back.contains("mnuLan=   &Language "));
}

void TestFrmMain::qtOwnDialogsSpeakTheLanguage_data() {
    QTest::addColumn<bool>("startChinese");
    QTest::newRow("English, then Chinese and back") << false;
    QTest::newRow("stored Chinese, then English and back") << true;
}

// Qt's own file dialog and standard buttons speak the language on show, from
// the first paint and after every switch.
void TestFrmMain::qtOwnDialogsSpeakTheLanguage() {
    QFETCH(bool, startChinese);
    // Builds the dialogs anew at each call, because their texts are fetched when they are made; a
    // dialog kept from before a switch would not tell what the next one says.
    const auto shown = [] {
        QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
        QFileDialog files;
        // Qt builds its own widgets only for the non-native dialog, and the label looked up next
        // is one of them.
        files.setOption(QFileDialog::DontUseNativeDialog);
        auto* lookIn = files.findChild<QLabel*>("lookInLabel");
        return QStringList{buttons.button(QDialogButtonBox::Cancel)->text(),
                           buttons.button(QDialogButtonBox::Save)->text(),
                           lookIn ? lookIn->text() : QString()};
    };
    const QStringList english{"Cancel", "Save", "Look in:"};
    Window f;
    if (startChinese) f.settings.setValue(kSettingsKey, "Language", {StoredValue::Kind::Text, "1", 0});
    f.start();
    const QStringList first = shown();
    // Two equalities in one: English at first exactly when no Chinese was stored. After the switch
    // the relation is the other way round.
    QCOMPARE(first == english, !startChinese);
    f.action(startChinese ? "mnuLan_Eng" : "mnuLan_CHS")->trigger();
    const QStringList second = shown();
    QCOMPARE(second == english, startChinese);
    const QStringList chinese = startChinese ? first : second;
    // Tests for the word inside the text, since a translated button may also carry a shortcut
    // letter.
    QVERIFY2(chinese[0].contains(QString::fromUtf8("取消")), qPrintable(chinese.join('|')));
    QVERIFY2(chinese[1].contains(QString::fromUtf8("保存")), qPrintable(chinese.join('|')));
    QVERIFY2(!chinese[2].isEmpty() && chinese[2] != "Look in:", qPrintable(chinese.join('|')));
    f.action(startChinese ? "mnuLan_CHS" : "mnuLan_Eng")->trigger();
    QCOMPARE(shown(), first);
}

// The two language commands differ: Chinese leaves a value that is still being typed alone, while
// English commits it before switching.
void TestFrmMain::languageCommandsAndPendingEdits() {
    Window f;
    frmMain& w = f.start();
    f.click("A2");  // high power
    auto* txt = f.find<QLineEdit>("TxtGGL_3");
    // Setting the text does not end the editing, so the value counts as half typed and the image
    // still holds 2600.
    txt->setText("900");
    // Chinese does not commit the half-typed value.
    f.action("mnuLan_CHS")->trigger();
    // The high-power values are words from offset 77 on, two bytes each, so TxtGGL_3 lies at 77 +
    // 2 * 3 = 83.
    QCOMPARE(int(w.state().image().wordLE(83)), 2600);
    // English commits it first (then switches).
    f.action("mnuLan_Eng")->trigger();
    QCOMPARE(int(w.state().image().wordLE(83)), 900);
    QCOMPARE(int(w.state().image().byte(76)), 4);
    // Chinese while Chinese changes nothing.
    f.action("mnuLan_CHS")->trigger();
    f.action("mnuLan_CHS")->trigger();
    QVERIFY(f.action("mnuLan_CHS")->isChecked());
    QCOMPARE(int(w.state().settings.languageId), 1);
}

void TestFrmMain::treeNodesIconsAndOrder() {
    Window f;
    f.start();
    QStringList keys;
    for (QTreeWidgetItemIterator it(f.tree()); *it; ++it) {
        const QString parent = (*it)->parent() ? FunctionTree::keyOf((*it)->parent()) : "-";
        // One entry reads "parent>key:icon", with "-" for a node that has no parent, so a single
        // list checks nesting, order and icons at once.
        keys << parent + ">" + FunctionTree::keyOf(*it) + ":" + QString::number(FunctionTree::iconOf(*it));
    }
    // Root expanded by the load: its branch icon stays 2; FS and JS closed (4).
    QCOMPARE(keys, (QStringList{"->Root:2", "Root>Freq:4", "Root>FS:4", "FS>A1:5", "FS>A2:7", "FS>A3:6",
                                "FS>A4:8", "FS>B5:1", "FS>B6:1", "FS>B7:1", "FS>B8:7", "Root>JS:4",
                                "JS>B2:1", "JS>B3:1"}));
    // Opening and closing changes the icon of this branch between 3 and 4, unlike Root, which
    // keeps 2 though it is expanded.
    QTreeWidgetItem* fs = f.tree()->node("FS");
    fs->setExpanded(true);
    QCOMPARE(FunctionTree::iconOf(fs), 3);
    fs->setExpanded(false);
    QCOMPARE(FunctionTree::iconOf(fs), 4);
}

// Each row ties a tree key to the panel it shows, the number kept in CurrentPanel and the English
// title. The number is not the position in the tree: the first node has 22.
void TestFrmMain::choosingPanels_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("title");
    QTest::newRow("Freq") << "Freq" << "PicCPU" << 22 << "FreqSet";
    QTest::newRow("A1") << "A1" << "PicSF" << 1 << "Freq Deviation Calibration";
    QTest::newRow("A2") << "A2" << "PicGGL" << 2 << "High Power";
    QTest::newRow("A3") << "A3" << "PicDGL" << 3 << "Low Power";
    QTest::newRow("A4") << "A4" << "PicST" << 4 << "Digital Deviation";
    QTest::newRow("B5") << "B5" << "PicSQ9K" << 15 << "VoiceSwing(Wide)";
    QTest::newRow("B6") << "B6" << "PicSQ9G" << 16 << "VoiceSwing(Narrow)";
    QTest::newRow("B7") << "B7" << "PicQTDQT" << 17 << "QT/DQT Deviation";
    QTest::newRow("B8") << "B8" << "Pic1846" << 18 << "1846 Power & Digital Echo";
    QTest::newRow("B2") << "B2" << "PicVO" << 12 << "Volume";
    QTest::newRow("B3") << "B3" << "PicSQ0K" << 13 << "SQ Threshold";
}

void TestFrmMain::choosingPanels() {
    QFETCH(QString, key);
    QFETCH(QString, panel);
    QFETCH(int, code);
    QFETCH(QString, title);
    Window f;
    frmMain& w = f.start();
    f.tree()->expandAll();
    // Taken before the click, so filling a panel's boxes cannot change the image unnoticed.
    const TuningImage before = w.state().image();
    f.click(key);
    QCOMPARE(f.visiblePanels(), QStringList{panel});
    QCOMPARE(int(w.state().CurrentPanel), code);
    QCOMPARE(f.find<QLabel>("LabBT")->text(), title);
    QVERIFY(f.find<QLabel>("LabBT")->isVisible());
    QVERIFY(w.state().image() == before);  // choosing a node writes nothing
    QCOMPARE(w.link().phase(), LinkPhase::Idle);  // and sends nothing
    f.click("FS");  // a branch node changes nothing
    QCOMPARE(f.visiblePanels(), QStringList{panel});
}

void TestFrmMain::panelTitleFollowsTheLanguage_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("toChinese");
    // The rows come from the table of groups itself, so a group added there is tested in both
    // directions without a change here.
    for (const ParameterGroup& g : kGroups) {
        // The key is a string_view, which need not end in a zero byte, so its length is passed
        // along.
        const QString key = QString::fromUtf8(g.treeKey.data(), qsizetype(g.treeKey.size()));
        QTest::addRow("%s to Chinese", qPrintable(key)) << key << true;
        QTest::addRow("%s to English", qPrintable(key)) << key << false;
    }
}

// The title of the panel on show speaks the language chosen while it is on show.
void TestFrmMain::panelTitleFollowsTheLanguage() {
    QFETCH(QString, key);
    QFETCH(bool, toChinese);
    Window f;
    f.start();
    // The window starts in English, so the direction towards English has to go to Chinese first.
    if (!toChinese) f.action("mnuLan_CHS")->trigger();
    f.tree()->expandAll();
    f.click(key);
    const ParameterGroup* g = FindGroupByTreeKey(key.toStdString());
    QVERIFY(g != nullptr);
    const auto text = [](std::string_view t) { return QString::fromUtf8(t.data(), qsizetype(t.size())); };
    QCOMPARE(f.find<QLabel>("LabBT")->text(), text(toChinese ? g->titleEn : g->titleZh));
    f.action(toChinese ? "mnuLan_CHS" : "mnuLan_Eng")->trigger();
    QCOMPARE(f.find<QLabel>("LabBT")->text(), text(toChinese ? g->titleZh : g->titleEn));
    QVERIFY(f.find<QLabel>("LabBT")->isVisible());
}

void TestFrmMain::keyboardChoosesNodes() {
    Window f;
    frmMain& w = f.start();
    f.tree()->setFocus();
    f.tree()->setCurrentItem(f.tree()->node("Freq"));
    // Making the node current by code is not the keyboard's doing; the Return key is, and it must
    // open the band panel.
    QTest::keyClick(f.tree(), Qt::Key_Return);
    QCOMPARE(int(w.state().CurrentPanel), 22);
    QTest::keyClick(f.tree(), Qt::Key_Down);  // FS: a branch node
    QTest::keyClick(f.tree(), Qt::Key_Right);  // expand
    QTest::keyClick(f.tree(), Qt::Key_Down);  // A1
    QCOMPARE(int(w.state().CurrentPanel), 1);
    // The middle of the default band: (400 + 470) / 2 = 435 MHz.
    QCOMPARE(f.find<QLabel>("LabSF_3")->text(), QString("435.000000"));
    QCOMPARE(f.find<QLabel>("LabSF_4")->text(), QString("435.000000"));
}

// Leaving the band panel checks the band before another panel opens. A refused band puts back the
// old edge, the panel and the tree's selection; a good one is captured into the image and decides
// which points of the other panels show.
void TestFrmMain::leavingTheBandPanelChecksTheBand() {
    Window f;
    frmMain& w = f.start();
    f.tree()->expandAll();
    f.click("Freq");
    auto* grid = f.find<QTableWidget>("GridFreqSet");
    // The lower edge is 400, so this asks for a span of 80 MHz, which is refused; the default's 70
    // was accepted.
    grid->item(1, 2)->setText("480");  // span 80
    f.click("A2");
    QCOMPARE(int(w.state().CurrentPanel), 22);
    QCOMPARE(f.visiblePanels(), QStringList{"PicCPU"});
    QCOMPARE(f.dialogs.messages.size(), std::size_t{1});
    QCOMPARE(f.dialogs.messages.back().text, QString("Frequency is wrong，Please reset."));
    // The cell is back at the last good value, so the panel can be left at once without typing a
    // correction.
    QCOMPARE(grid->item(1, 2)->text(), QString("470"));
    QCOMPARE(FunctionTree::keyOf(f.tree()->currentItem()), QString("Freq"));
    // A band of 400..450 passes, is captured, and hides point 7 of high power.
    grid->item(1, 2)->setText("450");
    f.click("A2");
    QCOMPARE(int(w.state().CurrentPanel), 2);
    // The edge is stored in tens of MHz, so 450 becomes 45.
    QCOMPARE(int(w.state().image().byte(151)), 45);
    QVERIFY(!f.find<QLineEdit>("TxtGGL_6")->isVisible());
    QVERIFY(!f.find<QLabel>("LabGGL_8")->isVisible());
    QVERIFY(f.find<QLineEdit>("TxtGGL_5")->isVisible());
    QCOMPARE(f.find<QLabel>("LabGGL_7")->text(), QString("450.225000"));
    QCOMPARE(f.find<QLineEdit>("TxtGGL_6")->text(), QString("2600"));  // hidden, kept
}

void TestFrmMain::openAFile() {
    Window f;
    frmMain& w = f.start();
    TuningImage img = defaultImage();
    img.setWordLE(77, 1234);
    img.setByte(0, 0x5A);
    const QString path = f.dir.filePath("radio.dat");
    QVERIFY(SaveTuningFile(path.toStdString(), img).ok);
    // The answer must be queued before the command, because the faked file dialog replies at once.
    f.dialogs.openAnswers.push_back(path);
    f.action("mnuFileOpen")->trigger();
    QVERIFY(w.state().image() == img);
    QCOMPARE(f.find<QLineEdit>("TxtGGL_0")->text(), QString("1234"));
    QCOMPARE(f.dialogs.filters.back(), QString("FPU Data Files (*.dat)"));
    // Cancel changes nothing and shows nothing.
    Poke(w.state().document).setByte(1, 9);
    f.action("mnuFileOpen")->trigger();
    QCOMPARE(int(w.state().image().byte(1)), 9);
    QVERIFY(f.dialogs.messages.empty());
}

void TestFrmMain::openRefusesWrongFiles_data() {
    QTest::addColumn<QByteArray>("record");  // decoded record; empty: raw junk file
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    // A well-formed record has 225 bytes: 6 of signature, 10 of 0xFF and 209 of 0x01. The rows
    // then spoil one thing each: a letter or the case of the signature, one byte less, or one byte
    // more.
    const QByteArray good = QByteArray("SLQFEO") + QByteArray(10, '\xff') + QByteArray(209, '\x01');
    QTest::newRow("wrong signature") << (QByteArray("SLQFEX") + good.mid(6)) << 0 << "Incorrect File Type.";
    QTest::newRow("lower-case signature, Chinese") << (QByteArray("slqfeo") + good.mid(6)) << 1
                                                    << "文件类型不正确。";
    QTest::newRow("224 bytes") << good.left(224) << 0 << "Incorrect File Type.";
    QTest::newRow("226 bytes") << (good + "x") << 0 << "Incorrect File Type.";
    QTest::newRow("stream that does not decode") << QByteArray() << 0 << "Incorrect File Type.";
}

void TestFrmMain::openRefusesWrongFiles() {
    QFETCH(QByteArray, record);
    QFETCH(int, language);
    QFETCH(QString, text);
    Window f;
    frmMain& w = f.start();
    if (language == 1) f.action("mnuLan_CHS")->trigger();
    QByteArray file = "\x00\x10\x00\x61\x01";
    if (!record.isEmpty()) {
        ByteArray bytes(record.begin(), record.end());
        // Encoded as a stored file would be, so it decodes properly and the refusal comes from
        // what the record holds.
        QVERIFY(EliminatorEncode(bytes));
        file = QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    const QString path = f.dir.filePath("bad.dat");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    const TuningImage before = w.state().image();
    f.dialogs.openAnswers.push_back(path);
    f.action("mnuFileOpen")->trigger();
    QCOMPARE(f.dialogs.messages.size(), std::size_t{1});
    QCOMPARE(int(f.dialogs.messages[0].icon), int(Dialogs::Icon::Critical));
    // The title is the same in both languages; the sentence below it follows the window's
    // language.
    QCOMPARE(f.dialogs.messages[0].title, QString("Error"));
    QCOMPARE(f.dialogs.messages[0].text, text);
    // A refused file must not touch the open document, not even in part.
    QVERIFY(w.state().image() == before);
    QCOMPARE(f.find<QLineEdit>("TxtGGL_0")->text(), QString("2600"));
}

void TestFrmMain::saveWritesTheImage() {
    Window f;
    frmMain& w = f.start();
    f.click("A2");
    // Nothing has committed this value yet, so the file can hold it only if Save does that first.
    // TxtGGL_1 is the word at 77 + 2 * 1 = 79.
    f.find<QLineEdit>("TxtGGL_1")->setText("777");  // still being typed
    const QString path = f.dir.filePath("saved.dat");
    f.dialogs.saveAnswers.push_back(path);
    f.action("mnuFileSave")->trigger();
    QCOMPARE(int(w.state().image().wordLE(79)), 777);  // committed before the save
    const auto loaded = LoadTuningFile(path.toStdString(), LoadForm::Open);
    QVERIFY(loaded.ok());
    // Reads the file back and compares the whole image, so a loss in either writing or loading
    // would show.
    QVERIFY(loaded.image == w.state().image());
    QVERIFY(f.dialogs.messages.empty());
    // Cancel writes nothing.
    const QString other = f.dir.filePath("other.dat");
    // The one queued answer has been used up, so this dialog counts as cancelled.
    f.action("mnuFileSave")->trigger();
    QVERIFY(!QFile::exists(other));
}

void TestFrmMain::saveOnTheBandPanelChecksFirst() {
    Window f;
    frmMain& w = f.start();
    f.tree()->expandAll();
    f.click("Freq");
    auto* grid = f.find<QTableWidget>("GridFreqSet");
    grid->item(1, 2)->setText("470.5");
    // The refused Save below never asks for a name, so this answer stays queued and serves the
    // second Save.
    f.dialogs.saveAnswers.push_back(f.dir.filePath("x.dat"));
    f.action("mnuFileSave")->trigger();
    QCOMPARE(f.dialogs.messages.size(), std::size_t{1});
    QVERIFY(!QFile::exists(f.dir.filePath("x.dat")));
    QCOMPARE(f.dialogs.filters.size(), 0);  // the dialog never opened
    // A valid band is captured into the file.
    grid->item(1, 1)->setText("410");
    f.action("mnuFileSave")->trigger();
    const auto loaded = LoadTuningFile(f.dir.filePath("x.dat").toStdString(), LoadForm::Open);
    QVERIFY(loaded.ok());
    QCOMPARE(int(loaded.image.byte(149)), 41);
    QCOMPARE(int(w.state().image().byte(149)), 41);
}

void TestFrmMain::commandsOnTheBandPanelCheckTheBandFirst_data() {
    // Each of these commands would use or send the band, so each has to check it first. A new
    // command of that kind belongs in this list.
    QTest::addColumn<QString>("command");
    for (const char* command : {"mnuFileSave", "mnuFileExport", "mnuProgram_Write",
                                "mnuToolsAutoTune", "mnuToolsStation"}) {
        QTest::newRow(command) << QString(command);
    }
}

// A command taken while the band panel shows a band the radio cannot hold
// says so and goes no further: no dialog, no question, no run, no change.
void TestFrmMain::commandsOnTheBandPanelCheckTheBandFirst() {
    QFETCH(QString, command);
    Window f;
    frmMain& w = f.start();
    f.tree()->expandAll();
    f.click("Freq");
    f.find<QTableWidget>("GridFreqSet")->item(1, 2)->setText("480");  // span 80
    const TuningImage before = w.state().image();
    // Both answers are ready on purpose: a command that went past the check would find its reply,
    // carry on and leave a trace in one of the checks below.
    f.dialogs.saveAnswers.push_back(f.dir.filePath("x.dat"));
    f.dialogs.confirmAnswers.push_back(true);
    f.action(command)->trigger();
    QCOMPARE(f.dialogs.messages.size(), std::size_t{1});
    QCOMPARE(f.dialogs.messages.back().text, QString("Frequency is wrong，Please reset."));
    QCOMPARE(f.dialogs.filters.size(), 0);
    QVERIFY(f.dialogs.confirmations.empty());
    QVERIFY(f.modalShown.empty());
    QCOMPARE(w.link().phase(), LinkPhase::Idle);
    // The link's phase alone could be idle again after a short run; a port that is not open shows
    // that none was started.
    QVERIFY(!w.serialLine().isOpen());
    QVERIFY(w.state().image() == before);
    QCOMPARE(int(w.state().CurrentPanel), int(panel::FreqSet));
}

void TestFrmMain::failedSaveIsReported() {
    Window f;
    frmMain& w = f.start();
    // The folder does not exist, so the file cannot be created. The message has to name the file,
    // and the document stays as it was.
    const QString path = f.dir.filePath("no-such-folder/x.dat");
    f.dialogs.saveAnswers.push_back(path);
    f.action("mnuFileSave")->trigger();
    QCOMPARE(f.dialogs.messages.size(), std::size_t{1});
    QCOMPARE(f.dialogs.messages[0].title, QString("Error"));
    QCOMPARE(int(f.dialogs.messages[0].icon), int(Dialogs::Icon::Critical));
    QVERIFY(f.dialogs.messages[0].text.contains("x.dat"));
    QVERIFY(w.state().image() == defaultImage());
}

void TestFrmMain::saveRefusalSpeaksTheWindowLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("says");
    QTest::newRow("English") << "0"
                             << "is a FIFO (named pipe), not a file";
    QTest::newRow("Chinese") << "1"
                             << "是命名管道（FIFO），不是文件";
}

void TestFrmMain::saveRefusalSpeaksTheWindowLanguage() {
    QFETCH(QString, language);
    QFETCH(QString, says);
    Window f;
    f.settings.setValue(kSettingsKey, "Language",
                        {StoredValue::Kind::Text, language.toStdString(), 0});
    f.start();
    const QString path = f.dir.filePath("pipe.dat");
    // Opening a FIFO for writing waits until something reads it, so the path has to be recognised
    // before it is opened, or the window would hang.
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    f.dialogs.saveAnswers.push_back(path);
    f.action("mnuFileSave")->trigger();
    QCOMPARE(f.dialogs.messages.size(), std::size_t{1});
    QCOMPARE(int(f.dialogs.messages[0].icon), int(Dialogs::Icon::Critical));
    QVERIFY2(f.dialogs.messages[0].text.startsWith(path + " " + says),
             qPrintable(f.dialogs.messages[0].text));
    struct stat st {};
    // Asks about the path itself without opening it or following a link, so the look does not
    // disturb the FIFO.
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));  // still the FIFO, not replaced by a file
}

void TestFrmMain::portEntryNamingAnUnsetVariableFailsTheRun_data() {
    // The entry is a variable followed by the path of a link to the radio's
    // line: with the variable unset it would expand to that path, a working
    // port, but not the one the technician asked for.
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("variableSet");
    QTest::addColumn<QString>("says");
    QTest::newRow("variable set: the radio answers") << "0" << true << "Reading completed!";
    QTest::newRow("variable unset, English") << "0" << false
                                             << "the variable CORVANE_TEST_NOT_SET is not set, so "
                                                "it is empty and the entry names no device.";
    QTest::newRow("variable unset, Chinese")
        << "1" << false << "变量 CORVANE_TEST_NOT_SET 未设置，因此为空";
}

// The same link is reached through a set variable and through an unset one. The first case proves
// that the radio is there and answers; the second must fail before the port is opened, even though
// the rest of the entry is a working path.
void TestFrmMain::portEntryNamingAnUnsetVariableFailsTheRun() {
    QFETCH(QString, language);
    QFETCH(bool, variableSet);
    QFETCH(QString, says);
    RadioOnPty radio;
    QVERIFY(radio.ok());
    Window f;
    const QString link = f.dir.filePath("radio-link");
    QVERIFY(QFile::link(QString::fromStdString(radio.slavePath()), link));
    // Cleared first, since the variable might be set in the environment the tests are started
    // from.
    qunsetenv("CORVANE_TEST_NOT_SET");
    const QString entry =
        variableSet ? "${CORVANE_TEST_DIR}/radio-link" : "${CORVANE_TEST_NOT_SET}" + link;
    qputenv("CORVANE_TEST_DIR", f.dir.path().toUtf8());
    f.portSettings->setValue("SerialPorts/COM1", entry);
    // Writes the entry to the file right away, so it is there for whatever reads the port settings
    // after start.
    f.portSettings->sync();
    f.settings.setValue(kSettingsKey, "Language",
                        {StoredValue::Kind::Text, language.toStdString(), 0});
    // Port 1 selects the entry stored under COM1 just above.
    f.settings.setValue(kSettingsKey, "gbPort", {StoredValue::Kind::Text, "1", 0});
    frmMain& w = f.start();
    f.action("mnuProgram_Read")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.messages.size(), std::size_t{1}, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(w.link().phase(), LinkPhase::Idle, 2000);
    const QString text = f.dialogs.messages[0].text;
    QVERIFY2(text.contains(says), qPrintable(text));
    // Restored before the branch, because the case with the variable set returns early.
    qunsetenv("CORVANE_TEST_NOT_SET");
    qunsetenv("CORVANE_TEST_DIR");
    if (variableSet) {
        // Shows that the answer came over the line and not from some other success.
        QVERIFY(!radio.events().empty());
        return;
    }
    QCOMPARE(f.dialogs.messages[0].title, QString("Corvane"));
    QVERIFY2(text.startsWith("COM1=${CORVANE_TEST_NOT_SET}" + link), qPrintable(text));
    QVERIFY(f.dialogs.questions.empty());  // failed at once: no Retry or Cancel
    // Lets waiting events run first, so that bytes sent a little late would still be counted.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    QVERIFY(radio.events().empty());  // not a byte reached the line
}

void TestFrmMain::portDialogFromTheMenu() {
    Window f;
    frmMain& w = f.start();
    // Plays the user while the dialog is open: picks COM3 and presses OK. It must be set before
    // the command, which does not return until the dialog is done.
    f.modal = [](QDialog& d) {
        auto* combo = d.findChild<QComboBox*>("Combo1");
        combo->setCurrentIndex(combo->findText("COM3"));
        QTest::mouseClick(d.findChild<QAbstractButton*>("cmdOK"), Qt::LeftButton);
    };
    QVERIFY(!w.state().flags.PortConfirmed);
    f.action("mnuSetup_COM")->trigger();
    QCOMPARE(f.modalShown, std::vector<QString>{"frmComPort"});
    QCOMPARE(int(w.state().settings.gbPort), 3);
    QCOMPARE(f.statusPort(), QString("COM3"));
    // Confirming the dialog also marks the port as confirmed; after a plain start the mark is not
    // set, as checked above.
    QVERIFY(w.state().flags.PortConfirmed);
}

// The same box is opened twice: from the menu it has the main window as parent, from the toolbar
// action it has none.
void TestFrmMain::aboutBoxOwnedFromTheMenuOnly() {
    Window f;
    frmMain& w = f.start();
    std::vector<QWidget*> owners;
    f.modal = [&](QDialog& d) { owners.push_back(d.parentWidget()); };
    f.action("mnuHelp_About")->trigger();
    f.find<QAction>("tlbActions_Help")->trigger();
    QCOMPARE(f.modalShown, (std::vector<QString>{"frmAbout", "frmAbout"}));
    QCOMPARE(owners, (std::vector<QWidget*>{&w, nullptr}));
}

void TestFrmMain::toolbarCommitsBeforeItsCommand() {
    Window f;
    frmMain& w = f.start();
    f.click("A2");
    f.find<QLineEdit>("TxtGGL_2")->setText("1500");
    f.find<QAction>("tlbActions_New")->trigger();  // New: the commit only
    // TxtGGL_2 is the word at 77 + 2 * 2 = 81. Nothing but the toolbar command ended the typing.
    QCOMPARE(int(w.state().image().wordLE(81)), 1500);
    // The commit also starts a live-tuning run, which may or may not have reported by now. A
    // message is therefore allowed, provided it has the title such runs use.
    QVERIFY(f.dialogs.messages.empty() || f.dialogs.messages.back().title == "Corvane");
}

void TestFrmMain::exitAsksNothing() {
    Window f;
    frmMain& w = f.start();
    // Changes the document behind the widgets, so there is unsaved data at the moment of leaving.
    Poke(w.state().document).setByte(100, 1);  // unsaved
    f.action("mnuFileExit")->trigger();
    QVERIFY(!w.isVisible());
    QVERIFY(f.dialogs.messages.empty());
    QVERIFY(f.dialogs.saveAnswers.empty());
}

void TestFrmMain::destroyedOnShowWithTheTrafficMonitorOpen() {
    // The program ends while the window and its monitor are still on show (a
    // quit that does not close the window first, as a long session's end
    // may): QWidget's destructor then hides the dock after the window's own
    // members are gone, and the menu item must follow it without them. The
    // sanitizer build sees any touch of what is gone.
    Window f;
    f.start();
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    QAction* view = f.action("mnuViewTraffic");
    view->trigger();
    auto* dock = f.find<QDockWidget>("TrafficMonitor");
    QVERIFY(dock != nullptr);
    QTRY_VERIFY(dock->isVisible());
    dock->close();  // the dock's own close button: the item follows
    QVERIFY(!view->isChecked());
    view->trigger();
    QTRY_VERIFY(dock->isVisible());
    QVERIFY(view->isChecked());
    // The dock is visible again here, which is the case that matters. No check follows: a crash or
    // a sanitizer report is how this test fails.
    f.w.reset();
}

void TestFrmMain::readFromTheRadioEnablesTheTree() {
    RadioOnPty radio;
    TuningImage radioImage = defaultImage();
    radioImage.setWordLE(77, 3210);
    // Makes the radio's band differ from the default: 45 stands for an upper edge of 450 MHz,
    // which the grid must show after the read.
    radioImage.setByte(151, 45);
    radio.radio().loadImage(radioImage);
    Window f(false);  // no default file: the tree starts disabled
    f.linkTimeouts = kPatientLinkTimeouts;
    f.device = radio.slavePath();
    frmMain& w = f.start();
    QVERIFY(!f.tree()->isEnabled());
    f.action("mnuProgram_Read")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.messages.size(), std::size_t{1}, 5000);
    QCOMPARE(f.dialogs.messages[0].title, QString("Corvane"));
    QCOMPARE(f.dialogs.messages[0].text, QString("Reading completed!"));
    // The tree was disabled for want of data; a finished read supplies it and so opens the tree,
    // with Root expanded as after a normal start.
    QVERIFY(f.tree()->isEnabled());
    QVERIFY(f.tree()->node("Root")->isExpanded());
    QVERIFY(w.state().image().block() == radioImage.block());
    QCOMPARE(f.find<QLineEdit>("TxtGGL_0")->text(), QString("3210"));
    QCOMPARE(f.find<QTableWidget>("GridFreqSet")->item(1, 2)->text(), QString("450"));
}

void TestFrmMain::toolbarWriteCommitsThenWrites() {
    RadioOnPty radio;
    Window f;
    f.linkTimeouts = kPatientLinkTimeouts;
    f.device = radio.slavePath();
    frmMain& w = f.start();
    f.click("A2");
    // Still being typed when Write is pressed. The toolbar must commit it first, or the radio
    // would get the old value at offset 77 + 2 * 4 = 85.
    f.find<QLineEdit>("TxtGGL_4")->setText("901");
    f.dialogs.confirmAnswers.push_back(true);  // the default data goes to this radio
    f.find<QAction>("tlbActions_Write")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!f.dialogs.messages.empty(), 5000);
    QCOMPARE(f.dialogs.messages.back().text, QString("Writing completed!"));
    // The commit started a live-tuning run; the write replaced it, and the
    // radio holds the whole image with the new value.
    QCOMPARE(int(w.state().image().wordLE(85)), 901);
    QVERIFY(radio.radio().block() == w.state().image().block());
    QCOMPARE(radio.framesOf(kind::WholeImage), std::size_t{3});  // backup, write, read back
}

void TestFrmMain::calibrationButtonStartsItsRun() {
    RadioOnPty radio;
    Window f;
    f.device = radio.slavePath();
    frmMain& w = f.start();
    f.click("Freq");
    const TuningImage before = w.state().image();
    QTest::mouseClick(f.find<QAbstractButton>("CmdCPU"), Qt::LeftButton);
    // Counts frames as the radio received them, so the click is followed through the window and
    // the link to the line.
    QTRY_COMPARE_WITH_TIMEOUT(radio.framesOf(kind::CalibrateCPU), std::size_t{1}, 3000);
    // Waits for the end of the run before looking for messages, as an error would be reported only
    // then.
    QTRY_COMPARE_WITH_TIMEOUT(w.link().phase(), LinkPhase::Idle, 2000);
    QVERIFY(f.dialogs.messages.empty());
    QVERIFY(w.state().image() == before);  // the capture writes what the file already held
}

void TestFrmMain::shortcutsInATextBox_data() {
    QTest::addColumn<QString>("box");
    QTest::newRow("point value") << "TxtGGL_2";
    QTest::newRow("value box") << "Text3_0";
    QTest::newRow("band cell editor") << "TxtFreqSet";
    QTest::newRow("model") << "Text2";
}

// A text box would take Ctrl+A as its select-all and Ctrl+Z as its own undo.
// About works from every box; Ctrl+Z first takes back what was typed in the
// box, then the window's steps.
void TestFrmMain::shortcutsInATextBox() {
    QFETCH(QString, box);
    Window f;
    frmMain& w = f.start();
    w.activateWindow();
    // Focus and shortcuts work only in the active window, so the key presses below would be lost
    // without this.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const bool band = box == "TxtFreqSet" || box == "Text2";
    // Each box must be on show to take the focus, so its own panel is chosen: the band panel for
    // two of them, B3 for Text3_0 and A2 for TxtGGL_2.
    f.click(band ? "Freq" : box == "Text3_0" ? "B3" : "A2");
    if (box == "TxtFreqSet") {
        auto* grid = f.find<QTableWidget>("GridFreqSet");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);  // opens the cell editor
    }
    auto* edit = f.find<QLineEdit>(box);
    edit->setFocus();
    QVERIFY(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(f.modalShown, std::vector<QString>{"frmAbout"});
    // The two boxes of the band panel are tested for About only; the undo steps below need a value
    // at a known offset.
    if (band) return;

    // One step of the window's to take back: a change of TxtGGL_2 / Text3_0.
    const int offset = box == "TxtGGL_2" ? 81 : 179;
    const int before = w.state().image().byte(static_cast<std::size_t>(offset));
    edit->selectAll();
    QTest::keyClicks(edit, "7");
    // Losing the focus ends the edit and makes it one step in the window's history.
    edit->clearFocus();  // commits
    QVERIFY(w.state().image().byte(static_cast<std::size_t>(offset)) != before);
    edit->setFocus();
    QTest::keyClicks(edit, "9");  // typed, not committed: the box's own to undo
    const QString typed = edit->text();
    // First press: the box still has typing of its own, so the text goes back and the image keeps
    // the committed change.
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(edit->text() != typed);
    QVERIFY(w.state().image().byte(static_cast<std::size_t>(offset)) != before);
    // Second press: the box has nothing left to undo, so the key reaches the window and takes back
    // its step.
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(int(w.state().image().byte(static_cast<std::size_t>(offset))), before);
    // The box must follow the image after the window's undo, read as a word or as a byte depending
    // on the box.
    QCOMPARE(edit->text(), QString::number(box == "TxtGGL_2" ? w.state().image().wordLE(81) : before));
    QVERIFY(edit->hasSelectedText());  // the next digits replace the value
}

void TestFrmMain::statusBarShowsWholeTexts_data() {
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<bool>("read");
    QTest::newRow("English, default data") << false << false;
    QTest::newRow("English, after a read") << false << true;
    QTest::newRow("Chinese, default data") << true << false;
    QTest::newRow("Chinese, after a read") << true << true;
}

// The status bar at a normal window width, with the device a long link as
// ./run.sh makes it: every field shows its whole text where there is room,
// the port and the link's state always; the default-data notice gives way
// first, cut at its end with the whole text in its tooltip.
void TestFrmMain::statusBarShowsWholeTexts() {
    QFETCH(bool, chinese);
    QFETCH(bool, read);
    RadioOnPty radio;
    Window f;
    f.linkTimeouts = kPatientLinkTimeouts;
    QVERIFY(QDir(f.dir.path()).mkpath("bench-3/.run"));
    // A path with several folders makes the device text long enough to compete for room in the
    // bar.
    const QString link = f.dir.filePath("bench-3/.run/virtual-radio");
    QVERIFY(QFile::link(QString::fromStdString(radio.slavePath()), link));
    f.device = link.toStdString();
    if (chinese) f.settings.setValue(kSettingsKey, "Language", {StoredValue::Kind::Text, "1", 0});
    frmMain& w = f.start();
    w.resize(1020, 660);
    if (read) {
        f.action("mnuProgram_Read")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.messages.size(), std::size_t{1}, 5000);
        // The message comes before the link has settled, and the state label is compared with the
        // idle text below.
        QTRY_COMPARE(w.link().phase(), LinkPhase::Idle);
    }
    auto* notice = f.find<ElidedLabel>("StatusDataSource");
    // The notice belongs to the default data and has to go once real data has been read.
    QTRY_COMPARE(notice->isVisible(), !read);
    QTRY_VERIFY(w.statusBar()->width() >= 1000);
    QCoreApplication::processEvents();

    for (const char* name : {"StatusBar1_Panel1", "StatusLinkState"}) {
        auto* l = f.find<QLabel>(name);
        // Measures the text in the label's own font against the room inside its frame, so a text
        // cut by even a pixel or so fails.
        QVERIFY2(l->contentsRect().width() >= l->fontMetrics().horizontalAdvance(l->text()),
                 qPrintable(QString("%1: %2").arg(name, l->text())));
    }
    QCOMPARE(f.find<QLabel>("StatusLinkState")->text(), chinese ? QString::fromUtf8("空闲") : QString("Idle"));
    auto* device = f.find<ElidedLabel>("StatusPortDevice");
    QVERIFY2(device->text().endsWith(link), qPrintable(device->text()));
    // The label may say more than the path, but the tooltip is the path alone.
    QCOMPARE(device->toolTip(), link);
    QCOMPARE(device->accessibleDescription(), device->text());
    QCOMPARE(device->shownText(), device->text());
    auto* result = f.find<ElidedLabel>("StatusLastResult");
    if (read) {
        QVERIFY(!result->text().isEmpty());
        QCOMPARE(result->shownText(), result->text());
        QCOMPARE(result->toolTip(), result->text());
    } else {
        QVERIFY(notice->text().startsWith(chinese ? QString::fromUtf8("默认数据") : QString("Default data")));
        QCOMPARE(notice->toolTip(), notice->text());
        QCOMPARE(notice->accessibleDescription(), notice->text());
        const QString shown = notice->shownText();
        // Either the whole text shows or its beginning followed by an ellipsis. Taking off that
        // last character must leave a true prefix, and more than 12 characters in all must remain,
        // so the notice still says something.
        QVERIFY2(shown == notice->text() ||
                     (shown.endsWith(QChar(0x2026)) && shown.size() > 12 && notice->text().startsWith(shown.chopped(1))),
                 qPrintable(shown));
    }
}

// A command the technician starts clears the words of the one before, and the
// message on show is said again in the language chosen.
void TestFrmMain::statusBarLeavesNoStaleWords() {
    RadioOnPty radio;
    Window f;
    f.linkTimeouts = kPatientLinkTimeouts;
    f.device = radio.slavePath();
    frmMain& w = f.start();
    auto* message = f.find<ElidedLabel>("StatusMessage");
    auto* result = f.find<ElidedLabel>("StatusLastResult");
    const QString csv = f.dir.filePath("values.csv");
    f.dialogs.saveAnswers.push_back(csv);
    f.action("mnuFileExport")->trigger();
    // The message shows the path in the platform's own spelling, so the expected text is built the
    // same way.
    const QString shownPath = QDir::toNativeSeparators(csv);
    QCOMPARE(message->text(), "Values exported to " + shownPath);
    QCOMPARE(message->toolTip(), message->text());
    // The message has to be said anew, not just kept: the words change while the path in them
    // stays.
    f.action("mnuLan_CHS")->trigger();
    QCOMPARE(message->text(), QString::fromUtf8("数值已导出到 ") + shownPath);
    f.action("mnuLan_Eng")->trigger();
    QCOMPARE(message->text(), "Values exported to " + shownPath);

    f.action("mnuProgram_Read")->trigger();
    // While the read is under way, nothing of the export is left beside it.
    QVERIFY(message->text().isEmpty());
    // Checked before the event loop runs again, so the read has begun but cannot have ended yet.
    QVERIFY(w.link().phase() != LinkPhase::Idle);
    QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.messages.size(), std::size_t{1}, 5000);
    QTRY_COMPARE(w.link().phase(), LinkPhase::Idle);
    QVERIFY(result->text().startsWith("Read "));
    f.action("mnuLan_CHS")->trigger();
    QVERIFY2(result->text().startsWith(QString::fromUtf8("读取完成 ")), qPrintable(result->text()));
    f.action("mnuLan_Eng")->trigger();
    // The next read: its run clears the last one's result.
    f.action("mnuProgram_Read")->trigger();
    // The old result must be gone as soon as the run starts, or it could be taken for the outcome
    // of this one.
    QVERIFY(result->text().isEmpty());
    QVERIFY(result->toolTip().isEmpty());
    // The count goes on from the first read, whose message is still in the list.
    QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.messages.size(), std::size_t{2}, 5000);
    QTRY_VERIFY(result->text().startsWith("Read "));
}

// Left to right: the port and its device, the default-data notice, the
// message, the link's state and the last result.
void TestFrmMain::statusBarFieldsInOrder() {
    Window f;
    frmMain& w = f.start();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Starts left of the bar, so a first field at position 0 passes.
    int left = -1;
    for (const char* name :
         {"StatusBar1_Panel1", "StatusPortDevice", "StatusDataSource", "StatusMessage", "StatusLinkState",
          "StatusLastResult"}) {
        auto* field = f.find<QWidget>(name);
        QVERIFY2(field->isVisible(), name);
        // Positions are taken within the status bar itself, so they compare even if a field sits
        // inside another widget.
        const int x = field->mapTo(w.statusBar(), QPoint(0, 0)).x();
        QVERIFY2(x > left, name);
        left = x;
    }
}

// The commands the document's state decides: the values' export while there
// is data, Undo and Redo with the history.
void TestFrmMain::commandsFollowTheDocument() {
    // Starts without a default file, so there is no data and the commands that give values out
    // must be off.
    Window f(false);
    frmMain& w = f.start();
    QVERIFY(!f.action("mnuFileExport")->isEnabled());
    QVERIFY(!f.action("mnuFilePrintReport")->isEnabled());
    QVERIFY(f.action("mnuFileOpen")->isEnabled());
    const QString path = f.dir.filePath("radio.dat");
    QVERIFY(QFile::copy(DEFAULT_DAT, path));
    f.dialogs.openAnswers.push_back(path);
    f.action("mnuFileOpen")->trigger();
    QVERIFY(f.action("mnuFileExport")->isEnabled());
    QVERIFY(f.action("mnuFilePrintReport")->isEnabled());
    // Opening a file is no step to undo; the history starts empty with the new document.
    QVERIFY(!f.action("mnuEditUndo")->isEnabled());
    // Edits the document directly, so the actions are seen to follow the document and not some
    // event of a text box.
    w.state().document.edit({"GGL", {}, -1}, [](TuningImage& i) { i.setWordLE(83, 900); });
    QVERIFY(f.action("mnuEditUndo")->isEnabled());
    QVERIFY(!f.action("mnuEditRedo")->isEnabled());
    f.action("mnuEditUndo")->trigger();
    QVERIFY(!f.action("mnuEditUndo")->isEnabled());
    // Taking back the single step empties the undo side and fills the redo side, so the two
    // actions change places.
    QVERIFY(f.action("mnuEditRedo")->isEnabled());
    // Every toolbar button can be pressed throughout.
    for (QAction* a : f.find<QToolBar>("tlbActions")->actions()) QVERIFY(a->isSeparator() || a->isEnabled());
}

void TestFrmMain::treeKeepsItsNamesWhole_data() {
    QTest::addColumn<QString>("node");
    QTest::addColumn<bool>("chinese");
    // These two nodes open the two-column panels, which ask for the most width.
    for (const char* node : {"A4", "B7"}) {
        QTest::addRow("%s English", node) << node << false;
        QTest::addRow("%s Chinese", node) << node << true;
    }
}

// The two-column panels (Digital Deviation, QT/DQT) must not squeeze the tree
// so that its node names are cut off.
void TestFrmMain::treeKeepsItsNamesWhole() {
    QFETCH(QString, node);
    QFETCH(bool, chinese);
    Window f;
    frmMain& w = f.start();
    if (chinese) f.action("mnuLan_CHS")->trigger();
    f.click(node);
    w.resize(400, w.height());  // as narrow as the window goes: the tree at its least
    QCoreApplication::sendPostedEvents();  // the layout settles
    FunctionTree* tree = f.tree();
    // An item inside a closed branch has no rectangle on screen, so all branches are opened before
    // measuring.
    tree->expandAll();
    const QFontMetrics metrics(tree->font());
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QRect rect = tree->visualItemRect(*it);
        // The text begins after the indentation, the icon and a gap of 4 pixels: an item at 40
        // with a 16-pixel icon starts its name at 60. The deeper nodes therefore need more room
        // for the same name.
        const int textStart = rect.left() + tree->iconSize().width() + 4;
        const int needed = textStart + metrics.horizontalAdvance((*it)->text(0));
        QVERIFY2(needed <= tree->viewport()->width(),
                 qPrintable((*it)->text(0) + " needs " + QString::number(needed) + " of " +
                            QString::number(tree->viewport()->width())));
    }
    QVERIFY(w.isVisible());
}

// Supplies main with an application object; the moc output follows because the test class is
// declared in this source file.
QTEST_MAIN(TestFrmMain)
#include "test_frm_main.moc"
