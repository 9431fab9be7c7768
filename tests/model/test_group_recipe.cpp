// A new parameter group made of one row alone: with the shipped rows and one
// more put in place of the group table, the new group has its tree node, its
// panel with working editors, its live-tuning frame, a virtual radio that
// accepts and applies that frame, its default targets and a virtual instrument
// that measures it by its own model; corvane-dat's show, diff and export and
// the printed report list it.

#include <QLineEdit>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <vector>

#include "link/frames.h"
#include "mainwin/function_tree.h"
#include "model/image_diff.h"
#include "model/scoped_groups.h"
#include "panels/tuning_panels.h"
#include "report.h"  // corvane-dat show and diff
#include "report/tuning_report.h"
#include "state/main_state.h"
#include "storage/value_table.h"
#include "support/image_poke.h"
#include "tune/targets.h"
#include "tune/tune_items.h"
#include "virtual-radio/radio_core.h"
#include "virtual-radio/virtual_instrument.h"

using namespace corvane;

namespace {

constexpr std::uint16_t kTestPanel = 30;
constexpr CommandKind kTestKind = static_cast<CommandKind>(30);  // a code no shipped group uses
constexpr std::uint8_t kTestCommand = 0x2A;
constexpr int kSelector = 124;
constexpr int kFirstValue = 125;
constexpr double kKhzPerStep = 0.03;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// A deviation group with a point selector on image bytes 124..131, which no
// shipped group uses, and a meter scale without spread, so its readings can
// be foretold.
constexpr ParameterGroup kTestRow = Group({
    .code = "TST",
    .treeKey = "C1",
    .parentKey = "JS",
    .treeIcon = 6,
    .panelCode = kTestPanel,
    .titleZh = "试验",
    .titleEn = "Trial",
    .pointLabels = true,
    .live = {.kind = kTestKind,
             .kindName = "TuneTST",
             .commandByte = kTestCommand,
             .block = {kSelector, kSelector + 7},
             .trailer = FrameTrailer::Flag},
    .editor = {.elements = 7,
               .selectorOffset = kSelector,
               .firstValueOffset = kFirstValue,
               .maximum = 200,
               .digits = 3},
    .measurement = Measurement::Deviation,
    .targets = {.target = 2.0, .lower = 1.9, .upper = 2.1, .probeStep = 5},
    .meter = {.scaleLow = kKhzPerStep, .scaleHigh = kKhzPerStep},
});
#pragma GCC diagnostic pop

// The shipped rows and the test's row, in place of the group table while it lives.
struct GroupRecipe {
    std::vector<ParameterGroup> rows = [] {
        std::vector<ParameterGroup> r(kGroups.begin(), kGroups.end());
        r.push_back(kTestRow);
        return r;
    }();
    ScopedGroups scope{rows};

    const ParameterGroup& test() const { return rows.back(); }
};

// A radio with the band 400..470 MHz and every value of the test group and
// of wide voice at `value`.
TuningImage bandImage(int value) {
    TuningImage image;
    image.setByte(149, 40);
    image.setByte(151, 47);
    for (int p = 0; p < kPoints; ++p) {
        image.setByte(static_cast<std::size_t>(kFirstValue + p), static_cast<std::uint8_t>(value));
        image.setByte(static_cast<std::size_t>(FindGroup("SQ9K")->editor.firstValueOffset + p),
                      static_cast<std::uint8_t>(value));
    }
    return image;
}

// The image with point `point` of the test group set to `value`, its selector
// naming the point, as the panel's editor writes it.
TuningImage tuned(TuningImage image, int point, int value) {
    const EditorSpec& e = kTestRow.editor;
    image.setByte(static_cast<std::size_t>(e.selectorOffset), EditorSelectorValue(e, point));
    image.setByte(static_cast<std::size_t>(EditorValueOffset(e, point)),
                  static_cast<std::uint8_t>(value));
    return image;
}

double reading(VirtualInstrument& vi, const char* query) {
    const auto a = vi.handle(query);
    return a.line ? QString::fromStdString(*a.line).toDouble() : -1e9;
}

}  // namespace

class TestGroupRecipe : public QObject {
    Q_OBJECT
  private slots:
    void theTableIsReplacedAndRestored();
    void treeHasItsNode();
    void panelEditsTheImageAndStartsItsRun();
    void liveFrameCarriesItsBlock();
    void virtualRadioAppliesTheFrame();
    void targetsHaveTheRowsDefaults();
    void targetsFileNamesTheGroup_data();
    void targetsFileNamesTheGroup();
    void instrumentMeasuresItByItsModel();
    void itsValuesAreNamed();
    void datAndTheReportListIt();
};

void TestGroupRecipe::theTableIsReplacedAndRestored() {
    QCOMPARE(FindGroup("TST"), nullptr);
    {
        GroupRecipe recipe;
        QCOMPARE(Groups().size(), kGroups.size() + 1);
        QCOMPARE(FindGroup("TST"), &recipe.test());
        QCOMPARE(FindGroupByPanel(kTestPanel), &recipe.test());
        QCOMPARE(FindGroupByTreeKey("C1"), &recipe.test());
        QCOMPARE(FindGroupByLiveKind(kTestKind), &recipe.test());
        QCOMPARE(FindEditor("TST"), &recipe.test().editor);
        QCOMPARE(FindGroup("GGL"), &recipe.rows[1]);
    }
    QCOMPARE(Groups().data(), kGroups.data());
    QCOMPARE(FindGroup("TST"), nullptr);
    QCOMPARE(FindGroupByLiveKind(kTestKind), nullptr);
}

void TestGroupRecipe::treeHasItsNode() {
    GroupRecipe recipe;
    FunctionTree tree;
    tree.build();
    QTreeWidgetItem* node = tree.node("C1");
    QVERIFY(node);
    QVERIFY(node->parent());
    QCOMPARE(FunctionTree::keyOf(node->parent()), QString("JS"));
    QCOMPARE(FunctionTree::iconOf(node), 6);
    // After the receive folder's own groups, in table order.
    QTreeWidgetItem* folder = node->parent();
    QCOMPARE(folder->indexOfChild(node), folder->childCount() - 1);
    QCOMPARE(FunctionTree::keyOf(folder->child(folder->childCount() - 2)), QString("B3"));
}

void TestGroupRecipe::panelEditsTheImageAndStartsItsRun() {
    GroupRecipe recipe;
    MainState state;
    std::vector<CommandKind> kinds;
    QWidget area;
    const PanelContext context{state.document, state.flags,
                               [&](CommandKind k) { kinds.push_back(k); }};
    TuningPanels panels(context, state.languageId(), &area);
    QWidget* panel = panels.panel(kTestPanel);
    QVERIFY(panel);
    QCOMPARE(panel->objectName(), QString("PicTST"));
    QCOMPARE(panels.panels().back(), panel);
    for (int p = 0; p < kPoints; ++p) {
        QVERIFY(panel->findChild<QLineEdit*>("TxtTST_" + QString::number(p)));
    }
    auto* slider = panel->findChild<QSlider*>("SldTST_2");
    QVERIFY(slider);
    QCOMPARE(slider->maximum(), 200);
    slider->setValue(150);
    QCOMPARE(int(state.image().byte(kSelector)), 3);  // the selector names point 3
    QCOMPARE(int(state.image().byte(kFirstValue + 2)), 150);
    QCOMPARE(kinds, std::vector<CommandKind>{kTestKind});
    QCOMPARE(state.document.undoGroup(), std::string_view("TST"));
    // The refresh shows a stored value above the maximum as the maximum.
    ImagePoke{state.document}.setByte(kFirstValue + 5, 250);
    panels.Refreshdata();
    QCOMPARE(panel->findChild<QLineEdit*>("TxtTST_5")->text(), QString("200"));
}

void TestGroupRecipe::liveFrameCarriesItsBlock() {
    GroupRecipe recipe;
    const TuningImage image = tuned(bandImage(90), 4, 123);
    const ByteArray frame = BuildRequestFrame(kTestKind, kToRadio, image, {40, 0});
    // Header, eight image bytes, the flag and the end byte.
    QCOMPARE(frame.size(), std::size_t{8 + 8 + 1 + 1});
    QCOMPARE(int(frame[0]), 0x68);
    QCOMPARE(int(frame[2]), int(kTestCommand));
    QCOMPARE(int(frame[6]), 9);  // the body's length
    QCOMPARE(int(frame[8]), 5);  // the selector: point 5 (1-based)
    QCOMPARE(int(frame[8 + 1 + 4]), 123);
    QCOMPARE(int(frame[8 + 1 + 3]), 90);
    QCOMPARE(int(frame[16]), 0x01);
    QCOMPARE(int(frame[17]), 0x10);
    QVERIFY(FrameChecksumValid(frame));
    // The frame is among those the tool knows, and only while the row is.
    const auto layouts = AllFrameLayouts();
    QVERIFY(std::any_of(layouts.begin(), layouts.end(), [](const FrameLayout& l) {
        return l.commandKind == kTestKind && l.commandByte == kTestCommand;
    }));
}

void TestGroupRecipe::virtualRadioAppliesTheFrame() {
    {
        // A radio that has seen the shipped table's frames first.
        VirtualRadio before;
        const TuningImage image = bandImage(90);
        QVERIFY(!before.receive(BuildRequestFrame(kind::TuneGGL, kToRadio, image, {40, 0}))
                     .at(0)
                     .refused);
    }
    GroupRecipe recipe;
    VirtualRadio radio;
    radio.loadImage(bandImage(90));
    const TuningImage image = tuned(bandImage(90), 1, 177);
    const auto events = radio.receive(BuildRequestFrame(kTestKind, kToRadio, image, {40, 0}));
    QCOMPARE(events.size(), std::size_t{1});
    QCOMPARE(events[0].commandKind, kTestKind);
    QVERIFY(!events[0].refused);
    QVERIFY2(events[0].description.find("TuneTST") != std::string::npos,
             events[0].description.c_str());
    QCOMPARE(int(radio.image().byte(kFirstValue + 1)), 177);
    QCOMPARE(int(radio.image().byte(kSelector)), 2);
    QCOMPARE(radio.lastLiveTuned().kind, kTestKind);
    QCOMPARE(radio.lastLiveTuned().point, 1);
    // Its checksum is checked like every other frame's: a changed byte is
    // refused and changes nothing.
    ByteArray bad = BuildRequestFrame(kTestKind, kToRadio, tuned(image, 1, 10), {40, 0});
    bad[10] = static_cast<std::uint8_t>(bad[10] ^ 0x01);
    const auto refused = radio.receive(bad);
    QCOMPARE(refused.size(), std::size_t{1});
    QVERIFY(refused[0].refused);
    QCOMPARE(int(radio.image().byte(kFirstValue + 1)), 177);
}

void TestGroupRecipe::targetsHaveTheRowsDefaults() {
    GroupRecipe recipe;
    const Targets defaults = DefaultTargets();
    QCOMPARE(defaults.groups.back().code, std::string("TST"));
    const GroupTarget expected{"TST", {2.0, 1.9, 2.1}, 5};
    QCOMPARE(*defaults.find("TST"), expected);
    QVERIFY(!CheckTarget(recipe.test(), expected));
    // The file written from them reads back as they are.
    const std::string file = FormatTargets(defaults);
    QVERIFY2(file.find("[TST]\n; Trial, kHz\n") != std::string::npos, file.c_str());
    IniError error;
    const auto back = ParseTargets(file, error);
    QVERIFY2(back, error.message.c_str());
    QCOMPARE(*back, defaults);
    // The auto-tune tunes it at each point the band shows, by Mod1's element.
    const std::array<const ParameterGroup*, 1> groups{&recipe.test()};
    std::array<bool, kPoints> points{};
    points.fill(true);
    QCOMPARE(TuneItems(groups, points, 400.0, 470.0).size(), std::size_t{kPoints});
}

void TestGroupRecipe::targetsFileNamesTheGroup_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("target");  // NaN: the file is refused
    QTest::addColumn<QString>("message");
    QTest::newRow("its section") << "[TST]\nTarget = 2.05\n" << 2.05 << "";
    QTest::newRow("in another case") << "[tst]\nTarget = 1.95\n" << 1.95 << "";
    QTest::newRow("probe past its range")
        << "[TST]\nProbe = 201\n"
        << qQNaN() << "Probe must be a whole number from 1 to 200";
    QTest::newRow("an unknown group names it too")
        << "[XYZ]\nTarget = 1\n"
        << qQNaN() << "(SF, GGL, DGL, ST, SQ9K, SQ9G, TST)";
}

void TestGroupRecipe::targetsFileNamesTheGroup() {
    QFETCH(QString, file);
    QFETCH(double, target);
    QFETCH(QString, message);
    GroupRecipe recipe;
    IniError error;
    const auto t = ParseTargets(file.toStdString(), error);
    if (qIsNaN(target)) {
        QVERIFY(!t);
        QVERIFY2(QString::fromStdString(error.message).contains(message), error.message.c_str());
        return;
    }
    QVERIFY2(t, error.message.c_str());
    QCOMPARE(t->find("TST")->limits.target, target);
    QCOMPARE(t->find("GGL")->limits.target, FindGroup("GGL")->targets.target);
}

void TestGroupRecipe::instrumentMeasuresItByItsModel() {
    GroupRecipe recipe;
    VirtualRadio radio;
    radio.loadImage(bandImage(60));
    VirtualInstrument vi(radio);
    vi.setNoise(false);
    const double centre = PointLabelValue(40 * 10.0, 3);
    // Point 3 sits near the band's centre; set the instrument to it.
    vi.handle(("FREQ " + std::to_string(centre) + " MHZ").c_str());
    const RadioMeter meter(radio);
    QCOMPARE(meter.measuredGroup(Measurement::Deviation), FindGroup("SQ9K"));
    const double wide = reading(vi, "MEAS:FM:DEV?");

    const auto tune = [&](int value) {
        const TuningImage image = tuned(radio.image(), 3, value);
        radio.receive(BuildRequestFrame(kTestKind, kToRadio, image, {40, 0}));
        return reading(vi, "MEAS:FM:DEV?");
    };
    const double at100 = tune(100);
    QCOMPARE(meter.measuredGroup(Measurement::Deviation), &recipe.test());
    const double at150 = tune(150);
    // The test group's own slope, at the point tuned; not wide voice's.
    const double factor = 1.0 + 0.001 * (centre - 435.0);
    QVERIFY2(std::fabs((at150 - at100) - kKhzPerStep * 50 * factor) < 0.001,
             qPrintable(QString("%1 %2").arg(at100).arg(at150)));
    QVERIFY(std::fabs(at100 - wide) > 0.5);
    // Power still follows the standing high-power group.
    QCOMPARE(meter.measuredGroup(Measurement::Power), FindGroup("GGL"));
    QCOMPARE(meter.measuredGroup(Measurement::FrequencyError), FindGroup("SF"));
}

// The values the write check and the values exchange name, made again for the
// table in place: the test group's while it is, none of it after.
void TestGroupRecipe::itsValuesAreNamed() {
    const TuningImage before = bandImage(90);
    const TuningImage after = tuned(before, 4, 123);
    QVERIFY(!DifferingValues(before, after).empty());  // made for the shipped table first
    QVERIFY(!FindValueSlot("TST", "point 5"));
    {
        GroupRecipe recipe;
        const auto differences = DifferingValues(before, after);
        QVERIFY(std::any_of(differences.begin(), differences.end(), [](const ValueDifference& d) {
            return d.groupCode == "TST" && d.itemEn == "point 5" && d.after == "123";
        }));
        const ValueSlot* slot = FindValueSlot("TST", "point 5");
        QVERIFY(slot);
        QCOMPARE(slot->group, &recipe.test());
        QCOMPARE(StoredValue(after, *slot), 123);
    }
    QVERIFY(!FindValueSlot("TST", "point 5"));
}

// What corvane-dat shows, compares and exports of an image, and the printed
// report's pages, name the test group's values under its title.
void TestGroupRecipe::datAndTheReportListIt() {
    GroupRecipe recipe;
    const TuningImage before = bandImage(90);
    const TuningImage after = tuned(before, 4, 123);

    const QString shown = QString::fromStdString(FormatShow(after));
    QVERIFY2(shown.contains(u"Trial (TST)"), qPrintable(shown));
    const QString diff = QString::fromStdString(FormatDiff(before, after));
    QVERIFY2(diff.contains(u"TST") && diff.contains(u"point 5") && diff.contains(u"123"),
             qPrintable(diff));
    const QString csv = QString::fromStdString(FormatValues(after, ValuesFormat::Csv, 0));
    QVERIFY2(csv.contains(u"TST,Trial,point 5,") && csv.contains(u",123\n"), qPrintable(csv));
    const QString json = QString::fromStdString(FormatValues(after, ValuesFormat::Json, 1));
    QVERIFY2(json.contains(u"{\"group\": \"TST\", \"title\": \"试验\", \"point\": \"point 5\""),
             qPrintable(json));

    // A page of its own in the report's layout, and its title on the page.
    bool laidOut = false;
    for (const ReportPage& page : LayoutReport(267.0, false))
        for (const ReportBlock& block : page)
            laidOut = laidOut ||
                      (block.kind == ReportBlock::Kind::Group && block.group == &recipe.test());
    QVERIFY(laidOut);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("report.pdf");
    ReportInput input;
    input.image = after;
    QVERIFY(WriteReportPdf(pdf.toStdString(), input, QPageSize(QPageSize::A4)).ok);
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(text.waitForFinished(30000));
    const QString pages = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(pages.contains(u"Trial (TST)"), qPrintable(pages));
}

QTEST_MAIN(TestGroupRecipe)
#include "test_group_recipe.moc"
