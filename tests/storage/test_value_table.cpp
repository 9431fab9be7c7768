/*
 * Checks how the named values of a tuning image are written to CSV or JSON text and brought back
 * into an image. FormatValues makes the text; ParseValues returns either values or a list of
 * problems, and ApplyValues puts the values into an image, leaving its other bytes alone. The
 * slots from ValueSlots tie the steps together, giving the name, range and place of a value.
 * Further tests cover the problem texts in both languages, the protection of cells that a
 * spreadsheet would take for formulas, and the curve built from an image.
 */
#include <QtTest>
#include <random>
#include <set>

#include "model/point_curve.h"
#include "storage/value_table.h"

using namespace corvane;

// Lets an ImportIssue be a column of test data, which Qt stores in a QVariant. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(corvane::ImportIssue)

namespace {

// Random bytes everywhere, and every named value a random one within its range.
TuningImage randomImage(std::mt19937& rng) {
    TuningImage img;
    for (std::size_t i = 0; i < TuningImage::kSize; ++i)
        img.setByte(i, static_cast<std::uint8_t>(rng()));
    // The raw bytes would leave many values outside their ranges, and an export of them would be
    // refused on import. So this loop runs after the fill and overwrites the named values with
    // valid ones.
    for (const ValueSlot& s : ValueSlots()) {
        std::uniform_int_distribution<int> value(s.minimum, s.maximum);
        StoreValue(img, s, value(rng));
    }
    return img;
}

// The image bytes a values file can change.
std::set<std::size_t> namedBytes() {
    std::set<std::size_t> bytes;
    for (const ValueSlot& s : ValueSlots()) {
        // Two fresh images differ just where the stored maximum changed a byte, which shows the
        // bytes of a slot without repeating its layout here.
        TuningImage zero;
        TuningImage one;
        StoreValue(one, s, s.maximum);
        for (std::size_t i = 0; i < TuningImage::kSize; ++i) {
            if (zero.byte(i) != one.byte(i)) bytes.insert(i);
        }
        // The comparison can miss the high byte of a word: a maximum below 256 puts 0 there, which
        // may match what the fresh image holds. Storing still writes that byte, so it is added by
        // hand.
        if (s.editor && s.editor->width == ValueWidth::WordLE) {
            bytes.insert(static_cast<std::size_t>(EditorValueOffset(*s.editor, s.element)) + 1);
        }
    }
    return bytes;
}

const std::string kHeader = "group,title,point,label,value\n";

}  // namespace

class TestValueTable : public QObject {
    Q_OBJECT
  private slots:
    void slotsFollowTheCatalogue();
    void roundTrip_data();
    void roundTrip();
    void importNamesOnlyWhatItNames();
    void badRows_data();
    void badRows();
    void everyBadRowIsReported();
    void readsOtherLayouts_data();
    void readsOtherLayouts();
    void quotedFields();
    void formulaCellsStayText_data();
    void formulaCellsStayText();
    void anExportHoldsNoFormula();
    void aJsonMemberNamedTwiceIsRefused_data();
    void aJsonMemberNamedTwiceIsRefused();
    void problemTextsInBothLanguages();
    void curveFollowsTheBand();
};

void TestValueTable::slotsFollowTheCatalogue() {
    // Every editor element and value box once, each name unique within its group.
    int expected = 0;
    for (const ParameterGroup& g : kGroups) {
        // The expected count comes from the group catalogue and not from a fixed number, so a new
        // group does not break the test as long as its slots are made.
        expected += g.editor.elements + static_cast<int>(ValueBoxesOf(g.code).size());
    }
    QCOMPARE(static_cast<int>(ValueSlots().size()), expected);
    std::set<std::string> names;
    for (const ValueSlot& s : ValueSlots()) {
        QVERIFY(names.insert(std::string(s.group->code) + "/" + s.item).second);
        // Addresses are compared, not contents: the lookup has to return the very element of the
        // list, so ValueSlots has to give the same storage on each call.
        QCOMPARE(FindValueSlot(s.group->code, s.item), &s);
    }
    QCOMPARE(FindValueSlot("st", "MOD2 POINT 7"), FindValueSlot("ST", "Mod2 point 7"));
    QVERIFY(FindValueSlot("GGL", "point 8") == nullptr);
    const ValueSlot* rx = FindValueSlot("SF", "RX");
    QVERIFY(rx);
    // This range does not start at 0, which is why images filled with zeros need this value set
    // before their export can be imported.
    QCOMPARE(rx->minimum, 10);
    QCOMPARE(rx->maximum, 4105);
}

void TestValueTable::roundTrip_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("language");
    QTest::addColumn<unsigned>("seed");
    // Four seeds, two formats and two languages make 16 rows. The format travels as an int, so the
    // enum needs no metatype of its own.
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        QTest::addRow("csv en %u", seed) << int(ValuesFormat::Csv) << 0 << seed;
        QTest::addRow("csv zh %u", seed) << int(ValuesFormat::Csv) << 1 << seed;
        QTest::addRow("json en %u", seed) << int(ValuesFormat::Json) << 0 << seed;
        QTest::addRow("json zh %u", seed) << int(ValuesFormat::Json) << 1 << seed;
    }
}

void TestValueTable::roundTrip() {
    QFETCH(int, format);
    QFETCH(int, language);
    QFETCH(unsigned, seed);
    std::mt19937 rng(seed);
    const TuningImage source = randomImage(rng);
    // The target is drawn after the source from the same generator, so the two differ, and a byte
    // that was wrongly copied or wrongly kept shows up.
    const TuningImage target = randomImage(rng);
    const std::string text = FormatValues(source, static_cast<ValuesFormat>(format),
                                          static_cast<std::uint8_t>(language));

    const ImportResult r = ParseValues(text);
    // The message may be evaluated even when the check passes. The list is empty then, and calling
    // front() on it would be undefined, hence the test for empty.
    QVERIFY2(r.ok(), r.problems.empty() ? "" : ImportProblemText(r.problems.front(), 0).c_str());
    QCOMPARE(r.values.size(), ValueSlots().size());
    TuningImage result = target;
    ApplyValues(result, r.values);
    const std::set<std::size_t> named = namedBytes();
    for (std::size_t i = 0; i < TuningImage::kSize; ++i) {
        // Bytes that belong to a named value have to come from the source, the others from the
        // target. This catches both a value that was not applied and a write outside the slots.
        const std::uint8_t expected = named.count(i) ? source.byte(i) : target.byte(i);
        QVERIFY2(result.byte(i) == expected, qPrintable(QString("byte %1").arg(i)));
    }
}

void TestValueTable::importNamesOnlyWhatItNames() {
    std::mt19937 rng(9);
    const TuningImage before = randomImage(rng);
    // The second row has its names in lower case, an empty title and label, and blanks around 17.
    // All of that has to be accepted.
    const ImportResult r = ParseValues(kHeader +
                                       "GGL,High Power,point 3,420.225000,1234\n"
                                       "st,,mod2 point 1,, 17 \n");
    QVERIFY(r.ok());
    TuningImage after = before;
    ApplyValues(after, r.values);
    // GGL point 1 is the word at byte 77 and each point takes two bytes, so point 3 lies at 77 + 2
    // * 2 = 81.
    QCOMPARE(after.wordLE(77 + 4), std::uint16_t(1234));
    QCOMPARE(after.byte(108), std::uint8_t(17));
    int changed = 0;
    for (std::size_t i = 0; i < TuningImage::kSize; ++i) changed += after.byte(i) != before.byte(i);
    // An upper bound and not an exact count, because the random image may already hold some of the
    // imported bytes.
    QVERIFY(changed <= 3);  // the word and the byte; the selectors stay
    QCOMPARE(after.byte(76), before.byte(76));
    QCOMPARE(after.byte(106), before.byte(106));
}

void TestValueTable::badRows_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<ImportIssue>("issue");
    const QByteArray h = QByteArray::fromStdString(kHeader);
    const QByteArray ok = "GGL,High Power,point 1,400.225000,2000\n";
    QTest::newRow("unknown group") << h + ok + "XYZ,,point 1,,5\n"
                                   << 3 << ImportIssue::UnknownGroup;
    QTest::newRow("point 8") << h + ok + "GGL,,point 8,,5\n" << 3 << ImportIssue::UnknownPoint;
    QTest::newRow("over the range") << h + ok + "GGL,,point 2,,4096\n"
                                    << 3 << ImportIssue::OutOfRange;
    QTest::newRow("under the range") << h + "SF,,RX,,9\n" << 2 << ImportIssue::OutOfRange;
    // Twenty digits do not fit in 64 bits. The number still has to be reported as out of range,
    // without wrapping into the range or being called no number.
    QTest::newRow("far over the range") << h + "SQ9K,,point 1,,99999999999999999999\n"
                                        << 2 << ImportIssue::OutOfRange;
    // Four fields under a header of five. Without the count check, 2000 would be read as the label
    // and the value would be missing.
    QTest::newRow("a missing column") << h + ok + "GGL,High Power,point 2,2000\n"
                                      << 3 << ImportIssue::FieldCount;
    QTest::newRow("a non-number") << h + ok + "GGL,,point 2,,12a\n" << 3 << ImportIssue::NotANumber;
    QTest::newRow("a fraction") << h + "GGL,,point 2,,12.5\n" << 2 << ImportIssue::NotANumber;
    QTest::newRow("an empty value") << h + "GGL,,point 2,,\n" << 2 << ImportIssue::NotANumber;
    QTest::newRow("named twice") << h + ok + "ggl,,POINT 1,,7\n" << 3 << ImportIssue::Duplicate;
    // Rows before the header are passed over but still counted: two identity rows, a blank line,
    // the header on 4, the good row on 5 and the bad one on 6.
    QTest::newRow("identity rows count lines")
        << "Serial number,A1\nModel,X\n\n" + h + ok + "GGL,,point 9,,1\n"
        << 6 << ImportIssue::UnknownPoint;
    QTest::newRow("a quoted line break counts") << h + "GGL,\"two\nlines\",point 1,,1\nGGL,,p,,1\n"
                                                << 4 << ImportIssue::UnknownPoint;
    QTest::newRow("an open quote") << h + ok + "GGL,\"High,point 1,,1\n"
                                   << 3 << ImportIssue::OpenQuote;
    QTest::newRow("no header") << ok << 0 << ImportIssue::NoHeader;
    // A first row that lacks one needed column still counts as a header, so the problem has a line
    // and is not reported as NoHeader.
    QTest::newRow("header lacks value")
        << QByteArray("group,title,point,label\nGGL,,point 1,\n") << 1 << ImportIssue::HeaderLacks;
    QTest::newRow("no values") << h << 0 << ImportIssue::NoValues;
    QTest::newRow("empty file") << QByteArray() << 0 << ImportIssue::NoHeader;
    QTest::newRow("json over the range")
        << QByteArray(
               "{\"values\": [\n {\"group\": \"GGL\", \"point\": \"point 1\", \"value\": 1},\n"
               " {\"group\": \"DGL\", \"point\": \"point 1\", \"value\": 5000}\n]}\n")
        << 3 << ImportIssue::OutOfRange;
    // In JSON the value has to be a number. The same digits in quotes are refused, while in a CSV
    // file there is no such difference.
    QTest::newRow("json value as text")
        << QByteArray("[{\"group\": \"GGL\", \"point\": \"point 1\", \"value\": \"12\"}]") << 1
        << ImportIssue::NotANumber;
    QTest::newRow("json missing member")
        << QByteArray("{\"group\": \"GGL\", \"value\": 12}\n") << 1 << ImportIssue::JsonMember;
    QTest::newRow("json row not an object")
        << QByteArray("{\"values\": [\n 12\n]}") << 2 << ImportIssue::JsonRow;
    QTest::newRow("json syntax")
        << QByteArray("{\"values\": [\n {\"group\": \"GGL\" \"point\": \"point 1\"}\n]}") << 2
        << ImportIssue::BadJson;
    QTest::newRow("json nested too deeply") << QByteArray(5000, '[') << 1 << ImportIssue::BadJson;
    // One byte over the limit and nothing but blanks, so the issue can come from the size alone
    // and not from the content.
    QTest::newRow("too large") << QByteArray(int(kMaxValuesFile) + 1, ' ') << 0
                               << ImportIssue::TooLarge;
}

void TestValueTable::badRows() {
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(ImportIssue, issue);
    const ImportResult r = ParseValues(text.toStdString());
    QVERIFY(!r.ok());
    QVERIFY(r.values.empty());  // nothing of the file is to be applied
    // Looks at the first problem of the list, which is enough here; everyBadRowIsReported checks
    // that reading goes on after a bad row.
    QCOMPARE(r.problems.front().line, line);
    QCOMPARE(r.problems.front().issue, issue);
    const std::string en = ImportProblemText(r.problems.front(), 0);
    QVERIFY(!en.empty());
    // rfind with position 0 tests whether the text starts with the prefix, without searching the
    // rest.
    if (line > 0) QVERIFY2(en.rfind("line " + std::to_string(line) + ": ", 0) == 0, en.c_str());
}

void TestValueTable::everyBadRowIsReported() {
    const ImportResult r = ParseValues(kHeader +
                                       "GGL,,point 1,,1\n"
                                       "GGL,,point 8,,1\n"
                                       "DGL,,point 1,,1\n"
                                       "DGL,,point 2,,x\n");
    QCOMPARE(r.problems.size(), std::size_t(2));
    QCOMPARE(r.problems[0].line, 3);
    QCOMPARE(r.problems[1].line, 5);
    QCOMPARE(ImportProblemText(r.problems[1], 0),
             std::string("line 5: the value \"x\" is not a whole number"));
}

// The rows hold the same two values in different layouts, so one check serves them all. Columns
// are found by their header names: extra ones such as file and serial are ignored, title may be
// absent, and the order is free.
void TestValueTable::readsOtherLayouts_data() {
    QTest::addColumn<QByteArray>("text");
    // corvane-dat export's CSV and JSON lines, columns in another order, CR LF, a BOM.
    QTest::newRow("export csv") << QByteArray(
        "file,serial,group,point,label,value\n"
        "a.dat,S1,GGL,point 1,400.225000,2000\n"
        "a.dat,S1,QTDQT,DQT point 7,,33\n");
    QTest::newRow("json lines") << QByteArray(
        "{\"file\":\"a.dat\",\"serial\":\"S1\",\"group\":\"GGL\",\"point\":\"point "
        "1\",\"label\":\"\","
        "\"value\":2000}\n"
        "{\"file\":\"a.dat\",\"serial\":\"S1\",\"group\":\"QTDQT\",\"point\":\"DQT point 7\","
        "\"label\":\"\",\"value\":33}\n");
    // The byte order mark has to be removed before the header is read, or the first column would
    // not be recognised as "value".
    QTest::newRow("crlf and bom") << QByteArray(
        "\xEF\xBB\xBFvalue,point,group\r\n2000,point 1,GGL\r\n33,DQT point 7,QTDQT\r\n");
}

void TestValueTable::readsOtherLayouts() {
    QFETCH(QByteArray, text);
    const ImportResult r = ParseValues(text.toStdString());
    QVERIFY2(r.ok(), r.problems.empty() ? "" : ImportProblemText(r.problems.front(), 0).c_str());
    TuningImage img;
    ApplyValues(img, r.values);
    QCOMPARE(img.wordLE(77), std::uint16_t(2000));
    // DQT point 7 is the seventh single byte from 199 on, hence the offset 6; the GGL points above
    // are words.
    QCOMPARE(img.byte(199 + 6), std::uint8_t(33));
}

void TestValueTable::quotedFields() {
    TuningImage img;
    // Starts from an image of zeros, so that the identity texts hold just what is set below.
    img.setBytes(TuningImage::Bytes{});
    const char serial[] = "A,\"1";
    for (std::size_t i = 0; i < 4; ++i) img.setByte(9 + i, static_cast<std::uint8_t>(serial[i]));
    img.setByte(15, 0x01);  // a control character in the model text
    // Without this line the value would be 0, below its minimum of 10, and the ParseValues checks
    // below would fail.
    img.setWordLE(72, 10);  // the receive value's least
    const std::string csv = FormatValues(img, ValuesFormat::Csv, 0);
    // The comma makes the outer quotes necessary, and the quote inside the serial number is
    // doubled.
    QVERIFY(csv.rfind("Serial number,\"A,\"\"1\"\n", 0) == 0);
    // The control character is written as the four visible characters \x01, so it does not reach
    // the file as a raw byte.
    QVERIFY(csv.find("\nModel,\\x01\n") != std::string::npos);
    QVERIFY(ParseValues(csv).ok());
    const std::string json = FormatValues(img, ValuesFormat::Json, 0);
    // JSON marks the same inner quote with a backslash instead of doubling it.
    QVERIFY(json.find("\"Serial number\": \"A,\\\"1\"") != std::string::npos);
    QVERIFY(ParseValues(json).ok());
}

// A cell that starts with =, @, +, -, a tab or a carriage return gets an apostrophe in front, so a
// spreadsheet takes it as text. Plain signed numbers are left alone, so -12 stays a number while
// -1+2 does not.
void TestValueTable::formulaCellsStayText_data() {
    QTest::addColumn<QByteArray>("cell");     // the text
    QTest::addColumn<QByteArray>("written");  // as the CSV holds it
    QTest::newRow("=") << QByteArray("=9*9") << QByteArray("'=9*9");
    QTest::newRow("@") << QByteArray("@SUM(1+1).dat") << QByteArray("'@SUM(1+1).dat");
    QTest::newRow("+") << QByteArray("+cmd|' /C calc'!A0") << QByteArray("'+cmd|' /C calc'!A0");
    QTest::newRow("- before a formula") << QByteArray("-1+2") << QByteArray("'-1+2");
    QTest::newRow("tab") << QByteArray("\t=1") << QByteArray("'\t=1");
    QTest::newRow("carriage return") << QByteArray("\r=1") << QByteArray("\"'\r=1\"");
    // The apostrophe is put on first and the outer quotes go around the result; a cell that needs
    // both has the apostrophe inside the quotes.
    QTest::newRow("= with a comma") << QByteArray("=A1,B1") << QByteArray("\"'=A1,B1\"");
    QTest::newRow("a negative number") << QByteArray("-12") << QByteArray("-12");
    QTest::newRow("a signed fraction") << QByteArray("+3.5") << QByteArray("+3.5");
    QTest::newRow("a frequency label") << QByteArray("400.225000") << QByteArray("400.225000");
    QTest::newRow("plain text") << QByteArray("A1234") << QByteArray("A1234");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // A text that really starts with a quote reads back as it was.
    QTest::newRow("quote, then a letter") << QByteArray("'abc") << QByteArray("'abc");
    QTest::newRow("quote alone") << QByteArray("'") << QByteArray("'");
    // The reader takes one apostrophe off a protected cell. A text that already looks protected
    // therefore gets one more, or '=x would come back as =x. In 'abc no such character follows the
    // apostrophe, so it stays unchanged.
    QTest::newRow("quote, then =") << QByteArray("'=x") << QByteArray("''=x");
    QTest::newRow("two quotes, then -") << QByteArray("''-5") << QByteArray("'''-5");
    // -5 alone would need no apostrophe, but behind an apostrophe it counts as protected, so one
    // more is added to keep the original.
    QTest::newRow("quote, then a number") << QByteArray("'-5") << QByteArray("''-5");
}

void TestValueTable::formulaCellsStayText() {
    QFETCH(QByteArray, cell);
    QFETCH(QByteArray, written);
    std::string out;
    AppendCsvField(out, cell.toStdString());
    QCOMPARE(QByteArray::fromStdString(out), written);
    // Read back as the reader's splitter leaves it: without the outer quotes.
    std::string field = out;
    // Removes just the outer quotes and does not undo doubled ones, which is enough because no
    // cell in the table contains a double quote.
    if (field.size() >= 2 && field.front() == '"') field = field.substr(1, field.size() - 2);
    QCOMPARE(QByteArray::fromStdString(std::string(CsvCellText(field))), cell);
}

void TestValueTable::anExportHoldsNoFormula() {
    TuningImage img;
    img.setBytes(TuningImage::Bytes{});
    for (std::size_t i = 0; i < 4; ++i) img.setByte(9 + i, static_cast<std::uint8_t>("=9*9"[i]));
    img.setWordLE(72, 10);  // the receive value's least
    for (std::uint8_t language : {0, 1}) {
        const std::string csv = FormatValues(img, ValuesFormat::Csv, language);
        const QStringList lines = QString::fromStdString(csv).split('\n', Qt::SkipEmptyParts);
        // The name in the first cell depends on the language, so just the end of the line is
        // compared.
        QVERIFY2(lines[0].endsWith(",'=9*9"), qPrintable(lines[0]));
        // The values stay numbers; no cell starts a formula.
        const QRegularExpression formula("(^|,)[=+\\-@]");
        // The pattern looks at the first character of a cell, at the start of a line or after a
        // comma. It would also catch a negative number, so the test relies on this export holding
        // none.
        for (const QString& line : lines) QVERIFY2(!line.contains(formula), qPrintable(line));
        const ImportResult back = ParseValues(csv);
        QVERIFY(back.ok());
        QCOMPARE(back.values.size(), ValueSlots().size());
    }
}

void TestValueTable::aJsonMemberNamedTwiceIsRefused_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");  // of the second name
    QTest::addColumn<QString>("member");
    QTest::addColumn<int>("firstLine");
    // The second value is also out of range, yet the repeated name is the one problem expected:
    // the file is refused before its values are checked.
    QTest::newRow("a value's value")
        << QByteArray(R"([{"group":"GGL","point":"point 1","value":5,"value":99999}])") << 1
        << "value" << 1;
    QTest::newRow("a second values array")
        << QByteArray("{\"values\": [\n {\"group\": \"GGL\", \"point\": \"point 1\", \"value\": 1}\n"
                      "],\n\"values\": [\n {\"group\": \"GGL\", \"point\": \"point 1\", \"value\": 2}\n]}\n")
        << 4 << "values" << 1;
    QTest::newRow("spelled with an escape")
        << QByteArray("{\"identity\": {\"a\": 1,\n \"\\u0061\": 2}, \"values\": []}") << 2 << "a" << 1;
    QTest::newRow("in one of JSON lines")
        << QByteArray("{\"group\":\"GGL\",\"point\":\"point 1\",\"value\":1}\n"
                      "{\"group\":\"GGL\",\"group\":\"DGL\",\"point\":\"point 1\",\"value\":1}\n")
        << 2 << "group" << 2;
}

void TestValueTable::aJsonMemberNamedTwiceIsRefused() {
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, member);
    QFETCH(int, firstLine);
    const ImportResult r = ParseValues(text.toStdString());
    QVERIFY(!r.ok());
    QVERIFY(r.values.empty());
    QCOMPARE(r.problems.size(), std::size_t(1));
    QCOMPARE(r.problems[0].issue, ImportIssue::DuplicateKey);
    QCOMPARE(r.problems[0].line, line);
    QCOMPARE(QString::fromStdString(ImportProblemText(r.problems[0], 0)),
             QString("line %1: \"%2\" is named twice in one object (first on line %3)")
                 .arg(line)
                 .arg(member)
                 .arg(firstLine));
    QCOMPARE(QString::fromStdString(ImportProblemText(r.problems[0], 1)),
             QString::fromUtf8("第 %1 行：同一对象中 \"%2\" 出现了两次（第一次在第 %3 行）")
                 .arg(line)
                 .arg(member)
                 .arg(firstLine));
}

void TestValueTable::problemTextsInBothLanguages() {
    // Built by hand, so the wording is tested apart from the parser. The range in the text comes
    // from the last two fields of the problem and is not looked up from the slot.
    const ImportProblem p{7, ImportIssue::OutOfRange, "GGL point 2", "4096", 0, 0, 4095};
    QCOMPARE(ImportProblemText(p, 0),
             std::string("line 7: the value 4096 of GGL point 2 is outside 0..4095"));
    QCOMPARE(ImportProblemText(p, 1),
             std::string("第 7 行：GGL point 2 的数值 4096 超出范围 0..4095"));
}

void TestValueTable::curveFollowsTheBand() {
    TuningImage img;
    // Gives the points different values, 1000 to 1006, so a point read from the wrong place would
    // show.
    for (int p = 0; p < kPoints; ++p)
        img.setWordLE(77 + 2 * static_cast<std::size_t>(p), static_cast<std::uint16_t>(1000 + p));
    // Overwrites the seventh point, at 77 + 2 * 6 = 89, with a value that an import would refuse
    // but an image can still hold.
    img.setWordLE(77 + 12, 5000);  // above the maximum: shown as the maximum
    const ParameterGroup& ggl = *FindGroup("GGL");
    CurveModel all = BuildCurve(img, ggl, 400, 470);
    QCOMPARE(all.series.size(), std::size_t(1));
    QCOMPARE(all.series[0].points.size(), std::size_t(7));
    QCOMPARE(all.series[0].points[6].value, 4095);
    // The point holds its index from 0, its frequency in MHz and the stored value.
    QCOMPARE(all.series[0].points[0], (CurvePoint{0, 400.225, 1000}));
    QCOMPARE(all.maximum, 4095);
    // A band of 400..420 MHz hides the points above 420.
    const CurveModel narrow = BuildCurve(img, ggl, 400, 420);
    QCOMPARE(narrow.series[0].points.size(), std::size_t(3));
    const CurveModel st = BuildCurve(img, *FindGroup("ST"), 400, 470);
    // ST has two sets of points and so gives two series, while GGL gives one.
    QCOMPARE(st.series.size(), std::size_t(2));
    QCOMPARE(st.series[1].name, std::string_view("Mod2"));
    QVERIFY(!HasCurve(*FindGroup("SF")));
    QVERIFY(!HasCurve(*FindGroup("1846")));
    // Byte 78 is the high byte of the first point's word at 77, so a change there alters the curve
    // as much as one in the low byte.
    QVERIFY(CurveUsesByte(ggl, 78));
    QVERIFY(!CurveUsesByte(ggl, 76));  // the selector moves no point
}

QTEST_APPLESS_MAIN(TestValueTable)
#include "test_value_table.moc"
