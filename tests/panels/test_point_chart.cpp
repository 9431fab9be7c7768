/*
 * Checks the curve that is drawn next to the point editors, on the real panels from PanelFixture.
 * An edit is made in a text box or directly in the document, and the test then reads the chart's
 * model instead of its pixels. The band given to showPointLabels decides which points the model
 * holds, so it is set before points are read. The tests of painting, input and layout also show
 * the panel in an active window, because a hidden chart gets no paint events and no final
 * geometry.
 */
#include <QLabel>
#include <QLayout>
#include <QtTest>

#include "panel_fixture.h"
#include "panels/point_chart.h"
#include "panels/point_panel.h"
#include "support/image_poke.h"

using namespace corvane;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        // False lets the event go on to the widget, so the chart still paints while it is being
        // counted.
        return false;
    }
};

PointChart* chartOf(PanelFixture& f, const QString& code) {
    // Null when the group has no chart, since findChild then finds no child of that name and type.
    // The test over all groups relies on this.
    return f.find<PointChart>("Chart" + code);
}

// The chart of a group's panel, shown with the image loaded and the points
// from 400 to 470 MHz labelled; null when the panel does not show.
PointChart* showChart(PanelFixture& f, const QString& code) {
    f.panels->Refreshdata();
    const std::uint16_t panelCode = panelOf(code);
    f.panels->showPointLabels(panelCode, 400, 470);
    if (!f.show(panelCode)) return nullptr;
    return chartOf(f, code);
}

// The value the chart shows at a point of a column.
int shownAt(const CurveModel& m, std::size_t series, int point) {
    // Points are looked up by their number and not by their index, because points outside the band
    // are missing from the list. A point that is not shown gives -1, which no stored value can be,
    // as those are unsigned.
    for (const CurvePoint& p : m.series.at(series).points) {
        if (p.point == point) return p.value;
    }
    return -1;
}

}  // namespace

class TestPointChart : public QObject {
    Q_OBJECT
  private slots:
    void everyPointPanelHasOne();
    void followsAnEditAndMarksItsPoint_data();
    void followsAnEditAndMarksItsPoint();
    void followsUndoAndAnOpenedImage();
    void hidesPointsWithTheBand();
    void repaintsOnlyForItsOwnCurve();
    void takesNoFocusAndNamesItself();
    void staysStillWhenTheMarkerShows_data();
    void staysStillWhenTheMarkerShows();
};

void TestPointChart::everyPointPanelHasOne() {
    PanelFixture f;
    int charts = 0;
    for (const ParameterGroup& g : kGroups) {
        PointChart* chart =
            chartOf(f, QString::fromLatin1(g.code.data(), qsizetype(g.code.size())));
        // Checked in both directions: a group with a curve must have a chart, and a group without
        // one must not.
        QCOMPARE(chart != nullptr, HasCurve(g));
        if (!chart) continue;
        ++charts;
        QCOMPARE(chart->parentWidget(), f.panels->panel(g.panelCode));
        // An empty first column header means one column of values and so one series; otherwise
        // there are two.
        QCOMPARE(chart->model().series.size(), std::size_t(g.columnHeaders[0].empty() ? 1 : 2));
        QCOMPARE(chart->model().maximum, g.editor.maximum);
    }
    // Without a fixed count the loop would also pass if HasCurve and the panels both lost the same
    // group.
    QCOMPARE(charts, 7);
}

void TestPointChart::followsAnEditAndMarksItsPoint_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("element");
    QTest::addColumn<int>("series");
    QTest::addColumn<int>("point");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("shown");
    QTest::newRow("GGL") << "GGL" << 3 << 0 << 3 << "1234" << 1234;
    // The box clamps 9999 to 4095 when it commits, and the curve must show the clamped value, not
    // the typed one.
    QTest::newRow("DGL typed above its maximum") << "DGL" << 0 << 0 << 0 << "9999" << 4095;
    // ST numbers its elements row by row over two columns, so element 5 is point 5 / 2 = 2 in
    // column 5 % 2 = 1.
    QTest::newRow("ST Mod2") << "ST" << 5 << 1 << 2 << "77" << 77;
    QTest::newRow("SQ0K") << "SQ0K" << 6 << 0 << 6 << "100" << 100;
    QTest::newRow("SQ9K") << "SQ9K" << 1 << 0 << 1 << "200" << 200;
    QTest::newRow("SQ9G") << "SQ9G" << 2 << 0 << 2 << "201" << 201;
    // QT/DQT numbers the whole first column before the second. With seven points to a column,
    // element 11 is point 11 - 7 = 4 of the second one.
    QTest::newRow("QT/DQT second column") << "QTDQT" << 11 << 1 << 4 << "99" << 99;
}

void TestPointChart::followsAnEditAndMarksItsPoint() {
    QFETCH(QString, code);
    QFETCH(int, element);
    QFETCH(int, series);
    QFETCH(int, point);
    QFETCH(QString, typed);
    QFETCH(int, shown);
    PanelFixture f;
    PointChart* chart = showChart(f, code);
    QVERIFY(chart);
    // No point is marked until a value has been changed.
    QCOMPARE(chart->model().currentPoint, -1);
    auto* box = f.find<QLineEdit>(editorName("Txt", code, element));
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, typed);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(shownAt(chart->model(), static_cast<std::size_t>(series), point), shown);
    QCOMPARE(chart->model().currentPoint, point);
    // The other column, where there is one, and the other points keep their values.
    for (const CurveSeries& s : chart->model().series) {
        for (const CurvePoint& p : s.points) {
            // Both columns use the same point numbers, so the edited value is recognised by its
            // series, compared by address, together with its point. The rest must still be 0, as
            // in a new image.
            if (&s != &chart->model().series[std::size_t(series)] || p.point != point)
                QCOMPARE(p.value, 0);
        }
    }
}

void TestPointChart::followsUndoAndAnOpenedImage() {
    PanelFixture f;
    f.panels->showPointLabels(panel::GGL, 400, 470);
    PointChart* chart = chartOf(f, "GGL");
    // GGL values are words from offset 77, so point 1 is at 79, and point 6, used below, is at 89.
    // The edit goes through the document and touches no text box, so the chart has to follow the
    // document itself.
    f.state.document.edit({"GGL", "", 76}, [](TuningImage& i) { i.setWordLE(79, 500); });
    QCOMPARE(shownAt(chart->model(), 0, 1), 500);
    f.state.document.undo();
    QCOMPARE(shownAt(chart->model(), 0, 1), 0);
    TuningImage opened;
    opened.setWordLE(89, 3000);
    Poke(f.state.document).set(opened);
    QCOMPARE(shownAt(chart->model(), 0, 6), 3000);
}

void TestPointChart::hidesPointsWithTheBand() {
    PanelFixture f;
    f.panels->showPointLabels(panel::QTDQT, 400, 470);
    PointChart* chart = chartOf(f, "QTDQT");
    for (const CurveSeries& s : chart->model().series) QCOMPARE(s.points.size(), std::size_t(7));
    QCOMPARE(chart->model().series[0].points[2].mhz, 420.225);
    // 400..425 MHz: the labels 430.225 and up lie above it, as the panel hides their rows.
    f.panels->showPointLabels(panel::QTDQT, 400, 425);
    for (const CurveSeries& s : chart->model().series) {
        // Points 0 to 2 are left in both columns, the last of them at 420.225 MHz.
        QCOMPARE(s.points.size(), std::size_t(3));
        QCOMPARE(s.points.back().point, 2);
    }
    // The panel is not shown in this test, so isVisible would be false for any row. isVisibleTo
    // asks whether the row would show if its panel did.
    QVERIFY(!f.find<QLineEdit>("TxtQTDQT_3")->isVisibleTo(f.panels->panel(panel::QTDQT)));
    // A band moved up moves the points along with their labels.
    f.panels->showPointLabels(panel::QTDQT, 430, 470);
    QCOMPARE(chart->model().series[1].points.front().mhz, 430.225);
    QCOMPARE(chart->model().series[1].points.size(), std::size_t(5));
}

void TestPointChart::repaintsOnlyForItsOwnCurve() {
    PanelFixture f;
    f.panels->showPointLabels(panel::GGL, 400, 470);
    QVERIFY(f.show(panel::GGL));
    PointChart* chart = chartOf(f, "GGL");
    PaintCounter counter;
    chart->installEventFilter(&counter);
    // Returns the paints caused by what was done just before the call. The second pass catches a
    // repaint that was queued only while the first one ran.
    auto settle = [&] {
        counter.paints = 0;
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return counter.paints;
    };
    // Uses up the paints left over from showing the window, which would otherwise count against
    // the first edit.
    settle();
    // Another group's value, a selector alone, the same band again: no repaint.
    f.state.document.edit({"DGL", "", 91}, [](TuningImage& i) { i.setWordLE(92, 700); });
    QCOMPARE(settle(), 0);
    f.state.document.edit({"GGL", "", 76}, [](TuningImage& i) { i.setByte(76, 5); });
    QCOMPARE(settle(), 0);
    f.panels->showPointLabels(panel::GGL, 400, 470);
    QCOMPARE(settle(), 0);
    // Its own value and a band that hides a point: one repaint each.
    f.state.document.edit({"GGL", "", 76}, [](TuningImage& i) { i.setWordLE(77, 700); });
    // Qt merges update requests made before the event loop runs, so one change gives one paint
    // even if several parts of the chart ask for it.
    QCOMPARE(settle(), 1);
    f.panels->showPointLabels(panel::GGL, 400, 455);
    QCOMPARE(settle(), 1);
}

void TestPointChart::takesNoFocusAndNamesItself() {
    PanelFixture f;
    PointChart* chart = chartOf(f, "SQ9K");
    QCOMPARE(chart->focusPolicy(), Qt::NoFocus);
    QCOMPARE(chart->accessibleName(), QString("VoiceSwing(Wide) curve"));
    // Language 1 gives the Chinese texts, and a chart that already exists must take its new name.
    f.panels->applyTexts(1);
    QCOMPARE(chart->accessibleName(), QString("话音频偏(宽带)曲线"));
    // Taken before the panel is shown, so showing it must not change the image either. The click
    // and the key are then sent straight to the chart, which must add no undo step.
    const TuningImage before = f.state.image();
    QVERIFY(f.show(panel::SQ9K));
    QTest::mouseClick(chart, Qt::LeftButton);
    QTest::keyClick(chart, Qt::Key_Up);
    QCOMPARE(f.state.image(), before);
    QVERIFY(!f.state.document.canUndo());
}

void TestPointChart::staysStillWhenTheMarkerShows_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("element");
    QTest::newRow("GGL, the curve beside the points") << "GGL" << 3;
    QTest::newRow("QT/DQT, the curve under them") << "QTDQT" << 11;
}

// The point marker appears beside a changed value's row: the curve keeps its
// place, its size, its frame and every tick label, in a window whose width
// leaves the curve less than it would like.
void TestPointChart::staysStillWhenTheMarkerShows() {
    QFETCH(QString, code);
    QFETCH(int, element);
    PanelFixture f;
    PointChart* chart = showChart(f, code);
    QVERIFY(chart);
    // A third of the chart's preferred width on top of the narrowest window leaves the chart short
    // of room. In a wide window the marker could take spare space, and the test would pass without
    // proving anything.
    f.area->setFixedWidth(f.area->minimumSizeHint().width() + chart->sizeHint().width() / 3);
    // Applies the pending layout at once, so the geometry read next belongs to the new width.
    f.area->layout()->activate();
    const QRect place = chart->geometry();
    const CurveLayout still = chart->curveLayout();
    // Two empty lists would also be equal in the comparisons below.
    QVERIFY(!still.frequencyLabels.empty());

    auto* box = f.find<QLineEdit>(editorName("Txt", code, element));
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, "12");
    QTest::keyClick(box, Qt::Key_Return);
    // The marker must really be on screen, or nothing could have pushed the curve and equal
    // layouts would mean nothing.
    QVERIFY(chart->model().currentPoint >= 0);
    QVERIFY(f.find<QLabel>(QString("Img%1_%2").arg(code).arg(chart->model().currentPoint))
                ->isVisible());
    f.area->layout()->activate();

    QCOMPARE(chart->geometry(), place);
    const CurveLayout marked = chart->curveLayout();
    QCOMPARE(marked.plot, still.plot);
    QCOMPARE(marked.frequencyLabels.size(), still.frequencyLabels.size());
    QVERIFY(marked.frequencyLabels == still.frequencyLabels);
    QVERIFY(marked.valueLabels == still.valueLabels);
}

QTEST_MAIN(TestPointChart)
#include "test_point_chart.moc"
