/*
 * Checks the title that WindowTitle builds from a TuningDocument and a language. A test fills the
 * document through replace() with an image and a DataSource, may edit it to make it modified, and
 * calls update(), whose result tells whether the title was set again. The serial number comes from
 * the image, while origin, path and reading time come from the DataSource. A plain QWidget is
 * enough as the window, since only its title is read.
 */
#include <QTest>
#include <QWidget>

#include "mainwin/window_title.h"

using namespace corvane;

// Needed for DataOrigin to be a test data column. The macro has to stand outside every namespace,
// hence the qualified name.
Q_DECLARE_METATYPE(corvane::DataOrigin)

namespace {

// The image with a serial number field of five bytes as a radio may hold it.
TuningImage imageWithSerial(const QByteArray& field) {
    TuningImage image;
    // Bytes beyond the given field keep their value from a new image: "B7" sets just bytes 9 and
    // 10.
    for (int i = 0; i < field.size(); ++i) {
        image.setByte(9 + static_cast<std::size_t>(i), static_cast<std::uint8_t>(field[i]));
    }
    return image;
}

void modify(TuningDocument& document) {
    document.edit({"SF", {}, -1}, [](TuningImage& image) {
        // Adds one instead of setting a fixed value, so that a second call changes the image
        // again. At 255 the cast wraps to 0, which is still a change.
        image.setByte(40, static_cast<std::uint8_t>(image.byte(40) + 1));
    });
}

}  // namespace

class TestWindowTitle : public QObject {
    Q_OBJECT
  private slots:
    void titleNamesWhereTheDataCameFrom_data();
    void titleNamesWhereTheDataCameFrom();
    void titleIsMadeAgainOnlyWhenAPartChanged();
};

void TestWindowTitle::titleNamesWhereTheDataCameFrom_data() {
    QTest::addColumn<DataOrigin>("origin");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("serial");
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("title");

    const QString dash = QString::fromUtf8(" \xE2\x80\x94 ");
    QTest::newRow("no data, modified: no mark") << DataOrigin::None << QString() << QByteArray()
                                                << 0 << true << QStringLiteral("Corvane Tune");
    // The path is given but must not appear; the title says in words that this is not a radio's
    // data.
    QTest::newRow("default file") << DataOrigin::DefaultFile << QStringLiteral("/opt/x/CSWJ.dat")
                                  << QByteArray() << 0 << false
                                  << "Corvane Tune" + dash + "default data, not read from a radio";
    QTest::newRow("default file, Chinese")
        << DataOrigin::DefaultFile << QStringLiteral("/opt/x/CSWJ.dat") << QByteArray() << 1
        << false << "Corvane Tune" + dash + QString::fromUtf8("默认数据，未从对讲机读取");
    QTest::newRow("file: its name only, modified")
        << DataOrigin::File << QStringLiteral("/home/t/radio1.dat") << QByteArray() << 0 << true
        << "Corvane Tune" + dash + "radio1.dat *";
    QTest::newRow("snapshot: as described")
        << DataOrigin::Snapshot << QStringLiteral("snapshot 7 (radio A1)") << QByteArray() << 0
        << false << "Corvane Tune" + dash + "snapshot 7 (radio A1)";
    // The literal is split because a hex escape takes in all hex digits that follow: "\x012" would
    // be one character. The five bytes are A, 1, 0x01, 2 and a blank; dropping 0x01 and trimming
    // the blank leaves A12.
    QTest::newRow("radio: its serial, unprintable bytes dropped")
        << DataOrigin::Radio << QString()
        << QByteArray(
               "A1\x01"
               "2 ",
               5)
        << 0 << false << "Corvane Tune" + dash + "radio A12 (read 10:42)";
    QTest::newRow("radio: a blank serial names just the radio")
        << DataOrigin::Radio << QString() << QByteArray("     ", 5) << 0 << false
        << "Corvane Tune" + dash + "radio (read 10:42)";
    QTest::newRow("radio, Chinese, modified")
        << DataOrigin::Radio << QString() << QByteArray("B7", 2) << 1 << true
        << "Corvane Tune" + dash + QString::fromUtf8("对讲机 B7（10:42 读取） *");
}

void TestWindowTitle::titleNamesWhereTheDataCameFrom() {
    QFETCH(DataOrigin, origin);
    QFETCH(QString, path);
    QFETCH(QByteArray, serial);
    QFETCH(int, language);
    QFETCH(bool, modified);
    QFETCH(QString, title);

    QWidget window;
    TuningDocument document;
    // Only a radio's data gets a reading time, the "10:42" in the expected titles.
    document.replace(
        imageWithSerial(serial),
        DataSource{origin, path.toStdString(), origin == DataOrigin::Radio ? "10:42" : "", {}});
    if (modified) modify(document);
    WindowTitle windowTitle(window, document);
    // The first update must report a change in every case, even where the title is just the
    // program's name.
    QVERIFY(windowTitle.update(static_cast<std::uint8_t>(language)));
    QCOMPARE(window.windowTitle(), title);
}

void TestWindowTitle::titleIsMadeAgainOnlyWhenAPartChanged() {
    QWidget window;
    TuningDocument document;
    document.replace(imageWithSerial("A1"), DataSource{DataOrigin::Radio, {}, "10:42", {}});
    WindowTitle windowTitle(window, document);
    QVERIFY(windowTitle.update(0));
    const QString read = window.windowTitle();
    QVERIFY(!windowTitle.update(0));  // nothing changed

    modify(document);
    QVERIFY(windowTitle.update(0));
    QCOMPARE(window.windowTitle(), read + " *");
    modify(document);  // still modified: the title stands
    QVERIFY(!windowTitle.update(0));

    QVERIFY(windowTitle.update(1));  // the language
    QVERIFY(window.windowTitle().contains(QString::fromUtf8("对讲机 A1")));

    // A title set by someone else is set right again.
    window.setWindowTitle(QStringLiteral("Corvane Tune"));
    // Language and document are as they were at the last update, yet it returns true: the window's
    // actual title has to be compared too, not just the parts.
    QVERIFY(windowTitle.update(1));
    QVERIFY(window.windowTitle().contains(QString::fromUtf8("对讲机 A1")));

    // Another radio's read: the serial number is part of the title.
    document.replace(imageWithSerial("C3"), DataSource{DataOrigin::Radio, {}, "10:42", {}});
    QVERIFY(windowTitle.update(1));
    QVERIFY(window.windowTitle().contains(QString::fromUtf8("对讲机 C3")));
}

QTEST_MAIN(TestWindowTitle)
#include "test_window_title.moc"
