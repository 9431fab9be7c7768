// The files corvane-dat writes (report, history export): only a regular file
// is replaced, anything else refused with exit status 2; and every name from
// the command line reaches the file system byte for byte.
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "records/tuning_records.h"
#include "storage/data_file.h"
#include "support/output_targets.h"
#include "support/program_run.h"
#include "support/verify_ok.h"

using namespace corvane;

namespace {

using testrun::Run;
using testrun::run;

// corvane-dat in `folder`, through the shell: `script` names the program "$DAT"
// and may build names of any bytes with printf (a QProcess argument is Unicode).
Run shell(const QString& folder, const QString& script) {
    return run("sh", {"-c", "cd \"$1\" && DAT=\"$2\" && " + script, "sh", folder, DAT_EXE});
}

// A temporary folder that may hold names Qt cannot spell: removed by bytes.
struct BytesDir : QTemporaryDir {
    ~BytesDir() { run("rm", {"-rf", "--", path()}); }
};

bool exists(const QByteArray& nativePath) {
    struct stat st {};
    return ::lstat(nativePath.constData(), &st) == 0;
}

}  // namespace

class TestDatOutputs : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void replacesOnlyAFile_data();
    void replacesOnlyAFile();
    void namesKeepTheirBytes_data();
    void namesKeepTheirBytes();
    void aNonUtf8RecordsNameIsRefused();

  private:
    QTemporaryDir m_dir;
    QString m_records;
    qint64 m_snapshot = 0;
};

void TestDatOutputs::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_records = m_dir.filePath("records.sqlite");
    TuningRecords records;
    VERIFY_OK(records.open(m_records));
    const TuningImage image = LoadTuningFile(DEFAULT_DAT, LoadForm::Open).image;
    QVERIFY(records.store(SnapshotEvent::Read, image, {}, {}));
    const std::vector<Snapshot> all = *records.snapshots(0);
    QVERIFY(!all.empty());
    m_snapshot = all.front().id;
}

void TestDatOutputs::replacesOnlyAFile_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("at");  // what stands at the output's path
    for (const char* command : {"report", "history export"}) {
        for (const QString& kind : outputtarget::kinds()) {
            QTest::addRow("%s, %s", command, qPrintable(kind)) << QString(command) << kind;
        }
    }
}

void TestDatOutputs::replacesOnlyAFile() {
    QFETCH(QString, command);
    QFETCH(QString, at);
    QTemporaryDir dir;
    const bool report = command == "report";
    const QString path = dir.filePath(report ? "out.pdf" : "out.dat");
    if (const QString skip = outputtarget::make(at, path); !skip.isEmpty()) QSKIP(qPrintable(skip));
    const QString before = outputtarget::state(path);
    const QStringList args = report ? QStringList{"report", DEFAULT_DAT, path}
                                    : QStringList{"history", "--db", m_records, "export",
                                                  QString::number(m_snapshot), path};
    const Run r = run(DAT_EXE, args);
    QVERIFY(r.out.isEmpty());
    if (outputtarget::replaceable(at)) {
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        const QByteArray written = outputtarget::contents(path);
        if (report) {
            QVERIFY(written.startsWith("%PDF"));
        } else {
            QVERIFY(LoadTuningFile(path.toStdString(), LoadForm::Open).ok());
        }
        QCOMPARE(outputtarget::state(path).startsWith("link to"), at == "link to file");
        return;
    }
    QCOMPARE(r.exitCode, 2);
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(err.startsWith("corvane-dat: ") && err.contains(path + ": cannot be written: it "),
             qPrintable(err));
    QVERIFY2(err.contains(outputtarget::refusalWords(at)), qPrintable(err));
    QCOMPARE(err.count('\n'), 1);
    QCOMPARE(outputtarget::state(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                        QDir::NoDotAndDotDot)
                 .size(),
             at.startsWith("link to") ? 2 : 1);  // nothing left beside it
}

void TestDatOutputs::namesKeepTheirBytes_data() {
    QTest::addColumn<QString>("script");   // its names are in printf's octal escapes
    QTest::addColumn<QByteArray>("made");  // the file it makes, as bytes
    QTest::addColumn<QByteArray>("out");   // what standard output holds, in part
    // The input: the default file under a name that is not UTF-8.
    const QString in = "\"$(printf 'in\\376.dat')\"";
    QTest::newRow("report") << "\"$DAT\" report " + in + " \"$(printf 'out\\377.pdf')\""
                            << QByteArray("out\xff.pdf") << QByteArray();
    QTest::newRow("history export")
        << "\"$DAT\" history --db records.sqlite export ID \"$(printf 'snap\\377.dat')\""
        << QByteArray("snap\xff.dat") << QByteArray();
    QTest::newRow("show") << "\"$DAT\" show " + in << QByteArray() << QByteArray("File: in\xfe.dat\n");
    QTest::newRow("export") << "\"$DAT\" export " + in << QByteArray()
                            << QByteArray("\nin\xfe.dat,");
    QTest::newRow("diff") << "\"$DAT\" diff " + in + " " + in << QByteArray() << QByteArray();
    QTest::newRow("history diff") << "\"$DAT\" history --db records.sqlite diff ID " + in
                                  << QByteArray() << QByteArray();
}

void TestDatOutputs::namesKeepTheirBytes() {
    QFETCH(QString, script);
    QFETCH(QByteArray, made);
    QFETCH(QByteArray, out);
    BytesDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    QVERIFY(QFile::copy(m_records, dir.filePath("records.sqlite")));
    ByteArray bytes;
    QVERIFY(EncodeTuningFile(LoadTuningFile(DEFAULT_DAT, LoadForm::Open).image, bytes));
    QVERIFY(WriteFileAtomically((folder + "in\xfe.dat").toStdString(), bytes).ok);
    script.replace("ID", QString::number(m_snapshot));
    const Run r = shell(dir.path(), script);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    if (!made.isEmpty()) {
        QVERIFY2(exists(folder + made), folder.constData());
        // Not under the name a Unicode round trip would give it.
        QVERIFY(!exists(folder + QFile::encodeName(QFile::decodeName(made))));
    }
    QVERIFY2(r.out.startsWith(out) || r.out.contains(out), r.out.left(200).constData());
}

void TestDatOutputs::aNonUtf8RecordsNameIsRefused() {
    BytesDir dir;
    const QByteArray named = QFile::encodeName(dir.path()) + "/rec\xff";
    QCOMPARE(::link(QFile::encodeName(m_records).constData(), named.constData()), 0);
    const Run r = shell(dir.path(), "\"$DAT\" history --db \"$(printf 'rec\\377')\" list");
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains("--db: the name is not valid UTF-8"), r.err.constData());
}

QTEST_GUILESS_MAIN(TestDatOutputs)
#include "test_dat_outputs.moc"
