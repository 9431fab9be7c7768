/*
 * Runs the command-line tool as a child process and checks its exit status, standard output and
 * standard error against tuning files built in the test process. Fixtures start as a TuningImage,
 * become a file through SaveTuningFile or through a deliberately spoiled record that is then
 * encoded, and reach the tool by path; pack, encode and decode take their bytes on standard input.
 * Status 0 stands for success, 1 for a diff that found differences and 2 for bad usage or input
 * that failed. All tests share one temporary directory, so a test writes the files it needs before
 * it starts the tool. The image text parser and the two shipped data files are checked directly
 * through the library, without a child.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtTest>
#include <map>

#include "image_text.h"
#include "report.h"
#include "storage/data_file.h"
#include "storage/value_table.h"
#include "support/bytes.h"
#include "support/program_run.h"
#include "support/verify_ok.h"

using namespace corvane;

namespace {

using testrun::Run;

// The second argument becomes the child's standard input and is empty by default, so commands that
// only take file names need not pass it.
Run dat(const QStringList& args, const QByteArray& input = {}) {
    return testrun::run(DAT_EXE, args, input);
}

// Wraps a raw record in a valid compressed stream without the checks of a normal save. That lets a
// test spoil the signature or length and still get past the decoder, so the failure comes from the
// record check. EliminatorEncode replaces the buffer in place. qFatal is used because the Qt Test
// macros return without a value and cannot stand in a function that returns one.
QByteArray encoded(const QByteArray& record) {
    auto bytes = testbytes::fromQ(record);
    if (!EliminatorEncode(bytes)) qFatal("encode failed");
    return testbytes::toQ(bytes);
}

}  // namespace

// Qt Test runs the private slots in order of declaration. A slot whose name ends in _data fills
// the table for the slot of the same name, which then runs once per row; init runs before each of
// those runs.
class TestCorvaneDat : public QObject {
    Q_OBJECT
private slots:
    void init();
    void defaultFileIsTheDocumentedImage();
    void demoRadioIsTheDefaultWithAnIdentity();
    void showNamesGroupsPointsAndBand();
    void diffListsOnlyWhatDiffers();
    void unpackPackRoundTrip();
    void bareCodecRoundTrip();
    void badInput_data();
    void badInput();
    void helpAndVersion_data();
    void helpAndVersion();
    void endlessStandardInput_data();
    void endlessStandardInput();
    void manyFiles_data();
    void manyFiles();
    void exportCellsAreNoFormulas();
    void imageTextErrorsNameTheLine_data();
    void imageTextErrorsNameTheLine();

private:
    // Lives as long as the test object and is deleted with its contents afterwards. Files from one
    // test or row stay visible to the next, so reused names such as bad.dat and a.dat must be
    // rewritten, not assumed absent.
    QTemporaryDir m_dir;
    QString write(const QString& name, const QByteArray& bytes);
};

void TestCorvaneDat::init() { QVERIFY(m_dir.isValid()); }

// Truncates, so a shorter fixture leaves no tail of a longer one from an earlier row. The file is
// closed when f goes out of scope, which flushes it before the caller can hand the path to a
// child.
QString TestCorvaneDat::write(const QString& name, const QByteArray& bytes) {
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write fixture");
    f.write(bytes);
    return path;
}

void TestCorvaneDat::defaultFileIsTheDocumentedImage() {
    QFile txt(DEFAULT_IMAGE_TXT);
    QVERIFY(txt.open(QIODevice::ReadOnly));
    TuningImage expected;
    VERIFY_OK(ParseImageText(txt.readAll().toStdString(), expected));
    const auto loaded = LoadTuningFile(DEFAULT_DAT, LoadForm::Open);
    QVERIFY(loaded.ok());
    // Compares the whole image, so a change to either the text or the binary file alone fails
    // here.
    QVERIFY(loaded.image == expected);
    // Band 400..470, knob type 1, model SLDZ.
    QCOMPARE(int(expected.byte(149)), 40);
    // The band limits are stored in tens of MHz: 40 in byte 149 is 400 MHz and 47 in byte 151 is
    // 470 MHz.
    QCOMPARE(int(expected.byte(151)), 47);
    QCOMPARE(int(expected.byte(173)), 1);
    QCOMPARE(QByteArray::fromStdString(expected.textField(174, 4)), QByteArray("SLDZ"));
}

// The demo radio is the default image with its own values and a whole
// identity: the title, the History and Station Mode name it by it.
void TestCorvaneDat::demoRadioIsTheDefaultWithAnIdentity() {
    TuningImage expected;
    // The order matters: both texts are applied to the same image, the default first and the demo
    // values over it. The other way round, the defaults would overwrite the demo's own values.
    for (const char* path : {DEFAULT_IMAGE_TXT, DEMO_RADIO_TXT}) {
        QFile txt(path);
        QVERIFY(txt.open(QIODevice::ReadOnly));
        VERIFY_OK(ApplyImageText(txt.readAll().toStdString(), expected));
    }
    const auto loaded = LoadTuningFile(DEMO_DAT, LoadForm::Open);
    QVERIFY(loaded.ok());
    QVERIFY(loaded.image == expected);
    // Reads an identity field by its index in kInfoFields, so the offsets and lengths come from
    // the library's table and are not repeated here.
    const auto field = [&](std::size_t k) {
        return QByteArray::fromStdString(
            expected.textField(kInfoFields[k].offset, kInfoFields[k].length));
    };
    QCOMPARE(field(0), QByteArray("R0042"));  // serial number
    QCOMPARE(field(1), QByteArray("CV-8"));   // model
    QCOMPARE(field(2), QByteArray("M123456"));  // machine ID
    const auto plain = LoadTuningFile(DEFAULT_DAT, LoadForm::Open);
    QVERIFY(plain.ok());
    QCOMPARE(int(expected.byte(149)), int(plain.image.byte(149)));  // the same band
    QCOMPARE(int(expected.byte(151)), int(plain.image.byte(151)));
    // Guards against a demo file that has become a plain copy of the default, where reading the
    // radio would show no visible change.
    QVERIFY(expected.wordLE(77) != plain.image.wordLE(77));  // a read changes the panels
}

void TestCorvaneDat::showNamesGroupsPointsAndBand() {
    // Each value set below triggers one special note in the output of show; the bytes left alone
    // stay zero.
    TuningImage img;
    img.setByte(149, 40);
    img.setByte(151, 45);  // 400..450: point 7 lies above the band
    // 0x1234 is 4660, above the 4095 that can be shown, so the line must give both the stored
    // number and the one displayed.
    img.setWordLE(81, 0x1234);
    // The item text has the hex digits of the byte in swapped order, so 0x91 is looked up as "19",
    // which is not in the list and falls back.
    img.setByte(155, 0x91);
    // The zero sits inside the four characters on purpose. The bytes are copied one by one because
    // a string copy would stop at it and lose the D.
    const char model[] = "AB\0D";
    for (int i = 0; i < 4; ++i) img.setByte(174 + static_cast<std::size_t>(i), static_cast<std::uint8_t>(model[i]));
    // The serial number takes the five bytes from offset 9.
    for (std::size_t i = 0; i < 5; ++i) img.setByte(9 + i, static_cast<std::uint8_t>("S1234"[i]));
    const QString path = m_dir.filePath("show.dat");
    QVERIFY(SaveTuningFile(path.toStdString(), img).ok);
    const Run r = dat({"show", path});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.err.isEmpty());
    const QString out = QString::fromUtf8(r.out);
    for (const char* needle :
         {"High Power (GGL)", "Low Power (DGL)", "Digital Deviation (ST)", "SQ Threshold (SQ0K)",
          "VoiceSwing(Wide) (SQ9K)", "VoiceSwing(Narrow) (SQ9G)", "QT/DQT Deviation (QTDQT)",
          "1846 Power & Digital Echo (1846)", "Volume (VO)", "Freq Deviation Calibration (SF)",
          "Min (MHz)", "Knob Type", "Serial number", "\"S1234\"", "Software date"}) {
        QVERIFY2(out.contains(needle), needle);
    }
    // The run of spaces is matched loosely, so column widths may change without breaking the test,
    // while the frequency and both numbers are fixed.
    QVERIFY(out.contains(QRegularExpression("point 3  420\\.225000 +4660 \\(shows as 4095\\)")));
    // Points lie 10 MHz apart, so point 7 is at 460.225 MHz, beyond the upper limit of 450 set
    // above.
    QVERIFY(out.contains(QRegularExpression("point 7  460\\.225000 \\(above the band: hidden\\)")));
    QVERIFY(out.contains("item \"19\" (byte 0x91) (no item for this byte: shows the fallback)"));
    QVERIFY(out.contains("Model") && out.contains("a zero byte: shows empty"));
}

void TestCorvaneDat::diffListsOnlyWhatDiffers() {
    TuningImage a;
    TuningImage b = a;
    const QString pa = m_dir.filePath("a.dat");
    const QString pb = m_dir.filePath("b.dat");
    QVERIFY(SaveTuningFile(pa.toStdString(), a).ok);
    QVERIFY(SaveTuningFile(pb.toStdString(), b).ok);
    Run same = dat({"diff", pa, pb});
    QCOMPARE(same.exitCode, 0);
    // Equal files give no output at all, not even a heading, so a script can test either the
    // status or the output.
    QVERIFY(same.out.isEmpty());

    // The four changes cover a two-byte value, a one-byte value and two bytes that belong to no
    // named value.
    b.setWordLE(81, 1000);  // GGL point 3
    b.setByte(112, 200);    // ST Mod2 of point 3
    b.setByte(130, 0x12);   // a carried byte
    b.setByte(0, 1);        // the spare head
    QVERIFY(SaveTuningFile(pb.toStdString(), b).ok);
    const Run r = dat({"diff", pa, pb});
    QCOMPARE(r.exitCode, 1);
    // Empty lines are dropped, so blank lines between groups are not part of what is checked.
    const QStringList lines = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
    // The complete list is compared, so an extra line fails too. Carried bytes come after the
    // named groups, in order of offset: byte 0 before byte 130, though it was changed last.
    QCOMPARE(lines, (QStringList{"High Power (GGL)", "  point 3: 0 -> 1000", "Digital Deviation (ST)",
                                 "  Mod2 point 3: 0 -> 200", "Carried bytes", "  byte 0: 0x00 -> 0x01",
                                 "  byte 130: 0x00 -> 0x12"}));
}

void TestCorvaneDat::unpackPackRoundTrip() {
    QByteArray image(209, '\0');
    // Multiplying by 7 and keeping the low eight bits gives 209 different values, for example 37 *
    // 7 = 259 becomes 3. A byte that is moved, swapped or dropped therefore cannot go unnoticed.
    for (int i = 0; i < 209; ++i) image[i] = static_cast<char>(i * 7);
    // pack reads the bare image from standard input and writes a complete file to standard output,
    // while unpack takes a path; hence the detour through packed.dat.
    const Run packed = dat({"pack"}, image);
    QCOMPARE(packed.exitCode, 0);
    const QString path = write("packed.dat", packed.out);
    const Run unpacked = dat({"unpack", path});
    QCOMPARE(unpacked.exitCode, 0);
    QCOMPARE(unpacked.out, image);
    // pack writes exactly what the program's own save writes.
    TuningImage img;
    img.setBytes(testbytes::fromQ(image));
    ByteArray expected;
    QVERIFY(EncodeTuningFile(img, expected));
    QCOMPARE(packed.out, testbytes::toQ(expected));
}

void TestCorvaneDat::bareCodecRoundTrip() {
    const QByteArray input = QByteArray("aaaaaaab");
    const Run enc = dat({"encode"}, input);
    QCOMPARE(enc.exitCode, 0);
    // The exact stream is pinned because a round trip alone would still pass if encoder and
    // decoder changed together and stopped reading existing files.
    QCOMPARE(enc.out.toHex(' ').toUpper(), QByteArray("00 00 05 61 00 00 07 7F 62 01"));
    const Run dec = dat({"decode"}, enc.out);
    QCOMPARE(dec.exitCode, 0);
    QCOMPARE(dec.out, input);
}

void TestCorvaneDat::badInput_data() {
    QTest::addColumn<QStringList>("args");   // "@name" stands for a fixture file
    QTest::addColumn<QByteArray>("fixture");
    QTest::addColumn<QByteArray>("stdinBytes");
    QTest::addColumn<QString>("complaint");
    // A valid record of 225 bytes with a six-byte signature at its start. Rows replace just those
    // six bytes, so length and contents stay right and only the signature can be the cause of the
    // complaint.
    const QByteArray record = testbytes::toQ(BuildTuningFileRecord(TuningImage{}));
    QTest::newRow("wrong signature") << QStringList{"show", "@f"}
                                     << encoded("XXXXXX" + record.mid(6)) << QByteArray()
                                     << "wrong signature";
    // Shows that the signature is compared with regard to case.
    QTest::newRow("lower-case signature") << QStringList{"unpack", "@f"}
                                          << encoded("slqfeo" + record.mid(6)) << QByteArray()
                                          << "wrong signature";
    QTest::newRow("record of 226 bytes") << QStringList{"show", "@f"} << encoded(record + "x")
                                         << QByteArray() << "not 225 bytes";
    // The length is passed explicitly because the bytes include zeros, at which a plain string
    // conversion would end.
    QTest::newRow("stream that does not decode") << QStringList{"show", "@f"}
                                                 << QByteArray("\x00\x10\x00\x61\x01", 5)
                                                 << QByteArray() << "does not decode";
    QTest::newRow("empty file") << QStringList{"show", "@f"} << QByteArray() << QByteArray()
                                << "does not decode";
    // The path is given directly instead of by placeholder, so the fixture column has no effect on
    // this row.
    QTest::newRow("missing file") << QStringList{"show", "/nonexistent/x.dat"} << QByteArray()
                                  << QByteArray() << "cannot be read";
    // The first file is good, so this shows that the tool checks the second one before it prints
    // anything.
    QTest::newRow("second file of a diff is bad")
        << QStringList{"diff", "@good", "@f"} << encoded("XXXXXX" + record.mid(6)) << QByteArray()
        << "wrong signature";
    QTest::newRow("image of 208 bytes") << QStringList{"pack"} << QByteArray()
                                        << QByteArray(208, 'a') << "209 bytes, got 208";
    QTest::newRow("bare stream that does not decode") << QStringList{"decode"} << QByteArray()
                                                      << QByteArray("\x00\x00\x09\x01", 4)
                                                      << "does not decode";
    // One byte over the limit, the smallest size that must be refused. The complaint starts with a
    // colon because the file name comes before it.
    QTest::newRow("file larger than any tuning data file")
        << QStringList{"show", "@f"} << QByteArray(int(kMaxDecodedFile) + 1, 'x') << QByteArray()
        << ": too large for a tuning data file";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << QByteArray() << QByteArray()
                                     << "usage:";
    QTest::newRow("no arguments") << QStringList{} << QByteArray() << QByteArray() << "usage:";
}

void TestCorvaneDat::badInput() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, fixture);
    QFETCH(QByteArray, stdinBytes);
    QFETCH(QString, complaint);
    // Written for every row, even those that never name it, which keeps the rows uniform.
    const QString bad = write("bad.dat", fixture);
    QString good;
    {
        good = m_dir.filePath("good.dat");
        QVERIFY(SaveTuningFile(good.toStdString(), TuningImage{}).ok);
    }
    for (QString& a : args) {
        if (a == "@f") a = bad;
        if (a == "@good") a = good;
    }
    const Run r = dat(args, stdinBytes);
    QCOMPARE(r.exitCode, 2);
    // A failed command must leave standard output empty, so that a redirected file never holds a
    // partial result.
    QVERIFY2(r.out.isEmpty(), r.out.constData());
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(err.contains(complaint), qPrintable(err));
    // Rows that work on standard input or fail on usage have no fixture path to name, and the
    // usage text may run over several lines.
    if (args.contains(bad)) {
        QVERIFY2(err.contains(bad), qPrintable(err));  // names the file
        QCOMPARE(err.count('\n'), 1);                  // one line
    }
}

// Asked for, help and version go to standard output with exit status 0, so
// that `corvane-dat --help | less` and scripts work.
void TestCorvaneDat::helpAndVersion_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");  // the whole output, or its first line for help
    const QString usage = "usage: corvane-dat show FILE.dat...";
    QTest::newRow("--help") << QStringList{"--help"} << usage;
    QTest::newRow("-h") << QStringList{"-h"} << usage;
    // The version comes from the build's macro, joined to the literals at compile time, so a new
    // version needs no change here.
    QTest::newRow("--version") << QStringList{"--version"}
                               << QStringLiteral("corvane-dat " CORVANE_VERSION "\n");
}

void TestCorvaneDat::helpAndVersion() {
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    const Run r = dat(args);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    const QString out = QString::fromUtf8(r.out);
    // The version is compared whole, including its newline, since scripts may read it. For help
    // only the first line and the command names are fixed, so the wording in between may change.
    if (args[0] == "--version") {
        QCOMPARE(out, expected);
    } else {
        QCOMPARE(out.section('\n', 0, 0), expected);
        for (const char* command : {"diff", "unpack", "pack", "encode", "decode", "--version"}) {
            QVERIFY2(out.contains(command), qPrintable(out));
        }
    }
}

void TestCorvaneDat::manyFiles_data() {
    QTest::addColumn<QStringList>("args");      // "@name" stands for a fixture file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("inOrder");   // lines standard output holds, in this order
    QTest::addColumn<int>("lines");             // lines on standard output; -1: any number
    QTest::addColumn<QString>("badFile");       // the one file named on standard error, if any
    // One row per value the window's Export names: every editor value and value box.
    const int rows = static_cast<int>(ValueSlots().size());
    const QString rowA = "@a,S1234,GGL,point 3,420.225000,1000";
    const QString rowB = "@b,S5678,GGL,point 3,420.225000,1100";
    QTest::newRow("show, three files") << QStringList{"show", "@a", "@b", "@a2"} << 0
                                       << QStringList{"File: @a", "File: @b", "File: @a2"} << -1 << "";
    // A bad file is reported and skipped; the files after it are still shown, and the status is 2
    // all the same.
    QTest::newRow("show, a bad file among good ones")
        << QStringList{"show", "@a", "@bad", "@b"} << 2 << QStringList{"File: @a", "File: @b"} << -1 << "@bad";
    // With more than two files, a heading tells which file is compared with the first. @a2 holds
    // the same values as @a.
    QTest::newRow("diff, the first against each other")
        << QStringList{"diff", "@a", "@b", "@a2", "@c"} << 1
        << QStringList{"File: @b (against @a)", "  point 3: 1000 -> 1100", "File: @c (against @a)",
                       "  point 3: 1000 -> 1200"}
        << -1 << "";
    QTest::newRow("diff, all equal") << QStringList{"diff", "@a", "@a2", "@a2"} << 0 << QStringList{} << 0 << "";
    // Differences alone would give 1; the file that failed takes precedence and makes it 2.
    QTest::newRow("diff, a bad file among good ones")
        << QStringList{"diff", "@a", "@bad", "@b"} << 2
        << QStringList{"File: @b (against @a)", "  point 3: 1000 -> 1100"} << -1 << "@bad";
    // Without its first file a diff has nothing to compare the others with, so it prints nothing
    // even though they are good.
    QTest::newRow("diff, the first file bad") << QStringList{"diff", "@bad", "@a", "@b"} << 2 << QStringList{}
                                              << 0 << "@bad";
    QTest::newRow("export, CSV in the order given")
        << QStringList{"export", "@b", "@a"} << 0
        << QStringList{"file,serial,group,point,label,value", "@b,S5678,SF,TX,,0", rowB,
                       "@b,S5678,ST,Mod2 point 7,460.225000,0", "@b,S5678,SQ0K,PK(Narrow),,0",
                       "@b,S5678,1846,TX Power Value,,0", "@b,S5678,1846,Digital Echo,,0",
                       "@a,S1234,SF,TX,,0", rowA}
        << 1 + 2 * rows << "";
    QTest::newRow("export, a bad file among good ones")
        << QStringList{"export", "@a", "@bad", "@b"} << 2 << QStringList{rowA, rowB} << 1 + 2 * rows << "@bad";
    // The comma is in the real file name, x,y.dat, so the path must be quoted to stay one cell.
    QTest::newRow("export, a file name that needs quoting")
        << QStringList{"export", "@comma"} << 0 << QStringList{"\"@comma\",S1234,GGL,point 3,420.225000,1000"}
        << 1 + rows << "";
    QTest::newRow("export --json") << QStringList{"export", "--json", "@a", "@b"} << 0
                                   << QStringList{"{\"file\":\"@a\",\"serial\":\"S1234\",\"group\":\"GGL\","
                                                  "\"point\":\"point 3\",\"label\":\"420.225000\",\"value\":1000}"}
                                   << 2 * rows << "";
    QTest::newRow("export without files") << QStringList{"export", "--json"} << 2 << QStringList{} << 0 << "";
    // Nothing on standard output without a file that loads; the header only before one.
    QTest::newRow("export, only a bad file") << QStringList{"export", "@bad"} << 2 << QStringList{} << 0 << "@bad";
    QTest::newRow("export --json, only a bad file")
        << QStringList{"export", "--json", "@bad"} << 2 << QStringList{} << 0 << "@bad";
    // The header is held back until a file loads, so a bad file in front delays it but does not
    // suppress it.
    QTest::newRow("export, a bad file first")
        << QStringList{"export", "@bad", "@a"} << 2
        << QStringList{"file,serial,group,point,label,value", rowA} << 1 + rows << "@bad";
}

void TestCorvaneDat::manyFiles() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QStringList, inOrder);
    QFETCH(int, lines);
    QFETCH(QString, badFile);
    // Band 400..470; the files differ in their serial number and GGL point 3.
    auto image = [](const char* serial, int ggl3) {
        TuningImage img;
        img.setByte(149, 40);
        img.setByte(151, 47);
        for (std::size_t i = 0; i < 5; ++i) img.setByte(9 + i, static_cast<std::uint8_t>(serial[i]));
        img.setWordLE(81, static_cast<std::uint16_t>(ggl3));
        return img;
    };
    std::map<QString, QString> paths;
    // Records the path under the placeholder as well as writing the file, which is what lets
    // expand translate the table's names later.
    auto save = [&](const QString& name, const QString& file, const TuningImage& img) {
        paths[name] = m_dir.filePath(file);
        QVERIFY(SaveTuningFile(paths[name].toStdString(), img).ok);
    };
    save("@a", "a.dat", image("S1234", 1000));
    save("@a2", "a2.dat", image("S1234", 1000));
    save("@b", "b.dat", image("S5678", 1100));
    save("@c", "c.dat", image("S9999", 1200));
    save("@comma", "x,y.dat", image("S1234", 1000));
    const QByteArray record = testbytes::toQ(BuildTuningFileRecord(TuningImage{}));
    paths["@bad"] = write("bad.dat", encoded("XXXXXX" + record.mid(6)));
    // Replaces placeholders anywhere in a text, so arguments and expected lines can use the same
    // short names although the directory differs from run to run. If "@b" were replaced before
    // "@bad", the result would be the path of b.dat followed by "ad".
    auto expand = [&](QString text) {
        // Reverse order puts a name before its prefixes ("@a2" before "@a").
        for (auto it = paths.rbegin(); it != paths.rend(); ++it) text.replace(it->first, it->second);
        return text;
    };
    for (QString& a : args) a = expand(a);

    const Run r = dat(args);
    QCOMPARE(r.exitCode, exitCode);
    const QStringList out = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
    // The exact count catches surplus rows, which the search for single lines below would pass
    // over.
    if (lines >= 0) QCOMPARE(out.size(), lines);
    qsizetype at = 0;
    for (const QString& needle : inOrder) {
        const QString line = expand(needle);
        // Compares whole lines and starts after the previous hit, so the expected lines must come
        // in this order but may have others between them.
        const qsizetype found = out.indexOf(line, at);
        QVERIFY2(found >= 0, qPrintable("missing or out of order: " + line));
        at = found + 1;
    }
    const QString err = QString::fromUtf8(r.err);
    if (badFile.isEmpty()) {
        // Status 2 without a bad file is the usage case, where text on standard error is expected.
        if (exitCode != 2) QVERIFY2(err.isEmpty(), qPrintable(err));
    } else {
        QCOMPARE(err.count('\n'), 1);  // one line, naming the bad file
        QVERIFY2(err.contains(expand(badFile) + ": not a tuning data file"), qPrintable(err));
    }
    // Each line must parse as an object by itself; the output is one object per line, not a single
    // array.
    if (args.contains("--json")) {
        for (const QString& line : out) {
            QJsonParseError e{};
            QVERIFY2(QJsonDocument::fromJson(line.toUtf8(), &e).isObject(), qPrintable(line));
        }
    }
}

// A file name or serial number that a spreadsheet would run is written as
// text; the values stay numbers.
void TestCorvaneDat::exportCellsAreNoFormulas() {
    TuningImage img = LoadTuningFile(DEFAULT_DAT, LoadForm::Open).image;
    // The fifth character is the zero, which ends the serial number after "=9*9" and overwrites
    // what the default file had there.
    for (std::size_t i = 0; i < 5; ++i) img.setByte(9 + i, static_cast<std::uint8_t>("=9*9\0"[i]));
    QVERIFY(SaveTuningFile(m_dir.filePath("@SUM(1+1).dat").toStdString(), img).ok);
    // Started directly because the working directory has to be set: with a relative name the cell
    // begins with "@", whereas a full path would begin with a slash and not test the case.
    QProcess p;
    p.setWorkingDirectory(m_dir.path());
    p.start(DAT_EXE, {"export", "@SUM(1+1).dat"});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + static_cast<int>(ValueSlots().size()));
    for (const QString& line : lines.mid(1)) {
        // The apostrophe in front makes a spreadsheet take the cell as text. Both the file name
        // and the serial number need it.
        QVERIFY2(line.startsWith("'@SUM(1+1).dat,'=9*9,"), qPrintable(line));
        // The last cell must be bare digits, without apostrophe or quotes, so that it still counts
        // as a number.
        QVERIFY2(QRegularExpression(",\\d+$").match(line).hasMatch(), qPrintable(line));
    }
    // What Import reads of it is the values, as they were.
    const ImportResult back = ParseValues(lines.join('\n').toStdString());
    QVERIFY(back.ok());
    QCOMPARE(back.values.size(), ValueSlots().size());
}

void TestCorvaneDat::endlessStandardInput_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("pack") << "pack";
    QTest::newRow("encode") << "encode";
    QTest::newRow("decode") << "decode";
}

void TestCorvaneDat::endlessStandardInput() {
    // Standard input that never ends: the program must stop reading at the
    // size limit, say why and fail, holding little more than the limit. Run
    // directly to read the peak memory of this one child.
    QFETCH(QString, command);
    const QByteArray errPath = QFile::encodeName(m_dir.filePath("err.txt"));
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // /dev/zero never reports end of file, so only the tool's own limit can end the read.
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/zero", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, errPath + ".out",
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errPath, O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // The two arrays own the text that argv points to and must live until the spawn call returns.
    // The list has to end with a null pointer.
    const QByteArray exe(DAT_EXE);
    const QByteArray cmd = command.toUtf8();
    char* argv[] = {const_cast<char*>(exe.constData()), const_cast<char*>(cmd.constData()),
                    nullptr};
    pid_t pid = -1;
    // posix_spawn returns the error number itself, so 0 is the only success.
    QCOMPARE(posix_spawn(&pid, exe.constData(), &files, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&files);
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this child alone. Totals over all children would report the largest
    // one so far and could be spoiled by an earlier test.
    QCOMPARE(wait4(pid, &status, 0, &usage), pid);
    // Checked before the status is read, since the exit code has no meaning if a signal ended the
    // child.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 2);
    QFile err(QString::fromUtf8(errPath));
    QVERIFY(err.open(QIODevice::ReadOnly));
    QCOMPARE(err.readAll(),
             QByteArray("corvane-dat: standard input: too large for a tuning data file\n"));
    QCOMPARE(QFileInfo(QString::fromUtf8(errPath + ".out")).size(), qint64(0));
    // Reading all of it up to the codec's 64 MiB ceiling took over 130 MB.
    const long peakKiB = usage.ru_maxrss;
    QVERIFY2(peakKiB < 48 * 1024, qPrintable(QString("peak %1 KiB").arg(peakKiB)));
}

void TestCorvaneDat::imageTextErrorsNameTheLine_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    // The first line is valid, so the error must count lines from 1 and name the second.
    QTest::newRow("unknown directive") << "byte 1 2\nfoo 1 2" << "line 2: unknown directive";
    // The image has 209 bytes, so 208 is the last valid offset and 209 the first one outside.
    QTest::newRow("offset outside") << "byte 209 1" << "line 1:";
    QTest::newRow("byte too big") << "byte 10 256" << "out of range";
    // Offset 208 is valid for a byte, but a word there would also need 209.
    QTest::newRow("word past the end") << "word 208 1" << "past offset 208";
    // The field length is given as 2 and the text has three characters; it must be refused, not
    // cut short.
    QTest::newRow("text too long") << "text 9 2 ABC" << "longer than its field";
    QTest::newRow("big-endian word elsewhere") << "wordbe 70 1" << "offset 74";
}

void TestCorvaneDat::imageTextErrorsNameTheLine() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    TuningImage img;
    const PlainResult<void> parsed = ParseImageText(text.toStdString(), img);
    QVERIFY(!parsed);
    const std::string why = parsed.error();
    // Only a fragment is compared, so the rest of the message may be reworded.
    QVERIFY2(QString::fromStdString(why).contains(error), why.c_str());
}

// Needs no display, since it creates an application object without a GUI. The include after it
// brings in the meta-object code, which a Q_OBJECT class defined in a source file requires.
QTEST_GUILESS_MAIN(TestCorvaneDat)
#include "test_corvane_dat.moc"
