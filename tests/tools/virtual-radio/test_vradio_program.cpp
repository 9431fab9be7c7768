// The built corvane-virtual-radio on a real pseudo-terminal, opened, closed
// and reopened as Corvane Tune does for every run.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "link/frames.h"
#include "model/catalogue.h"
#include "storage/data_file.h"

using namespace corvane;

namespace {

constexpr int kDeadlineMs = 10000;

TuningImage patternImage(int seed) {
    TuningImage image;
    for (std::size_t i = 0; i < TuningImage::kSize; ++i) {
        image.setByte(i, static_cast<std::uint8_t>(i * 37 + static_cast<std::size_t>(seed)));
    }
    return image;
}

QByteArray toQ(const ByteArray& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

QByteArray blockOf(const TuningImage& image) {
    const auto block = image.block();
    return QByteArray(reinterpret_cast<const char*>(block.data()),
                      static_cast<qsizetype>(block.size()));
}

const QByteArray kReadRequest = QByteArray::fromHex(
    "68210200"
    "85DE"
    "0000"
    "10");

// The serial line as the tool opens it: raw, 57600 baud, 8N2.
class Line {
  public:
    explicit Line(const QString& path) {
        m_fd =
            ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) return;
        termios tio{};
        ::tcgetattr(m_fd, &tio);
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, B57600);
        tio.c_cflag |= CSTOPB | CLOCAL | CREAD;
        ::tcsetattr(m_fd, TCSANOW, &tio);
        ::tcflush(m_fd, TCIOFLUSH);
    }
    ~Line() { close(); }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    void close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    // Writes everything, waiting for room on the line up to the deadline.
    bool send(const QByteArray& bytes, int deadlineMs = kDeadlineMs) {
        QDeadlineTimer deadline(deadlineMs);
        qsizetype done = 0;
        while (done < bytes.size() && !deadline.hasExpired()) {
            const ssize_t n =
                ::write(m_fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (n > 0) {
                done += n;
                continue;
            }
            pollfd pfd{m_fd, POLLOUT, 0};
            ::poll(&pfd, 1, static_cast<int>(deadline.remainingTime()));
        }
        return done == bytes.size();
    }
    // Reads until `count` bytes came or the deadline passed.
    QByteArray receive(qsizetype count, int deadlineMs = kDeadlineMs) {
        QByteArray got;
        QDeadlineTimer deadline(deadlineMs);
        while (got.size() < count && !deadline.hasExpired()) {
            pollfd pfd{m_fd, POLLIN, 0};
            if (::poll(&pfd, 1, static_cast<int>(deadline.remainingTime())) <= 0) continue;
            char buf[512];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0) got.append(buf, n);
        }
        return got;
    }
    // True when nothing more arrives within `ms` (used only to show an absence).
    bool quietFor(int ms) {
        pollfd pfd{m_fd, POLLIN, 0};
        return ::poll(&pfd, 1, ms) == 0;
    }

  private:
    int m_fd = -1;
};

// A tuning data file in `dir` with the band 400..470 MHz and the serial
// `serial`, the image it holds in `image`; its path.
QString writeBandImage(const QTemporaryDir& dir, const char* serial, TuningImage& image) {
    for (std::size_t i = 0; i < 5 && serial[i] != '\0'; ++i) {
        image.setByte(9 + i, static_cast<std::uint8_t>(serial[i]));
    }
    image.setByte(149, 40);
    image.setByte(151, 47);
    ByteArray file;
    EncodeTuningFile(image, file);
    QFile f(dir.filePath("radio.dat"));
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(toQ(file));
    return f.fileName();
}

// A GGL live-tuning frame setting point 2 to `value`.
QByteArray tuneGglPoint2(TuningImage image, int value) {
    image.setByte(76, 2);
    image.setWordLE(79, static_cast<std::uint16_t>(value));
    return toQ(BuildRequestFrame(kind::TuneGGL, kToRadio, image, {40, 0}));
}

// A SCPI session with the instrument on loopback TCP.
class Scpi {
  public:
    // Connects to the port the program's output names; false when it names none.
    bool connect(const QString& programOutput) {
        const qsizetype at = programOutput.indexOf("instrument on 127.0.0.1:");
        if (at < 0) return false;
        const int port = programOutput.mid(at + 24).section('\n', 0, 0).toInt();
        if (port <= 0) return false;
        m_socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
        return m_socket.waitForConnected(kDeadlineMs);
    }
    void tell(const QByteArray& line) {
        m_socket.write(line + "\n");
        m_socket.flush();
    }
    QString ask(const QByteArray& line) {
        tell(line);
        QDeadlineTimer deadline(kDeadlineMs);
        while (!m_socket.canReadLine() && !deadline.hasExpired()) m_socket.waitForReadyRead(100);
        return QString::fromLatin1(m_socket.readLine()).trimmed();
    }

  private:
    QTcpSocket m_socket;
};

// The program under test, with its output collected line by line.
class Radio {
  public:
    // `program` other than the radio: a shell that starts it (see pathsKeepTheirBytes).
    bool start(const QStringList& args, const QString& program = QStringLiteral(VRADIO_EXE)) {
        m_process.setProgram(program);
        m_process.setArguments(args);
        m_process.start();
        return m_process.waitForStarted(kDeadlineMs);
    }
    // Starts the radio on a link in a folder of its own, `args` after the link.
    bool startOnOwnLink(const QStringList& args) {
        return m_dir.isValid() && start(QStringList{"--link", link()} + args);
    }
    QString link() const { return m_dir.filePath("radio"); }
    // Waits until a line of standard output contains `text`.
    bool waitForLine(const QString& text, int deadlineMs = kDeadlineMs) {
        QDeadlineTimer deadline(deadlineMs);
        for (;;) {
            m_out += QString::fromUtf8(m_process.readAllStandardOutput());
            if (m_out.contains(text)) return true;
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) return false;
            m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        }
    }
    bool stop() {
        m_process.terminate();
        return m_process.waitForFinished(kDeadlineMs);
    }
    // Processor time the program has used so far, in milliseconds.
    qint64 cpuMs() const {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
        if (!stat.open(QIODevice::ReadOnly)) return -1;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        const qint64 ticks = fields.value(11).toLongLong() + fields.value(12).toLongLong();
        return ticks * 1000 / ::sysconf(_SC_CLK_TCK);
    }
    QProcess& process() { return m_process; }
    const QString& output() const { return m_out; }

  private:
    QTemporaryDir m_dir;  // outlives the program, which makes its link inside
    QProcess m_process;
    QString m_out;
};

}  // namespace

class TestVradioProgram : public QObject {
    Q_OBJECT

  private slots:
    void servesAcrossReopens();
    void pathsKeepTheirBytes();
    void serialReplacesTheImages();
    void survivesFlood();
    void dropsRepliesOfClosedLine();
    void timesReplies_data();
    void timesReplies();
    void instrumentMeasuresTheLastChange();
    void instrumentMeasuresTheRadioTunedOnTheAir();
    void refusesToStart_data();
    void refusesToStart();
    void helpAndVersion_data();
    void helpAndVersion();
};

void TestVradioProgram::servesAcrossReopens() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath("radio");
    const QString imageFile = dir.filePath("start.dat");
    const TuningImage startImage = patternImage(11);
    QVERIFY(SaveTuningFile(imageFile.toStdString(), startImage).ok);
    // A stale link from an earlier run is replaced.
    QVERIFY(QFile::link(dir.filePath("gone"), link));

    Radio radio;
    QVERIFY(radio.start({"--link", link, "--image", imageFile}));
    QVERIFY2(radio.waitForLine("listening on " + link + " -> /dev/pts/"),
             qPrintable(radio.output()));
    QVERIFY(QFileInfo(link).symLinkTarget().startsWith("/dev/pts/"));

    // Two runs, each opening and closing the line; the first leaves a torn frame behind.
    for (int run = 0; run < 2; ++run) {
        Line line(link);
        QVERIFY(line.isOpen());
        QVERIFY(line.send(kReadRequest));
        const QByteArray reply = line.receive(207);
        QCOMPARE(reply.size(), 207);
        QCOMPARE(reply.front(), '\x68');
        QCOMPARE(reply.back(), '\x10');
        QCOMPARE(reply.mid(8, 198).toHex(' '), blockOf(startImage).toHex(' '));
        if (run == 0) {
            QVERIFY(line.send(
                toQ(BuildRequestFrame(kind::TuneGGL, kToRadio, startImage, {})).left(11)));
            QVERIFY2(radio.waitForLine("#1 read, checksum ok"), qPrintable(radio.output()));
            line.close();
            QVERIFY2(radio.waitForLine("dropped 11 bytes of an unfinished frame"),
                     qPrintable(radio.output()));
        }
    }

    // While nobody holds the line the radio waits without spinning.
    const qint64 cpuBefore = radio.cpuMs();
    QElapsedTimer idle;
    idle.start();
    QTest::qWait(300);  // a measured interval, not a wait for an event
    const qint64 cpuUsed = radio.cpuMs() - cpuBefore;
    QVERIFY2(cpuUsed * 2 < idle.elapsed(), qPrintable(QString("%1 ms of CPU").arg(cpuUsed)));

    {
        const TuningImage written = patternImage(99);
        Line line(link);
        QVERIFY(line.isOpen());
        QVERIFY(line.send(toQ(BuildRequestFrame(kind::WholeImage, kToRadio, written, {}))));
        const QByteArray ack = line.receive(9);
        QCOMPARE(ack.size(), 9);
        QCOMPARE(ack.front(), '\x68');
        QCOMPARE(ack.back(), '\x10');
        // A live-tuning frame gets no reply; the read after it sees both changes.
        TuningImage tuned = written;
        tuned.setByte(141, 4);
        for (std::size_t p = 0; p < 7; ++p) tuned.setByte(142 + p, p == 3 ? 66 : 0);
        QVERIFY(line.send(toQ(BuildRequestFrame(kind::TuneSQ0K, kToRadio, tuned, {}))));
        QVERIFY(line.send(kReadRequest));
        const QByteArray reply = line.receive(207);
        QCOMPARE(reply.size(), 207);
        QCOMPARE(reply.mid(8, 198).toHex(' '), blockOf(tuned).toHex(' '));
        QVERIFY(line.quietFor(50));
    }
    QVERIFY2(radio.waitForLine("#3 write: 198 bytes, checksum ok, reply 9 bytes"),
             qPrintable(radio.output()));
    QVERIFY(radio.output().contains("#4 TuneSQ0K point 4: 0 0 0 66 0 0 0, checksum ok, no reply"));

    QVERIFY(radio.stop());
    QCOMPARE(radio.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(radio.process().exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(!QFileInfo::exists(link));
}

// --link and --image name files by their bytes, UTF-8 or not (the shell's
// printf makes the names: a QProcess argument is Unicode).
void TestVradioProgram::pathsKeepTheirBytes() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const TuningImage startImage = patternImage(23);
    QVERIFY(SaveTuningFile((folder + "start\xfe.dat").toStdString(), startImage).ok);
    Radio radio;
    QVERIFY(radio.start({"-c",
                         "cd \"$1\" && exec \"$0\" --link \"$(printf 'radio\\377')\" "
                         "--image \"$(printf 'start\\376.dat')\"",
                         VRADIO_EXE, dir.path()},
                        "sh"));
    QVERIFY2(radio.waitForLine(" -> /dev/pts/"), qPrintable(radio.output()));
    char target[256] = {};
    const QByteArray link = folder + "radio\xff";
    QVERIFY(::readlink(link.constData(), target, sizeof target - 1) > 0);
    Line line(QString::fromLocal8Bit(target));
    QVERIFY(line.isOpen());
    QVERIFY(line.send(kReadRequest));
    QCOMPARE(line.receive(207).mid(8, 198).toHex(' '), blockOf(startImage).toHex(' '));
    line.close();
    QVERIFY(radio.stop());
    QCOMPARE(radio.process().exitCode(), 0);
    char gone[8];
    QCOMPARE(::readlink(link.constData(), gone, sizeof gone), ssize_t(-1));  // removed again
    QVERIFY(::unlink((folder + "start\xfe.dat").constData()) == 0);  // Qt cannot remove it
}

// --serial plays another radio from the same image: only the serial number
// field changes, in the reply and in the start-up line.
void TestVradioProgram::serialReplacesTheImages() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath("radio");
    const QString imageFile = dir.filePath("start.dat");
    TuningImage startImage = patternImage(5);
    QVERIFY(startImage.setTextField(kInfoFields[0].offset, kInfoFields[0].length, "R0042"));
    QVERIFY(SaveTuningFile(imageFile.toStdString(), startImage).ok);

    Radio radio;
    QVERIFY(radio.start({"--link", link, "--image", imageFile, "--serial", "Q7"}));
    QVERIFY2(radio.waitForLine("; radio: serial number \"Q7\", model"), qPrintable(radio.output()));
    Line line(link);
    QVERIFY(line.isOpen());
    QVERIFY(line.send(kReadRequest));
    const QByteArray reply = line.receive(207);
    QCOMPARE(reply.size(), 207);
    TuningImage expected = startImage;
    QVERIFY(expected.setTextField(kInfoFields[0].offset, kInfoFields[0].length, "Q7"));
    QCOMPARE(reply.mid(8, 198).toHex(' '), blockOf(expected).toHex(' '));
    QVERIFY(radio.stop());
}

// Junk and torn frames by the hundred kilobytes: the radio goes on serving.
void TestVradioProgram::survivesFlood() {
    Radio radio;
    QVERIFY(radio.startOnOwnLink({"--quiet"}));
    const QString link = radio.link();
    QVERIFY2(radio.waitForLine("listening on"), qPrintable(radio.output()));
    QByteArray flood;
    quint32 x = 12345;
    for (int i = 0; i < 256 * 1024; ++i) {
        x = x * 1103515245u + 12345u;
        flood.append(static_cast<char>(x >> 24));
    }
    flood += QByteArray::fromHex("68210100").repeated(4096);
    // Ends inside a write frame; the zeros after it finish whatever is unfinished.
    flood += QByteArray::fromHex(
                 "6821010000"
                 "00C600") +
             QByteArray(150, '\x68');
    flood += QByteArray(256, '\0');
    for (int run = 0; run < 2; ++run) {
        Line line(link);
        QVERIFY(line.isOpen());
        QVERIFY(line.send(flood));
        QVERIFY(line.send(kReadRequest));
        const QByteArray reply = line.receive(207);
        QCOMPARE(reply.size(), 207);
        QCOMPARE(reply.front(), '\x68');
        QCOMPARE(reply.back(), '\x10');
    }
    QVERIFY(radio.stop());
    QCOMPARE(radio.process().exitCode(), 0);
}

// A reply due after the line was closed belongs to a run that has ended: it
// is never sent, not even to the next opener.
void TestVradioProgram::dropsRepliesOfClosedLine() {
    Radio radio;
    QVERIFY(radio.startOnOwnLink({"--fault", "late:150"}));
    const QString link = radio.link();
    QVERIFY2(radio.waitForLine("listening on"), qPrintable(radio.output()));
    {
        Line line(link);
        QVERIFY(line.send(kReadRequest));
        QVERIFY2(radio.waitForLine("#1 read"), qPrintable(radio.output()));
    }
    QVERIFY2(radio.waitForLine("line closed: 207 reply bytes not sent"),
             qPrintable(radio.output()));
    Line line(link);
    QVERIFY(line.send(kReadRequest));
    QCOMPARE(line.receive(207).size(), 207);
    QVERIFY(line.quietFor(200));
    QVERIFY(radio.stop());
}

void TestVradioProgram::timesReplies_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("atLeastMs");
    // 207 bytes of 11 bits at 57600 baud take about 40 ms on a real line.
    QTest::newRow("line speed") << QStringList{"--line-speed"} << 35;
    QTest::newRow("late") << QStringList{"--fault", "late:300"} << 300;
    QTest::newRow("late at line speed")
        << QStringList{"--fault", "late:100", "--line-speed"} << 135;
}

void TestVradioProgram::timesReplies() {
    QFETCH(QStringList, args);
    QFETCH(int, atLeastMs);
    Radio radio;
    QVERIFY(radio.startOnOwnLink(QStringList{"--quiet"} + args));
    const QString link = radio.link();
    QVERIFY2(radio.waitForLine("listening on"), qPrintable(radio.output()));

    Line line(link);
    QVERIFY(line.isOpen());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(line.send(kReadRequest));
    const QByteArray reply = line.receive(207);
    const qint64 took = clock.elapsed();
    QCOMPARE(reply.size(), 207);
    QCOMPARE(reply.front(), '\x68');
    QCOMPARE(reply.back(), '\x10');
    QVERIFY2(took >= atLeastMs, qPrintable(QString("reply took %1 ms").arg(took)));
    QVERIFY(radio.stop());
    QCOMPARE(radio.process().exitCode(), 0);
}

// The instrument on loopback TCP reads the value a live-tuning frame set just
// before the query, even while the line is opened for each frame.
void TestVradioProgram::instrumentMeasuresTheLastChange() {
    QTemporaryDir dir;
    const QString link = dir.filePath("radio");
    TuningImage image;
    const QString imageFile = writeBandImage(dir, "P0042", image);
    QVERIFY(!imageFile.isEmpty());

    Radio radio;
    QVERIFY(radio.start({"--link", link, "--image", imageFile, "--instrument", "0"}));
    QVERIFY(radio.waitForLine("listening on"));
    Scpi scpi;
    QVERIFY2(scpi.connect(radio.output()), qPrintable(radio.output()));
    QCOMPARE(scpi.ask("*IDN?"), QString("Corvane,Virtual Test Set,VTS-P0042,1.0"));
    scpi.tell("FREQ 410.225 MHZ");
    QCOMPARE(scpi.ask("SYST:ERR?"), QString("0,\"No error\""));

    double last = -1.0;
    for (int value : {800, 1600, 2400, 3200}) {
        Line line(link);
        QVERIFY(line.isOpen());
        QVERIFY(line.send(tuneGglPoint2(image, value)));
        // Asked at once: the answer follows the frame just written.
        const double watts = scpi.ask("MEAS:POW?").toDouble();
        QVERIFY2(watts > last + 0.2, qPrintable(QString("%1 W at %2").arg(watts).arg(value)));
        last = watts;
        line.close();
    }
    QVERIFY(radio.waitForLine("instrument: MEAS:POW? -> "));
    QVERIFY(radio.stop());
}

// Two programs on one air: the instrument of the first reads whichever radio
// was live-tuned last, each with its own serial's curve, and who it is stays.
void TestVradioProgram::instrumentMeasuresTheRadioTunedOnTheAir() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString air = dir.filePath("air");
    TuningImage image;
    const QString imageFile = writeBandImage(dir, "P0042", image);
    QVERIFY(!imageFile.isEmpty());

    Radio a;
    QVERIFY(a.startOnOwnLink({"--image", imageFile, "--serial", "A0001", "--instrument", "0",
                              "--air", air}));
    QVERIFY2(a.waitForLine("listening on"), qPrintable(a.output()));
    QVERIFY2(a.output().contains("on the air as " + air + "/radio.air"), qPrintable(a.output()));
    Radio b;
    QVERIFY(b.start({"--link", dir.filePath("radio-b"), "--image", imageFile, "--serial", "B0002",
                     "--air", air}));
    QVERIFY2(b.waitForLine("listening on"), qPrintable(b.output()));
    QVERIFY(QFile::exists(air + "/radio-b.air"));

    Scpi scpi;
    QVERIFY2(scpi.connect(a.output()), qPrintable(a.output()));
    scpi.tell("FREQ 410.225 MHZ");
    const auto tune = [](const QString& link, const QByteArray& frame) {
        Line line(link);
        return line.isOpen() && line.send(frame);
    };
    // Point 2 low on A, high on B: each reading is far from the other's.
    QVERIFY(tune(a.link(), tuneGglPoint2(image, 800)));
    const double onA = scpi.ask("MEAS:POW?").toDouble();
    QVERIFY(tune(dir.filePath("radio-b"), tuneGglPoint2(image, 3200)));
    QVERIFY2(b.waitForLine("#1 TuneGGL point 2"), qPrintable(b.output()));
    const double onB = scpi.ask("MEAS:POW?").toDouble();
    QVERIFY2(onB > onA * 2 + 0.5, qPrintable(QString("A %1 W, B %2 W").arg(onA).arg(onB)));
    QCOMPARE(scpi.ask("*IDN?"), QString("Corvane,Virtual Test Set,VTS-A0001,1.0"));

    // The same value on B as A had: B's own curve, not A's reading.
    QVERIFY(tune(dir.filePath("radio-b"), tuneGglPoint2(image, 800)));
    QVERIFY2(b.waitForLine("#2 TuneGGL point 2"), qPrintable(b.output()));
    const double bAt800 = scpi.ask("MEAS:POW?").toDouble();
    QVERIFY2(std::fabs(bAt800 - onA) > 0.05 * onA,
             qPrintable(QString("A %1 W, B %2 W at the same value").arg(onA).arg(bAt800)));

    // Back to A: its reading again, B's higher value left behind.
    QVERIFY(tune(a.link(), tuneGglPoint2(image, 800)));
    const double again = scpi.ask("MEAS:POW?").toDouble();
    QVERIFY2(std::fabs(again - onA) < 0.05 * onA,
             qPrintable(QString("A %1 W, then %2 W").arg(onA).arg(again)));

    QVERIFY(b.stop());
    QVERIFY(!QFile::exists(air + "/radio-b.air"));
    QVERIFY(QFile::exists(air + "/radio.air"));
    QVERIFY(a.stop());
    QVERIFY(!QFile::exists(air + "/radio.air"));
}

void TestVradioProgram::refusesToStart_data() {
    QTest::addColumn<QString>("atLink");  // what lies at the link path: "file", "dir" or ""
    QTest::addColumn<QString>("image");   // an --image file: "junk", "missing" or ""
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("message");
    QTest::newRow("regular file at link") << "file"
                                          << "" << QStringList{} << "not a symbolic link";
    QTest::newRow("directory at link") << "dir"
                                       << "" << QStringList{} << "not a symbolic link";
    QTest::newRow("bad image file")
        << ""
        << "junk" << QStringList{} << "junk.dat: not a tuning data file";
    QTest::newRow("missing image file")
        << ""
        << "missing" << QStringList{} << "missing.dat: cannot read it";
    QTest::newRow("bad fault") << ""
                               << "" << QStringList{"--fault", "loud"}
                               << "unknown fault mode 'loud'";
    QTest::newRow("serial too long")
        << "" << "" << QStringList{"--serial", "R00420"} << "--serial needs 1 to 5 printable";
    QTest::newRow("serial with a blank")
        << "" << "" << QStringList{"--serial", "R 42"} << "--serial needs 1 to 5 printable";
    QTest::newRow("empty serial")
        << "" << "" << QStringList{"--serial="} << "--serial needs 1 to 5 printable";
    QTest::newRow("unknown option") << ""
                                    << "" << QStringList{"--baud"} << "unknown option '--baud'";
    QTest::newRow("option without its value")
        << "" << "" << QStringList{"--fault"} << "--fault needs a value";
    QTest::newRow("empty link") << "" << "" << QStringList{"--link="} << "--link needs a path";
    QTest::newRow("bad instrument port")
        << "" << "" << QStringList{"--instrument", "70000"} << "--instrument needs a TCP port";
    QTest::newRow("bad instrument fault")
        << "" << "" << QStringList{"--instrument", "0", "--instrument-fault", "mute"}
        << "unknown instrument fault 'mute'";
    QTest::newRow("instrument fault without an instrument")
        << "" << "" << QStringList{"--instrument-fault", "silent"}
        << "--instrument-fault needs --instrument PORT";
    QTest::newRow("empty air") << "" << "" << QStringList{"--air="} << "--air needs a folder";
    QTest::newRow("air at a device")
        << "" << "" << QStringList{"--air", "/dev/null"} << "--air: /dev/null is not a folder";
    QTest::newRow("instrument port taken")
        << "" << "" << QStringList{"--instrument", "TAKEN"} << "the instrument cannot listen on 127.0.0.1:";
}

void TestVradioProgram::refusesToStart() {
    QFETCH(QString, atLink);
    QFETCH(QString, image);
    QFETCH(QStringList, extra);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath("radio");
    const QByteArray keep = "someone else's file\n";
    if (atLink == "file") {
        QFile f(link);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(keep);
    } else if (atLink == "dir") {
        QVERIFY(QDir(dir.path()).mkdir("radio"));
    }
    QStringList args{"--link", link};
    if (!image.isEmpty()) {
        const QString path = dir.filePath(image + ".dat");
        if (image == "junk") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(64, '\x5a'));
        }
        args << "--image" << path;
    }

    // A port someone else listens on already.
    QTcpServer taken;
    if (extra.contains("TAKEN")) {
        QVERIFY(taken.listen(QHostAddress::LocalHost));
        extra.replaceInStrings("TAKEN", QString::number(taken.serverPort()));
    }
    Radio radio;
    QVERIFY(radio.start(args + extra));
    QVERIFY(radio.process().waitForFinished(kDeadlineMs));
    QCOMPARE(radio.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(radio.process().exitCode(), 2);
    const QString err = QString::fromUtf8(radio.process().readAllStandardError());
    QVERIFY2(err.contains(message), qPrintable(err));

    const QFileInfo info(link);
    QVERIFY(!info.isSymLink());
    if (atLink == "file") {
        QFile f(link);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), keep);
    } else if (atLink == "dir") {
        QVERIFY(info.isDir());
    } else {
        QVERIFY(!info.exists());
    }
}

// Help and version go to standard output with exit status 0 and the radio does
// not start: no link is made, even when other options come first.
void TestVradioProgram::helpAndVersion_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");  // the whole output, or its first line for help
    const QString usage = "usage: corvane-virtual-radio [--link PATH]";
    QTest::newRow("--help") << QStringList{"--help"} << usage;
    QTest::newRow("-h after other options") << QStringList{"--line-speed", "-h"} << usage;
    QTest::newRow("--version") << QStringList{"--version"}
                               << QStringLiteral("corvane-virtual-radio " CORVANE_VERSION "\n");
    QTest::newRow("--version after other options")
        << QStringList{"--fault", "silent", "--version"}
        << QStringLiteral("corvane-virtual-radio " CORVANE_VERSION "\n");
}

void TestVradioProgram::helpAndVersion() {
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    Radio radio;
    QVERIFY(radio.startOnOwnLink(args));
    const QString link = radio.link();
    QVERIFY(radio.process().waitForFinished(kDeadlineMs));
    QCOMPARE(radio.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(radio.process().exitCode(), 0);
    const QByteArray err = radio.process().readAllStandardError();
    QVERIFY2(err.isEmpty(), err.constData());
    const QString out = QString::fromUtf8(radio.process().readAllStandardOutput());
    if (args.contains("--version")) {
        QCOMPARE(out, expected);
    } else {
        QVERIFY2(out.startsWith(expected), qPrintable(out));
        for (const char* option : {"--image", "--fault", "--quiet", "--version"}) {
            QVERIFY2(out.contains(option), qPrintable(out));
        }
    }
    QVERIFY(!QFileInfo(link).isSymLink());
}

QTEST_GUILESS_MAIN(TestVradioProgram)
#include "test_vradio_program.moc"
