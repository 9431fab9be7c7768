// The Line Figures window on real records and real widgets: opened from the
// Tools menu, its tables and drift flags in both languages, its charts drawn.
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include "mainwin/frm_line_figures.h"
#include "mainwin/frm_main.h"
#include "records/tuning_records.h"
#include "report/curve_painter.h"
#include "support/fake_dialogs.h"
#include "support/stored_tunes.h"

using namespace corvane;

namespace {

// A line of two benches: bench-1 steady, bench-2 tuning its last radios to
// ever higher values (its instrument reads low) while they all still pass.
bool fillLine(const QString& path) {
    // Stores 40 passing tunes ten minutes apart, 30 on bench-1 and then 10 on bench-2, and gives
    // false at the first one refused. The expected numbers in showsTheLine and drawsTheCharts are
    // worked out from these values, so a change here changes them too.
    TuningRecords records;
    if (const auto opened = records.open(path); !opened) {
        qWarning("%s", qPrintable(opened.error().why));
        return false;
    }
    QDateTime at(QDate(2026, 3, 2), QTime(7, 0), QTimeZone::utc());
    for (int k = 0; k < 40; ++k) {
        const bool drifting = k >= 30;
        testtune::Tune t;
        t.at = at.toString(Qt::ISODateWithMs);
        t.serial = QString("S%1").arg(k);
        t.bench = drifting ? "bench-2" : "bench-1";
        t.instrument = drifting ? "VTS-2" : "VTS-1";
        // Twenty readings of 3.98 and twenty of 4.02 give mean 4 and sample deviation 0.02 *
        // sqrt(40 / 39) = 0.0202548. With limits 3.8 and 4.2 the Cpk is 0.2 / (3 * 0.0202548) =
        // 3.2914, the figures in the points row.
        t.reading = k % 2 ? 3.98 : 4.02;
        // The drift is in the final values, not the readings: bench-2 climbs from 2605 at k = 30
        // to 2650 at k = 39, while bench-1 keeps swapping 2602 and 2598.
        t.finalValue = drifting ? 2600 + 5 * (k - 29) : (k % 2 ? 2598 : 2602);
        if (!testtune::store(records, t)) return false;
        at = at.addSecs(600);
    }
    return true;
}

// Gives null when the window has no table of that name, which the runModal hook below relies on to
// pass over other dialogs.
QTableWidget* table(QWidget& w, const QString& name) { return w.findChild<QTableWidget*>("tbl_" + name); }

// Needs a header item set on each column, since the item is used without a check.
QStringList headers(QTableWidget* t) {
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c) out << t->horizontalHeaderItem(c)->text();
    return out;
}

// Needs an item in each cell of the row, so a cell left unset would crash here rather than fail a
// comparison.
QStringList row(QTableWidget* t, int r) {
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c) out << t->item(r, c)->text();
    return out;
}

QStringList tabs(QWidget& w) {
    auto* t = w.findChild<QTabWidget*>("tabFigures");
    QStringList out;
    for (int i = 0; i < t->count(); ++i) out << t->tabText(i);
    return out;
}

}  // namespace

// The tests share one records file, written once in initTestCase; each opens it anew for its own
// window, except the last, which needs records that were never opened.
class TestFrmLineFigures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void showsTheLine_data();
    void showsTheLine();
    void drawsTheCharts();
    void opensFromTheToolsMenu();
    void unreadableRecordsAreSaid();

private:
    // Removes the folder and the records in it when the test object goes, so m_path is valid no
    // longer than this.
    QTemporaryDir m_dir;
    QString m_path;
};

void TestFrmLineFigures::initTestCase() {
    m_path = m_dir.filePath("records.sqlite");
    // A failure here makes QtTest skip the tests, which would have nothing to read.
    QVERIFY(fillLine(m_path));
}

// The values of a row must follow the order and types of the columns. The number cells are the
// same in both languages; headers, tabs and the drift sentence are not.
void TestFrmLineFigures::showsTheLine_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QStringList>("pointHeaders");
    QTest::addColumn<QStringList>("pointRow");
    QTest::addColumn<QString>("drift");
    QTest::newRow("English")
        << 0 << "Line Figures"
        << QStringList{"Points", "Benches", "Instruments", "Shifts", "Days per bench", "Drift", "Charts"}
        << QStringList{"Group", "Point", "Unit", "Lower", "Upper", "Radios", "First-pass yield", "Final yield",
                       "Mean", "σ", "Cpk", "Mean readings"}
        << QStringList{"GGL", "0", "W", "3.8", "4.2", "40", "100.0 %", "100.0 %", "4", "0.0202548", "3.2914", "2"}
        << "Drifting: bench bench-2 (GGL point 0, values); instrument VTS-2 (GGL point 0, values)";
    QTest::newRow("Chinese")
        << 1 << QString::fromUtf8("产线数据")
        << QString::fromUtf8("调试点 工位 仪器 班次 每日工位 漂移 图表").split(' ')
        << QString::fromUtf8("项目 点 单位 下限 上限 对讲机数 一次合格率 最终合格率 均值 σ Cpk 平均读数次数").split(' ')
        << QStringList{"GGL", "0", "W", "3.8", "4.2", "40", "100.0 %", "100.0 %", "4", "0.0202548", "3.2914", "2"}
        << QString::fromUtf8("漂移：工位 bench-2（GGL 第 0 点，设定值）; 仪器 VTS-2（GGL 第 0 点，设定值）");
}

void TestFrmLineFigures::showsTheLine() {
    QFETCH(int, language);
    QFETCH(QString, title);
    QFETCH(QStringList, tabs);
    QFETCH(QStringList, pointHeaders);
    QFETCH(QStringList, pointRow);
    QFETCH(QString, drift);
    TuningRecords records;
    QVERIFY(records.openReadOnly(m_path));
    frmLineFigures w(records, static_cast<std::uint8_t>(language), ShiftPlan{});
    w.show();
    QCOMPARE(w.windowTitle(), title);
    // The fetched list named tabs hides the helper of that name, so the helper is reached through
    // the global scope.
    QCOMPARE(::tabs(w), tabs);
    QCOMPARE(headers(table(w, "points")), pointHeaders);
    QCOMPARE(row(table(w, "points"), 0), pointRow);
    QCOMPARE(w.findChild<QLabel*>("lblDrift")->text(), drift);
    QCOMPARE(table(w, "benches")->rowCount(), 2);
    // bench-2 comes second and has the ten tunes from k = 30 to 39, all within the limits.
    QCOMPARE(row(table(w, "benches"), 1), QStringList({"bench-2", "10", "100.0 %", "100.0 %", "2"}));
    QCOMPARE(table(w, "drift")->rowCount(), 2);
    QCOMPARE(table(w, "drift")->item(0, 0)->text(), QString::fromUtf8(language ? "工位" : "bench"));
}

// Each chart shows something of its own: the chosen point's readings in the
// series' colour, the limits in the marker's red, a bar per bench.
void TestFrmLineFigures::drawsTheCharts() {
    TuningRecords records;
    QVERIFY(records.openReadOnly(m_path));
    frmLineFigures w(records, 0, ShiftPlan{});
    w.resize(900, 900);
    w.show();
    auto* tabs = w.findChild<QTabWidget*>("tabFigures");
    // The charts are the last tab, and their page is not visible until it is the current one.
    tabs->setCurrentIndex(tabs->count() - 1);
    QCOMPARE(w.findChild<QComboBox*>("cboPoint")->currentText(), QString("GGL point 0"));
    QWidget* charts = w.findChild<QWidget*>("picCharts");
    QTRY_VERIFY(charts->isVisible());
    const QImage shot = charts->grab().toImage();
    const CurveStyle style;
    // Pixels of a colour in each third of the picture, top to bottom.
    const auto count = [&](const QColor& colour, int third) {
        // Counts exact matches, so pixels blended at the edges of a line or bar are left out. The
        // integer division leaves up to two rows at the bottom uncounted.
        int n = 0;
        const int h = shot.height() / 3;
        for (int y = third * h; y < (third + 1) * h; ++y) {
            for (int x = 0; x < shot.width(); ++x) n += shot.pixelColor(x, y) == colour ? 1 : 0;
        }
        return n;
    };
    QVERIFY(count(style.series[0], 0) > 50);  // the control chart's readings and mean
    QVERIFY(count(style.marker, 0) > 50);     // its limits
    QVERIFY(count(style.series[0], 1) > 500); // bench-1's bars
    QVERIFY(count(style.series[1], 1) > 500); // bench-2's
    QVERIFY(count(style.series[0], 2) > 500); // the histogram's bars
}

// From the Tools menu of the main window, on the bench's records; the
// window follows the main window's language.
void TestFrmLineFigures::opensFromTheToolsMenu() {
    QTemporaryDir dir;
    MemorySettingsBackend settings;
    QSettings portSettings(dir.filePath("ports.conf"), QSettings::IniFormat);
    // Shifts change at 8 and 20 o'clock. Taken in UTC, the six tunes from 07:00 to 07:50 fall in
    // 20-08 and the later ones in 08-20, so both shifts occur, the night one first.
    portSettings.setValue("LineFigures/Shifts", "8,20");
    FakeDialogs dialogs;
    QStringList shown;
    QStringList shifts;
    MainWindowOptions o;
    o.programDir = dir.path();
    o.settings = &settings;
    o.portSettings = &portSettings;
    o.dialogs = &dialogs;
    o.portList = [] { return std::vector<std::string>{}; };
    o.recordsPath = m_path;
    // Stands in for showing the dialog to a user: it notes what is needed while the dialog exists,
    // and the lists are read once trigger has returned.
    o.runModal = [&](QDialog& d) {
        shown << d.objectName() + "=" + d.windowTitle();
        if (QTableWidget* t = table(d, "shifts")) {
            for (int r = 0; r < t->rowCount(); ++r) shifts << t->item(r, 1)->text();
        }
    };
    frmMain w(o);
    w.load();
    w.show();
    QAction* item = w.findChild<QAction*>("mnuToolsLineFigures");
    QVERIFY(item);
    QCOMPARE(item->text(), QString("&Line Figures..."));
    item->trigger();
    // The failure text can be built even when the check passes, so the first message is read only
    // if there is one.
    QVERIFY2(dialogs.messages.empty(), qPrintable(dialogs.messages.empty() ? "" : dialogs.messages.front().text));
    QCOMPARE(shown, QStringList{"frmLineFigures=Line Figures"});
    // Keeps the first of each shift name and their order, as a shift may fill several rows.
    shifts.removeDuplicates();
    QCOMPARE(shifts, QStringList({"20-08", "08-20"}));
    w.findChild<QAction*>("mnuLan_CHS")->trigger();
    QCOMPARE(item->text(), QString::fromUtf8("产线数据(&L)..."));
    item->trigger();
    QCOMPARE(shown.last(), QString::fromUtf8("frmLineFigures=产线数据"));
}

// Records that cannot be read are said so, not shown as a line without radios.
void TestFrmLineFigures::unreadableRecordsAreSaid() {
    // Never opened, so each query fails. The window must still be built, with the reason in the
    // drift label and no tabs; only the start of the sentence is compared, as the reason follows
    // it.
    TuningRecords closed;
    frmLineFigures w(closed, 0, ShiftPlan{});
    QVERIFY2(w.findChild<QLabel*>("lblDrift")->text().startsWith("The records cannot be read: "),
             qPrintable(w.findChild<QLabel*>("lblDrift")->text()));
    QCOMPARE(w.findChild<QTabWidget*>("tabFigures")->count(), 0);
}

// The class is declared in this source file, so the moc output has to be included after it for the
// slots to be known.
QTEST_MAIN(TestFrmLineFigures)
#include "test_frm_line_figures.moc"
