/*
 * Drives QtSerialLine over a pseudo-terminal pair in place of a real port: the line opens one end
 * by its path, and the test sends and receives at the other. Incoming bytes wait in the system
 * until the event loop turns and the line takes them into its own buffer. Some tests therefore
 * wait with the loop running, while one holds it still on purpose. The rest check the texts of
 * failed opens and the repeating QtLinkTimer.
 */
#include <sys/ioctl.h>

#include <QtTest>

#include "platform/qt_link_timer.h"
#include "platform/qt_serial_line.h"
#include "support/pty_pair.h"
#include "support/verify_ok.h"

using namespace corvane;

namespace {

// Ignores the port number and always succeeds. The path is captured by value, so the resolver
// stays valid after the caller's string is gone. The unused string is where a resolver puts its
// reason when it fails.
PortResolver resolverTo(const std::string& path) {
    return [path](std::uint8_t, std::string&) -> std::optional<std::string> { return path; };
}

QByteArray q(const ByteArray& v) { return QByteArray(reinterpret_cast<const char*>(v.data()), v.size()); }

// Waits, without turning the event loop, until the system holds at least
// `count` bytes for the reader of the terminal at `path`: the line has not
// been told of them yet.
bool systemHolds(const std::string& path, qsizetype count) {
    // A second descriptor on the same terminal sees the same input queue. O_NOCTTY keeps the
    // terminal from becoming the controlling one of the test process.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    QDeadlineTimer deadline(2000);
    int waiting = 0;
    // FIONREAD counts the bytes without consuming them, so they are still there for the line. The
    // poll on no descriptors is only a 1 ms sleep; a Qt wait here would run the event loop and let
    // the line take the bytes in.
    while (::ioctl(fd, FIONREAD, &waiting) == 0 && waiting < count && !deadline.hasExpired()) {
        ::poll(nullptr, 0, 1);
    }
    ::close(fd);
    return waiting >= count;
}

// Runs the event loop until a timer of its own has fired `ticks` times: any
// other timer due as often has had its chance to fire meanwhile.
bool letTimersRun(int ticks) {
    int fired = 0;
    QtLinkTimer marker([&] { ++fired; });
    marker.setInterval(1);
    marker.setEnabled(true);
    // Waiting for ticks and not for a fixed time keeps the check meaningful on a slow machine; the
    // 5 seconds only bound a failure.
    return QTest::qWaitFor([&] { return fired >= ticks; }, 5000);
}

}  // namespace

// Each test makes its own line or timer and, where bytes flow, its own terminal pair, so unread
// bytes cannot reach the next test.
class TestQtSerialLine : public QObject {
    Q_OBJECT
private slots:
    void opensConfiguresAndWrites();
    void thresholdNotifiesOnceWhenEnoughBytesWait();
    void zeroThresholdNeverNotifies();
    void readAllDrainsTheSystemBufferAfterABlockingWait();
    void discardDropsWhatCame();
    void openErrorsNameThePortAndDevice();
    void permissionErrorSaysSoInTheLanguage_data();
    void permissionErrorSaysSoInTheLanguage();
    void timersRepeatUntilDisabled();
};

void TestQtSerialLine::opensConfiguresAndWrites() {
    PtyPair pty;
    QVERIFY(pty.ok());
    QtSerialLine line(resolverTo(pty.slavePath()));
    line.setPortNumber(9);
    line.setBufferSizes(1024, 512);
    VERIFY_OK(line.open());
    QVERIFY(line.isOpen());
    VERIFY_OK(line.configure());
    termios t{};
    // Terminal settings belong to the terminal and not to a descriptor, so opening it again shows
    // what configure() has set.
    const int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    QCOMPARE(::tcgetattr(fd, &t), 0);
    ::close(fd);
    QCOMPARE(cfgetospeed(&t), speed_t(B57600));
    QVERIFY(t.c_cflag & CSTOPB);
    // CSIZE is a field of several bits and must be masked out before comparing. Together these
    // checks mean 57600 baud, 8 data bits, no parity and two stop bits.
    QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
    QVERIFY(!(t.c_cflag & PARENB));
    // The zero bytes inside the frame show that it is written by length and not cut at the first
    // zero.
    const ByteArray frame{0x68, 0x21, 0x02, 0x00, 0x85, 0xDE, 0x00, 0x00, 0x10};
    QVERIFY(line.write(frame));
    // The frame is with the operating system at once, without an event loop turn.
    QCOMPARE(pty.receive(9, 2000), q(frame));
    line.close();
    QVERIFY(!line.isOpen());
    QVERIFY(!line.write(frame));
}

void TestQtSerialLine::thresholdNotifiesOnceWhenEnoughBytesWait() {
    PtyPair pty;
    QtSerialLine line(resolverTo(pty.slavePath()));
    VERIFY_OK(line.open());
    VERIFY_OK(line.configure());
    int notes = 0;
    line.setNotificationHandler([&](CommEvent e) {
        if (e == CommEvent::Receive) ++notes;
    });
    // 5 bytes stay below 9 and give no note; 4 more make exactly 9 and give one.
    line.setReceiveThreshold(9);
    // The line has taken the bytes in (and judged them against the threshold)
    // once it holds them.
    pty.send(QByteArray(5, 'a'));
    QTRY_COMPARE_WITH_TIMEOUT(line.bytesBuffered(), std::size_t{5}, 2000);
    QCOMPARE(notes, 0);
    pty.send(QByteArray(4, 'b'));
    QTRY_COMPARE_WITH_TIMEOUT(notes, 1, 2000);
    pty.send(QByteArray(9, 'c'));
    // Waits on the buffer, not on the notes: once all 18 bytes are in, an unwanted second note
    // would already have been counted.
    QTRY_COMPARE_WITH_TIMEOUT(line.bytesBuffered(), std::size_t{18}, 2000);
    QCOMPARE(notes, 1);  // once per threshold setting
    // Empties the buffer, so the three bytes sent next are what meets the new threshold of 3.
    QCOMPARE(line.readAll().size(), std::size_t{18});
    line.setReceiveThreshold(3);  // a new threshold arms it again
    pty.send("xyz");
    QTRY_COMPARE_WITH_TIMEOUT(notes, 2, 2000);
}

// A threshold of zero turns notification off; it does not mean "notify at any byte". The handler
// counts every kind of event, so none may come at all.
void TestQtSerialLine::zeroThresholdNeverNotifies() {
    PtyPair pty;
    QtSerialLine line(resolverTo(pty.slavePath()));
    VERIFY_OK(line.open());
    int notes = 0;
    line.setNotificationHandler([&](CommEvent) { ++notes; });
    line.setReceiveThreshold(0);
    pty.send(QByteArray(300, 'z'));
    QTRY_COMPARE_WITH_TIMEOUT(line.bytesWaiting(), std::size_t{300}, 2000);
    QCOMPARE(notes, 0);
}

void TestQtSerialLine::readAllDrainsTheSystemBufferAfterABlockingWait() {
    PtyPair pty;
    QtSerialLine line(resolverTo(pty.slavePath()));
    VERIFY_OK(line.open());
    VERIFY_OK(line.configure());
    // The reply arrives while the event thread is busy elsewhere: the system
    // still holds it when it is read, and readAll takes it from there.
    const QByteArray reply = QByteArray(1, '\x68') + QByteArray(205, '\x55') + QByteArray(1, '\x10');
    pty.send(reply);
    // Sending does not prove arrival, so this waits until all 1 + 205 + 1 = 207 bytes are
    // readable. Without it readAll could run too early and return only part of the reply.
    QVERIFY(systemHolds(pty.slavePath(), reply.size()));
    QCOMPARE(line.bytesBuffered(), std::size_t{0});  // no event loop turn has taken any in
    QCOMPARE(q(line.readAll()), reply);
    QVERIFY(line.readAll().empty());
}

void TestQtSerialLine::discardDropsWhatCame() {
    PtyPair pty;
    QtSerialLine line(resolverTo(pty.slavePath()));
    VERIFY_OK(line.open());
    VERIFY_OK(line.configure());
    pty.send("stale bytes");
    QTRY_VERIFY_WITH_TIMEOUT(line.bytesWaiting() > 0, 2000);
    line.discardReceived();
    QVERIFY(line.readAll().empty());
    pty.send("new");
    QByteArray got;
    // The bytes may come in several pieces, so each try appends what it reads. Comparing the whole
    // also fails if any stale byte survived in front.
    QTRY_COMPARE_WITH_TIMEOUT((got += q(line.readAll())), QByteArray("new"), 2000);
}

void TestQtSerialLine::openErrorsNameThePortAndDevice() {
    QtSerialLine missing(resolverTo("/dev/corvane-no-such-device"));
    missing.setPortNumber(33);
    const PlainResult<void> refused = missing.open();
    QVERIFY(!refused);
    const std::string error = refused.error();
    QVERIFY2(error.rfind("COM33 (/dev/corvane-no-such-device): ", 0) == 0, error.c_str());
    QVERIFY(!missing.isOpen());

    // With no device to name, the resolver's reason must come through open() unchanged, without
    // the "COM5 (path): " start used above.
    QtSerialLine unnamed([](std::uint8_t, std::string& why) -> std::optional<std::string> {
        why = "COM5: no such serial port on this computer";
        return std::nullopt;
    });
    unnamed.setPortNumber(5);
    const PlainResult<void> opened = unnamed.open();
    QVERIFY(!opened);
    QCOMPARE(opened.error(), std::string("COM5: no such serial port on this computer"));
}

void TestQtSerialLine::permissionErrorSaysSoInTheLanguage_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QString>("expected");
    QTest::newRow("permission, English")
        << int(QSerialPort::PermissionError) << 0
        << "COM33 (/dev/ttyUSB0): Permission denied\nThis user may not open the port.";
    QTest::newRow("permission, Chinese") << int(QSerialPort::PermissionError) << 1
                                         << QString::fromUtf8("COM33 (/dev/ttyUSB0): Permission denied\n"
                                                              "当前用户无权打开该端口。");
    // The reason text is the same as in the other rows and only the error code differs, so the
    // added sentence must depend on the code and not on the words.
    QTest::newRow("not found: the reason alone")
        << int(QSerialPort::DeviceNotFoundError) << 1 << "COM33 (/dev/ttyUSB0): Permission denied";
}

void TestQtSerialLine::permissionErrorSaysSoInTheLanguage() {
    QFETCH(int, error);
    QFETCH(int, languageId);
    QFETCH(QString, expected);
    // Called directly, so the test needs no port that this user is forbidden to open.
    const auto text = DescribeOpenError(33, "/dev/ttyUSB0", QSerialPort::SerialPortError(error),
                                        "Permission denied", std::uint8_t(languageId));
    QCOMPARE(QString::fromStdString(text), expected);
}

void TestQtSerialLine::timersRepeatUntilDisabled() {
    int fired = 0;
    QtLinkTimer timer([&] { ++fired; });
    timer.setInterval(1);
    QCOMPARE(timer.interval(), 1);
    // Setting the interval alone must not start the timer.
    QVERIFY(!timer.isEnabled());
    timer.setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(fired >= 3, 2000);
    timer.setEnabled(false);
    const int stopped = fired;
    // Turns the loop long enough for a timer of the same 1 ms interval to fire again if it were
    // still running.
    QVERIFY(letTimersRun(10));
    QCOMPARE(fired, stopped);
    // A handler that disables its own timer fires exactly once.
    int once = 0;
    // Built with an empty handler first, because the real one refers to the timer itself.
    QtLinkTimer oneShot([&] {});
    oneShot.setHandler([&] {
        ++once;
        oneShot.setEnabled(false);
    });
    oneShot.setInterval(1);
    oneShot.setEnabled(true);
    QTRY_COMPARE_WITH_TIMEOUT(once, 1, 2000);
    QVERIFY(letTimersRun(10));
    QCOMPARE(once, 1);
}

// No display is needed, but the application object is: timers and incoming bytes are delivered
// through its event loop.
QTEST_GUILESS_MAIN(TestQtSerialLine)
#include "test_qt_serial_line.moc"
