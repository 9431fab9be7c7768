/*
 * Drives a MainStatusBar on a real QMainWindow and reads its fields back as the labels on screen,
 * found by object name. Each test builds its own Bar, so no text or language carries over between
 * cases. The usual path is to hand a value to the presenter, read the label or tooltip, then
 * switch language (0 gives English, 1 Chinese) and read again; this shows that the words are made
 * anew while the device, time or name in them stays. The window has to be shown first, because
 * several checks depend on visibility and geometry.
 */
#include <QtTest>

#include <QLabel>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>

#include "mainwin/status_bar.h"
#include "records/bench_records.h"
#include "widgets/elided_label.h"

using namespace corvane;

namespace {

const QString kDash = QString::fromUtf8("\xE2\x80\x94");
// Anchored at the end only: words may come first, but the text must finish with a clock time of
// eight characters.
const QRegularExpression kTime(QStringLiteral("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]$"));

// The presenter on a real, shown window.
struct Bar {
    QMainWindow window;
    // Initialised from window, so it must stay declared below it: members are built in declaration
    // order.
    MainStatusBar* status = new MainStatusBar(window.statusBar());
    Bar() {
        window.resize(1000, 300);
        // Without this every isVisible() check would fail, since a child of a hidden window is
        // never visible.
        window.show();
    }
    // Finds a child by both name and type, at any depth, and gives null when either does not
    // match. The names passed in must therefore exist, as the callers use the result directly.
    template <typename T = ElidedLabel>
    T* find(const char* name) const {
        return window.findChild<T*>(name);
    }
    // Looks the field up as a QLabel, which serves the plain port label as well as the elided
    // ones.
    QString text(const char* name) const { return find<QLabel>(name)->text(); }
};

}  // namespace

class TestStatusBar : public QObject {
    Q_OBJECT
private slots:
    void portAndDeviceAreOneField_data();
    void portAndDeviceAreOneField();
    void deviceTheLineOpened();
    void lastResultKeepsItsTimeAcrossLanguages_data();
    void lastResultKeepsItsTimeAcrossLanguages();
    void newCommandClearsTheWordsBeforeIt();
    void defaultDataNotice();
    void recordsField_data();
    void recordsField();
};

void TestStatusBar::portAndDeviceAreOneField_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("shown");
    QTest::newRow("device") << "/dev/ttyUSB0" << 0 << "COM33 " + kDash + " /dev/ttyUSB0";
    QTest::newRow("none") << "" << 0 << "COM33 " + kDash + " no such device";
    QTest::newRow("none, Chinese") << "" << 1 << "COM33 " + kDash + QString::fromUtf8(" 无此设备");
}

void TestStatusBar::portAndDeviceAreOneField() {
    QFETCH(QString, device);
    QFETCH(int, language);
    QFETCH(QString, shown);
    Bar b;
    // Device before port here, port before device in deviceTheLineOpened: the joined text must
    // come out the same way in either order.
    b.status->setDevice(device);
    b.status->setPort("COM33");
    b.status->setLanguage(static_cast<std::uint8_t>(language));
    QCOMPARE(b.status->portAndDevice(), shown);
    QCOMPARE(b.status->port(), QString("COM33"));
    QCOMPARE(b.text("StatusBar1_Panel1"), QString("COM33"));
    // One widget holds both, the port first.
    auto* port = b.find<QLabel>("StatusBar1_Panel1");
    auto* dev = b.find("StatusPortDevice");
    QVERIFY(port->parentWidget() == dev->parentWidget());
    QCOMPARE(port->parentWidget()->objectName(), QString("StatusPort"));
    // The positions below mean something only after the layout has run, so this waits in the event
    // loop. Both geometries are relative to the one parent checked above and can be compared
    // directly.
    QTRY_VERIFY(port->isVisible() && dev->isVisible());
    QVERIFY(port->geometry().right() < dev->geometry().left());
    // With a device the tooltip is its path alone. Without one it is the words after the dash:
    // "COM33 — no such device" cut at the dash and blank leaves "no such device" as section 1.
    QCOMPARE(dev->toolTip(), device.isEmpty() ? shown.section(kDash + ' ', 1) : device);
}

void TestStatusBar::deviceTheLineOpened() {
    Bar b;
    b.status->setPort("COM9");
    b.status->setDevice("/dev/ttyUSB0");
    b.status->deviceOpened(QString());  // an open that got no path says nothing
    QCOMPARE(b.status->portAndDevice(), "COM9 " + kDash + " /dev/ttyUSB0");
    // A real path replaces the one from setDevice, while the port in front of it stays.
    b.status->deviceOpened("/tmp/bench/virtual-radio");
    QCOMPARE(b.status->portAndDevice(), "COM9 " + kDash + " /tmp/bench/virtual-radio");
    // The device opened stays after a language switch.
    b.status->setLanguage(1);
    QCOMPARE(b.find("StatusPortDevice")->toolTip(), QString("/tmp/bench/virtual-radio"));
}

void TestStatusBar::lastResultKeepsItsTimeAcrossLanguages_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("english");  // before the time
    QTest::addColumn<QString>("chinese");
    QTest::newRow("read") << "" << "Read " << QString::fromUtf8("读取完成 ");
    QTest::newRow("saved") << "/home/tech/radio.dat" << "Saved /home/tech/radio.dat "
                           << QString::fromUtf8("已保存 /home/tech/radio.dat ");
}

void TestStatusBar::lastResultKeepsItsTimeAcrossLanguages() {
    QFETCH(QString, argument);
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    Bar b;
    // The read result carries no argument, so an empty column selects it; the saved result needs
    // the path.
    b.status->report(argument.isEmpty() ? kResultRead : kResultSaved, argument);
    const QString en = b.text("StatusLastResult");
    QVERIFY2(en.startsWith(english) && kTime.match(en).hasMatch(), qPrintable(en));
    // The last eight characters are the time, HH:MM:SS. Taking it from the English text, not from
    // a clock, means the Chinese text must repeat the stored time even if a second passes in
    // between.
    const QString at = en.right(8);
    b.status->setLanguage(1);
    QCOMPARE(b.text("StatusLastResult"), chinese + at);
    b.status->setLanguage(0);
    QCOMPARE(b.text("StatusLastResult"), en);
    // A long text gives way when the bar is full; its tooltip holds it whole.
    QCOMPARE(b.find("StatusLastResult")->toolTip(), en);
}

void TestStatusBar::newCommandClearsTheWordsBeforeIt() {
    Bar b;
    // The message goes in as a text's address plus its arguments, not as finished words. That lets
    // the bar build it again in the other language with the name unchanged.
    b.status->showMessage({&kOperatorSet, {"Li Wei"}});
    const QString said = b.status->messageText();
    QVERIFY(said.contains("Li Wei"));
    QCOMPARE(b.text("StatusMessage"), said);
    b.status->setLanguage(1);
    QVERIFY(b.text("StatusMessage") != said && b.text("StatusMessage").contains("Li Wei"));
    b.status->report(kResultWritten);
    QVERIFY(!b.text("StatusLastResult").isEmpty());
    b.status->newCommand();
    QVERIFY(b.text("StatusMessage").isEmpty());
    QVERIFY(b.text("StatusLastResult").isEmpty());
    QVERIFY(b.find("StatusLastResult")->toolTip().isEmpty());
    // Nothing comes back with the next language switch.
    b.status->setLanguage(0);
    QVERIFY(b.text("StatusMessage").isEmpty());
    QVERIFY(b.text("StatusLastResult").isEmpty());
}

void TestStatusBar::defaultDataNotice() {
    Bar b;
    auto* notice = b.find("StatusDataSource");
    QVERIFY(!notice->isVisible());
    b.status->showDefaultDataNotice(true);
    QTRY_VERIFY(notice->isVisible());
    QVERIFY(notice->text().startsWith("Default data"));
    b.status->setLanguage(1);
    QVERIFY(notice->text().startsWith(QString::fromUtf8("默认数据")));
    QVERIFY(notice->isVisible());
    b.status->showDefaultDataNotice(false);
    QVERIFY(!notice->isVisible());
    // Hidden, it stays hidden through a language switch.
    b.status->setLanguage(0);
    QVERIFY(!notice->isVisible());
}

void TestStatusBar::recordsField_data() {
    QTest::addColumn<QString>("where");  // below the test's folder
    QTest::addColumn<QString>("shown");  // empty: the field is hidden
    QTest::newRow("own file") << "records.db" << "";
    QTest::newRow("another program's file") << "foreign.db" << "Records off";
}

void TestStatusBar::recordsField() {
    QFETCH(QString, where);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    const QString path = dir.filePath(where);
    if (where == "foreign.db") {
        // A database of another program: the records leave it alone.
        QFile f(path);
        // Opening for writing creates an empty file, which SQLite accepts as a new database and
        // fills below.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        {
            // The inner block makes sure db is destroyed before removeDatabase; Qt warns about a
            // connection still in use if a handle to it is left.
            auto db = QSqlDatabase::addDatabase("QSQLITE", "foreign");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec("CREATE TABLE songs (title TEXT)"));
            db.close();
        }
        QSqlDatabase::removeDatabase("foreign");
    }
    BenchRecords records;
    const QString error = records.open(path, std::nullopt).error().why;
    Bar b;
    b.status->showRecords(records, Message{&kRecordsOff, {error.toStdString()}});
    auto* field = b.find("StatusRecords");
    if (shown.isEmpty()) {
        // The file did not exist in the fresh folder, so opening it must succeed, and then the
        // field has nothing to say.
        QVERIFY(!field->isVisible());
        return;
    }
    QTRY_VERIFY(field->isVisible());
    QCOMPARE(field->text(), shown);
    // Why, in the tooltip; seen at a glance.
    QVERIFY2(field->toolTip().contains(error) && !error.isEmpty(), qPrintable(field->toolTip()));
    QVERIFY(!field->styleSheet().isEmpty());
    b.status->setLanguage(1);
    // Shown again after the switch, so the words are built with the new language already set.
    b.status->showRecords(records, Message{&kRecordsOff, {error.toStdString()}});
    QCOMPARE(field->text(), QString::fromUtf8("不保存记录"));
}

QTEST_MAIN(TestStatusBar)
#include "test_status_bar.moc"
