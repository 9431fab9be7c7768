/*
 * Checks the table from which the menus, the toolbar and their shortcuts are built. build() turns
 * its rows into actions on a real window and ties them to calls on a CommandTarget; the target
 * here writes those calls down, so a test triggers an action and compares the list. Captions are
 * switched by applyTexts() and enabling by applyState(), both after the build. A menu item runs
 * its command alone, while a toolbar button commits the pending edit first, so the order in the
 * list counts as much as its content.
 */
#include <QtTest>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <set>

#include "mainwin/command_table.h"

using namespace corvane;

namespace {

// Writes down what each command ran, in order.
class RecordingTarget : public CommandTarget {
public:
    QStringList ran;
    void commitPendingEdits() override { ran << "commit"; }
    void fileOpen() override { ran << "fileOpen"; }
    void fileSave() override { ran << "fileSave"; }
    void showHistory() override { ran << "showHistory"; }
    void chooseOperator() override { ran << "chooseOperator"; }
    void exportValues() override { ran << "exportValues"; }
    void importValues() override { ran << "importValues"; }
    void printReport() override { ran << "printReport"; }
    void fileExit() override { ran << "fileExit"; }
    void editUndo() override { ran << "editUndo"; }
    void editRedo() override { ran << "editRedo"; }
    void setupCom() override { ran << "setupCom"; }
    void programRead() override { ran << "programRead"; }
    void programWrite() override { ran << "programWrite"; }
    // arg() writes a bool as 1 or 0. The rows expect "backup 1" because the first trigger switches
    // the item on.
    void backupBeforeWrite(bool on) override { ran << QString("backup %1").arg(on); }
    void verifyAfterWrite(bool on) override { ran << QString("verify %1").arg(on); }
    void showTraffic(bool shown) override { ran << QString("traffic %1").arg(shown); }
    void showAutoTune() override { ran << "showAutoTune"; }
    void showStation() override { ran << "showStation"; }
    void showLineFigures() override { ran << "showLineFigures"; }
    void languageEnglish() override { ran << "languageEnglish"; }
    void languageChinese() override { ran << "languageChinese"; }
    void aboutOwned() override { ran << "aboutOwned"; }
    void aboutUnowned() override { ran << "aboutUnowned"; }
};

// The table built on a real window, as the main window builds it.
struct Built {
    // Declared first and so destroyed last: the toolbar is the window's child and the commands are
    // built into its menu bar, so commands and target are gone before the window goes.
    QMainWindow window;
    QToolBar* toolbar = window.addToolBar(QString());
    RecordingTarget target;
    CommandActions commands;
    Built() {
        commands.build(MainCommands(), window.menuBar(), toolbar, target, &window);
        window.show();
    }
    QMenu* menuOf(QAction* item) const {
        // Looks through the menus' own lists of actions. Null means the item is in none of them,
        // so callers have to check before they ask for the menu's name.
        for (auto& [name, m] : commands.menus()) {
            if (m->actions().contains(item)) return m;
        }
        return nullptr;
    }
};

QStringList names(const QList<QAction*>& actions) {
    QStringList out;
    // A separator is written as | so that its place in the order is compared too.
    for (QAction* a : actions) out << (a->isSeparator() ? "|" : a->objectName());
    return out;
}

}  // namespace

class TestCommandTable : public QObject {
    Q_OBJECT
private slots:
    void menuItemsRunTheirCommand_data();
    void menuItemsRunTheirCommand();
    void toolbarButtonsCommitFirst_data();
    void toolbarButtonsCommitFirst();
    void menusHoldTheirItemsInOrder();
    void everyItemHasCaptionsAndAKeyOfItsOwn();
    void enablingFollowsTheState_data();
    void enablingFollowsTheState();
    void keysOverATextBox_data();
    void keysOverATextBox();
};

// Each item: its menu, its shortcut, its captions in both languages and the
// command it runs.
void TestCommandTable::menuItemsRunTheirCommand_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("runs");  // empty: disabled, runs nothing
    // The name serves twice, as the title of the row and as its first column. An empty shortcut
    // text stands for an item without a key.
    const auto row = [](const char* name, const char* menu, const char* key, const char* en,
                        const char* zh, const char* runs) {
        QTest::newRow(name) << name << menu << key << en << QString::fromUtf8(zh) << runs;
    };
    // The blank in front of some Chinese captions is part of the text and is compared with it.
    row("mnuFileNew", "mnuFile", "Ctrl+N", "&New", " 新建(&N)", "");
    row("mnuFileOpen", "mnuFile", "Ctrl+O", "&Open", " 打开(&O)", "fileOpen");
    row("mnuFileSave", "mnuFile", "Ctrl+S", "&Save", " 保存(&S)", "fileSave");
    row("mnuFileSaveAS", "mnuFile", "", "Save &As", "另存为(&A)", "");
    row("mnuFileHistory", "mnuFile", "Ctrl+H", "&History...", "历史记录(&H)...", "showHistory");
    row("mnuFileOperator", "mnuFile", "", "O&perator...", "操作员(&P)...", "chooseOperator");
    row("mnuFileExport", "mnuFile", "", "&Export Values...", "导出数值(&E)...", "exportValues");
    row("mnuFileImport", "mnuFile", "", "&Import Values...", "导入数值(&I)...", "importValues");
    row("mnuFilePrintReport", "mnuFile", "Ctrl+P", "&Print Report...", "打印调试报告(&P)...",
        "printReport");
    row("mnuFileExit", "mnuFile", "Ctrl+Q", "E&xit", " 退出(&X)", "fileExit");
    row("mnuEditUndo", "mnuEdit", "Ctrl+Z", "&Undo", "撤销(&U)", "editUndo");
    row("mnuEditRedo", "mnuEdit", "Ctrl+Shift+Z", "&Redo", "重做(&R)", "editRedo");
    // This item sits in mnuProgram in spite of its name, which leaves mnuSetup with no items.
    row("mnuSetup_COM", "mnuProgram", "", "&Communication Port", "通信端口(&C)", "setupCom");
    row("mnuProgram_Read", "mnuProgram", "Ctrl+R", "&Read from Radio", "从对讲机读取数据(&R)",
        "programRead");
    row("mnuProgram_Write", "mnuProgram", "Ctrl+W", "&Write to Radio", "向对讲机写入数据(&W)",
        "programWrite");
    row("mnuProgram_Result", "mnuProgram", "", "Result", "结果", "");
    row("mnuSafetyBackup", "mnuProgram", "", "&Back up before writing", "写入前备份(&B)", "backup 1");
    row("mnuSafetyVerify", "mnuProgram", "", "&Verify after writing", "写入后校验(&V)", "verify 1");
    row("mnuViewTraffic", "mnuView", "F12", "&Traffic Monitor", "通信监视(&T)", "traffic 1");
    row("mnuToolsAutoTune", "mnuTools", "", "&Auto-Tune...", "自动调试(&A)...", "showAutoTune");
    row("mnuToolsStation", "mnuTools", "", "&Station Mode...", "工位模式(&S)...", "showStation");
    row("mnuToolsLineFigures", "mnuTools", "", "&Line Figures...", "产线数据(&L)...", "showLineFigures");
    row("mnuLan_Eng", "mnuLan", "", "English", "英文", "languageEnglish");
    row("mnuLan_CHS", "mnuLan", "", "Chinese", "中文", "languageChinese");
    row("mnuHelp_About", "mnuHelp", "Ctrl+A", "&About...", "关于...(&A)", "aboutOwned");
}

void TestCommandTable::menuItemsRunTheirCommand() {
    QFETCH(QString, name);
    QFETCH(QString, menu);
    QFETCH(QString, shortcut);
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    QFETCH(QString, runs);
    Built b;
    QAction* item = b.commands.action(name.toStdString());
    // The checks below go through this pointer, so a name the table does not have must stop the
    // test here; QVERIFY returns from the function when it fails.
    QVERIFY(item);
    QCOMPARE(item->objectName(), name);
    QVERIFY(b.menuOf(item));
    QCOMPARE(b.menuOf(item)->objectName(), menu);
    QCOMPARE(item->shortcut().toString(), shortcut);
    b.commands.applyTexts(1);
    QCOMPARE(item->text(), chinese);
    b.commands.applyTexts(0);
    QCOMPARE(item->text(), english);
    // With data and a history both ways, only the commands that run nothing stay off.
    b.commands.applyState({true, true, true});
    QCOMPARE(item->isEnabled(), !runs.isEmpty());
    // A disabled action emits nothing when triggered, so an empty runs column needs no case of its
    // own. Otherwise the list must hold the command alone, without the commit that a toolbar
    // button puts first.
    item->trigger();
    QCOMPARE(b.target.ran, runs.isEmpty() ? QStringList{} : QStringList{runs});
}

void TestCommandTable::toolbarButtonsCommitFirst_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QStringList>("runs");
    // New and Tunning have no command behind them, yet pressing them still commits the edit.
    QTest::newRow("New") << "New" << "New" << QString::fromUtf8("新建") << QStringList{"commit"};
    QTest::newRow("Open") << "Open" << "Open" << QString::fromUtf8("打开") << QStringList{"commit", "fileOpen"};
    QTest::newRow("Save") << "Save" << "Save" << QString::fromUtf8("保存") << QStringList{"commit", "fileSave"};
    QTest::newRow("Read") << "Read" << "Read" << QString::fromUtf8("读频")
                          << QStringList{"commit", "programRead"};
    QTest::newRow("Write") << "Write" << "Write" << QString::fromUtf8("写频")
                           << QStringList{"commit", "programWrite"};
    QTest::newRow("Tunning") << "Tunning" << "Tunning" << "Tunning" << QStringList{"commit"};
    // The about box from the toolbar has no owner; the Help menu's has the window.
    QTest::newRow("Help") << "Help" << "PTT Toggle" << QString::fromUtf8("PTT 切换")
                          << QStringList{"commit", "aboutUnowned"};
}

void TestCommandTable::toolbarButtonsCommitFirst() {
    QFETCH(QString, key);
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    QFETCH(QStringList, runs);
    Built b;
    QAction* button = b.commands.button(key.toStdString());
    QVERIFY(button);
    QCOMPARE(button->objectName(), "tlbActions_" + key);
    QVERIFY(b.toolbar->actions().contains(button));
    QVERIFY(!button->icon().isNull());
    b.commands.applyTexts(1);
    QCOMPARE(button->toolTip(), chinese);
    b.commands.applyTexts(0);
    QCOMPARE(button->toolTip(), english);
    // Before any data: every button still commits the pending edit.
    QVERIFY(button->isEnabled());
    // The list is compared in order: Read must give commit and then programRead, or the radio
    // command would run with the edit still pending.
    button->trigger();
    QCOMPARE(b.target.ran, runs);
}

void TestCommandTable::menusHoldTheirItemsInOrder() {
    Built b;
    // A menu bar lists its menus by their menuAction(), so the name must be set on that action as
    // well as on the menu, where menuItemsRunTheirCommand() reads it.
    QCOMPARE(names(b.window.menuBar()->actions()),
             (QStringList{"mnuFile", "mnuEdit", "mnuProgram", "mnuView", "mnuTools", "mnuSetup",
                          "mnuLan", "mnuHelp"}));
    const auto& menus = b.commands.menus();
    QCOMPARE(names(menus.at("mnuFile")->actions()),
             (QStringList{"mnuFileNew", "mnuFileOpen", "mnuFileSave", "mnuFileSaveAS", "mnuFileHistory",
                          "mnuFileOperator", "|", "mnuFileExport", "mnuFileImport",
                          "mnuFilePrintReport", "|", "mnuFileExit"}));
    QCOMPARE(names(menus.at("mnuProgram")->actions()),
             (QStringList{"mnuSetup_COM", "mnuProgram_Read", "mnuProgram_Write", "mnuProgram_Result", "|",
                          "mnuSafetyBackup", "mnuSafetyVerify"}));
    // A menu without items is there, disabled; the others can be opened.
    for (auto& [name, m] : menus) QCOMPARE(m->menuAction()->isEnabled(), name != "mnuSetup");
    QCOMPARE(names(b.toolbar->actions()),
             (QStringList{"tlbActions_New", "|", "tlbActions_Open", "tlbActions_Save", "|",
                          "tlbActions_Read", "tlbActions_Write", "|", "tlbActions_Tunning",
                          "tlbActions_Help"}));
}

// What a new row must bring: a caption in each language, and keys that no
// other command uses.
void TestCommandTable::everyItemHasCaptionsAndAKeyOfItsOwn() {
    std::set<QString> keys;
    for (const CommandRow& row : MainCommands()) {
        // A row without a name is a toolbar button alone. It needs the button's key, and the
        // caption and menu checks do not apply to it.
        if (row.name.empty()) {
            QVERIFY(!row.toolbarKey.empty());
            continue;
        }
        const QString en = CommandCaption(row, 0);
        const QString zh = CommandCaption(row, 1);
        // Requiring the two captions to differ catches a row whose English text was copied into
        // the Chinese one. The name is printed as a C string on failure, so it has to end in a
        // null.
        QVERIFY2(!en.isEmpty() && !zh.isEmpty() && en != zh, row.name.data());
        QVERIFY2(std::find(kMenuNames.begin(), kMenuNames.end(), row.menu) != kMenuNames.end(),
                 row.name.data());
    }
    Built b;
    for (const CommandRow& row : MainCommands()) {
        if (row.name.empty()) continue;
        // The whole list is read because an item may have several keys. insert() gives false for a
        // key text already in the set, which names the clash. An item without a key must give an
        // empty list here: two empty texts would count as a clash as well.
        for (const QKeySequence& k : b.commands.action(row.name)->shortcuts()) {
            QVERIFY2(keys.insert(k.toString()).second, qPrintable(k.toString()));
        }
    }
}

void TestCommandTable::enablingFollowsTheState_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hasData");
    QTest::addColumn<bool>("canUndo");
    QTest::addColumn<bool>("canRedo");
    QTest::addColumn<bool>("enabled");
    // Flags that an item does not depend on are set against the expected result, so an item tied
    // to the wrong flag fails its row. Here export must stay off although undo and redo are both
    // possible.
    QTest::newRow("export without data") << "mnuFileExport" << false << true << true << false;
    QTest::newRow("export with data") << "mnuFileExport" << true << false << false << true;
    QTest::newRow("report without data") << "mnuFilePrintReport" << false << false << false << false;
    QTest::newRow("undo with nothing to undo") << "mnuEditUndo" << true << false << true << false;
    QTest::newRow("undo") << "mnuEditUndo" << true << true << false << true;
    QTest::newRow("redo with nothing to redo") << "mnuEditRedo" << true << true << false << false;
    QTest::newRow("redo") << "mnuEditRedo" << false << false << true << true;
    QTest::newRow("read without data") << "mnuProgram_Read" << false << false << false << true;
    QTest::newRow("write without data") << "mnuProgram_Write" << false << false << false << true;
    QTest::newRow("save as with data") << "mnuFileSaveAS" << true << true << true << false;
}

void TestCommandTable::enablingFollowsTheState() {
    QFETCH(QString, name);
    QFETCH(bool, hasData);
    QFETCH(bool, canUndo);
    QFETCH(bool, canRedo);
    QFETCH(bool, enabled);
    Built b;
    // The braces fill the flags by position. All three are bools, so a swapped pair would compile
    // and show up only as a wrong result.
    const CommandState state{hasData, canUndo, canRedo};
    b.commands.applyState(state);
    QAction* item = b.commands.action(name.toStdString());
    QCOMPARE(item->isEnabled(), enabled);
    // From the opposite state and back: nothing of the last state stays.
    b.commands.applyState({!hasData, !canUndo, !canRedo});
    b.commands.applyState(state);
    QCOMPARE(item->isEnabled(), enabled);
    // A disabled item runs nothing.
    item->trigger();
    QCOMPARE(b.target.ran.isEmpty(), !enabled);
}

void TestCommandTable::keysOverATextBox_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("boxCanUndo");
    QTest::addColumn<bool>("boxCanRedo");
    QTest::addColumn<bool>("taken");
    // Taken means that the command gets the key and not the text box. Ctrl+A is taken even though
    // the box has steps to undo and redo.
    QTest::newRow("about") << "Ctrl+A" << true << true << true;
    // Undo and redo stay with the box while it has a step of its own, and go to the command when
    // it has none. Ctrl+Z depends on the box's undo, Ctrl+Y and Ctrl+Shift+Z on its redo; the
    // other flag is set the opposite way to show a mix-up.
    QTest::newRow("undo, box has none") << "Ctrl+Z" << false << true << true;
    QTest::newRow("undo, box has some") << "Ctrl+Z" << true << false << false;
    QTest::newRow("redo, box has none") << "Ctrl+Shift+Z" << true << false << true;
    QTest::newRow("other redo key") << "Ctrl+Y" << true << false << true;
    QTest::newRow("redo, box has some") << "Ctrl+Y" << false << true << false;
    // Ctrl+O is the key of mnuFileOpen and still is not taken, so being a command's shortcut is
    // not enough.
    QTest::newRow("open stays with the box") << "Ctrl+O" << false << false << false;
    QTest::newRow("plain letter") << "A" << false << false << false;
}

void TestCommandTable::keysOverATextBox() {
    QFETCH(QString, key);
    QFETCH(bool, boxCanUndo);
    QFETCH(bool, boxCanRedo);
    QFETCH(bool, taken);
    Built b;
    QCOMPARE(b.commands.takesKey(QKeySequence(key), boxCanUndo, boxCanRedo), taken);
}

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestCommandTable)
#include "test_command_table.moc"
