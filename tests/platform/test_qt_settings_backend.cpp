#include <QtTest>

#include "platform/qt_settings_backend.h"

using namespace corvane;

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

class TestQtSettingsBackend : public QObject {
    Q_OBJECT
private slots:
    void userFileLivesUnderXdgConfigHome();
    void readsWhatATechnicianWrote_data();
    void readsWhatATechnicianWrote();
    void shutdownWriteUpdatesExistingNames();
    void firstShutdownCreatesTheFile();
    void unwritableFileIsIgnored();
};

void TestQtSettingsBackend::userFileLivesUnderXdgConfigHome() {
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    QtSettingsBackend backend;
    QCOMPARE(backend.fileName(), dir.filePath("Corvane/Corvane Tune.conf"));
    WriteAppSettings(backend, AppSettings{1, 3, 2});
    QVERIFY(QFile::exists(dir.filePath("Corvane/Corvane Tune.conf")));
    qunsetenv("XDG_CONFIG_HOME");
}

void TestQtSettingsBackend::readsWhatATechnicianWrote_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("baud");
    QTest::newRow("no file: defaults") << QByteArray() << 0 << 1 << 6;
    QTest::newRow("capitalised names") << QByteArray("[General]\nLanguage=1\ngbPort=3\ngbBTL=2\n")
                                       << 1 << 3 << 2;
    QTest::newRow("names in any case") << QByteArray("[General]\nLANGUAGE=1\nGBPORT=12\n") << 1
                                       << 12 << 6;
    QTest::newRow("blank values read as 0") << QByteArray("[General]\nLanguage=\" \"\ngbPort=\" \"\n")
                                            << 0 << 0 << 6;
    QTest::newRow("empty value: default") << QByteArray("[General]\ngbPort=\n") << 0 << 1 << 6;
    QTest::newRow("a list-looking value") << QByteArray("[General]\ngbPort=4, 5\n") << 0 << 4 << 6;
    QTest::newRow("out of range: defaults") << QByteArray("[General]\nLanguage=2\ngbPort=300\ngbBTL=9\n")
                                            << 0 << 1 << 6;
    QTest::newRow("other groups are not read") << QByteArray("[Other]\nLanguage=1\n") << 0 << 1 << 6;
}

void TestQtSettingsBackend::readsWhatATechnicianWrote() {
    QFETCH(QByteArray, file);
    QFETCH(int, language);
    QFETCH(int, port);
    QFETCH(int, baud);
    QTemporaryDir dir;
    const QString path = dir.filePath("s.conf");
    if (!file.isNull()) writeFile(path, file);
    QtSettingsBackend backend(path);
    const AppSettings s = ReadAppSettings(backend);
    QCOMPARE(int(s.languageId), language);
    QCOMPARE(int(s.gbPort), port);
    QCOMPARE(int(s.gbBTL), baud);
}

void TestQtSettingsBackend::shutdownWriteUpdatesExistingNames() {
    QTemporaryDir dir;
    const QString path = dir.filePath("s.conf");
    writeFile(path, "[General]\nLanguage=1\ngbPort=3\n\n[SerialPorts]\nCOM9=/tmp/radio\n");
    {
        QtSettingsBackend backend(path);
        WriteAppSettings(backend, AppSettings{0, 5, 6});
    }
    const QString text = QString::fromUtf8(readFile(path));
    // "Language" was updated in place, not joined by a second "language".
    QVERIFY2(text.contains("Language=0"), qPrintable(text));
    QVERIFY2(!text.contains("language="), qPrintable(text));
    QVERIFY(text.contains("gbPort=5"));
    QVERIFY(text.contains("gbBTL=6"));
    QVERIFY(text.contains("COM9=/tmp/radio"));  // the port map is kept
    QtSettingsBackend again(path);
    QCOMPARE(int(ReadAppSettings(again).gbPort), 5);
}

void TestQtSettingsBackend::firstShutdownCreatesTheFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("new/s.conf");
    {
        QtSettingsBackend backend(path);
        WriteAppSettings(backend, AppSettings{1, 1, 6});
    }
    const QString text = QString::fromUtf8(readFile(path));
    QVERIFY2(text.contains("language=1"), qPrintable(text));
}

void TestQtSettingsBackend::unwritableFileIsIgnored() {
    QTemporaryDir dir;
    const QString path = dir.filePath("blocked/s.conf");
    writeFile(dir.filePath("blocked"), "a file where the folder should be");
    QtSettingsBackend backend(path);
    QVERIFY(!WriteRegValue(backend, kSettingsKey, "gbPort", "3"));
    WriteAppSettings(backend, AppSettings{1, 3, 2});  // no throw, no crash
}

QTEST_GUILESS_MAIN(TestQtSettingsBackend)
#include "test_qt_settings_backend.moc"
