/*
 * Checks the model's fixed tables and the small number helpers beside them. Some tests walk whole
 * tables for rules that each row must keep, such as unique codes and limits in order; the
 * data-driven ones pin single results. The tables depend on one another: a group's editor gives
 * the byte offsets of its values and its live block the bytes that a frame carries, so the two
 * must agree. Nothing here needs an application object or event loop, hence the appless main at
 * the end.
 */
#include <QtTest>

#include <map>
#include <set>

#include "link/frames.h"
#include "model/catalogue.h"

using namespace corvane;

class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    void groupsAreConsistent();
    void measuredGroupsHaveTheirModel();
    void treeNodes();
    void editorElements_data();
    void editorElements();
    void editorBytesStayInTheirBlock();
    void volumeListBytes_data();
    void volumeListBytes();
    void pointLabels_data();
    void pointLabels();
    void sfCentre_data();
    void sfCentre();
    void roundHalfEven_data();
    void roundHalfEven();
    void leadingNumber_data();
    void leadingNumber();
};

void TestCatalogue::groupsAreConsistent() {
    // insert().second is false for a value already present, so each set doubles as a uniqueness
    // check. The lookups by panel, tree key and live kind rely on this to have a single answer.
    std::set<std::string_view> codes, keys;
    std::set<int> panels, kinds;
    for (const auto& g : kGroups) {
        QVERIFY2(codes.insert(g.code).second, g.code.data());
        QVERIFY(keys.insert(g.treeKey).second);
        QVERIFY(panels.insert(g.panelCode).second);
        QVERIFY(!g.titleZh.empty() && !g.titleEn.empty());
        // No elements means the group has no editor, and the code is not compared.
        if (g.editor.elements > 0) QCOMPARE(g.editor.code, g.code);
        // Several groups may have no live tuning, so they leave before the kinds are checked for
        // duplicates.
        if (g.live.kind == kind::None) continue;
        QVERIFY(kinds.insert(int(g.live.kind)).second);
        // The length byte is the body's length, but for the calibration request.
        const auto layout = LiveFrameLayout(g);
        QVERIFY(layout.has_value());
        if (g.live.kind != kind::CalibrateCPU) {
            // Nine bytes of the frame are outside the body: a frame of 20 bytes would have to
            // state a length of 11.
            QCOMPARE(std::size_t{layout->lengthByte}, layout->frameLength - 9);
        }
    }
    QCOMPARE(FindGroupByPanel(panel::SQ0K)->treeKey, std::string_view("B3"));
    QCOMPARE(FindGroupByTreeKey("A4")->code, std::string_view("ST"));
    QCOMPARE(FindGroupByLiveKind(kind::TuneSQ9G)->code, std::string_view("SQ9G"));
    // An unknown code gives null, so callers have to check before they use the result.
    QVERIFY(FindGroup("nope") == nullptr);
    QCOMPARE(PanelName(*FindGroup("GGL")), std::string("PicGGL"));
    // The panel name is usually "Pic" and the code, but not here: FreqSet belongs to PicCPU.
    QCOMPARE(PanelName(*FindGroup("FreqSet")), std::string("PicCPU"));
}

// Every measured group has targets inside the readings its quantity can give
// and a meter scale, and each quantity one standing group for the virtual
// instrument to measure when no group of it was tuned last.
void TestCatalogue::measuredGroupsHaveTheirModel() {
    std::map<Measurement, int> standing;
    for (const auto& g : kGroups) {
        if (!IsMeasured(g)) continue;
        QVERIFY2(PlausibleReading(g.measurement, g.targets.lower), g.code.data());
        QVERIFY2(PlausibleReading(g.measurement, g.targets.upper), g.code.data());
        // The target may equal either limit, but the three may not be out of order.
        QVERIFY2(g.targets.lower <= g.targets.target && g.targets.target <= g.targets.upper,
                 g.code.data());
        QVERIFY2(g.meter.scaleLow > 0.0 && g.meter.scaleLow <= g.meter.scaleHigh, g.code.data());
        // A missing key starts at 0 in the map, so a quantity without a standing group reads as 0
        // below and fails the same comparison as one with two.
        if (g.meter.standing) ++standing[g.measurement];
    }
    for (const Quantity& q : kQuantities) {
        QCOMPARE(standing[q.measurement], 1);
        // A stored reading shows as many decimals as a live one.
        QCOMPARE(UnitDecimals(MeasurementUnit(q.measurement)), MeasurementDecimals(q.measurement));
    }
    QCOMPARE(UnitDecimals("dBm"), MeasurementDecimals(Measurement::None));
    QCOMPARE(MeasuredGroupCodes(), std::string("SF, GGL, DGL, ST, SQ9K, SQ9G"));
}

// The tree as the technician sees it: every parent before its children, the
// children of a node in their order, each with its icon.
void TestCatalogue::treeNodes() {
    QStringList got;
    for (const TreeNode& n : TreeNodes()) {
        // Flattens a node to "key<parent:icon", so "A1<FS:5" is A1 below FS with icon 5, and one
        // list comparison covers order, parents and icons. The explicit lengths are needed because
        // a string_view need not end in a null character.
        got << QString::fromLatin1(n.key.data(), qsizetype(n.key.size())) + "<" +
                   QString::fromLatin1(n.parentKey.data(), qsizetype(n.parentKey.size())) + ":" +
                   QString::number(n.icon);
    }
    // Root alone has nothing between "<" and ":", as it has no parent.
    const QStringList expected{"Root<:2", "Freq<Root:4", "FS<Root:4", "A1<FS:5",  "A2<FS:7",
                               "A3<FS:6", "A4<FS:8",     "B5<FS:1",   "B6<FS:1",  "B7<FS:1",
                               "B8<FS:7", "JS<Root:4",   "B2<JS:1",   "B3<JS:1"};
    QCOMPARE(got, expected);
}

void TestCatalogue::editorElements_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("element");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("point");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::newRow("GGL 2") << "GGL" << 2 << 81 << 2 << 0 << 4095;
    QTest::newRow("DGL 6") << "DGL" << 6 << 104 << 6 << 0 << 4095;
    // ST keeps two bytes for each point, so element 5 is at 107 + 5 = 112 and belongs to point 5 /
    // 2 = 2; the odd element is its Mod2.
    QTest::newRow("ST 5 (Mod2 of point 2)") << "ST" << 5 << 112 << 2 << 0 << 255;
    QTest::newRow("ST 0") << "ST" << 0 << 107 << 0 << 0 << 255;
    QTest::newRow("SQ0K 6") << "SQ0K" << 6 << 148 << 6 << 0 << 127;
    QTest::newRow("SQ9K 0") << "SQ9K" << 0 << 157 << 0 << 0 << 255;
    QTest::newRow("SQ9G 6") << "SQ9G" << 6 << 171 << 6 << 0 << 255;
    QTest::newRow("QTDQT 6 (QT)") << "QTDQT" << 6 << 196 << 6 << 0 << 255;
    // QTDQT holds seven QT values and then seven DQT values, so from element 7 on the point is the
    // element minus 7: 9 gives 2 and 13 gives 6. The DQT bytes do not follow directly on the QT
    // ones: element 6 is at 196, while 9 is at 201.
    QTest::newRow("QTDQT 9 (DQT of point 2)") << "QTDQT" << 9 << 201 << 2 << 0 << 255;
    QTest::newRow("QTDQT 13") << "QTDQT" << 13 << 205 << 6 << 0 << 255;
    QTest::newRow("SF TX") << "SF" << 0 << 70 << 0 << 0 << 4095;
    // The RX value has its range moved up by 10 against TX, 10..4105 where TX has 0..4095.
    QTest::newRow("SF RX") << "SF" << 1 << 72 << 1 << 10 << 4105;
    QTest::newRow("1846") << "1846" << 0 << 178 << 0 << 0 << 15;
}

void TestCatalogue::editorElements() {
    QFETCH(QString, code);
    QFETCH(int, element);
    QFETCH(int, offset);
    QFETCH(int, point);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    const std::string c = code.toStdString();
    const EditorSpec* row = FindEditor(c);
    QVERIFY(row);
    QCOMPARE(EditorValueOffset(*row, element), offset);
    QCOMPARE(EditorPoint(*row, element), point);
    // Selectors count points from 1: element 5 of ST, at point 2, needs selector 3.
    QCOMPARE(int(EditorSelectorValue(*row, element)), point + 1);
    QCOMPARE(EditorMinimum(*row, element), minimum);
    QCOMPARE(EditorMaximum(*row, element), maximum);
    // The element count is the first index past the end, and it must throw instead of giving an
    // offset into other data.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, EditorValueOffset(*row, row->elements));
}

void TestCatalogue::editorBytesStayInTheirBlock() {
    // Every value (and selector) of a live-tuned editor lies inside the block
    // its frame carries, so a change always reaches the radio.
    for (const auto& g : kGroups) {
        const EditorSpec& row = g.editor;
        if (row.elements == 0 || g.live.block.empty()) continue;
        // A selector, where there is one, has to be the first byte of the block.
        if (row.selectorOffset >= 0) QCOMPARE(row.selectorOffset, g.live.block.first);
        for (int e = 0; e < row.elements; ++e) {
            const int off = EditorValueOffset(row, e);
            const int last = off + (row.width == ValueWidth::WordLE ? 1 : 0);
            // Values start after the selector if there is one. In GGL it is byte 76, so values
            // begin at 77.
            const int firstValue = g.live.block.first + (row.selectorOffset >= 0 ? 1 : 0);
            // A word's second byte must be inside as well: GGL element 2 takes bytes 81 and 82.
            QVERIFY2(off >= firstValue && last <= g.live.block.last, row.code.data());
        }
    }
    // The largest stored RX value, 4105, is shown as 4095. The next two are stored bytes above
    // their editor's maximum, and they show as that maximum: 200 as 127, 16 as 15.
    QCOMPARE(EditorDisplayValue(*FindEditor("SF"), 1, 4105), 4095);
    QCOMPARE(EditorDisplayValue(*FindEditor("SQ0K"), 0, 200), 127);
    QCOMPARE(EditorDisplayValue(*FindEditor("1846"), 0, 16), 15);
}

void TestCatalogue::volumeListBytes_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("byte");
    QTest::newRow("Combo1 item 7") << "Combo1" << 7 << 158;
    // The bytes of Combo1 have gaps: item 7 is 158, item 8 is 192 and item 9 is 194. The byte
    // therefore cannot be worked out from the index by adding a constant.
    QTest::newRow("Combo1 item 8") << "Combo1" << 8 << 192;
    QTest::newRow("Combo1 item 9") << "Combo1" << 9 << 194;
    QTest::newRow("Combo1 item 22") << "Combo1" << 22 << 207;
    QTest::newRow("Combo4 item 0") << "Combo4" << 0 << 144;
    // Combo5 and Combo6 store the number shown, which is the index plus 1 in these rows.
    QTest::newRow("Combo6 item 14 ('15')") << "Combo6" << 14 << 15;
    QTest::newRow("Combo5 item 0 ('1')") << "Combo5" << 0 << 1;
}

void TestCatalogue::volumeListBytes() {
    QFETCH(QString, list);
    QFETCH(int, item);
    QFETCH(int, byte);
    const VolumeListSpec* row = nullptr;
    for (const auto& l : kVolumeLists) {
        if (QString::fromUtf8(l.name.data(), l.name.size()) == list) row = &l;
    }
    QVERIFY(row);
    QCOMPARE(int(VolumeListByte(*row, item)), byte);
    // The way back must give the same item, or a stored byte would show as another entry than the
    // one chosen.
    QCOMPARE(VolumeListDisplayIndex(*row, static_cast<std::uint8_t>(byte)), item);
}

void TestCatalogue::pointLabels_data() {
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<QStringList>("shown");  // labels of the shown points
    // Labels start 0.225 above the lower limit and go up in steps of 10: 403.5 gives 403.725,
    // 413.725 and 423.725. The last one shown can lie above the upper limit, as 450.225 does for
    // 450. Whole parts are padded to three digits, so 50 gives 050.225000.
    QTest::newRow("400-470: all seven")
        << 400.0 << 470.0
        << QStringList{"400.225000", "410.225000", "420.225000", "430.225000", "440.225000",
                       "450.225000", "460.225000"};
    QTest::newRow("400-450: point 6 hidden")
        << 400.0 << 450.0
        << QStringList{"400.225000", "410.225000", "420.225000", "430.225000", "440.225000",
                       "450.225000"};
    QTest::newRow("400-439.9: rounds to 440, points 5 and 6 hidden")
        << 400.0 << 439.9
        << QStringList{"400.225000", "410.225000", "420.225000", "430.225000", "440.225000"};
    QTest::newRow("403.5-420: three digits, six decimals")
        << 403.5 << 420.0 << QStringList{"403.725000", "413.725000", "423.725000"};
    QTest::newRow("lower below 100 is zero-padded") << 50.0 << 60.0
                                                    << QStringList{"050.225000", "060.225000"};
}

void TestCatalogue::pointLabels() {
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(QStringList, shown);
    QStringList got;
    for (int p = 0; p < kPoints; ++p) {
        // Takes both limits to decide whether a point shows, but the label itself depends on the
        // lower limit alone.
        if (PointShown(lower, upper, p)) got << QString::fromStdString(PointLabel(lower, p));
    }
    QCOMPARE(got, shown);
}

void TestCatalogue::sfCentre_data() {
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<QString>("centre");
    QTest::newRow("400-470") << 400.0 << 470.0 << "435.000000";
    // Fractions are dropped before averaging: (400 + 470) / 2 is 435, where the full numbers would
    // give 435.9.
    QTest::newRow("integer parts only") << 400.9 << 470.9 << "435.000000";
    // The halving itself keeps its fraction: 871 / 2 is 435.5, not 435.
    QTest::newRow("odd sum") << 400.0 << 471.0 << "435.500000";
}

void TestCatalogue::sfCentre() {
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(QString, centre);
    QCOMPARE(QString::fromStdString(SfCentreFrequency(lower, upper)), centre);
}

void TestCatalogue::roundHalfEven_data() {
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    // A tie goes to the even neighbour, so 402.5 falls to 402 while 403.5 rises to 404. std::round
    // would give 403 for the first, as it moves ties away from zero.
    QTest::newRow("402.5") << 402.5 << 402.0;
    QTest::newRow("403.5") << 403.5 << 404.0;
    QTest::newRow("0.5") << 0.5 << 0.0;
    QTest::newRow("1.5") << 1.5 << 2.0;
    QTest::newRow("439.9") << 439.9 << 440.0;
    QTest::newRow("450.225") << 450.225 << 450.0;
    // Ties below zero follow the same rule: -2 is the even neighbour of -2.5.
    QTest::newRow("-2.5") << -2.5 << -2.0;
}

void TestCatalogue::roundHalfEven() {
    QFETCH(double, in);
    QFETCH(double, out);
    QCOMPARE(RoundHalfEven(in), out);
}

void TestCatalogue::leadingNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "403.5" << 403.5;
    // Only a point separates decimals; a comma stops the reading, so "403,5" is 403 whatever the
    // system's language.
    QTest::newRow("comma ends the number") << "403,5" << 403.0;
    QTest::newRow("lone point") << "." << 0.0;
    QTest::newRow("leading blanks") << "   12" << 12.0;
    QTest::newRow("letters after") << "1abc" << 1.0;
    // Text that does not begin with a number gives 0, the same as an empty one, so the result
    // alone cannot tell a typed 0 from no number.
    QTest::newRow("letters first") << "abc1" << 0.0;
    QTest::newRow("blank") << " " << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("negative") << "-7" << -7.0;
    QTest::newRow("point first") << ".5" << 0.5;
}

void TestCatalogue::leadingNumber() {
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(LeadingNumber(text.toStdString()), value);
}

QTEST_APPLESS_MAIN(TestCatalogue)
#include "test_catalogue.moc"
