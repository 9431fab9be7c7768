// The one list of the image's named values: every byte is held by exactly one
// value or is known to be carried without a name; a new group row brings its
// values with it; the compare names each value in both languages.

#include <QtTest>

#include <array>
#include <string>

#include "model/image_diff.h"
#include "model/named_values.h"

using namespace corvane;

// Checks the list of named values from three sides: whether it covers the whole image, how it
// grows from a group row, and how a stored value is read and shown. The coverage test walks
// ImageValues() and kUnnamedBytes over one tally per byte, while the row test builds its own list
// with NamedValues(). The two table-driven tests change a few bytes of a blank image and read the
// result through DifferingValues(). The slots share no state, so each can run alone.
class TestNamedValues : public QObject {
    Q_OBJECT
private slots:
    void everyByteIsNamedOnceOrKnownUnnamed();
    void aNewGroupRowBringsItsValues();
    void readsEachForm_data();
    void readsEachForm();
    void theCompareNamesAValueInEitherLanguage_data();
    void theCompareNamesAValueInEitherLanguage();
};

void TestNamedValues::everyByteIsNamedOnceOrKnownUnnamed() {
    // The tally per byte: 0 is unclaimed, a positive number counts the values holding it, and -1
    // marks it as listed unnamed.
    std::array<int, TuningImage::kSize> holders{};
    std::array<std::string, TuningImage::kSize> names;
    for (const NamedValue& v : ImageValues()) {
        // The bounds must hold before the loop below indexes the arrays; a failed QVERIFY2 leaves
        // the test at once.
        QVERIFY2(v.length >= 1 && v.first >= 0 && v.last() < int(TuningImage::kSize), v.itemEn.c_str());
        for (int off = v.first; off <= v.last(); ++off) {
            ++holders[std::size_t(off)];
            names[std::size_t(off)] += (v.group ? std::string(v.group->code) + " " : std::string()) +
                                       v.itemEn + "; ";
        }
    }
    for (const ByteRange& r : kUnnamedBytes) {
        QVERIFY(!r.empty() && r.last < int(TuningImage::kSize));
        for (int off = r.first; off <= r.last; ++off) {
            // Because a listed byte becomes -1, this also fails when two unnamed ranges overlap,
            // then with no holder's name in the message.
            QVERIFY2(holders[std::size_t(off)] == 0,
                     qPrintable(QString("byte %1 is named (%2) and listed as unnamed")
                                    .arg(off)
                                    .arg(QString::fromStdString(names[std::size_t(off)]))));
            holders[std::size_t(off)] = -1;
        }
    }
    for (std::size_t off = 0; off < TuningImage::kSize; ++off) {
        QVERIFY2(holders[off] != 0, qPrintable(QString("byte %1 is neither named nor unnamed").arg(off)));
        // Both -1 and 1 pass here, so only a byte held by two or more values fails, and the
        // message lists them.
        QVERIFY2(holders[off] <= 1, qPrintable(QString("byte %1 is held by %2")
                                                   .arg(off)
                                                   .arg(QString::fromStdString(names[off]))));
    }
}

// A row the catalogue does not have: its editor's elements, its selector and
// its send-signal choice are values of the list made from it.
void TestNamedValues::aNewGroupRowBringsItsValues() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
    // The list's entries point back at this row, so the array has to outlive their use. Four
    // elements from 185, two a point, give points 1 and 2 on bytes 185 to 188.
    const std::array<ParameterGroup, 1> rows{{Group(
        {.code = "NEW", .treeKey = "N1", .parentKey = "FS", .titleZh = "新", .titleEn = "New",
         .pointLabels = true, .columnHeaders = {"L", "R"},
         .editor = {.layout = EditorLayout::TwoPerPoint, .elements = 4, .selectorOffset = 184,
                    .firstValueOffset = 185, .maximum = 99, .digits = 2}})}};
#pragma GCC diagnostic pop
    std::vector<std::string> items;
    for (const NamedValue& v : NamedValues(rows)) {
        if (v.group == nullptr) continue;  // the identity texts come with every list
        QCOMPARE(v.group, &rows[0]);
        items.push_back(v.itemEn + "@" + std::to_string(v.first));
        if (v.role == ValueRole::Editor) QCOMPARE(v.maximum, 99);
    }
    // Two values a point, named by the row's column headers.
    const std::vector<std::string> expected{"L point 1@185", "R point 1@186", "L point 2@187",
                                            "R point 2@188", "point selector@184"};
    // The sizes are compared first so that the loop cannot index past `expected`. Order counts
    // too: the selector comes last although its byte, 184, is the lowest.
    QCOMPARE(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) QCOMPARE(items[i], expected[i]);
}

void TestNamedValues::readsEachForm_data() {
    QTest::addColumn<int>("offset");  // the first byte of the value
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("shownInCompare");
    // The same two bytes read low byte first give 0x0BB8, 3000, and high byte first 0xB80B, 47115.
    QTest::newRow("little-endian word") << 77 << 0x0BB8 << "3000";
    QTest::newRow("big-endian word") << 74 << 0xB80B << "47115";
    QTest::newRow("band limit") << 149 << 4025 << "402.5";
    QTest::newRow("byte") << 179 << 0xB8 << "184";
}

// The image holds B8 0B at each value's first two bytes.
void TestNamedValues::readsEachForm() {
    QFETCH(int, offset);
    QFETCH(int, number);
    QFETCH(QString, shownInCompare);
    TuningImage image;
    // The band limit gets 40 and 25 instead: 40 * 100 + 25 = 4025, shown with one decimal as
    // 402.5.
    const bool band = offset == 149;
    image.setByte(std::size_t(offset), band ? 40 : 0xB8);
    image.setByte(std::size_t(offset) + 1, band ? 25 : 0x0B);
    // The pointer is used after the loop, so ImageValues() must hand out a list that outlives it.
    const NamedValue* value = nullptr;
    for (const NamedValue& v : ImageValues()) {
        if (v.first == offset) value = &v;
    }
    QVERIFY(value != nullptr);
    QCOMPARE(StoredNumber(image, *value), number);
    // The compare is limited to the value's first byte, since the one-byte row at 179 also writes
    // 0x0B to byte 180, which could be reported as a second difference.
    const auto diffs = DifferingValues(TuningImage(), image, std::size_t(offset), std::size_t(offset));
    QCOMPARE(diffs.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(diffs[0].after), shownInCompare);
}

void TestNamedValues::theCompareNamesAValueInEitherLanguage_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("item");
    QTest::newRow("value box, English") << 179 << false << "Nosize(Wide)";
    QTest::newRow("value box, Chinese") << 179 << true << "Nosize(宽带)";
    QTest::newRow("narrow PK, Chinese") << 182 << true << "PK(窄带)";
    QTest::newRow("digital echo, Chinese") << 183 << true << "数字回音";
    QTest::newRow("volume list, Chinese") << 155 << true << "数字";
    QTest::newRow("point, Chinese") << 142 << true << "频点 1";
    QTest::newRow("second column, Chinese") << 199 << true << "DQT 频点 1";
    // A byte without a named value is still reported, under its offset.
    QTest::newRow("carried byte, Chinese") << 130 << true << "字节 130";
}

void TestNamedValues::theCompareNamesAValueInEitherLanguage() {
    QFETCH(int, offset);
    QFETCH(bool, chinese);
    QFETCH(QString, item);
    TuningImage changed;
    // A 7 in the first byte reads as 7 for a single byte or a little-endian word; a big-endian
    // word would show 1792.
    changed.setByte(std::size_t(offset), 7);
    const auto diffs = DifferingValues(TuningImage(), changed);
    QCOMPARE(diffs.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(chinese ? diffs[0].itemZh : diffs[0].itemEn), item);
    QCOMPARE(QString::fromStdString(diffs[0].before), QString("0"));
    QCOMPARE(QString::fromStdString(diffs[0].after), QString("7"));
}

QTEST_APPLESS_MAIN(TestNamedValues)
#include "test_named_values.moc"
