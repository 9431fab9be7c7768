#include <QtTest>

#include <sys/resource.h>

#include <csignal>
#include <random>

#include "storage/data_file.h"
#include "support/bytes.h"

using namespace corvane;

namespace {

TuningImage randomImage(std::mt19937& rng) {
    TuningImage img;
    for (std::size_t i = 0; i < TuningImage::kSize; ++i) {
        // Skewed like real tuning data: many equal values, some noise.
        const unsigned r = rng() % 3;
        img.setByte(i, r == 0 ? 0 : r == 1 ? 128 : static_cast<std::uint8_t>(rng()));
    }
    return img;
}

ByteArray encodedRecord(ByteArray record) {
    if (!EliminatorEncode(record)) qFatal("encode failed");
    return record;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

}  // namespace

class TestDataFile : public QObject {
    Q_OBJECT
private slots:
    void recordLayout();
    void randomImagesSurviveSaveAndLoad();
    void recordChecks_data();
    void recordChecks();
    void undecodableStreams_data();
    void undecodableStreams();
    void missingFileCannotBeRead();
    void saveReplacesTheOldFile();
    void failedSaveLeavesTheOldFileWhole();
    void saveIntoMissingFolderFails();
};

void TestDataFile::recordLayout() {
    TuningImage img;
    img.setByte(0, 0xA0);
    img.setByte(208, 0xB0);
    const auto r = BuildTuningFileRecord(img);
    QCOMPARE(r.size(), std::size_t{225});
    QCOMPARE(testbytes::hex(ByteArray(r.begin(), r.begin() + 17)),
             QString("53 4C 51 46 45 4F FF FF FF FF FF FF FF FF FF FF A0"));
    QCOMPARE(r.back(), std::uint8_t{0xB0});
}

void TestDataFile::randomImagesSurviveSaveAndLoad() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath("radio.dat").toStdString();
    std::mt19937 rng(2024);
    for (int round = 0; round < 300; ++round) {
        const TuningImage img = randomImage(rng);
        const auto saved = SaveTuningFile(path, img);
        QVERIFY2(saved.ok, saved.error.c_str());
        for (LoadForm form : {LoadForm::Open, LoadForm::StartUp}) {
            const auto loaded = LoadTuningFile(path, form);
            QVERIFY(loaded.ok());
            QVERIFY2(loaded.image == img, qPrintable(QString("round %1").arg(round)));
        }
    }
    // Nothing but the saved file is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"radio.dat"});
}

void TestDataFile::recordChecks_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("openStatus");
    QTest::addColumn<int>("startUpStatus");
    const auto good = testbytes::toQ(BuildTuningFileRecord(TuningImage{}));
    const int ok = int(LoadStatus::Loaded);
    const int len = int(LoadStatus::WrongLength);
    const int sig = int(LoadStatus::WrongSignature);
    QTest::newRow("225 bytes") << good << ok << ok;
    QTest::newRow("226 bytes: start-up ignores the last") << good + QByteArray(1, 'x') << len << ok;
    QTest::newRow("224 bytes") << good.left(224) << len << len;
    QTest::newRow("signature only") << good.left(6) << len << len;
    QTest::newRow("lower-case signature") << QByteArray("slqfeo") + good.mid(6) << sig << sig;
    QTest::newRow("one letter off") << QByteArray("SLQFEP") + good.mid(6) << sig << sig;
    QTest::newRow("short and wrong") << QByteArray("SLQ") << len << sig;
    QByteArray anyFiller = good;
    anyFiller.replace(6, 10, QByteArray(10, '\0'));
    QTest::newRow("the ten filler bytes are not checked") << anyFiller << ok << ok;
}

void TestDataFile::recordChecks() {
    QFETCH(QByteArray, record);
    QFETCH(int, openStatus);
    QFETCH(int, startUpStatus);
    const auto bytes = encodedRecord(testbytes::fromQ(record));
    const auto open = DecodeTuningFile(bytes, LoadForm::Open);
    const auto start = DecodeTuningFile(bytes, LoadForm::StartUp);
    QCOMPARE(int(open.status), openStatus);
    QCOMPARE(int(start.status), startUpStatus);
    // A refused record never hands out image bytes.
    if (!open.ok()) QVERIFY(open.image == TuningImage{});
    if (!start.ok()) QVERIFY(start.image == TuningImage{});
    if (open.ok() || start.ok()) QVERIFY(!open.wrongFileType() || !start.wrongFileType());
}

void TestDataFile::undecodableStreams_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("pass count 255 over junk") << QByteArray("junkjunk\xff", 9);
    QTest::newRow("code section points past the end") << QByteArray("\x00\x10\x00\x61\x00\x00\x01\x40\x01", 9);
}

void TestDataFile::undecodableStreams() {
    QFETCH(QByteArray, file);
    for (LoadForm form : {LoadForm::Open, LoadForm::StartUp}) {
        const auto r = DecodeTuningFile(testbytes::fromQ(file), form);
        QCOMPARE(int(r.status), int(LoadStatus::NotDecodable));
        QVERIFY(r.wrongFileType());
    }
}

void TestDataFile::missingFileCannotBeRead() {
    QTemporaryDir dir;
    const auto r = LoadTuningFile(dir.filePath("none.dat").toStdString(), LoadForm::Open);
    QCOMPARE(int(r.status), int(LoadStatus::CannotRead));
    QVERIFY(!r.wrongFileType());
    QVERIFY(!r.detail.empty());
    const auto d = LoadTuningFile(dir.path().toStdString(), LoadForm::Open);
    QCOMPARE(int(d.status), int(LoadStatus::CannotRead));
}

void TestDataFile::saveReplacesTheOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.dat");
    writeFile(path, QByteArray(5000, 'x'));  // longer than any tuning file
    TuningImage img;
    img.setByte(100, 42);
    QVERIFY(SaveTuningFile(path.toStdString(), img).ok);
    ByteArray expected;
    QVERIFY(EncodeTuningFile(img, expected));
    QCOMPARE(readFile(path), testbytes::toQ(expected));
}

void TestDataFile::failedSaveLeavesTheOldFileWhole() {
    // A file size limit makes the write of the new file fail half-way, as a
    // full disk would; the old file must still be there, byte for byte.
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.dat");
    const QByteArray old = "the technician's old tuning file";
    writeFile(path, old);
    TuningImage noisy;
    std::mt19937 rng(1);
    for (std::size_t i = 0; i < TuningImage::kSize; ++i) noisy.setByte(i, static_cast<std::uint8_t>(rng()));

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 16;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto result = SaveTuningFile(path.toStdString(), noisy);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);

    QVERIFY(!result.ok);
    QVERIFY2(result.error.find("keep.dat") != std::string::npos, result.error.c_str());
    QCOMPARE(readFile(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.dat"});
}

void TestDataFile::saveIntoMissingFolderFails() {
    QTemporaryDir dir;
    const auto r = SaveTuningFile(dir.filePath("no/such/folder/x.dat").toStdString(), TuningImage{});
    QVERIFY(!r.ok);
    QVERIFY(!r.error.empty());
}

QTEST_GUILESS_MAIN(TestDataFile)
#include "test_data_file.moc"
