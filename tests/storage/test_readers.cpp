// The readers under File > Import Values: what a malformed file is told, on
// which line, and what a well-formed one holds, byte for byte.
#include <QtTest>

#include "storage/csv_reader.h"
#include "storage/json_reader.h"
#include "storage/value_table.h"

using namespace corvane;

// Malformed JSON goes through ParseValues and ImportProblemText, so those rows fix the wording a
// user sees. The other tests call ReadJson and ReadCsv directly and look at the values, lines and
// errors these return.
class TestReaders : public QObject {
    Q_OBJECT
  private slots:
    void malformedJson_data();
    void malformedJson();
    void jsonKeepsWhatTheFileHolds_data();
    void jsonKeepsWhatTheFileHolds();
    void jsonLines();
    void jsonDepth_data();
    void jsonDepth();
    void csvRecords_data();
    void csvRecords();
};

void TestReaders::malformedJson_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("message");  // the English text the window lists, as bytes
    // An object left open just where a value is due; rows append the value under test and, where
    // needed, the closing brace.
    const QByteArray row = "{\"group\": \"GGL\", \"point\": \"point 1\", \"value\": ";
    // After a complete member the reader accepts a comma or the closing brace. The message names
    // the brace, not the comma, and the same holds for ']' after an array item.
    QTest::newRow("a member without a comma")
        << QByteArray("[\n{\"group\": \"GGL\" \"point\": \"point 1\"}]")
        << QByteArray("line 2: not valid JSON: '}' expected, found '\"'");
    QTest::newRow("a name without a colon")
        << QByteArray("[{\"group\" \"GGL\"}]")
        << QByteArray("line 1: not valid JSON: ':' expected, found '\"'");
    QTest::newRow("a comma for a colon")
        << QByteArray("[{\"group\", 1}]")
        << QByteArray("line 1: not valid JSON: ':' expected, found ','");
    QTest::newRow("an item without a comma")
        << QByteArray("[\n  1\n  2]")
        << QByteArray("line 3: not valid JSON: ']' expected, found '2'");
    // After a comma a value has to follow, so the bracket is reported as a bad start of a value,
    // on the line where the bracket stands.
    QTest::newRow("a comma before the end of an array")
        << QByteArray("[1,\n]") << QByteArray("line 2: not valid JSON: unexpected ']'");
    QTest::newRow("a comma before the end of an object")
        << QByteArray("[{\"a\": 1,}]")
        << QByteArray("line 1: not valid JSON: a member name expected");
    QTest::newRow("a name without quotes")
        << QByteArray("{group: 1}") << QByteArray("line 1: not valid JSON: a member name expected");
    QTest::newRow("the text ends in an object")
        << row << QByteArray("line 1: not valid JSON: a value expected, the text ends");
    QTest::newRow("the text ends after a value")
        << row + "1\n\n"
        << QByteArray("line 3: not valid JSON: '}' expected, the text ends");
    // The word starts like "true", but a literal has to match as a whole. The message gives just
    // its first letter, as for "nul" below.
    QTest::newRow("a word for a value")
        << row + "twelve}" << QByteArray("line 1: not valid JSON: unexpected 't'");
    QTest::newRow("a literal cut short")
        << row + "nul}" << QByteArray("line 1: not valid JSON: unexpected 'n'");
    QTest::newRow("a string that does not end")
        << QByteArray("[\"GGL") << QByteArray("line 1: not valid JSON: a string does not end");
    // The backslash is the last byte of the text. The reader has to notice the end before it looks
    // for the escaped character, and gives the same message as for a missing quote.
    QTest::newRow("a backslash at the end")
        << QByteArray("[\"GGL\\") << QByteArray("line 1: not valid JSON: a string does not end");
    QTest::newRow("a line break in a string")
        << QByteArray("[\n\"GG\nL\"]")
        << QByteArray("line 2: not valid JSON: a line break inside a string");
    QTest::newRow("an unknown escape")
        << QByteArray("[\"G\\GL\"]") << QByteArray("line 1: not valid JSON: unknown escape \\G");
    QTest::newRow("a short \\u escape")
        << QByteArray("[\"\\u12\"]")
        << QByteArray("line 1: not valid JSON: four hex digits expected after \\u");
    QTest::newRow("half a character in \\u")
        << QByteArray("[\"\\ud800\"]")
        << QByteArray("line 1: not valid JSON: half of a character in a \\u escape");
    QTest::newRow("a minus alone")
        << row + "-}" << QByteArray("line 1: not valid JSON: a digit expected");
    QTest::newRow("a point without digits")
        << row + "1.}" << QByteArray("line 1: not valid JSON: a digit expected after '.'");
    QTest::newRow("an exponent without digits")
        << row + "1e+}" << QByteArray("line 1: not valid JSON: a digit expected in the exponent");
    QTest::newRow("a leading zero")
        << row + "012}" << QByteArray("line 1: not valid JSON: a leading zero in a number");
    // 1e999 is beyond the range of a double, about 1.8e308. The line break before it shows that
    // the line of the number is reported, not that of its member name.
    QTest::newRow("a number beyond any")
        << row + "\n1e999}" << QByteArray("line 2: not valid JSON: the number 1e999 is too large");
    // A byte order mark between values is not skipped. The message holds the raw byte 0xEF, which
    // is not valid UTF-8 by itself, so messages are compared as bytes, not as QString.
    QTest::newRow("a byte order mark before a second value")
        << QByteArray("[]\n\xEF\xBB\xBF[]")
        << QByteArray("line 2: not valid JSON: unexpected '\xEF'");
    // The text is well-formed JSON, so the message does not say "not valid JSON". It gives the
    // line of the second name first and that of the first name in brackets.
    QTest::newRow("a member named twice")
        << QByteArray("[{\"group\": \"GGL\",\n \"group\": \"DGL\"}]")
        << QByteArray("line 2: \"group\" is named twice in one object (first on line 1)");
    // A name of 70 characters is cut to its first 60 and "..." in the message, so a huge name in a
    // file cannot flood the list.
    QTest::newRow("a long name named twice")
        << "{\"" + QByteArray(70, 'n') + "\": 1, \"" + QByteArray(70, 'n') + "\": 2}"
        << "line 1: \"" + QByteArray(60, 'n') +
               "...\" is named twice in one object (first on line 1)";
}

// A syntax error ends the reading: exactly one problem is reported and no values are returned,
// even if complete items came before it. The 0 passed to ImportProblemText selects English.
void TestReaders::malformedJson() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, message);
    const ImportResult r = ParseValues(text.toStdString());
    QVERIFY(r.values.empty());
    QCOMPARE(r.problems.size(), std::size_t(1));
    QCOMPARE(QByteArray::fromStdString(ImportProblemText(r.problems[0], 0)), message);
}

void TestReaders::jsonKeepsWhatTheFileHolds_data() {
    QTest::addColumn<QByteArray>("text");  // one top-level array of one value
    QTest::addColumn<QByteArray>("held");  // its text as read
    QTest::addColumn<int>("type");
    const int string = int(JsonValue::Type::String);
    const int number = int(JsonValue::Type::Number);
    // A file saved in another encoding: its bytes stay as they are.
    QTest::newRow("not UTF-8") << QByteArray("[\"\xB8\xDF\xB9\xA6\xC2\xCA\"]")
                               << QByteArray("\xB8\xDF\xB9\xA6\xC2\xCA") << string;
    QTest::newRow("a lone byte") << QByteArray("[\"a\xFF\"]") << QByteArray("a\xFF") << string;
    QTest::newRow("UTF-8") << QByteArray("[\"高功率\"]") << QByteArray("高功率") << string;
    QTest::newRow("escapes") << QByteArray("[\"\\u00e9\\ud83d\\ude00\\/\\\"\\\\\\t\"]")
                             << QByteArray("\xC3\xA9\xF0\x9F\x98\x80/\"\\\t") << string;
    // The JSON standard wants control characters escaped. The reader is more lenient and keeps a
    // raw tab or 0x01, but refuses a line break, which malformedJson covers.
    QTest::newRow("a tab as it is") << QByteArray("[\"a\tb\"]") << QByteArray("a\tb") << string;
    QTest::newRow("a control character")
        << QByteArray("[\"a\x01\"]") << QByteArray("a\x01") << string;
    // The expected value is built with a length of 1, since a QByteArray made from the literal
    // "\0" would be empty.
    QTest::newRow("a NUL escape") << QByteArray("[\"\\u0000\"]") << QByteArray(1, '\0') << string;
    // Numbers keep their spelling: "12.0" is not a whole number to the import.
    QTest::newRow("minus zero") << QByteArray("[-0]") << QByteArray("-0") << number;
    QTest::newRow("a fraction") << QByteArray("[12.0]") << QByteArray("12.0") << number;
    QTest::newRow("an exponent") << QByteArray("[1E+2]") << QByteArray("1E+2") << number;
    // Thirty digits overflow a 64-bit integer but lie well within a double's range, so the number
    // is accepted, and its text keeps each digit.
    QTest::newRow("beyond 64 bits") << QByteArray("[123456789012345678901234567890]")
                                    << QByteArray("123456789012345678901234567890") << number;
    QTest::newRow("true") << QByteArray("[ true ]") << QByteArray("true")
                          << int(JsonValue::Type::Bool);
    QTest::newRow("null") << QByteArray("[null]") << QByteArray("null")
                          << int(JsonValue::Type::Null);
}

void TestReaders::jsonKeepsWhatTheFileHolds() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, held);
    QFETCH(int, type);
    // The view is given its size explicitly, so the reader gets the whole text whatever bytes it
    // holds.
    const JsonText json = ReadJson(std::string_view(text.constData(), std::size_t(text.size())));
    QVERIFY2(json.ok(), json.error.c_str());
    QCOMPARE(json.values.size(), std::size_t(1));
    QCOMPARE(json.values[0].items.size(), std::size_t(1));
    const JsonValue& v = json.values[0].items[0];
    QCOMPARE(int(v.type), type);
    QCOMPARE(QByteArray::fromStdString(v.text), held);
}

void TestReaders::jsonLines() {
    // Several values one after another, on one line or many; each knows its line.
    const JsonText json = ReadJson(
        "{\"a\": 1}{\"b\":\n\n  [2,\n   \"\xC4\xE3\"]}\n"
        "\n"
        "  7 \"x\"\n");
    QVERIFY2(json.ok(), json.error.c_str());
    QCOMPARE(json.values.size(), std::size_t(4));
    QCOMPARE(json.values[0].member("a")->line, 1);
    const JsonValue* b = json.values[1].member("b");
    QVERIFY(b != nullptr);
    QCOMPARE(b->line, 3);
    QCOMPARE(b->items[0].line, 3);
    QCOMPARE(b->items[1].line, 4);
    QCOMPARE(b->items[1].text, std::string("\xC4\xE3"));
    QCOMPARE(json.values[2].text, std::string("7"));
    QCOMPARE(json.values[2].line, 6);
    QCOMPARE(json.values[3].text, std::string("x"));
    QVERIFY(json.values[1].member("a") == nullptr);
}

void TestReaders::jsonDepth_data() {
    QTest::addColumn<int>("arrays");  // nested around one number
    QTest::addColumn<bool>("read");
    QTest::newRow("as deep as values may lie") << kMaxJsonDepth << true;
    QTest::newRow("a number one deeper") << kMaxJsonDepth + 1 << false;
    // A reader that called itself once per level without a limit could run out of stack here; the
    // refusal has to come from the depth check.
    QTest::newRow("far deeper") << 100000 << false;
}

void TestReaders::jsonDepth() {
    QFETCH(int, arrays);
    QFETCH(bool, read);
    const std::string text =
        std::string(std::size_t(arrays), '[') + "1" + std::string(std::size_t(arrays), ']');
    const JsonText json = ReadJson(text);
    QCOMPARE(json.ok(), read);
    if (!read) {
        // The reader's own error holds neither the line nor the words "not valid JSON";
        // ImportProblemText puts those in front.
        QCOMPARE(json.error, std::string("nested too deeply"));
        QCOMPARE(json.errorLine, 1);
        QVERIFY(json.values.empty());
    }
}

void TestReaders::csvRecords_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("records");  // "line:field|field|..."
    QTest::addColumn<int>("openQuoteLine");
    QTest::newRow("plain") << QByteArray("a,b\nc,d\n") << QStringList{"1:a|b", "2:c|d"} << 0;
    // A blank line gives a record of its own, so later records keep their true line numbers.
    QTest::newRow("CR LF and a blank line")
        << QByteArray("a,b\r\n\r\nc\r\n") << QStringList{"1:a|b", "2:", "3:c"} << 0;
    QTest::newRow("quoted separators, quotes and a line break")
        << QByteArray("\"a,\"\"1\",\"two\r\nlines\"\nz")
        << QStringList{"1:a,\"1|two\r\nlines", "3:z"} << 0;
    // Text after a closing quote is added to the same field. A CR outside quotes with no LF after
    // it is dropped and ends no record.
    QTest::newRow("after the closing quote")
        << QByteArray("\"ab\"cd\r,e") << QStringList{"1:abcd|e"} << 0;
    QTest::newRow("no line end at the end") << QByteArray("a,") << QStringList{"1:a|"} << 0;
    // An open quote discards the records already complete, here "a". The line given is 2, where
    // the quote opens, not 3, where the text ends.
    QTest::newRow("a quote that does not end") << QByteArray("a\nb,\"c\nd") << QStringList{} << 2;
}

void TestReaders::csvRecords() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, records);
    QFETCH(int, openQuoteLine);
    const CsvText csv = ReadCsv(std::string_view(text.constData(), std::size_t(text.size())));
    QCOMPARE(csv.openQuoteLine, openQuoteLine);
    QStringList got;
    for (const CsvRecord& r : csv.records) {
        QStringList fields;
        for (const std::string& f : r.fields) fields << QString::fromStdString(f);
        // An empty record and one with a single empty field both come out as "2:", so this form
        // cannot tell them apart.
        got << QString::number(r.line) + ":" + fields.join('|');
    }
    QCOMPARE(got, records);
}

QTEST_APPLESS_MAIN(TestReaders)
#include "test_readers.moc"
