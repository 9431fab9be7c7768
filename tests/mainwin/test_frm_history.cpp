// The History window on real records files, with real widgets: the list
// fetched page by page as it is scrolled, the chosen snapshot's image read
// for Compare, Open and Export, local times with their zone, radios without
// a serial number, and every input named by its caption.
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <ctime>

#include "mainwin/frm_history.h"
#include "mainwin/history_lists.h"
#include "storage/data_file.h"
#include "support/fake_dialogs.h"
#include "support/many_snapshots.h"

using namespace corvane;

namespace {

// The image of radio `serial` (empty: none) whose values carry the number `k`.
TuningImage radioImage(const QString& serial, int k) {
    TuningImage img;
    for (int i = 0; i < serial.size() && i < 5; ++i) img.setByte(9 + std::size_t(i), std::uint8_t(serial[i].toLatin1()));
    for (std::size_t i = 0; i < 4; ++i) img.setByte(21 + i, std::uint8_t("M-77"[i]));
    img.setByte(76, 1);  // the High Power panel stood on its first point
    img.setWordLE(77, std::uint16_t(k % 4096));
    img.setWordLE(79, std::uint16_t(k / 4096));
    return img;
}

// Records in a file of their own and the window over them.
struct Fixture {
    QTemporaryDir dir;
    TuningRecords records;
    FakeDialogs dialogs;
    TuningImage windowImage;
    std::optional<Snapshot> opened;
    std::unique_ptr<frmHistory> window;

    Fixture() {
        if (const auto opened = records.open(dir.filePath("records.sqlite")); !opened) {
            qWarning("%s", qPrintable(opened.error().why));
        }
    }
    qint64 store(const QString& serial, int k, const QString& takenAt = {}) {
        NewSnapshot s;
        s.image = radioImage(serial, k);
        s.takenAt = takenAt;
        const auto id = records.store(s);
        if (!id) qWarning("%s", qPrintable(id.error()));
        return id.valueOr(0);
    }
    // Snapshot k of `count` is of radio "R<k % radios>".
    void storeMany(int count, int radios) {
        QString error;
        QVERIFY2(StoreManySnapshots(records.path(), count,
                                    [radios](int k) { return radioImage(serialOf(k % radios), k); },
                                    error),
                 qPrintable(error));
    }
    static QString serialOf(int radio) { return QStringLiteral("R%1").arg(radio, 4, 10, QChar(u'0')); }
    // Scrolls a list down until it holds `rows`.
    static bool scrolledTo(QTableView* view, int rows) {
        QElapsedTimer clock;
        clock.start();
        while (view->model()->rowCount() < rows && clock.elapsed() < 10000) {
            view->scrollToBottom();
            QCoreApplication::processEvents();
        }
        return view->model()->rowCount() == rows && !view->model()->canFetchMore({});
    }
    void show(std::uint8_t language = 0) {
        window = std::make_unique<frmHistory>(
            records, dialogs, language, [this] { return windowImage; },
            [this](const Snapshot& s) { opened = s; });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    QTableView* radios() const { return window->findChild<QTableView*>("TblRadios"); }
    QString radioCell(int row, int column) const { return radios()->model()->index(row, column).data().toString(); }
    QTableView* list() const { return window->findChild<QTableView*>("TblSnapshots"); }
    QString compared() const { return window->findChild<QPlainTextEdit*>("TxtCompare")->toPlainText(); }
    QString cell(int row, int column) const { return list()->model()->index(row, column).data().toString(); }
    void clickRadioRow(int row) {
        QTableView* t = radios();
        const QRect r = t->visualRect(t->model()->index(row, 0));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
    }
    void press(const char* button) {
        QTest::mouseClick(window->findChild<QPushButton*>(button), Qt::LeftButton);
    }
};

}  // namespace

class TestFrmHistory : public QObject {
    Q_OBJECT
private slots:
    void theListIsFetchedAsItIsScrolled();
    void compareLeavesOutWhereThePanelStood();
    void compareNamesValuesInTheWindowsLanguage_data();
    void compareNamesValuesInTheWindowsLanguage();
    void aSnapshotGoneFromTheRecordsIsSaid();
    void aPageThatCannotBeReadIsSaid();
    void radiosAndTimesAsATechnicianReadsThem_data();
    void radiosAndTimesAsATechnicianReadsThem();
};

// More snapshots and radios than one page of each: the window shows the
// first page, scrolling to the end fetches the rest, and the last row, chosen
// with the keyboard, is the oldest snapshot, its own image compared, opened
// and exported; the last radio lists its own snapshots.
void TestFrmHistory::theListIsFetchedAsItIsScrolled() {
    Fixture f;
    constexpr int kPage = PagedListModel::kDefaultPageSize;
    constexpr int kCount = 2 * kPage + 37;
    constexpr int kRadios = kPage + 30;
    f.storeMany(kCount, kRadios);
    f.store("B9", 9000);  // another radio, the newest snapshot
    f.show();
    QCOMPARE(f.radios()->model()->rowCount(), kPage + 1);
    f.clickRadioRow(0);
    QCOMPARE(f.radioCell(0, 0), QString("(all snapshots)"));
    QAbstractItemModel* model = f.list()->model();
    QCOMPARE(model->rowCount(), kPage);
    QCOMPARE(f.cell(0, 3), QString("B9"));

    QVERIFY(Fixture::scrolledTo(f.list(), kCount + 1));
    f.list()->setFocus();
    QTest::keyClick(f.list(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(f.list()->currentIndex().row(), kCount);
    const TuningImage oldest = radioImage(Fixture::serialOf(1), 1);
    QCOMPARE(f.cell(kCount, 3), Fixture::serialOf(1));

    const auto chosen = f.window->chosen();
    QVERIFY(chosen);
    QVERIFY(chosen->image == oldest);  // the first stored, last listed
    f.windowImage = radioImage(Fixture::serialOf(1), 5);
    f.press("CmdCompare");
    QVERIFY2(f.compared().contains("High Power point 1: 1 -> 5"), qPrintable(f.compared()));
    const QString path = f.dir.filePath("oldest.dat");
    f.dialogs.saveAnswers.push_back(path);
    f.press("CmdExport");
    QVERIFY(f.dialogs.messages.empty());
    const LoadResult exported = LoadTuningFile(path.toStdString(), LoadForm::Open);
    QVERIFY(exported.ok());
    QVERIFY(exported.image == oldest);

    // The radio seen longest ago is the last of the radios.
    QVERIFY(Fixture::scrolledTo(f.radios(), kRadios + 2));
    f.radios()->setFocus();
    QTest::keyClick(f.radios(), Qt::Key_End, Qt::ControlModifier);
    const int last = kRadios + 1;
    QCOMPARE(f.radios()->currentIndex().row(), last);
    const QString serial = f.radioCell(last, 0);
    QCOMPARE(serial, Fixture::serialOf((kCount - kRadios + 1) % kRadios));
    QVERIFY(model->rowCount() >= 1);
    for (int row = 0; row < model->rowCount(); ++row) QCOMPARE(f.cell(row, 3), serial);

    f.press("CmdOpen");
    QVERIFY(f.opened);
    QCOMPARE(f.opened->serial, serial);
    QCOMPARE(f.opened->id, f.cell(0, 0).toLongLong());
}

// Compare lists the values that differ, not the point each panel stood on.
void TestFrmHistory::compareLeavesOutWhereThePanelStood() {
    Fixture f;
    const qint64 id = f.store("A1234", 40);
    f.windowImage = radioImage("A1234", 40);
    f.windowImage.setByte(76, 5);  // the High Power panel left on point 5
    f.show();
    QVERIFY(f.window->choose(id));
    f.press("CmdCompare");
    QCOMPARE(f.compared(), QString("Snapshot %1 holds the same values as the window.").arg(id));

    f.windowImage.setWordLE(77, 41);
    f.press("CmdCompare");
    QCOMPARE(f.compared(), QString("Snapshot %1 -> the window:\n  High Power point 1: 40 -> 41").arg(id));
}

void TestFrmHistory::compareNamesValuesInTheWindowsLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("offset");  // the byte the window changes from 0 to 7
    QTest::addColumn<QString>("line");
    QTest::newRow("value box, English") << 0 << 179 << "SQ Threshold Nosize(Wide): 0 -> 7";
    QTest::newRow("value box, Chinese") << 1 << 179 << "SQ开启门限 Nosize(宽带)：0 → 7";
    QTest::newRow("digital echo, Chinese") << 1 << 183 << "1846发射功率和数字回音 数字回音：0 → 7";
    QTest::newRow("volume list, Chinese") << 1 << 155 << "音量 数字：0 → 7";
}

// Each value is named in the language of the window, the value boxes too.
void TestFrmHistory::compareNamesValuesInTheWindowsLanguage() {
    QFETCH(int, language);
    QFETCH(int, offset);
    QFETCH(QString, line);
    Fixture f;
    const qint64 id = f.store("A1234", 40);
    f.windowImage = radioImage("A1234", 40);
    f.windowImage.setByte(std::size_t(offset), 7);
    f.show(std::uint8_t(language));
    QVERIFY(f.window->choose(id));
    f.press("CmdCompare");
    const QStringList lines = f.compared().split(u'\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[1], "  " + line);
}

// A snapshot taken out of the records while the window shows it: Compare,
// Open and Export say so and do nothing else.
void TestFrmHistory::aSnapshotGoneFromTheRecordsIsSaid() {
    Fixture f;
    f.store("A1234", 1);  // the radio's original, which is kept
    const qint64 id = f.store("A1234", 2);
    f.show();
    QVERIFY(f.window->choose(id));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other");
        db.setDatabaseName(f.records.path());
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("DELETE FROM snapshots WHERE id = %1").arg(id)));
    }
    QSqlDatabase::removeDatabase("other");
    const QString said = QString("Snapshot %1 cannot be read from the records: no snapshot %1").arg(id);
    for (const char* button : {"CmdCompare", "CmdOpen", "CmdExport"}) {
        f.window->findChild<QPlainTextEdit*>("TxtCompare")->clear();
        f.press(button);
        QCOMPARE(f.compared(), said);
    }
    QVERIFY(!f.opened);
    QVERIFY(f.dialogs.suggestedPaths.isEmpty());
    QVERIFY(f.window->isVisible());
}

// The records gone while the window is open (a server away): scrolling on
// says why no more rows come, asks no more, and keeps the rows shown.
void TestFrmHistory::aPageThatCannotBeReadIsSaid() {
    Fixture f;
    f.storeMany(PagedListModel::kDefaultPageSize + 1, 1);
    f.show();
    QAbstractItemModel* model = f.list()->model();
    QCOMPARE(model->rowCount(), PagedListModel::kDefaultPageSize);
    f.records.close();
    f.list()->scrollToBottom();
    QTRY_VERIFY(!model->canFetchMore({}));
    QVERIFY2(f.compared().startsWith("The list of snapshots cannot be read from the records: "),
             qPrintable(f.compared()));
    QCOMPARE(model->rowCount(), PagedListModel::kDefaultPageSize);
}

void TestFrmHistory::radiosAndTimesAsATechnicianReadsThem_data() {
    QTest::addColumn<QByteArray>("zone");  // TZ
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("time");     // of 2026-03-14T01:26:53Z
    QTest::addColumn<QString>("noSerial");
    QTest::addColumn<QStringList>("names");  // of the radios, the snapshots and the comparison
    const QStringList en{"Radios", "Snapshots", "Comparison with the window"};
    const QStringList zh{QString::fromUtf8("对讲机"), QString::fromUtf8("快照"),
                         QString::fromUtf8("与窗口比较的结果")};
    QTest::newRow("UTC+8, English") << QByteArray("CST-8") << 0 << "2026-03-14 09:26:53 UTC+08:00"
                                    << "(no serial number)" << en;
    QTest::newRow("UTC-3:30, Chinese") << QByteArray("NST3:30") << 1 << "2026-03-13 21:56:53 UTC-03:30"
                                       << QString::fromUtf8("（无序列号）") << zh;
    QTest::newRow("UTC") << QByteArray("UTC0") << 0 << "2026-03-14 01:26:53 UTC"
                         << "(no serial number)" << en;
}

// Times in local time with the zone (the records keep UTC, the tooltip shows
// it), a radio without a serial number named as such, each input named by its
// caption for a screen reader.
void TestFrmHistory::radiosAndTimesAsATechnicianReadsThem() {
    QFETCH(QByteArray, zone);
    QFETCH(int, language);
    QFETCH(QString, time);
    QFETCH(QString, noSerial);
    QFETCH(QStringList, names);
    const QByteArray oldZone = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    const auto restore = qScopeGuard([&] {
        qputenv("TZ", oldZone);
        tzset();
    });
    Fixture f;
    const QString at = "2026-03-14T01:26:53.000Z";
    f.store("", 1, at);
    f.show(std::uint8_t(language));
    QCOMPARE(f.radios()->model()->rowCount(), 2);
    QCOMPARE(f.radioCell(1, 0), noSerial);
    QCOMPARE(f.radioCell(1, 4), time);  // first seen
    QCOMPARE(f.radioCell(1, 5), time);  // last seen
    QCOMPARE(f.list()->model()->rowCount(), 1);      // the radio's snapshots
    QCOMPARE(f.cell(0, 1), time);
    QCOMPARE(f.list()->model()->index(0, 1).data(Qt::ToolTipRole).toString(), at);
    QCOMPARE(f.cell(0, 3), noSerial);

    const QWidget* inputs[] = {f.radios(), f.list(), f.window->findChild<QPlainTextEdit*>("TxtCompare")};
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(inputs[k]->accessibleName(), names[k]);
        bool labelled = false;
        for (const QLabel* l : f.window->findChildren<QLabel*>()) labelled |= l->buddy() == inputs[k];
        QVERIFY(labelled);
    }
}

QTEST_MAIN(TestFrmHistory)
#include "test_frm_history.moc"
