// What the technician meets when the radio, the cable, the port or a file is
// wrong: the whole program against a misbehaving corvane-virtual-radio, a
// missing or forbidden port, and bad tuning data files at Open and at start-up.
// Each case ends with a clear message (or none where none is due), no crash,
// no hang, and the tuning data untouched unless a read completed.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDirIterator>
#include <QRandomGenerator>
#include <QStandardPaths>

#include "e2e/e2e_support.h"
#include "model/catalogue.h"

using namespace corvane;
using namespace e2e;

namespace {

// A radio that holds something else than the default file.
TuningImage radioImage() {
    TuningImage img = defaultImage();
    img.setWordLE(83, 3111);
    img.setByte(169, 99);
    img.setByte(151, 46);
    return img;
}

// What the window shows and lets the technician do, to compare before and after.
struct Looks {
    TuningImage image;
    bool treeEnabled = false;
    QStringList enabledActions;
    QString ggl0;
    QString qtdqt0;
    QString bandHigh;
    friend bool operator==(const Looks&, const Looks&) = default;
};

Looks looksOf(Window& f) {
    Looks l;
    l.image = f.image();
    l.treeEnabled = f.tree()->isEnabled();
    for (QAction* a : f.w->findChildren<QAction*>()) {
        // Undo may take back the band capture that starts every run.
        if (a->objectName().startsWith("mnuEdit")) continue;
        if (a->isEnabled() && !a->objectName().isEmpty()) l.enabledActions << a->objectName();
    }
    l.enabledActions.sort();
    l.ggl0 = f.text("TxtGGL_0");
    l.qtdqt0 = f.text("TxtQTDQT_0");
    l.bandHigh = f.find<QTableWidget>("GridFreqSet")->item(1, 2)->text();
    return l;
}

// The same after a run started: the capture step at the start of every run
// writes the band panel's knob type and model into the image (with the
// default file they are there already; the zero image gets them).
Looks capturedInto(Looks looks) {
    looks.image.setByte(173, 1);
    const char model[] = "SLDZ";
    for (std::size_t i = 0; i < 4; ++i)
        looks.image.setByte(174 + i, static_cast<std::uint8_t>(model[i]));
    return looks;
}

// Every file below `dir` with its size and modification time.
QStringList listing(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        struct stat st {};
        ::stat(QFile::encodeName(info.filePath()).constData(), &st);
        out << QString("%1 %2 %3.%4")
                   .arg(info.filePath())
                   .arg(info.size())
                   .arg(st.st_mtim.tv_sec)
                   .arg(st.st_mtim.tv_nsec);
    }
    out.sort();
    return out;
}

QByteArray encodedRecord(const QByteArray& record) {
    ByteArray bytes(record.begin(), record.end());
    EliminatorEncode(bytes);
    return toQ(bytes);
}

QByteArray recordOf(const TuningImage& image) { return toQ(BuildTuningFileRecord(image)); }

const QString kQuestionEn = "Corvane Tune|Check Connection. Retry or Cancel?";
const QString kQuestionZh = "Corvane Tune|检测连接。重试或取消？";

}  // namespace

class TestE2eFaults : public QObject {
    Q_OBJECT
  private slots:
    void unansweredReadAsksAfterEightAttempts_data();
    void unansweredReadAsksAfterEightAttempts();
    void lateAnswerStillCompletesTheRead_data();
    void lateAnswerStillCompletesTheRead();
    void radioGoneDuringARun_data();
    void radioGoneDuringARun();
    void radioGoneBetweenLiveChanges();
    void closingDuringARunEndsIt();
    void portThatDoesNotExist_data();
    void portThatDoesNotExist();
    void portWithoutPermission();
    void badFileThroughOpen_data();
    void badFileThroughOpen();
    void badFileAtStartUp_data();
    void badFileAtStartUp();
};

void TestE2eFaults::unansweredReadAsksAfterEightAttempts_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("withDefaultFile");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("retries");  // Retry this often, then Cancel
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("lineMark");
    QTest::newRow("silent, Retry then Cancel")
        << "silent" << true << "0" << 1 << kQuestionEn << "no reply (fault silent)";
    QTest::newRow("silent, no default file, Chinese")
        << "silent" << false << "1" << 0 << kQuestionZh << "no reply (fault silent)";
    QTest::newRow("garbage answer")
        << "garbage" << true << "0" << 0 << kQuestionEn << "starting 0x67 (fault garbage)";
    QTest::newRow("short answer") << "short" << true << "0" << 0 << kQuestionEn
                                  << "one short (fault short)";
}

void TestE2eFaults::unansweredReadAsksAfterEightAttempts() {
    QFETCH(QString, fault);
    QFETCH(bool, withDefaultFile);
    QFETCH(QString, language);
    QFETCH(int, retries);
    QFETCH(QString, question);
    QFETCH(QString, lineMark);
    Rig rig;
    rig.setSetting("Language", language);
    QVERIFY(writeFile(rig.path("radio.dat"), encodedFile(radioImage())));
    RadioProcess radio;
    QVERIFY(radio.start(rig.linkPath(), rig.path("radio.dat"), fault));
    Window f;
    f.linkTimeouts = kQuickLinkTimeouts;
    f.start(rig, withDefaultFile);
    const Looks before = looksOf(f);
    QCOMPARE(before.treeEnabled, withDefaultFile);

    // The radio's count when each question opens: the attempts it was sent.
    std::vector<int> attemptsAtQuestion;
    f.dialogs.onQuestion = [&] {
        radio.waitForFramesBlocking(8 * int(attemptsAtQuestion.size() + 1), 3000);
        attemptsAtQuestion.push_back(radio.frames());
    };
    for (int i = 0; i < retries; ++i) f.dialogs.retryAnswers.push_back(true);
    f.action("mnuProgram_Read")->trigger();
    QVERIFY(waitFor([&] { return f.dialogs.questions.size() == std::size_t(retries + 1); },
                    8000 * (retries + 1)));
    QVERIFY(f.waitIdle());

    std::vector<int> expected;
    for (int i = 0; i <= retries; ++i) expected.push_back(8 * (i + 1));
    QCOMPARE(attemptsAtQuestion, expected);
    QCOMPARE(radio.frames(), 8 * (retries + 1));
    for (const QString& q : f.dialogs.questions) QCOMPARE(q, question);
    QCOMPARE(radio.countLines("read, checksum ok, "), radio.frames());
    QCOMPARE(radio.countLines(lineMark), radio.frames());
    // Cancel: no further message; image, panels, tree and menus as they were.
    QVERIFY(f.dialogs.messages.empty());
    const Looks after = looksOf(f);
    QCOMPARE(after.enabledActions, before.enabledActions);
    QCOMPARE(after.treeEnabled, before.treeEnabled);
    QVERIFY(after == capturedInto(before));
}

void TestE2eFaults::lateAnswerStillCompletesTheRead_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("minAttempts");
    QTest::addColumn<int>("maxAttempts");
    // Within the 300 ms time-out: the first attempt is answered.
    QTest::newRow("late:100") << "late:100" << 1 << 1;
    // After it: the request goes again, and the first answer, arriving while
    // the second attempt waits, completes the read.
    QTest::newRow("late:450") << "late:450" << 2 << 8;
}

void TestE2eFaults::lateAnswerStillCompletesTheRead() {
    QFETCH(QString, fault);
    QFETCH(int, minAttempts);
    QFETCH(int, maxAttempts);
    Rig rig;
    QVERIFY(writeFile(rig.path("radio.dat"), encodedFile(radioImage())));
    RadioProcess radio;
    QVERIFY(radio.start(rig.linkPath(), rig.path("radio.dat"), fault));
    Window f;
    f.start(rig);
    QVERIFY(f.read());
    QCOMPARE(f.lastMessage(), QString("Reading completed!"));
    QCOMPARE(f.dialogs.messages.size(), std::size_t{1});
    QVERIFY(f.dialogs.questions.empty());
    QVERIFY(f.image().block() == radioImage().block());
    QCOMPARE(f.text("TxtGGL_3"), QString("3111"));
    QVERIFY(radio.frames() >= minAttempts && radio.frames() <= maxAttempts);
    QVERIFY(f.waitIdle());
}

void TestE2eFaults::radioGoneDuringARun_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("radioBack");  // another radio is on the link before the question
    QTest::newRow("read, Cancel") << "read" << false;
    QTest::newRow("read, radio back, Retry") << "read" << true;
    QTest::newRow("write, Cancel") << "write" << false;
}

void TestE2eFaults::radioGoneDuringARun() {
    QFETCH(QString, command);
    QFETCH(bool, radioBack);
    Rig rig;
    QVERIFY(writeFile(rig.path("radio.dat"), encodedFile(radioImage())));
    // The answer is held back long enough to switch the radio off before it.
    auto radio = std::make_unique<RadioProcess>();
    QVERIFY(radio->start(rig.linkPath(), DEFAULT_DAT, "late:5000"));
    // The write itself meets the radio going away: no backup read before it.
    if (command == "write") rig.setSetting("Safety/BackupBeforeWrite", "false");
    Window f;
    f.linkTimeouts = kQuickLinkTimeouts;
    f.start(rig);
    if (command == "write") f.dialogs.confirmAnswers.push_back(true);
    const Looks before = looksOf(f);

    RadioProcess second;
    if (radioBack) {
        f.dialogs.retryAnswers.push_back(true);
        // The radio now on the link answers the Retry: its answer is waited for
        // as long as a loaded machine may need.
        f.dialogs.onQuestion = [&] { f.w->link().setTimeouts(kPatientLinkTimeouts); };
    }
    f.action(command == "read" ? "mnuProgram_Read" : "mnuProgram_Write")->trigger();
    QVERIFY(radio->waitForFrames(1));
    QVERIFY2(radio->lastFrame().contains(command == "read" ? "read, checksum ok"
                                                           : "write: 198 bytes, checksum ok"),
             qPrintable(radio->lastFrame()));
    radio->kill();
    if (radioBack) QVERIFY(second.start(rig.linkPath(), rig.path("radio.dat")));

    // The attempts on the port of the radio gone run out, then the question.
    QVERIFY(waitFor([&] { return !f.dialogs.questions.empty(); }, 20000));
    QCOMPARE(f.dialogs.questions.front(), kQuestionEn);
    if (radioBack) {
        // Retry reaches the radio now on the link.
        QVERIFY(f.waitForMessages(1));
        QCOMPARE(f.lastMessage(), QString("Reading completed!"));
        QCOMPARE(f.dialogs.questions.size(), std::size_t{1});
        QVERIFY(f.image().block() == radioImage().block());
        QCOMPARE(second.frames(), 1);
    } else {
        QVERIFY(f.waitIdle());
        QCOMPARE(f.dialogs.questions.size(), std::size_t{1});
        QVERIFY(f.dialogs.messages.empty());
        QVERIFY(looksOf(f) == before);
    }
    QVERIFY(f.waitIdle());
}

void TestE2eFaults::radioGoneBetweenLiveChanges() {
    Rig rig;
    auto radio = std::make_unique<RadioProcess>();
    QVERIFY(radio->start(rig.linkPath(), DEFAULT_DAT));
    Window f;
    f.start(rig);
    f.click("A2");
    auto* slider = f.find<QSlider>("SldGGL_1");
    slider->setValue(1111);
    QVERIFY(radio->waitForFrames(1));
    radio->kill();  // switched off while the port is still open for the run

    slider->setValue(2222);  // the link points nowhere now
    QVERIFY(f.waitForMessages(1));
    QCOMPARE(f.dialogs.messages.size(), std::size_t{1});
    QCOMPARE(int(f.dialogs.messages[0].icon), int(Dialogs::Icon::Warning));
    QCOMPARE(f.dialogs.messages[0].title, QString("Corvane"));
    QVERIFY2(f.lastMessage().startsWith("COM9 (" + rig.linkPath() + "): "),
             qPrintable(f.lastMessage()));
    QVERIFY(f.waitIdle());
    QCOMPARE(int(f.image().wordLE(79)), 2222);  // kept in the image

    // Switched on again: the next change gets through, no restart needed.
    RadioProcess again;
    QVERIFY(again.start(rig.linkPath(), DEFAULT_DAT));
    slider->setValue(2333);
    QVERIFY(again.waitForFrames(1));
    QVERIFY2(again.lastFrame().contains("TuneGGL point 2: 2600 2333 2600"),
             qPrintable(again.lastFrame()));
    QCOMPARE(f.dialogs.messages.size(), std::size_t{1});
}

void TestE2eFaults::closingDuringARunEndsIt() {
    Rig rig;
    RadioProcess radio;
    QVERIFY(radio.start(rig.linkPath(), DEFAULT_DAT, "silent"));
    {
        Window f;
        f.start(rig);
        f.action("mnuProgram_Read")->trigger();
        QVERIFY(radio.waitForFrames(1));
        QVERIFY(f.w->close());  // asks nothing, writes the settings
        QVERIFY(!f.w->serialLine().isOpen());
        QVERIFY(f.dialogs.questions.empty());
    }
    QCOMPARE(int(ReadAppSettings(QtSettingsBackend(rig.settingsPath())).gbPort), kRadioPort);
    // Nothing more goes out from the window that is gone. Another window's live
    // change marks the time: by the close of its port, on the time-out after
    // its frame, the gone window's next attempt would have been on the line.
    Window other;
    other.start(rig);
    other.click("A2");
    other.find<QSlider>("SldGGL_1")->setValue(1111);
    QVERIFY(radio.waitForFrames(2));
    QVERIFY(other.waitIdle());
    QCOMPARE(radio.frames(), 2);
    QVERIFY2(radio.lastFrame().contains("TuneGGL point 2: 2600 1111 "), qPrintable(radio.lastFrame()));
}

void TestE2eFaults::portThatDoesNotExist_data() {
    QTest::addColumn<QString>("command");  // read, write, live
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("mapped");  // COMn names a device path that is not there
    QTest::newRow("read, device missing") << "read" << 9 << true;
    QTest::newRow("write, port not in the map") << "write" << 5 << false;
    QTest::newRow("live change, device missing") << "live" << 9 << true;
}

void TestE2eFaults::portThatDoesNotExist() {
    QFETCH(QString, command);
    QFETCH(int, port);
    QFETCH(bool, mapped);
    Rig rig;  // no radio: the link is not there
    rig.setSetting("gbPort", QString::number(port));
    Window f;
    f.start(rig);
    const Looks before = looksOf(f);
    if (command == "live") {
        f.click("A2");
        f.find<QSlider>("SldGGL_0")->setValue(2000);
    } else {
        f.action(command == "read" ? "mnuProgram_Read" : "mnuProgram_Write")->trigger();
    }
    // Said at once, by the command itself.
    QCOMPARE(f.dialogs.messages.size(), std::size_t{1});
    const FakeDialogs::Shown& m = f.dialogs.messages[0];
    QCOMPARE(int(m.icon), int(Dialogs::Icon::Warning));
    QCOMPARE(m.title, QString("Corvane"));
    if (mapped) {
        QVERIFY2(m.text.startsWith("COM9 (" + rig.linkPath() + "): "), qPrintable(m.text));
        QVERIFY2(m.text.contains("No such file or directory"), qPrintable(m.text));
    } else {
        QVERIFY2(m.text.startsWith("COM5: no such serial port"), qPrintable(m.text));
        QVERIFY2(m.text.contains(rig.settingsPath()), qPrintable(m.text));  // where to name it
    }
    QCOMPARE(f.w->link().phase(), LinkPhase::Idle);
    QVERIFY(!f.w->serialLine().isOpen());
    QVERIFY(f.dialogs.questions.empty());
    if (command == "live") {
        QCOMPARE(int(f.image().wordLE(77)), 2000);  // the change is kept in the image
    } else {
        QVERIFY(looksOf(f) == before);
    }
}

void TestE2eFaults::portWithoutPermission() {
    // Root passes every permission check: the open is made by a helper run as
    // an unprivileged user.
    QStringList wrapper;
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        const passwd* nobody = ::getpwnam("nobody");
        if (setpriv.isEmpty() || !nobody)
            QSKIP("running as root without setpriv or a user 'nobody' to drop to");
        wrapper << setpriv << QString("--reuid=%1").arg(nobody->pw_uid)
                << QString("--regid=%1").arg(nobody->pw_gid) << "--clear-groups";
    }
    Rig rig;
    // The unprivileged user must reach the link inside the test's folder.
    QFile::setPermissions(rig.dir.path(), QFile::permissions(rig.dir.path()) |
                                              QFileDevice::ReadOther | QFileDevice::ExeOther |
                                              QFileDevice::ExeGroup | QFileDevice::ReadGroup);
    RadioProcess radio;
    QVERIFY(radio.start(rig.linkPath(), DEFAULT_DAT));
    const QString device = QFileInfo(rig.linkPath()).symLinkTarget();
    QVERIFY(device.startsWith("/dev/pts/"));
    auto probe = [&](QString& out) {
        QProcess p;
        QStringList args = wrapper;
        args << QStringLiteral(PROBE_EXE) << QString::number(kRadioPort) << rig.linkPath();
        p.start(args.takeFirst(), args);
        if (!p.waitForFinished(kDeadlineMs)) return -1;
        out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
        return p.exitCode();
    };

    // With the rights, the same user opens the port: the helper and the path work.
    QVERIFY(QFile::setPermissions(device, QFileDevice::ReadOther | QFileDevice::WriteOther |
                                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadGroup | QFileDevice::WriteGroup));
    QString out;
    const int allowed = probe(out);
    if (allowed != 0) QSKIP(qPrintable("the unprivileged user cannot run the probe here: " + out));
    QCOMPARE(out, QString("opened"));

    QVERIFY(::chmod(QFile::encodeName(device).constData(), 0) == 0);
    QCOMPARE(probe(out), 1);
    QVERIFY2(out.startsWith("COM9 (" + rig.linkPath() + "): "), qPrintable(out));
    QVERIFY2(out.contains("Permission denied"), qPrintable(out));
    // The check says whose the device is and that neither group nor list lets
    // the user in: joining the group would not help.
    const QString groupName = QFileInfo(device).group();
    QVERIFY2(out.contains(device + " (c---------, owner " + QFileInfo(device).owner() + ", group " +
                          groupName + ") lets neither its group nor the user "),
             qPrintable(out));
}

namespace {

void badFileRows() {
    QTest::addColumn<QString>("form");  // file, missing, folder, fifo
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>(
        "openReport");  // "type": the file-type error; else the warning's reason
    QTest::addColumn<bool>("startUpLoads");
    const TuningImage img = radioImage();
    const QByteArray good = encodedFile(img);
    const QByteArray record = recordOf(img);
    QByteArray random(4096, '\0');
    QRandomGenerator gen(20240607);
    for (char& c : random) c = static_cast<char>(gen.bounded(256));
    QByteArray pass255 = good;
    pass255[pass255.size() - 1] = '\xff';

    QTest::newRow("empty") << "file" << QByteArray() << "type" << false;
    QTest::newRow("truncated to half") << "file" << good.left(good.size() / 2) << "type" << false;
    QTest::newRow("last byte missing") << "file" << good.chopped(1) << "type" << false;
    // A longer record starts the program (what follows the image is ignored);
    // Open wants exactly one record.
    QTest::newRow("over-long record") << "file" << encodedRecord(record + "x") << "type" << true;
    QTest::newRow("bytes after the stream")
        << "file" << (good + QByteArray(64, 'Z')) << "type" << false;
    QTest::newRow("wrong signature")
        << "file" << encodedRecord("SLQFEX" + record.mid(6)) << "type" << false;
    QTest::newRow("lower-case signature")
        << "file" << encodedRecord("slqfeo" + record.mid(6)) << "type" << false;
    QTest::newRow("random bytes") << "file" << random << "type" << false;
    QTest::newRow("code section past the end")
        << "file" << (QByteArray::fromHex("00ffff") + good.mid(3, 60) + QByteArray(1, '\x01'))
        << "type" << false;
    QTest::newRow("pass count 255") << "file" << pass255 << "type" << false;
    QTest::newRow("larger than any tuning file")
        << "file" << QByteArray(2 << 20, 'x') << "type" << false;
    QTest::newRow("missing") << "missing" << QByteArray() << "No such file or directory" << false;
    QTest::newRow("a folder") << "folder" << QByteArray() << "Is a directory" << false;
    // Nobody writes to it: reading it must not wait for ever.
    QTest::newRow("a named pipe") << "fifo" << QByteArray() << "not a regular file" << false;
}

bool placeBadFile(const QString& path, const QString& form, const QByteArray& bytes) {
    if (form == "file") return writeFile(path, bytes);
    if (form == "folder") return QDir().mkpath(path);
    if (form == "fifo") return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
    return true;
}

}  // namespace

void TestE2eFaults::badFileThroughOpen_data() { badFileRows(); }

void TestE2eFaults::badFileThroughOpen() {
    QFETCH(QString, form);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, openReport);
    Rig rig;
    QVERIFY(QDir().mkpath(rig.path("files")));
    const QString path = rig.path("files/bad.dat");
    QVERIFY(placeBadFile(path, form, bytes));
    Window f;
    f.start(rig);
    f.click("B7");
    f.find<QLineEdit>("TxtQTDQT_0")->setText("45");
    f.w->CommitPendingEdits();  // an edit made before the Open
    const Looks before = looksOf(f);
    QCOMPARE(before.qtdqt0, QString("45"));
    QCOMPARE(int(before.image.byte(190)), 45);
    const QStringList files = listing(rig.dir.path());

    f.dialogs.openAnswers.push_back(path);
    f.action("mnuFileOpen")->trigger();
    QCOMPARE(f.dialogs.messages.size(), std::size_t{1});
    const FakeDialogs::Shown& m = f.dialogs.messages[0];
    QCOMPARE(m.title, QString("Error"));
    if (openReport == "type") {
        QCOMPARE(int(m.icon), int(Dialogs::Icon::Critical));
        QCOMPARE(m.text, QString("Incorrect File Type."));
    } else {
        QCOMPARE(int(m.icon), int(Dialogs::Icon::Warning));
        QCOMPARE(m.text, QDir::toNativeSeparators(path) + ": " + openReport);
    }
    QVERIFY(looksOf(f) == before);
    QCOMPARE(listing(rig.dir.path()), files);  // nothing written, nothing new
}

void TestE2eFaults::badFileAtStartUp_data() { badFileRows(); }

void TestE2eFaults::badFileAtStartUp() {
    QFETCH(QString, form);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, startUpLoads);
    Rig rig(false);
    const QString path = rig.programDir() + "/CSWJ.dat";
    QVERIFY(placeBadFile(path, form, bytes));
    const QStringList files = listing(rig.programDir());
    Window f;
    f.start(rig);
    QVERIFY(f.dialogs.messages.empty());  // the start-up load says nothing
    if (startUpLoads) {
        QVERIFY(f.image() == radioImage());
        QVERIFY(f.tree()->isEnabled());
    } else {
        QVERIFY(f.image() == TuningImage{});
        QVERIFY(!f.tree()->isEnabled());
        QCOMPARE(f.text("TxtGGL_0"), QString("0"));
    }
    QVERIFY(f.action("mnuProgram_Read")->isEnabled());
    QVERIFY(f.w->close());
    QCOMPARE(listing(rig.programDir()), files);
}

QTEST_MAIN(TestE2eFaults)
#include "test_e2e_faults.moc"
