/*
 * Follows a tuning image to disk and back: it is built into a 225-byte record, encoded and saved,
 * then loaded, decoded and checked under the two load forms, Open and StartUp. The decoding tests
 * feed made-up bytes straight to the decoder, while the saving tests work in temporary folders.
 * Those compare file contents and folder listings before and after, so a refused or failed save
 * must prove that it changed nothing. Some cases need POSIX means such as a file size limit, a
 * FIFO, a socket or a device node, and are skipped where the system does not allow them.
 */
#include <QtTest>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <random>

#include "storage/data_file.h"
#include "support/bytes.h"

using namespace corvane;

namespace {

// The generator is passed by reference so that its state runs on; a copy would give each round the
// same image.
TuningImage randomImage(std::mt19937& rng) {
    TuningImage img;
    for (std::size_t i = 0; i < TuningImage::kSize; ++i) {
        // Skewed like real tuning data: many equal values, some noise.
        const unsigned r = rng() % 3;
        // The second number is drawn only when r is 2, so about two thirds of the bytes are 0 or
        // 128 and the rest are noise.
        img.setByte(i, r == 0 ? 0 : r == 1 ? 128 : static_cast<std::uint8_t>(rng()));
    }
    return img;
}

// Encodes its own copy in place, so the caller's record stays plain. It uses qFatal because
// QVERIFY returns without a value and cannot stand in a function that returns one.
ByteArray encodedRecord(ByteArray record) {
    if (!EliminatorEncode(record)) qFatal("encode failed");
    return record;
}

// A file that cannot be opened gives the same empty result as an empty file, so a comparison with
// non-empty bytes fails in both cases.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// A failed check here returns from this helper only; the test is marked as failed but goes on.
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
    void saveReplacesOnlyARegularFile_data();
    void saveReplacesOnlyARegularFile();
};

void TestDataFile::recordLayout() {
    // Marks the first and the last image byte. The record is 6 signature bytes, 10 filler bytes
    // and the image, so image byte 0 lands at offset 16 and byte 208 at offset 224, the last of
    // 225.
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
    // The fixed seed gives the same 300 images in each run, so a round number in a failure message
    // can be reproduced.
    std::mt19937 rng(2024);
    for (int round = 0; round < 300; ++round) {
        const TuningImage img = randomImage(rng);
        const auto saved = SaveTuningFile(path, img);
        QVERIFY2(saved.ok, saved.error.c_str());
        // Each saved file must load under both forms, since they check a record differently.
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
    // Open wants exactly 225 bytes, while StartUp wants at least 225 and takes no notice of what
    // follows.
    QTest::newRow("226 bytes: start-up ignores the last") << good + QByteArray(1, 'x') << len << ok;
    QTest::newRow("224 bytes") << good.left(224) << len << len;
    // Six bytes with the right signature: StartUp gets past its signature check and then reports
    // the length.
    QTest::newRow("signature only") << good.left(6) << len << len;
    QTest::newRow("lower-case signature") << QByteArray("slqfeo") + good.mid(6) << sig << sig;
    QTest::newRow("one letter off") << QByteArray("SLQFEP") + good.mid(6) << sig << sig;
    // This row fixes the order of the checks: three bytes are both too short and wrongly signed,
    // and Open reports the length while StartUp reports the signature.
    QTest::newRow("short and wrong") << QByteArray("SLQ") << len << sig;
    QByteArray anyFiller = good;
    // Overwrites offsets 6 to 15, between the signature and the image, with zeros in place of the
    // usual FF bytes.
    anyFiller.replace(6, 10, QByteArray(10, '\0'));
    QTest::newRow("the ten filler bytes are not checked") << anyFiller << ok << ok;
}

void TestDataFile::recordChecks() {
    QFETCH(QByteArray, record);
    QFETCH(int, openStatus);
    QFETCH(int, startUpStatus);
    // The rows hold plain records. They are encoded here so that decoding succeeds and the length
    // and signature checks are what decides.
    const auto bytes = encodedRecord(testbytes::fromQ(record));
    const auto open = DecodeTuningFile(bytes, LoadForm::Open);
    const auto start = DecodeTuningFile(bytes, LoadForm::StartUp);
    QCOMPARE(int(open.status), openStatus);
    QCOMPARE(int(start.status), startUpStatus);
    // A refused record never hands out image bytes.
    if (!open.ok()) QVERIFY(open.image == TuningImage{});
    if (!start.ok()) QVERIFY(start.image == TuningImage{});
    // A record that at least one form accepts must not be called a wrong file type by both. The
    // 226-byte row needs this looser rule, as Open refuses it and StartUp loads it.
    if (open.ok() || start.ok()) QVERIFY(!open.wrongFileType() || !start.wrongFileType());
}

void TestDataFile::undecodableStreams_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("pass count 255 over junk") << QByteArray("junkjunk\xff", 9);
    // The explicit length is needed because the data starts with a zero byte: without it
    // QByteArray would stop there and the row would become a second empty file.
    QTest::newRow("code section points past the end") << QByteArray("\x00\x10\x00\x61\x00\x00\x01\x40\x01", 9);
}

void TestDataFile::undecodableStreams() {
    QFETCH(QByteArray, file);
    for (LoadForm form : {LoadForm::Open, LoadForm::StartUp}) {
        const auto r = DecodeTuningFile(testbytes::fromQ(file), form);
        QCOMPARE(int(r.status), int(LoadStatus::NotDecodable));
        // Contents that cannot be decoded count as a wrong file type, unlike a file that cannot be
        // read at all, which missingFileCannotBeRead() checks.
        QVERIFY(r.wrongFileType());
    }
}

void TestDataFile::missingFileCannotBeRead() {
    QTemporaryDir dir;
    const auto r = LoadTuningFile(dir.filePath("none.dat").toStdString(), LoadForm::Open);
    QCOMPARE(int(r.status), int(LoadStatus::CannotRead));
    QVERIFY(!r.wrongFileType());
    QVERIFY(!r.detail.empty());
    // A folder exists but has no contents to read, so it must report CannotRead like a missing
    // file and not pass for an empty, undecodable one.
    const auto d = LoadTuningFile(dir.path().toStdString(), LoadForm::Open);
    QCOMPARE(int(d.status), int(LoadStatus::CannotRead));
}

void TestDataFile::saveReplacesTheOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.dat");
    // If the save wrote over the old file without cutting it, some of the 5000 old bytes would
    // remain after the new ones and the comparison would fail.
    writeFile(path, QByteArray(5000, 'x'));  // longer than any tuning file
    TuningImage img;
    img.setByte(100, 42);
    QVERIFY(SaveTuningFile(path.toStdString(), img).ok);
    ByteArray expected;
    // Compares the bytes on disk with a separate encoding of the same image, so the loader plays
    // no part in the result.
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
    // Random bytes hardly compress, so the encoded file is sure to pass the 16-byte limit set
    // below; an image of equal values might shrink too far to be a good test.
    TuningImage noisy;
    std::mt19937 rng(1);
    for (std::size_t i = 0; i < TuningImage::kSize; ++i) noisy.setByte(i, static_cast<std::uint8_t>(rng()));

    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that SaveTuningFile can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    small.rlim_cur = 16;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto result = SaveTuningFile(path.toStdString(), noisy);
    // Put back before the result is checked: a failing QVERIFY leaves the test at once, and the
    // limit would then hold for the rest of the process.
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

namespace {

// What stands at a path, without following a link: "file <bytes>", "link ->
// <where>", "fifo", "folder", "socket", "chardev", or "none".
QString whatIsAt(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return "none";
    if (S_ISLNK(st.st_mode)) return "link -> " + QFile::symLinkTarget(path);
    if (S_ISREG(st.st_mode)) return "file " + readFile(path).toHex();
    if (S_ISFIFO(st.st_mode)) return "fifo";
    if (S_ISDIR(st.st_mode)) return "folder";
    if (S_ISSOCK(st.st_mode)) return "socket";
    if (S_ISCHR(st.st_mode)) return "chardev";
    return "other";
}

// Everything in a folder tree with what it is, to see that a refused save
// changed nothing and left no temporary file behind.
QStringList folderState(const QString& root) {
    QStringList out;
    // QDir::System is what makes FIFOs, sockets, device nodes and dangling links appear in the
    // listing. Links to folders are not followed.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out << QDir(root).relativeFilePath(p) + ": " + whatIsAt(p);
    }
    // The iterator promises no order, so two listings can only be compared once they are sorted.
    out.sort();
    return out;
}

}  // namespace

void TestDataFile::saveReplacesOnlyARegularFile_data() {
    QTest::addColumn<QString>("at");  // what stands at the path saved to
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("english");  // in the message, beside the path
    QTest::addColumn<QString>("chinese");
    QTest::newRow("regular file") << "file" << true << ""
                                  << "";
    QTest::newRow("link to a regular file") << "link to file" << true << ""
                                            << "";
    QTest::newRow("link to a FIFO")
        << "link to fifo" << false
        << "is a link to elsewhere/pipe, which is a FIFO (named pipe), not a file"
        << "命名管道";
    QTest::newRow("FIFO") << "fifo" << false << "is a FIFO (named pipe), not a file"
                          << "不是文件";
    // The expected text starts with a space because the path comes right before it in the full
    // message; the check of the bare reason trims that space.
    QTest::newRow("dangling link")
        << "dangling link" << false
        << " is a link to a file that does not exist (elsewhere/gone.dat)"
        << "它指向的文件不存在";
    QTest::newRow("folder") << "folder" << false << "is a folder, not a file"
                            << "文件夹";
    QTest::newRow("socket") << "socket" << false << "is a socket, not a file"
                            << "套接字";
    QTest::newRow("device node (as root)")
        << "device" << false << "is a character device, not a file"
        << "字符设备";
}

void TestDataFile::saveReplacesOnlyARegularFile() {
    QFETCH(QString, at);
    QFETCH(bool, saved);
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("elsewhere"));
    const QString path = dir.filePath("x.dat");
    const QByteArray fifo = QFile::encodeName(dir.filePath("elsewhere/pipe"));
    const QByteArray old("old contents");
    if (at == "file") writeFile(path, old);
    if (at == "link to file") {
        writeFile(dir.filePath("elsewhere/real.dat"), old);
        // The target is relative and so is resolved from the link's own folder. The messages are
        // expected to show it in this form, as in "elsewhere/pipe".
        QVERIFY(QFile::link("elsewhere/real.dat", path));
    }
    if (at == "link to fifo") {
        // No one has the other end of this FIFO open, so a save that simply opened it for writing
        // would hang instead of being refused.
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QVERIFY(QFile::link("elsewhere/pipe", path));
    }
    if (at == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    if (at == "dangling link") QVERIFY(QFile::link("elsewhere/gone.dat", path));
    if (at == "folder") QVERIFY(QDir(dir.path()).mkdir("x.dat"));
    if (at == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // sun_path is short, and a temporary folder can have a long path. The name must leave room
        // for a closing zero, which addr{} has already put there.
        if (fd < 0 || name.size() >= qsizetype(sizeof addr.sun_path)) QSKIP("no socket here");
        std::memcpy(addr.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
        // bind creates the socket's entry in the folder, and that entry stays after the descriptor
        // is closed.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    if (at == "device") {
        // The node of the null device, made in the test's own folder.
        if (::geteuid() != 0) QSKIP("making a device node needs root");
        // Even root can be refused this, for instance inside a container, so a failure skips the
        // row instead of failing it.
        if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
            QSKIP("this system lets no one make a device node here");
        }
    }
    const QStringList before = folderState(dir.path());

    TuningImage img;
    img.setByte(7, 77);
    // The check a save dialog makes before its "replace?" question agrees.
    QCOMPARE(CheckOutputPath(path.toStdString()).ok, saved);
    // The check must leave no trace, such as a trial file, since it runs before the user has
    // agreed to replace anything.
    QCOMPARE(folderState(dir.path()), before);
    const SaveResult r = SaveTuningFile(path.toStdString(), img);
    QCOMPARE(r.ok, saved);
    if (saved) {
        ByteArray expected;
        QVERIFY(EncodeTuningFile(img, expected));
        // In the link row the new bytes must arrive in the file behind the link.
        const QString real = at == "file" ? path : dir.filePath("elsewhere/real.dat");
        QCOMPARE(readFile(real), testbytes::toQ(expected));
        // A link stays a link; the file it points to was replaced, and
        // nothing else is left in either folder.
        QStringList after = before;
        // Each saved row has exactly one regular file, so swapping the hex after ": file " gives
        // the expected listing. An entry such as "x.dat: link -> ..." does not match the pattern
        // and must come out unchanged.
        after.replaceInStrings(QRegularExpression(": file .*"),
                               ": file " + testbytes::toQ(expected).toHex());
        QCOMPARE(folderState(dir.path()), after);
        return;
    }
    QCOMPARE(folderState(dir.path()), before);  // nothing replaced, nothing left behind
    // Language 0 is English and 1 is Chinese; r.error must be the same text as the English one.
    const QString en = QString::fromStdString(SaveFailureText(r, 0));
    const QString zh = QString::fromStdString(SaveFailureText(r, 1));
    QCOMPARE(QString::fromStdString(r.error), en);
    // The message begins with the path the caller gave, also when that is a link and the trouble
    // lies in its target.
    QVERIFY2(en.startsWith(dir.filePath("x.dat")), qPrintable(en));
    QVERIFY2(en.contains(english), qPrintable(en));
    QVERIFY2(zh.startsWith(dir.filePath("x.dat")) && zh.contains(chinese), qPrintable(zh));
    // Without the path, for a message that names it already.
    const QString enReason = QString::fromStdString(SaveFailureReason(r, 0));
    const QString zhReason = QString::fromStdString(SaveFailureReason(r, 1));
    QVERIFY2(!enReason.contains(dir.filePath("x.dat")) && enReason.contains(english.trimmed()),
             qPrintable(enReason));
    QVERIFY2(!zhReason.contains(dir.filePath("x.dat")) && zhReason.contains(chinese),
             qPrintable(zhReason));
}

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestDataFile)
#include "test_data_file.moc"
