/*
 * Checks the settings store against real ini files in temporary folders. Some tests hand the
 * backend an explicit path; others build it without one and let XDG_CONFIG_HOME decide the place.
 * Settings written through WriteAppSettings are checked in the raw text of the file, by reading
 * them back, or by the modes of the file and its folders. Where HOME, the working folder and
 * standard error matter, a separate probe program is run with an environment of its own. Tests
 * that set XDG_CONFIG_HOME in this process unset it at their end, since later tests share it.
 */
#include <QtTest>

#include <sys/stat.h>

#include "platform/qt_settings_backend.h"

using namespace corvane;

namespace {

// A file that can't be opened gives the same empty array as an empty file, so a missing file shows
// up as a failed text check in the caller.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the parent folders first. The file is closed when f goes out of scope, so the bytes are in
// place before the caller opens a backend on it. A failed QVERIFY returns from this helper, not
// from the calling test.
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
    // QtTest calls the slot ending in _data first, then runs the slot without the suffix once per
    // row.
    void readsWhatATechnicianWrote_data();
    void readsWhatATechnicianWrote();
    void shutdownWriteUpdatesExistingNames();
    void firstShutdownCreatesTheFile();
    void unwritableFileIsIgnored();
    void noPlaceForTheSettings_data();
    void noPlaceForTheSettings();
    void settingsAreTheirOwnersOnly_data();
    void settingsAreTheirOwnersOnly();
};

void TestQtSettingsBackend::userFileLivesUnderXdgConfigHome() {
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    QtSettingsBackend backend;
    QCOMPARE(backend.fileName(), dir.filePath("Corvane/Corvane Tune.conf"));
    // The values are language, port and baud position, in that order.
    WriteAppSettings(backend, AppSettings{1, 3, 2});
    QVERIFY(QFile::exists(dir.filePath("Corvane/Corvane Tune.conf")));
    qunsetenv("XDG_CONFIG_HOME");
}

void TestQtSettingsBackend::readsWhatATechnicianWrote_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("baud");
    // QByteArray() is null, not just empty, which tells the test to write no file. The defaults
    // are language 0, port 1 and baud position 6.
    QTest::newRow("no file: defaults") << QByteArray() << 0 << 1 << 6;
    QTest::newRow("capitalised names") << QByteArray("[General]\nLanguage=1\ngbPort=3\ngbBTL=2\n")
                                       << 1 << 3 << 2;
    QTest::newRow("names in any case") << QByteArray("[General]\nLANGUAGE=1\nGBPORT=12\n") << 1
                                       << 12 << 6;
    // A quoted blank is a value that is present and reads as 0, so the port becomes 0. The empty
    // value in the next row counts as absent and gives the default 1.
    QTest::newRow("blank values read as 0") << QByteArray("[General]\nLanguage=\" \"\ngbPort=\" \"\n")
                                            << 0 << 0 << 6;
    QTest::newRow("empty value: default") << QByteArray("[General]\ngbPort=\n") << 0 << 1 << 6;
    // An unquoted comma makes an ini value look like a list; the number before it is taken, here
    // 4.
    QTest::newRow("a list-looking value") << QByteArray("[General]\ngbPort=4, 5\n") << 0 << 4 << 6;
    // The port is kept in 8 bits, so 300 cut down to size would become 44. The default 1 is
    // expected instead.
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
    // The cast from the 8-bit field matches the column's type and makes a failure print a number,
    // not a character.
    QCOMPARE(int(s.languageId), language);
    QCOMPARE(int(s.gbPort), port);
    QCOMPARE(int(s.gbBTL), baud);
}

void TestQtSettingsBackend::shutdownWriteUpdatesExistingNames() {
    QTemporaryDir dir;
    const QString path = dir.filePath("s.conf");
    // The file has a capitalised name, lacks gbBTL and holds a second group, so one write shows
    // updating, adding and leaving alone.
    writeFile(path, "[General]\nLanguage=1\ngbPort=3\n\n[SerialPorts]\nCOM9=/tmp/radio\n");
    {
        // The inner scope destroys the backend before the file is read, so no change can still be
        // waiting in memory.
        QtSettingsBackend backend(path);
        WriteAppSettings(backend, AppSettings{0, 5, 6});
    }
    const QString text = QString::fromUtf8(readFile(path));
    // "Language" was updated in place, not joined by a second "language".
    QVERIFY2(text.contains("Language=0"), qPrintable(text));
    // The search is case-sensitive, so "Language=0" does not match here.
    QVERIFY2(!text.contains("language="), qPrintable(text));
    QVERIFY(text.contains("gbPort=5"));
    QVERIFY(text.contains("gbBTL=6"));
    QVERIFY(text.contains("COM9=/tmp/radio"));  // the port map is kept
    QtSettingsBackend again(path);
    QCOMPARE(int(ReadAppSettings(again).gbPort), 5);
}

void TestQtSettingsBackend::firstShutdownCreatesTheFile() {
    QTemporaryDir dir;
    // The folder "new" does not exist yet, so the write has to make it too.
    const QString path = dir.filePath("new/s.conf");
    {
        QtSettingsBackend backend(path);
        WriteAppSettings(backend, AppSettings{1, 1, 6});
    }
    const QString text = QString::fromUtf8(readFile(path));
    // With no earlier spelling in the file to follow, the name is written in lower case.
    QVERIFY2(text.contains("language=1"), qPrintable(text));
}

void TestQtSettingsBackend::unwritableFileIsIgnored() {
    QTemporaryDir dir;
    const QString path = dir.filePath("blocked/s.conf");
    // A plain file in place of the folder blocks the write even for root, which permission bits
    // would not.
    writeFile(dir.filePath("blocked"), "a file where the folder should be");
    QtSettingsBackend backend(path);
    // The single write reports the failure in its result, while WriteAppSettings below has to
    // carry on quietly.
    QVERIFY(!WriteRegValue(backend, kSettingsKey, "gbPort", "3"));
    WriteAppSettings(backend, AppSettings{1, 3, 2});  // no throw, no crash
}

namespace {

// Every path under a folder, folders ending in '/'.
QStringList tree(const QString& root) {
    QStringList out;
    // Hidden is needed to list home/.config, one of the folders the program makes.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out << QDir(root).relativeFilePath(p) + (QFileInfo(p).isDir() ? "/" : "");
    }
    // QDirIterator promises no order, so both sides of the later comparison are sorted.
    out.sort();
    return out;
}

}  // namespace

void TestQtSettingsBackend::noPlaceForTheSettings_data() {
    // "NAME=value" sets a variable, "-NAME" unsets it; "@" is the test's folder,
    // which holds home/, work/ (where the program runs), a file afile, and
    // cfg/Corvane, a file where the settings folder would go.
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QString>("says");     // on standard error, once; empty: nothing
    QTest::addColumn<QString>("written");  // the settings file made, under @; empty: none
    QTest::newRow("HOME unset, no XDG_CONFIG_HOME")
        << QStringList{"-HOME", "-XDG_CONFIG_HOME"}
        << "HOME is not set and XDG_CONFIG_HOME is not set, so there is no folder for the settings"
        << "";
    QTest::newRow("HOME empty, XDG_CONFIG_HOME relative")
        << QStringList{"HOME=", "XDG_CONFIG_HOME=rel"}
        << "HOME is not set and XDG_CONFIG_HOME (rel) is not an absolute path"
        << "";
    // The folder "gone" is never made by the test, and the tree comparison also shows that the
    // program didn't make it.
    QTest::newRow("HOME names no folder") << QStringList{"HOME=@/gone", "-XDG_CONFIG_HOME"}
                                          << "HOME (@/gone) is not an existing folder"
                                          << "";
    QTest::newRow("XDG_CONFIG_HOME names a file")
        << QStringList{"HOME=@/home", "XDG_CONFIG_HOME=@/afile"}
        << "XDG_CONFIG_HOME is @/afile, and @/afile is a file, not a folder"
        << "";
    QTest::newRow("a file where the settings folder goes")
        << QStringList{"HOME=@/home", "XDG_CONFIG_HOME=@/cfg"}
        << "XDG_CONFIG_HOME is @/cfg, and @/cfg/Corvane is a file, not a folder"
        << "";
    QTest::newRow("XDG_CONFIG_HOME without HOME")
        << QStringList{"-HOME", "XDG_CONFIG_HOME=@/new"} << ""
        << "new/Corvane/Corvane Tune.conf";
    QTest::newRow("HOME without XDG_CONFIG_HOME")
        << QStringList{"HOME=@/home", "-XDG_CONFIG_HOME"} << ""
        << "home/.config/Corvane/Corvane Tune.conf";
    // Had "rel" been used, the file would have appeared under work/, where the probe runs.
    QTest::newRow("a relative XDG_CONFIG_HOME is not used")
        << QStringList{"HOME=@/home", "XDG_CONFIG_HOME=rel"} << ""
        << "home/.config/Corvane/Corvane Tune.conf";
}

void TestQtSettingsBackend::noPlaceForTheSettings() {
    QFETCH(QStringList, env);
    QFETCH(QString, says);
    QFETCH(QString, written);
    QTemporaryDir dir;
    const QString root = dir.path();
    QVERIFY(QDir(root).mkpath("home") && QDir(root).mkpath("work"));
    writeFile(root + "/afile", "not a folder");
    writeFile(root + "/cfg/Corvane", "not a folder either");
    const QStringList before = tree(root);
    // Qt takes the root folder as home when HOME is unset, so a careless fallback would write
    // here, outside the test's folder. A file that was there before the run is not held against
    // it.
    const QString atRoot = "/.config/Corvane/Corvane Tune.conf";
    const bool atRootBefore = QFileInfo::exists(atRoot);

    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (QString v : env) {
        v.replace('@', root);
        if (v.startsWith('-')) {
            e.remove(v.mid(1));
        } else {
            // The value is all that follows the first "=". "HOME=" therefore sets an empty
            // variable, which is a different case from "-HOME".
            e.insert(v.section('=', 0, 0), v.section('=', 1));
        }
    }
    QProcess p;
    p.setProcessEnvironment(e);
    p.setWorkingDirectory(root + "/work");
    p.start(SETTINGS_PROBE, {});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());

    QStringList expected = before;
    if (says.isEmpty()) {
        QCOMPARE(err, QString());
        QVERIFY2(out.contains("keeps=1"), qPrintable(out));
        const QStringList parts = written.split('/');
        // Adds the folders leading to the file. For "home/.config/Corvane/Corvane Tune.conf" these
        // are "home/", "home/.config/" and "home/.config/Corvane/"; "home/" was there before,
        // hence removeDuplicates below.
        for (int i = 1; i < parts.size(); ++i) expected << parts.mid(0, i).join('/') + "/";
        expected << written;
        expected.removeDuplicates();
        expected.sort();
        QVERIFY2(QString::fromUtf8(readFile(root + "/" + written)).contains("gbPort=7"),
                 qPrintable(written));
    } else {
        says.replace('@', root);
        QVERIFY2(err.startsWith("settings_probe: " + says), qPrintable(err));
        QVERIFY2(err.endsWith(": running with the default settings, and nothing is written.\n"),
                 qPrintable(err));
        QCOMPARE(err.count('\n'), 1);  // said once, though the store was opened twice
        QVERIFY2(out.contains("keeps=0") && out.contains("language=0"), qPrintable(out));
    }
    QCOMPARE(tree(root), expected);  // nothing else written, not in the working folder either
    if (!atRootBefore) QVERIFY(!QFileInfo::exists(atRoot));
}

void TestQtSettingsBackend::settingsAreTheirOwnersOnly_data() {
    QTest::addColumn<QString>("there");  // what the user had made before
    QTest::addColumn<int>("configMode");  // of XDG_CONFIG_HOME, of Corvane, of the file
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    QTest::newRow("nothing") << "" << 0700 << 0700 << 0600;
    QTest::newRow("the config folder") << "config" << 0755 << 0700 << 0600;
    QTest::newRow("the settings file") << "file" << 0755 << 0755 << 0644;
}

// The settings and the folders the program makes for them are their owner's
// only, through every rewrite; what the user made keeps its mode.
void TestQtSettingsBackend::settingsAreTheirOwnersOnly() {
    QFETCH(QString, there);
    QFETCH(int, configMode);
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QTemporaryDir dir;
    const QString config = dir.filePath("config");
    const QString file = config + "/Corvane/Corvane Tune.conf";
    if (!there.isEmpty()) QVERIFY(QDir().mkpath(config));
    if (there == "file") writeFile(file, "[General]\ngbPort=3\n");
    for (const QString& p : {config, config + "/Corvane", file}) {
        // Set explicitly, so the starting modes don't depend on the umask of whoever runs the
        // test.
        if (QFileInfo::exists(p)) ::chmod(QFile::encodeName(p).constData(), QFileInfo(p).isDir() ? 0755 : 0644);
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    // The first round may create the file and the second rewrites it, with ports 5 and 6. The
    // final check for gbPort=6 shows that the rewrite took place.
    for (int round = 0; round < 2; ++round) {
        QtSettingsBackend backend;
        WriteAppSettings(backend, AppSettings{1, std::uint8_t(5 + round), 2});
        // Goes past WriteAppSettings, so a value stored directly must keep the modes as well.
        backend.settings().setValue("Files/LastFolder", "/home/tech/radios");
    }
    qunsetenv("XDG_CONFIG_HOME");
    const auto mode = [](const QString& p) {
        struct stat st {};
        // The mask drops the file type and keeps the permission bits. A failed stat gives -1,
        // which equals no expected mode.
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    QCOMPARE(mode(config), configMode);
    QCOMPARE(mode(config + "/Corvane"), folderMode);
    QCOMPARE(mode(file), fileMode);
    QVERIFY(QString::fromUtf8(readFile(file)).contains("gbPort=6"));
}

QTEST_GUILESS_MAIN(TestQtSettingsBackend)
#include "test_qt_settings_backend.moc"
