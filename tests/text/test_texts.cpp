/*
 * Checks the user interface texts in English and Chinese: the lookup functions against expected
 * strings written out here, and the tables behind them for gaps and repeated keys. A slot ending
 * in _data fills rows, and its partner slot fetches a row, asks the lookup for that key and
 * compares both languages, in many cases through comparePair. Language id 0 means English and 1
 * Chinese; the other ids tried here must fall back to English. Later tests walk whole tables
 * instead of rows, so an entry added to one of those tables is checked without a new row. The
 * tests keep no members, so they do not depend on running in order.
 */
#include <QtTest>

#include <set>
#include <string>
#include <utility>

#include "model/catalogue.h"
#include "text/snapshot_texts.h"
#include "text/texts.h"

using namespace corvane;

namespace {

// Passes the length along because a string_view need not end in a null byte. Decoding from UTF-8
// makes the comparisons work on characters, so a failure prints readable Chinese.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString qo(const std::optional<std::string_view>& text) {
    return text ? q(*text) : QStringLiteral("<none>");
}

// For the literals of this file, which end in a null byte; q is the counterpart for views.
QString u(const char* text) { return QString::fromUtf8(text); }

// Called after the key columns are added, so a data row lists its keys first, then zh, then en.
// Both columns are QString, so values streamed in the wrong order still compile and only show up
// as failed comparisons.
void addPairColumns() {
    QTest::addColumn<QString>("zh");
    QTest::addColumn<QString>("en");
}

// Checks a found pair against the expected texts of the current data row.
void comparePair(const TextPair* found) {
    // QFETCH finds the columns by name in the current data row, so it works in a plain function
    // too, provided the calling test's _data slot used addPairColumns.
    QFETCH(QString, zh);
    QFETCH(QString, en);
    // Must come before the dereferences below. On failure the macro returns from this helper only;
    // the calling test goes on with its next statement, although the row is already marked as
    // failed.
    QVERIFY(found != nullptr);
    QCOMPARE(q(found->zh), zh);
    QCOMPARE(q(found->en), en);
    // Ties the two fields to the language ids: 1 has to select zh and 0 has to select en, so a
    // swapped selection fails even when the table itself is right.
    QCOMPARE(q(Pick(*found, 1)), zh);
    QCOMPARE(q(Pick(*found, 0)), en);
}

}  // namespace

// Qt Test runs the private slots in the order declared and takes a slot named X_data as the source
// of rows for X, which then runs once for each row. A renamed test therefore needs its _data slot
// renamed with it, or its QFETCH calls find no data.
class TestTexts : public QObject {
    Q_OBJECT
private slots:
    void resStrings_data();
    void resStrings();
    void resStringsOutsideTheTable();
    void fileMenu_data();
    void fileMenu();
    void menuCaptions_data();
    void menuCaptions();
    void treeTextsNameEveryNode();
    void gridHeaders_data();
    void gridHeaders();
    void toolbarTooltips_data();
    void toolbarTooltips();
    void panelCaptions_data();
    void panelCaptions();
    void optionCaptions_data();
    void optionCaptions();
    void optSfCaptionsHaveFourLeadingBlanks();
    void lists_data();
    void lists();
    void bandCheckMessage();
    void portDialog_data();
    void portDialog();
    void baudRates();
    void aboutBox_data();
    void aboutBox();
    void noDuplicateKeys();
    void captionsAgreeWithCatalogue();
    void everyTextInBothLanguages();
    void snapshotEventsAndNotes_data();
    void snapshotEventsAndNotes();
};

// Turns 19 table rows into 57 data rows, since a base is tried with language 0, 1 and 2. Leading
// blanks and the & marks are part of the expected text and are compared exactly.
void TestTexts::resStrings_data() {
    QTest::addColumn<int>("constant");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QString>("text");
    // The order here is en before zh, the reverse of the Row in panelCaptions_data; both are plain
    // C strings, so the compiler does not notice a swap.
    struct Row {
        int constant;
        int base;
        const char* en;
        const char* zh;
    };
    const Row rows[] = {
        {res::MenuFile, 1001, " &File", " 文件(&F)"},
        {res::MenuFileNew, 1002, "&New", " 新建(&N)"},
        {res::MenuFileOpen, 1003, "&Open", " 打开(&O)"},
        {res::MenuFileSave, 1004, "&Save", " 保存(&S)"},
        {res::MenuFileSaveAs, 1005, "Save &As", "另存为(&A)"},
        {res::MenuFileExit, 1008, "E&xit", " 退出(&X)"},
        {res::MenuProgramRead, 1021, "&Read from Radio", "从对讲机读取数据(&R)"},
        {res::MenuProgramWrite, 1022, "&Write to Radio", "向对讲机写入数据(&W)"},
        {res::MenuSetup, 1027, "   &Setup", " 设置(&S)"},
        {res::MenuSetupCom, 1028, "&Communication Port", "通信端口(&C)"},
        {res::MenuLanguage, 1029, "   &Language ", " 语言(&L)"},
        {res::MenuHelp, 1041, "   &Help", " 帮助(&H)"},
        {res::MenuHelpAbout, 1043, "&About...", "关于...(&A)"},
        {res::MenuLanguageEnglish, 1181, "English", "英文"},
        {res::MenuLanguageChinese, 1182, "Chinese", "中文"},
        {res::IncorrectFileType, 1319, "Incorrect File Type.", "文件类型不正确。"},
        {res::CheckConnection, 1331, "Check Connection. Retry or Cancel?",
         "检测连接。重试或取消？"},
        {res::ReadingCompleted, 1332, "Reading completed!", "成功读完！"},
        {res::WritingCompleted, 1333, "Writing completed!", "成功写完！"},
    };
    for (const Row& row : rows) {
        QTest::addRow("%d en", row.base) << row.constant << row.base << 0 << u(row.en);
        QTest::addRow("%d zh", row.base) << row.constant << row.base << 1 << u(row.zh);
        // Any other language shows the English row.
        QTest::addRow("%d language 2", row.base) << row.constant << row.base << 2 << u(row.en);
    }
}

void TestTexts::resStrings() {
    QFETCH(int, constant);
    QFETCH(int, base);
    QFETCH(int, languageId);
    QFETCH(QString, text);
    // The number is written out in the data beside the named constant, so renumbering a constant
    // fails here even if the table was changed along with it.
    QCOMPARE(constant, base);
    QCOMPARE(q(ResString(base, static_cast<std::uint8_t>(languageId))), text);
    // The full number of a text is language * 1000 + base: File is 1001 in English and 1 * 1000 +
    // 1001 = 2001 in Chinese. Language 2 would give 3001, which names no text, so only ResString,
    // which does the fallback, is checked for it.
    if (languageId <= 1) QCOMPARE(qo(LoadResString(languageId * 1000 + base)), text);
}

void TestTexts::resStringsOutsideTheTable() {
    // Numbers beside the rows, or beyond both blocks, name no text.
    for (int number : {0, -1, 1000, 1006, 1999, 2000, 2006, 3001, 3319, 256001}) {
        // Some of these are sums that a wrong language would produce: 3319 is 2 * 1000 + 1319, and
        // 256001 is 255 * 1000 + 1001. 1006 and its Chinese counterpart 2006 fall in a gap between
        // used rows.
        QVERIFY2(!LoadResString(number).has_value(), qPrintable(QString::number(number)));
    }
    // The largest language id stays in range and falls back to English.
    QCOMPARE(q(ResString(res::MenuLanguage, 255)), u("   &Language "));
    // Unknown bases, and full numbers passed as a base, give an empty text.
    QVERIFY(ResString(1006, 0).empty());
    // The same gap seen through the Chinese block, so an unknown base stays empty there too and
    // does not borrow a neighbour's text.
    QVERIFY(ResString(1006, 1).empty());
    // 2001 is a valid full number, the Chinese File caption, but it is not a base. Adding 0 * 1000
    // and looking up the sum would wrongly find it.
    QVERIFY(ResString(2001, 0).empty());
    // Here the sum itself would mislead: 2 * 1000 + 1 is 2001, an existing text. The empty result
    // shows that the language is settled and the base checked before any such sum could count.
    QVERIFY(ResString(1, 2).empty());
}

// The captions stand in the order of the control names listed in fileMenu; the two lists have to
// be changed together.
void TestTexts::fileMenu_data() {
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("English") << 0 << QStringList{u(" &File"), u("&New"),     u("&Open"),
                                                 u("&Save"),  u("Save &As"), u("E&xit")};
    QTest::newRow("Chinese") << 1 << QStringList{u(" 文件(&F)"), u(" 新建(&N)"),  u(" 打开(&O)"),
                                                 u(" 保存(&S)"), u("另存为(&A)"), u(" 退出(&X)")};
}

void TestTexts::fileMenu() {
    QFETCH(int, languageId);
    QFETCH(QStringList, captions);
    QStringList shown;
    for (std::string_view name :
         {"mnuFile", "mnuFileNew", "mnuFileOpen", "mnuFileSave", "mnuFileSaveAS", "mnuFileExit"}) {
        shown << qo(MenuCaptionText(name, static_cast<std::uint8_t>(languageId)));
    }
    QCOMPARE(shown, captions);
}

// The base column also selects the branch in menuCaptions: a positive number is a string table
// base, 0 marks the menu that has a caption of its own, and -1 marks a name that must yield no
// caption at all.
void TestTexts::menuCaptions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("base");
    const std::pair<const char*, int> rows[] = {
        {"mnuFile", 1001},         {"mnuFileNew", 1002},       {"mnuFileOpen", 1003},
        {"mnuFileSave", 1004},     {"mnuFileSaveAS", 1005},    {"mnuFileExit", 1008},
        {"mnuProgram_Read", 1021}, {"mnuProgram_Write", 1022}, {"mnuSetup", 1027},
        {"mnuSetup_COM", 1028},    {"mnuLan", 1029},           {"mnuHelp", 1041},
        {"mnuHelp_About", 1043},   {"mnuLan_Eng", 1181},       {"mnuLan_CHS", 1182},
    };
    for (const auto& [name, base] : rows) QTest::newRow(name) << u(name) << base;
    // Menus whose caption does not come from the string table.
    QTest::newRow("mnuProgram") << u("mnuProgram") << 0;
    QTest::newRow("mnuProgram_Result") << u("mnuProgram_Result") << -1;
    QTest::newRow("unknown") << u("mnuNothing") << -1;
}

void TestTexts::menuCaptions() {
    QFETCH(QString, name);
    QFETCH(int, base);
    const std::string key = name.toStdString();
    const auto found = FindMenuCaption(key);
    if (base > 0) {
        // 0 stands in for a missing base; it cannot equal the expected value because this branch
        // only runs for bases above 0.
        QCOMPARE(found.value_or(0), base);
        // The results of LoadResString are dereferenced unchecked, so a base in the rows has to
        // exist in both blocks. For mnuHelp that means 1041 and 2041, both of which resStrings
        // covers.
        QCOMPARE(qo(MenuCaptionText(key, 0)), q(*LoadResString(base)));
        QCOMPARE(qo(MenuCaptionText(key, 1)), q(*LoadResString(base + 1000)));
    } else if (base == 0) {
        // FindMenuCaption knows only menus tied to the string table, so it finds nothing here,
        // while MenuCaptionText still supplies the text. Language 2 gets the English one.
        QVERIFY(!found.has_value());
        QCOMPARE(qo(MenuCaptionText(key, 1)), u("设备(&D)"));
        QCOMPARE(qo(MenuCaptionText(key, 0)), u("Device(&D)"));
        QCOMPARE(qo(MenuCaptionText(key, 2)), u("Device(&D)"));
    } else {
        QVERIFY(!found.has_value());
        QVERIFY(!MenuCaptionText(key, 0).has_value());
    }
}

// The texts the window gives the tree's nodes: one for every node the
// catalogue makes, none for a node that is not there.
void TestTexts::treeTextsNameEveryNode() {
    std::set<std::string_view> nodes;
    for (const TreeNode& node : TreeNodes()) {
        nodes.insert(node.key);
        const TextPair* text = FindTreeText(node.key);
        QVERIFY2(text != nullptr, node.key.data());
        QVERIFY2(!text->zh.empty() && !text->en.empty(), node.key.data());
    }
    // The opposite direction of the loop above: a row whose key belongs to no node would be a text
    // nobody can see. In a set the count is 0 or 1, so this is a plain membership test.
    for (const TreeText& row : kTreeTexts) QVERIFY2(nodes.count(row.key) == 1, row.key.data());
    QVERIFY(FindTreeText("B9") == nullptr);
}

// These three cells and the three that gridHeaders expects to be null make up the whole grid of
// two rows and three columns.
void TestTexts::gridHeaders_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    addPairColumns();
    QTest::newRow("0,1") << 0 << 1 << u("下限") << u("Min");
    QTest::newRow("0,2") << 0 << 2 << u("上限") << u("Max");
    QTest::newRow("1,0") << 1 << 0 << u("频率范围") << u("Freq Band");
}

void TestTexts::gridHeaders() {
    QFETCH(int, row);
    QFETCH(int, column);
    comparePair(FindGridHeaderText(row, column));
    // The corner and the limit cells carry no header text.
    QVERIFY(FindGridHeaderText(0, 0) == nullptr);
    QVERIFY(FindGridHeaderText(1, 1) == nullptr);
    QVERIFY(FindGridHeaderText(1, 2) == nullptr);
}

void TestTexts::toolbarTooltips_data() {
    QTest::addColumn<QString>("key");
    addPairColumns();
    QTest::newRow("New") << u("New") << u("新建") << u("New");
    QTest::newRow("Open") << u("Open") << u("打开") << u("Open");
    QTest::newRow("Save") << u("Save") << u("保存") << u("Save");
    QTest::newRow("Read") << u("Read") << u("读频") << u("Read");
    QTest::newRow("Write") << u("Write") << u("写频") << u("Write");
    // The key is only an identifier and need not resemble the tooltip: the button with the key
    // Help is described as the PTT switch.
    QTest::newRow("Help") << u("Help") << u("PTT 切换") << u("PTT Toggle");
}

void TestTexts::toolbarTooltips() {
    QFETCH(QString, key);
    comparePair(FindToolbarTooltip(key.toStdString()));
    QVERIFY(FindToolbarTooltip("Tunning") == nullptr);
}

void TestTexts::panelCaptions_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("element");
    addPairColumns();
    for (const char* control :
         {"LabGGL", "LabDGL", "LabST", "LabSQ0K", "LabSQ9K", "LabSQ9G", "LabQTDQT", "Lab1846"}) {
        // The element goes into the row's name because several controls appear again with element
        // 1, and the name is what tells the rows apart in the test report.
        QTest::addRow("%s(0)", control)
            << u(control) << 0 << u("调试频率") << u("Tunning frequency");
    }
    for (const char* control : {"LabGGL", "LabDGL", "Lab1846"}) {
        QTest::addRow("%s(1)", control)
            << u(control) << 1 << u("发射功率值") << u("TX Power Value");
    }
    struct Row {
        const char* control;
        int element;
        const char* zh;
        const char* en;
    };
    // Elements are the indexes within a control array, and they may have gaps: LabST has 0 and 10,
    // LabSF jumps from 2 to 5. kNoElement marks a control that stands alone, which is a different
    // key from element 0.
    const Row rows[] = {
        {"LabSQ0K", 1, "SQ门限值", "SQ Threshold"},
        {"LabSQ9K", 1, "话音频偏(宽带)", "VoiceSwing(Wide)"},
        {"LabSQ9G", 1, "话音频偏(窄带)", "VoiceSwing(Narrow)"},
        {"LabST", 10, "发送信号选择", "Send Signal Selection"},
        {"LabSF", 0, "校准类型", "Calibration Mode"},
        {"LabSF", 1, "频点(MHZ)", "Frequency(MHZ)"},
        {"LabSF", 2, "校准值", "Calibration Value"},
        {"LabSF", 5, "偏移量", "Offset"},
        {"LabVO", 0, "频点(MHZ)", "Frequency(MHZ)"},
        {"LabVO", 1, "音量值", "Volume Value"},
        {"LabVO", 3, "数字", "Digital"},
        {"LabVO", 4, "模拟(宽带)", "Analog(Wide)"},
        {"LabVO", 5, "模拟(窄带)", "Analog(Narrow)"},
        {"LabVO", 6, "模拟1846(窄带)", "Analog 1846(Narrow)"},
        {"LabVO", 7, "模拟1846(宽带)", "Analog 1846(Wide)"},
        {"Label5", 0, "Nosize(宽带)", "Nosize(Wide)"},
        {"Label5", 1, "Nosize(窄带)", "Nosize(Narrow)"},
        {"Label5", 2, "数字回音", "Digital Echo"},
        {"Label6", 0, "PK(宽带)", "PK(Wide)"},
        {"Label6", 1, "PK(窄带)", "PK(Narrow)"},
        {"LabCPU", kNoElement, "67HZ亚音校准", "67HZ Tone Calibration"},
        {"CmdCPU", kNoElement, "校准", "Calibration"},
        {"Label2", kNoElement, "旋钮类型", "Knob Type"},
        {"Label3", kNoElement, "机型", "Model"},
    };
    for (const Row& row : rows) {
        QTest::addRow("%s(%d)", row.control, row.element)
            << u(row.control) << row.element << u(row.zh) << u(row.en);
    }
}

// Looks a caption up by control and element together, then asks for the same control with an
// element that must miss: LabST(10) is tried as 99, and LabCPU, which has no element, as 0. This
// needs 99 to stay free as an index in the panel table.
void TestTexts::panelCaptions() {
    QFETCH(QString, control);
    QFETCH(int, element);
    comparePair(FindPanelCaption(control.toStdString(), element));
    // An element is not found under another index, nor a single control as an array.
    QVERIFY(FindPanelCaption(control.toStdString(), element == kNoElement ? 0 : 99) == nullptr);
}

void TestTexts::optionCaptions_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("element");
    addPairColumns();
    QTest::newRow("OptST(0)") << u("OptST") << 0 << u("+3") << u("+3");
    QTest::newRow("OptST(1)") << u("OptST") << 1 << u("-3") << u("-3");
    QTest::newRow("OptST(2)") << u("OptST") << 2 << u("±3") << u("±3");
    QTest::newRow("OptST(3)") << u("OptST") << 3 << u("随机数") << u("Random");
    QTest::newRow("OptSF(0)") << u("OptSF") << 0 << u("    发射") << u("    TX");
    QTest::newRow("OptSF(1)") << u("OptSF") << 1 << u("    接收") << u("    RX");
}

void TestTexts::optionCaptions() {
    QFETCH(QString, control);
    QFETCH(int, element);
    comparePair(FindOptionCaption(control.toStdString(), element));
    // OptST uses the elements 0 to 3, so 4 is the first one past its end.
    QVERIFY(FindOptionCaption("OptST", 4) == nullptr);
    // Option captions live apart from panel captions, and a key may not be in both;
    // noDuplicateKeys relies on the same rule when it gathers the two tables in one set.
    QVERIFY(FindPanelCaption(control.toStdString(), element) == nullptr);
}

void TestTexts::optSfCaptionsHaveFourLeadingBlanks() {
    for (int element : {0, 1}) {
        const TextPair* caption = FindOptionCaption("OptSF", element);
        QVERIFY(caption != nullptr);
        for (std::string_view text : {caption->zh, caption->en}) {
            // Exactly four blanks: a fifth would give 5. An empty or all-blank text gives npos, so
            // the test stops here and back() in the next line is not called on an empty view.
            QCOMPARE(text.find_first_not_of(' '), std::size_t{4});
            QVERIFY(text.back() != ' ');
        }
    }
}

// First and last entry are both included in the count, so 0 to 22 makes 23 entries. Together with
// the steps of one checked in lists, count and ends fix the complete content. A name that is no
// list gives an empty result.
void TestTexts::lists_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("firstEntry");
    QTest::addColumn<QString>("lastEntry");
    QTest::newRow("Combo1") << u("Combo1") << 23 << u("0") << u("22");
    QTest::newRow("Combo2") << u("Combo2") << 23 << u("0") << u("22");
    QTest::newRow("Combo4") << u("Combo4") << 23 << u("0") << u("22");
    QTest::newRow("Combo5") << u("Combo5") << 15 << u("1") << u("15");
    QTest::newRow("Combo6") << u("Combo6") << 15 << u("1") << u("15");
    QTest::newRow("Combo3") << u("Combo3") << 10 << u("1") << u("10");
    QTest::newRow("unknown") << u("Combo7") << 0 << QString() << QString();
}

void TestTexts::lists() {
    QFETCH(QString, name);
    QFETCH(int, count);
    QFETCH(QString, firstEntry);
    QFETCH(QString, lastEntry);
    const auto entries = ListEntries(name.toStdString());
    QCOMPARE(static_cast<int>(entries.size()), count);
    // An empty list has no front or back to read, so the unknown name has to leave before them.
    if (count == 0) return;
    QCOMPARE(q(entries.front()), firstEntry);
    QCOMPARE(q(entries.back()), lastEntry);
    // Plain decimal steps of one: no padding, no gaps.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        QCOMPARE(std::stoi(entries[i]), std::stoi(entries[i - 1]) + 1);
        // Writing the number out again exposes padding: "07" reads as 7 and is written as "7",
        // which differs from the entry.
        QCOMPARE(entries[i], std::to_string(std::stoi(entries[i])));
    }
}

void TestTexts::bandCheckMessage() {
    const QString en = q(Pick(kBandCheckMessage, 0));
    const QString zh = q(Pick(kBandCheckMessage, 1));
    QCOMPARE(en, u("Frequency is wrong，Please reset."));
    QCOMPARE(zh, u("频段错误,请重新设置"));
    // The English message holds the full-width comma U+FF0C directly after the five letters of
    // "wrong", which starts at index 13, so the comma is at 18. The lines below also rule out a
    // blank before Please and an ordinary comma; the Chinese message has it the other way round,
    // with the ordinary comma only.
    QCOMPARE(en.indexOf(QChar(0xFF0C)), en.indexOf(u("wrong")) + 5);
    QVERIFY(!en.contains(u(" Please")));
    QVERIFY(!en.contains(QChar(',')));
    QVERIFY(zh.contains(QChar(',')));
    QVERIFY(!zh.contains(QChar(0xFF0C)));
    QCOMPARE(q(Pick(kBandCheckMessage, 2)), en);
}

void TestTexts::portDialog_data() {
    QTest::addColumn<QString>("element");
    addPairColumns();
    // The dialog's title is looked up like its controls, under a key of its own kept in
    // kPortDialogTitle.
    QTest::newRow("title") << q(kPortDialogTitle) << u("通信端口") << u("Communication Port");
    QTest::newRow("Label1") << u("Label1") << u("串口") << u("COMM");
    QTest::newRow("Label2") << u("Label2") << u("波特率") << u("Baud Rate");
    QTest::newRow("cmdOK") << u("cmdOK") << u("确定") << u("OK");
    QTest::newRow("cmdCancel") << u("cmdCancel") << u("取消") << u("Cancel");
}

void TestTexts::portDialog() {
    QFETCH(QString, element);
    comparePair(FindPortDialogCaption(element.toStdString()));
    // Combo1 is a known name in the lists, yet it has no caption in this dialog, so the two
    // lookups must not be mixed.
    QVERIFY(FindPortDialogCaption("Combo1") == nullptr);
}

void TestTexts::baudRates() {
    QStringList rates;
    for (std::string_view rate : kBaudRates) rates << q(rate);
    // The extra parentheses keep the commas between the braces from being read as separators of
    // the macro's arguments.
    QCOMPARE(rates, (QStringList{"2400", "4800", "9600", "19200", "38400", "57600", "119200"}));
}

void TestTexts::aboutBox_data() {
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("label1");
    QTest::addColumn<QString>("ok");
    // Shared by the English row and the language 2 row, so the fallback is compared with the very
    // same text. The line breaks are CR LF pairs and count in the comparison.
    const QString en =
        u("Corvane Tune Tunning Software\r\n\r\n\r\nVersion1.10\r\n\r\n"
          "Corvane Tune Tunning Software used Corvane ");
    QTest::newRow("English") << 0 << u("AboutCorvane Tune") << en << u("OK");
    QTest::newRow("Chinese") << 1 << u("关于Corvane Tune")
                             << u("Corvane Tune 电调软件\r\n\r\n\r\n版本1.10\r\n\r\n"
                                  "Corvane Tune 电调软件用于Corvane机型")
                             << u("确定");
    QTest::newRow("language 2") << 2 << u("AboutCorvane Tune") << en << u("OK");
}

void TestTexts::aboutBox() {
    QFETCH(int, languageId);
    QFETCH(QString, caption);
    QFETCH(QString, label1);
    QFETCH(QString, ok);
    const auto id = static_cast<std::uint8_t>(languageId);
    QCOMPARE(q(AboutCaption(id)), caption);
    QCOMPARE(q(AboutLabel1(id)), label1);
    QCOMPARE(q(Pick(kAboutOk, id)), ok);
    // The wording of the notice is left open; only its shape is fixed, a text that is not empty
    // and fits on one line.
    QVERIFY(!Pick(kAboutNotice, id).empty());
    QVERIFY(Pick(kAboutNotice, id).find('\n') == std::string_view::npos);
    QCOMPARE(q(kProductVersion), u("1.10"));
    QCOMPARE(q(kWindowCaption), u("Corvane Tune"));
}

// Inserting into a set reports false in second when the key is already there, which is how a
// repeated key fails. Numbers, names and pairs each get a set of their own, so equal keys in
// unrelated tables do not clash.
void TestTexts::noDuplicateKeys() {
    std::set<int> bases;
    for (const auto& row : kResStrings) QVERIFY(bases.insert(row.base).second);
    std::set<std::string_view> treeKeys;
    for (const auto& row : TreeTexts()) QVERIFY2(treeKeys.insert(row.key).second, row.key.data());
    std::set<std::pair<int, int>> cells;
    for (const auto& row : kGridHeaderTexts) QVERIFY(cells.insert({row.row, row.column}).second);
    // Starts with the name of the menu that has its own caption, so a string table row using that
    // name also fails as a duplicate.
    std::set<std::string_view> menus{kProgramMenuName};
    std::set<int> menuBases;
    for (const auto& row : kMenuCaptions) {
        QVERIFY2(menus.insert(row.name).second, row.name.data());
        // The bases are checked apart from the names: two differently named menus may not share
        // one string table text.
        QVERIFY(menuBases.insert(row.base).second);
    }
    std::set<std::string_view> tools;
    for (const auto& row : kToolbarTooltips) QVERIFY(tools.insert(row.key).second);
    // Filled from the panel captions and then from the option captions, so a control and element
    // pair has to be unique across both tables.
    std::set<std::pair<std::string_view, int>> controls;
    for (const auto& row : PanelCaptions()) {
        QVERIFY2(controls.insert({row.control, row.element}).second, row.control.data());
    }
    for (const auto& row : kOptionCaptions)
        QVERIFY(controls.insert({row.control, row.element}).second);
    std::set<std::string_view> lists;
    for (const auto& row : kLists) QVERIFY(lists.insert(row.name).second);
    std::set<std::string_view> dialog;
    for (const auto& row : kPortDialogCaptions) QVERIFY(dialog.insert(row.element).second);
}

void TestTexts::captionsAgreeWithCatalogue() {
    // Every group's tree node has texts.
    for (const auto& group : kGroups) {
        const TextPair* text = FindTreeText(group.treeKey);
        QVERIFY2(text != nullptr, group.treeKey.data());
        QVERIFY(!text->zh.empty() && !text->en.empty());
    }
    // The volume panel's captions are those of the catalogue's lists.
    for (const auto& list : kVolumeLists) {
        bool found = false;
        // Elements 3 to 7 are the five list captions of the volume panel. The loop goes on after a
        // match so that all five are checked for being present; which of them matches a list is
        // left open, but Chinese and English must match in the same one.
        for (int element = 3; element <= 7; ++element) {
            const TextPair* caption = FindPanelCaption("LabVO", element);
            QVERIFY(caption != nullptr);
            found = found || (caption->zh == list.captionZh && caption->en == list.captionEn);
        }
        QVERIFY2(found, list.name.data());
    }
}

namespace {

// A text with an English word in it (three letters or more) that the Chinese
// side repeats unchanged was never translated.
bool untranslated(const TextPair& text) {
    // Three lowercase letters in a row count as a word. Equal texts such as "+3", or short
    // capitals such as "OK", are therefore allowed to be the same in both languages, while
    // "Offset" on both sides would be reported.
    static const QRegularExpression word(QStringLiteral("[a-z]{3}"));
    return text.zh == text.en && q(text.en).contains(word);
}

// Works on any table whose rows have a member text with zh and en. The key function turns a row
// into the label used in the failure message, because the row types name their keys differently. A
// failure ends the walk through this table only, and the caller continues with the next one.
template <typename Table, typename Key>
void checkBothLanguages(const char* table, const Table& rows, Key key) {
    for (const auto& row : rows) {
        const QString at = QString("%1 %2").arg(table, key(row));
        QVERIFY2(!row.text.zh.empty() && !row.text.en.empty(), qPrintable(at + ": empty"));
        QVERIFY2(!untranslated(row.text), qPrintable(at + ": English in the Chinese text"));
    }
}

}  // namespace

// No table leaves a language empty or shows English as the Chinese text.
void TestTexts::everyTextInBothLanguages() {
    checkBothLanguages("string table", kResStrings,
                       [](const ResRow& r) { return QString::number(r.base); });
    checkBothLanguages("tree", kTreeTexts, [](const TreeText& r) { return q(r.key); });
    checkBothLanguages("grid", kGridHeaderTexts, [](const GridHeaderText& r) {
        return QString("%1,%2").arg(r.row).arg(r.column);
    });
    checkBothLanguages("menu", kOwnMenuCaptions, [](const OwnMenuCaption& r) { return q(r.name); });
    checkBothLanguages("toolbar", kToolbarTooltips, [](const ToolbarTooltip& r) { return q(r.key); });
    // Used for both the panel and the option table, whose rows have the same type.
    const auto control = [](const ControlCaption& r) {
        return QString("%1(%2)").arg(q(r.control)).arg(r.element);
    };
    checkBothLanguages("panel", kPanelCaptions, control);
    checkBothLanguages("option", kOptionCaptions, control);
    checkBothLanguages("port dialog", kPortDialogCaptions,
                       [](const PortDialogCaption& r) { return q(r.element); });
    for (const ParameterGroup& g : kGroups) {
        // A group keeps its titles in two separate fields, so a TextPair is put together for the
        // check. Only a missing translation is looked for here, not an empty title.
        QVERIFY2(!untranslated({g.titleZh, g.titleEn}), g.code.data());
    }
}

// The note column decides which lookup is used: true for the note of a snapshot, false for its
// event. The stored wording is the key, and in the known cases it is also the English text.
void TestTexts::snapshotEventsAndNotes_data() {
    QTest::addColumn<bool>("note");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("zh");
    QTest::addColumn<QString>("en");
    QTest::newRow("read") << false << "read" << u("读取") << "read";
    QTest::newRow("before-write") << false << "before-write" << u("写入前") << "before-write";
    QTest::newRow("after-write") << false << "after-write" << u("写入后") << "after-write";
    QTest::newRow("opened") << false << "opened" << u("打开文件") << "opened";
    QTest::newRow("saved") << false << "saved" << u("保存文件") << "saved";
    QTest::newRow("closed") << false << "closed" << u("关闭窗口") << "closed";
    QTest::newRow("before-auto-tune") << false << "before-auto-tune" << u("自动调试前") << "before-auto-tune";
    // An event that is not known is shown as stored in both languages, so records with unfamiliar
    // events stay readable.
    QTest::newRow("an event of a newer tool") << false << "exported" << "exported" << "exported";
    QTest::newRow("verified") << true << "verified: the radio holds what was written"
                              << u("已校验：对讲机中的数据与写入的一致")
                              << "verified: the radio holds what was written";
    QTest::newRow("not verified") << true << "NOT verified: the radio differs from what was written"
                                  << u("未通过校验：对讲机中的数据与写入的不一致")
                                  << "NOT verified: the radio differs from what was written";
    QTest::newRow("a file's path") << true << u("/home/tech/电台 1.dat") << u("/home/tech/电台 1.dat")
                                   << u("/home/tech/电台 1.dat");
    // The two lookups must stay separate: as an event, "read" becomes 读取 in Chinese, but as a note
    // the same word is free text and comes back unchanged.
    QTest::newRow("an event name is no note") << true << "read" << "read" << "read";
}

// What the records keep stays as kept; the History shows it in the language.
void TestTexts::snapshotEventsAndNotes() {
    QFETCH(bool, note);
    QFETCH(QString, stored);
    QFETCH(QString, zh);
    QFETCH(QString, en);
    const std::string kept = stored.toStdString();
    const auto shown = [&](std::uint8_t lang) {
        // The text is copied into a QString at once, so the result does not depend on how long the
        // looked-up text lives.
        return QString::fromStdString(note ? SnapshotNoteText(kept, lang) : SnapshotEventText(kept, lang));
    };
    QCOMPARE(shown(1), zh);
    QCOMPARE(shown(0), en);
}

// Runs the tests without creating an application object, which suffices because they use no window
// and no event loop. The include that follows brings in the code moc generates for Q_OBJECT; it
// has to come after the class, since the class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(TestTexts)
#include "test_texts.moc"
