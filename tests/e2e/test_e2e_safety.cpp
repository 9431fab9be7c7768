// The radio's calibration kept safe: the backup read before a write, the read
// back after it, the question before writing someone else's data, the records
// and a restore from the history, with the real window, serial port,
// corvane-virtual-radio program and records file.

#include <sys/resource.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>

#include "e2e/e2e_support.h"
#include "mainwin/frm_history.h"
#include "records/tuning_records.h"
#include "storage/own_files.h"
#include "support/many_snapshots.h"
#include "support/verify_ok.h"

using namespace corvane;
using namespace e2e;

namespace {

// The radio of these tests: its own serial number and machine ID, values
// that differ from the default file.
TuningImage radioImage() {
    TuningImage img = defaultImage();
    const char serial[] = "A1234";
    const char machine[] = "M-77";
    for (std::size_t i = 0; i < 5; ++i) img.setByte(9 + i, std::uint8_t(serial[i]));
    for (std::size_t i = 0; i < 4; ++i) img.setByte(21 + i, std::uint8_t(machine[i]));
    img.setWordLE(81, 3000);  // high power, point 3
    return img;
}

// The snapshots in the rig's records, oldest first.
std::vector<Snapshot> snapshots(const Rig& rig) {
    TuningRecords records;
    if (!records.open(rig.recordsPath())) return {};
    std::vector<Snapshot> all = *records.snapshots(0);
    std::reverse(all.begin(), all.end());
    return all;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Presses a key as the technician does while the window opens its records
// after its first paint: the key waits in the window's queue behind that
// opening, as one pressed during it does.
class KeyBehindTheFirstPaint : public QObject {
public:
    KeyBehindTheFirstPaint(QWidget& window, int key, Qt::KeyboardModifiers modifiers)
        : m_window(window), m_key(key), m_modifiers(modifiers) {
        window.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || std::exchange(m_pressed, true)) return false;
        // This runs before what the paint queues; what it posts comes after that.
        QMetaObject::invokeMethod(
            this,
            [this] {
                QWindow* w = m_window.windowHandle();
                QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, m_key, m_modifiers));
                QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, m_key, m_modifiers));
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QWidget& m_window;
    int m_key;
    Qt::KeyboardModifiers m_modifiers;
    bool m_pressed = false;
};

QStringList events(const std::vector<Snapshot>& all) {
    QStringList names;
    for (const Snapshot& s : all) names << EventName(s.event);
    return names;
}

// A window that has read the radio and changed QT/DQT point 4 (QT) to 45, a
// value that travels only with a write.
struct Tuned {
    Rig rig;
    RadioProcess radio;
    Window f;
    bool ready = false;

    explicit Tuned(const QString& fault = {}) {
        if (!writeFile(rig.path("radio.dat"), encodedFile(radioImage()))) return;
        if (!radio.start(rig.linkPath(), rig.path("radio.dat"), fault)) return;
        f.start(rig);
        if (!f.read() || !f.waitIdle() || !activate(f)) return;
        f.click("B7");
        typeInto(f.find<QLineEdit>("TxtQTDQT_3"), "45");
        ready = f.waitIdle() && radio.frames() == 1 && f.image().byte(193) == 45;
    }
};

}  // namespace

class TestE2eSafety : public QObject {
    Q_OBJECT
private slots:
    void writeIsBackedUpAndChecked();
    void writeTheRadioDidNotKeepIsReported_data();
    void writeTheRadioDidNotKeepIsReported();
    void questionBeforeWritingOtherData_data();
    void questionBeforeWritingOtherData();
    void restoreFromTheHistory();
    void historySpeaksTheWindowLanguage_data();
    void historySpeaksTheWindowLanguage();
    void closingWithChangesKeepsThem();
    void identityAndSaveName();
    void damagedRecordsAreKeptAside_data();
    void damagedRecordsAreKeptAside();
    void theWindowAnswersWhileTheRecordsAreChecked();
    void recordsThatCannotBeOpenedAreLeftAlone_data();
    void recordsThatCannotBeOpenedAreLeftAlone();
    void aFileSizeLimitEndsNoProgram_data();
    void aFileSizeLimitEndsNoProgram();
};

void TestE2eSafety::writeIsBackedUpAndChecked() {
    Tuned t;
    QVERIFY(t.ready);
    // The frames are counted: a loaded machine's late answer must be no re-send.
    t.f.w->link().setTimeouts(kPatientLinkTimeouts);
    const int before = t.radio.frames();
    t.f.action("mnuProgram_Write")->trigger();
    QVERIFY(t.f.waitForMessages(2));
    QCOMPARE(t.f.lastMessage(), QString("Writing completed!"));
    QVERIFY(t.f.dialogs.confirmations.empty());  // read from this radio: no question
    QVERIFY(t.f.waitIdle());
    // The frames in order: the backup, the write, the read back.
    QCOMPARE(t.radio.frames(), before + 3);
    QCOMPARE(t.radio.countLines("write: 198 bytes"), 1);
    QCOMPARE(t.radio.countLines("read, checksum ok"), 3);  // the first read, the backup, the check
    QVERIFY(!t.f.w->windowTitle().endsWith(" *"));

    const auto all = snapshots(t.rig);
    QCOMPARE(events(all), (QStringList{"read", "before-write", "after-write"}));
    QVERIFY(all[0].original);
    QVERIFY(all[1].image.block() == radioImage().block());  // the radio as it was
    QVERIFY(all[2].image.block() == t.f.image().block());   // as it is now
    QCOMPARE(int(all[2].image.byte(193)), 45);
    QVERIFY(all[1].replyChecksumOk.value_or(false));
    QCOMPARE(all[1].note, QString());  // its write went ahead
    QVERIFY(all[2].note.contains("verified"));
}

void TestE2eSafety::writeTheRadioDidNotKeepIsReported_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("line");  // what the warning says of the value
    QTest::newRow("the write dropped") << "drop-write"
                                       << "QT/DQT Deviation QT point 4: sent 45, read 128";
    // 81 is the low byte of point 3's word: 3000 = 0x0BB8, 0xB8 ^ 0x5A = 0xE2.
    QTest::newRow("a byte changed") << "flip:81" << "High Power point 3: sent 3000, read 3042";
}

// The read back differs from what was sent: a warning names each value that
// differs, the write can be made again, and the backup stays in the records.
void TestE2eSafety::writeTheRadioDidNotKeepIsReported() {
    QFETCH(QString, fault);
    QFETCH(QString, line);
    Tuned t(fault);
    QVERIFY(t.ready);
    // The radio answers every run: a loaded machine's late answer is no retry.
    t.f.w->link().setTimeouts(kPatientLinkTimeouts);
    t.f.dialogs.confirmAnswers = {true, false};  // write again once, then give up
    t.f.action("mnuProgram_Write")->trigger();
    QVERIFY(waitFor([&] { return t.f.dialogs.confirmations.size() >= 2; }));
    QVERIFY(t.f.waitIdle());
    for (const QString& asked : t.f.dialogs.confirmations) {
        QVERIFY2(asked.contains("The radio does not hold what was written"), qPrintable(asked));
        QVERIFY2(asked.contains(line), qPrintable(asked));
        QVERIFY2(asked.endsWith("|Write Again"), qPrintable(asked));
    }
    QCOMPARE(t.f.dialogs.messages.size(), std::size_t{1});  // only the first read's
    QCOMPARE(t.radio.countLines("write: 198 bytes"), 2);
    QVERIFY(t.f.w->windowTitle().endsWith(" *"));  // the radio does not hold it
    QCOMPARE(t.f.find<QLabel>("StatusMessage")->text(),
             QString("The radio does not hold what was written."));

    const auto all = snapshots(t.rig);
    QCOMPARE(events(all), (QStringList{"read", "before-write", "after-write", "after-write"}));
    QVERIFY(all[1].image.block() == radioImage().block());
    QVERIFY(all[2].note.startsWith("NOT verified"));
}

void TestE2eSafety::questionBeforeWritingOtherData_data() {
    QTest::addColumn<bool>("backup");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");  // in the question
    QTest::newRow("backup on") << true << "0"
                               << "This radio: serial number A1234, machine ID M-77.\n"
                                  "The data to write is the default data, not read from a radio.\n"
                                  "Write it to this radio?|Write";
    QTest::newRow("backup on, Chinese") << true << "1"
                                        << QString::fromUtf8("本对讲机：序列号 A1234，机器码 M-77。");
    QTest::newRow("backup off") << false << "0"
                                << "The data to write is the default data, not read from a radio.\n"
                                   "Write it to this radio?|Write";
}

// The default data is not this radio's: Write asks first, and Cancel (the
// default answer) writes nothing.
void TestE2eSafety::questionBeforeWritingOtherData() {
    QFETCH(bool, backup);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    Rig rig;
    rig.setSetting("Language", language);
    if (!backup) rig.setSetting("Safety/BackupBeforeWrite", "false");
    QVERIFY(writeFile(rig.path("radio.dat"), encodedFile(radioImage())));
    RadioProcess radio;
    QVERIFY(radio.start(rig.linkPath(), rig.path("radio.dat")));
    Window f;
    f.linkTimeouts = kPatientLinkTimeouts;  // the backup read is counted: a late answer is no retry
    f.start(rig);
    QCOMPARE(f.action("mnuSafetyBackup")->isChecked(), backup);
    QVERIFY(f.action("mnuSafetyVerify")->isChecked());

    f.action("mnuProgram_Write")->trigger();
    QVERIFY(waitFor([&] { return !f.dialogs.confirmations.empty(); }));
    QVERIFY(f.waitIdle());
    QVERIFY2(f.dialogs.confirmations[0].contains(expected), qPrintable(f.dialogs.confirmations[0]));
    QCOMPARE(radio.frames(), backup ? 1 : 0);  // the backup read, and no write
    QVERIFY(f.dialogs.messages.empty());
    QVERIFY(!f.find<QLabel>("StatusMessage")->text().isEmpty());
    const auto held = readBack(rig);
    QVERIFY(held);
    QVERIFY(held->block() == radioImage().block());
    const auto all = snapshots(rig);
    QCOMPARE(events(all).count("before-write"), backup ? 1 : 0);
    // The backup says that its write never happened.
    for (const Snapshot& s : all) {
        if (s.event == SnapshotEvent::BeforeWrite) {
            QCOMPARE(s.note, QString("write cancelled: nothing was written to the radio"));
        }
    }
}

// Restoring a radio: its first read from the history, opened into the window,
// then Write with every check.
void TestE2eSafety::restoreFromTheHistory() {
    Tuned t;
    QVERIFY(t.ready);
    t.f.action("mnuProgram_Write")->trigger();  // the radio now holds 45
    QVERIFY(t.f.waitForMessages(2));
    QVERIFY(t.f.waitIdle());
    const qint64 original = snapshots(t.rig).front().id;

    t.f.modal = [&](QDialog& d) {
        auto* history = qobject_cast<frmHistory*>(&d);
        QVERIFY(history);
        QVERIFY(history->choose(original));
        history->compare();
        const QString shown = d.findChild<QPlainTextEdit*>("TxtCompare")->toPlainText();
        QVERIFY2(shown.contains("QT/DQT Deviation QT point 4: 128 -> 45"), qPrintable(shown));
        history->openChosen();
    };
    QTest::keyClick(t.f.w.get(), Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(int(t.f.image().byte(193)), 128);
    QVERIFY2(t.f.w->windowTitle().contains(QString("snapshot %1 (radio A1234").arg(original)),
             qPrintable(t.f.w->windowTitle()));

    // Not read in this session: asked, and confirmed.
    t.f.dialogs.confirmAnswers.push_back(true);
    t.f.action("mnuProgram_Write")->trigger();
    QVERIFY(t.f.waitForMessages(3));
    QCOMPARE(t.f.lastMessage(), QString("Writing completed!"));
    QCOMPARE(t.f.dialogs.confirmations.size(), std::size_t{1});
    QVERIFY(t.f.dialogs.confirmations[0].contains(QString("comes from snapshot %1").arg(original)));
    QVERIFY(t.f.waitIdle());
    const auto held = readBack(t.rig);
    QVERIFY(held);
    QVERIFY(held->block() == radioImage().block());
}

void TestE2eSafety::historySpeaksTheWindowLanguage_data() {
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("note");
    QTest::newRow("English") << false << "after-write" << "verified: the radio holds what was written";
    QTest::newRow("Chinese") << true << QString::fromUtf8("写入后")
                             << QString::fromUtf8("已校验：对讲机中的数据与写入的一致");
}

// The History's event and note of a checked write, in the language on show
// at the time, whichever language the write was made in.
void TestE2eSafety::historySpeaksTheWindowLanguage() {
    QFETCH(bool, chinese);
    QFETCH(QString, event);
    QFETCH(QString, note);
    Tuned t;
    QVERIFY(t.ready);
    if (!chinese) t.f.action("mnuLan_CHS")->trigger();  // written in the other language
    t.f.action("mnuProgram_Write")->trigger();
    QVERIFY(t.f.waitForMessages(2));
    QVERIFY(t.f.waitIdle());
    t.f.action(chinese ? "mnuLan_CHS" : "mnuLan_Eng")->trigger();
    QStringList shown;
    t.f.modal = [&](QDialog& d) {
        auto* table = d.findChild<QTableView*>("TblSnapshots");
        QVERIFY(table);
        QAbstractItemModel* model = table->model();
        QVERIFY(model->rowCount() >= 1);
        // The newest first: the read back after the write.
        shown << model->index(0, 2).data().toString() << model->index(0, 8).data().toString();
    };
    t.f.action("mnuFileHistory")->trigger();
    QCOMPARE(shown, (QStringList{event, note}));
    // The records keep the words every tool reads.
    QVERIFY(snapshots(t.rig).back().note.startsWith("verified: "));
}

void TestE2eSafety::closingWithChangesKeepsThem() {
    Tuned t;
    QVERIFY(t.ready);
    t.f.w->close();
    QVERIFY(t.f.dialogs.messages.size() == 1);  // closing asks nothing
    auto all = snapshots(t.rig);
    QCOMPARE(events(all), (QStringList{"read", "closed"}));
    QCOMPARE(int(all[1].image.byte(193)), 45);

    // Unchanged data at close is in the records already.
    Window again;
    again.start(t.rig);
    again.w->close();
    QCOMPARE(events(snapshots(t.rig)), (QStringList{"read", "closed"}));
}

void TestE2eSafety::identityAndSaveName() {
    Tuned t;
    QVERIFY(t.ready);
    t.f.click("Freq");
    QCOMPARE(t.f.find<QLabel>("LabInfoValue_0")->text(), QString("A1234"));
    QCOMPARE(t.f.find<QLabel>("LabInfoValue_2")->text(), QString("M-77"));
    QCOMPARE(t.f.find<QLabel>("LabInfo_0")->text(), QString("Serial number"));

    t.f.dialogs.saveAnswers.push_back(t.rig.path("kept.dat"));
    t.f.action("mnuFileSave")->trigger();
    const QRegularExpression name("/A1234-\\d{8}-\\d{4}\\.dat$");
    QVERIFY2(name.match(t.f.dialogs.suggestedPaths.value(0)).hasMatch(),
             qPrintable(t.f.dialogs.suggestedPaths.value(0)));
    // The next save proposes the folder used last.
    t.f.dialogs.saveAnswers.push_back(t.rig.path("again.dat"));
    t.f.action("mnuFileSave")->trigger();
    QVERIFY(t.f.dialogs.suggestedPaths.value(1).startsWith(t.rig.dir.path() + "/A1234-"));
    QCOMPARE(events(snapshots(t.rig)), (QStringList{"read", "saved", "saved"}));
    QCOMPARE(snapshots(t.rig)[1].note, t.rig.path("kept.dat"));
}

void TestE2eSafety::damagedRecordsAreKeptAside_data() {
    QTest::addColumn<bool>("afterFirstPaint");
    QTest::addColumn<bool>("roomForNew");  // whether a fresh records file can be written
    QTest::newRow("records opened at load") << false << true;
    QTest::newRow("records opened after the first paint, as the program starts") << true << true;
    QTest::newRow("no room for a fresh file") << false << false;
}

// A records file that is damaged at start: kept under a new name, one message
// says where, and the tuning goes on with fresh records; when no fresh file
// can be made, the message says so rather than that one was started.
void TestE2eSafety::damagedRecordsAreKeptAside() {
    QFETCH(bool, afterFirstPaint);
    QFETCH(bool, roomForNew);
    Rig rig;
    QDir().mkpath(QFileInfo(rig.recordsPath()).absolutePath());
    QVERIFY(writeFile(rig.recordsPath(), QByteArray(5000, '\x11')));
    RadioProcess radio;
    QVERIFY(radio.start(rig.linkPath(), DEFAULT_DAT));
    Window f;
    f.afterFirstPaint = afterFirstPaint;
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    if (!roomForNew) {
        // Less than the fresh records' first pages: their set-up fails with EFBIG.
        IgnoreFileSizeSignal();
        rlimit small = before;
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    f.start(rig);
    setrlimit(RLIMIT_FSIZE, &before);
    QCOMPARE(f.dialogs.messages.size(), std::size_t{afterFirstPaint ? 0u : 1u});
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    QTRY_COMPARE(f.dialogs.messages.size(), std::size_t{1});
    const QString kept = "The records file was damaged: it is kept as " + rig.recordsPath() + ".damaged-";
    QVERIFY2(f.lastMessage().startsWith(kept), qPrintable(f.lastMessage()));
    QCOMPARE(f.lastMessage().contains("a new one was started"), roomForNew);
    QCOMPARE(f.lastMessage().contains("no records are kept for now"), !roomForNew);
    QVERIFY(f.read());
    if (roomForNew) QCOMPARE(events(snapshots(rig)), QStringList{"read"});
}

// Many records whose one fault (an index out of step with its table) only
// the full check finds, due because the last program to open them was
// killed: the records open without waiting for the check, the window's own
// timer keeps firing while the check runs, and then the file is moved aside
// with the one message, as a file found damaged at the open is.
void TestE2eSafety::theWindowAnswersWhileTheRecordsAreChecked() {
    Rig rig;
    const QString path = rig.recordsPath();
    {
        TuningRecords made;
        VERIFY_OK(made.open(path));
    }
    QString error;
    QVERIFY2(StoreManySnapshots(path, 30000, [](int k) {
                 TuningImage img = radioImage();
                 img.setByte(100, std::uint8_t(k));
                 return img;
             }, error),
             qPrintable(error));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "index");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec("PRAGMA writable_schema=ON"));
        QVERIFY(QSqlQuery(db).exec("UPDATE sqlite_master SET sql = 'CREATE INDEX snapshots_by_time ON "
                                   "snapshots (note)' WHERE name = 'snapshots_by_time'"));
        db.close();
    }
    QSqlDatabase::removeDatabase("index");
    QVERIFY(writeFile(TuningRecords::openMarkerPath(path), {}));  // as a killed program leaves it

    RadioProcess radio;
    QVERIFY(radio.start(rig.linkPath(), DEFAULT_DAT));
    Window f;
    // The check is held at its start until the window has shown it works on:
    // its timer fires and a read completes while the check is due.
    QSemaphore checkStarted, goOn;
    f.recordsCheckGate = [&] {
        checkStarted.release();
        goOn.acquire();
    };
    const auto letGo = qScopeGuard([&] { goOn.release(); });  // never left waiting
    int ticks = 0;
    QTimer tick;
    tick.setInterval(1);
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start();
    f.start(rig);  // the records open in here, and their check begins
    QVERIFY(checkStarted.tryAcquire(1, kDeadlineMs));
    QTRY_VERIFY_WITH_TIMEOUT(ticks > 0, kDeadlineMs);
    QVERIFY(f.read());
    QCOMPARE(f.dialogs.messages.size(), std::size_t{1});  // "Reading completed!" only
    goOn.release();
    QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.messages.size(), std::size_t{2}, kDeadlineMs);
    const QString kept = "The records file was damaged: it is kept as " + path + ".damaged-";
    QVERIFY2(f.lastMessage().startsWith(kept), qPrintable(f.lastMessage()));
    // The read made while the check ran is in the fresh file.
    QCOMPARE(events(snapshots(rig)), QStringList{"read"});
}

void TestE2eSafety::recordsThatCannotBeOpenedAreLeftAlone_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("field");  // the status bar's records field
    QTest::addColumn<QString>("says");   // how its tooltip starts; %1 the file
    QTest::newRow("held by another program")
        << "locked" << "Records off for now" << "The records file %1 is in use by another program";
    QTest::newRow("another program's database")
        << "foreign" << "Records off" << "%1 is not a records file but another program's database";
}

// Records that cannot be opened as the program starts: the status bar says
// so, naming the file, with no box and no long wait, so that Ctrl+R pressed
// meanwhile still reads the radio; the file stays as it is. A lock is tried
// again at the next store.
void TestE2eSafety::recordsThatCannotBeOpenedAreLeftAlone() {
    QFETCH(QString, how);
    QFETCH(QString, field);
    QFETCH(QString, says);
    Rig rig;
    const QString path = rig.recordsPath();
    QProcess holder;
    if (how == "locked") {
        QVERIFY(!snapshots(rig).size());  // made, empty
        holder.start(RECORDS_HOLDER, {path});
        QVERIFY(holder.waitForReadyRead(kDeadlineMs));
        QCOMPARE(holder.readLine(), QByteArray("held\n"));
    } else {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "contacts");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec("CREATE TABLE contacts (name TEXT, phone TEXT)"));
        db.close();
    }
    QSqlDatabase::removeDatabase("contacts");
    const QByteArray before = readFile(path);
    RadioProcess radio;
    QVERIFY(radio.start(rig.linkPath(), DEFAULT_DAT));
    Window f;
    f.afterFirstPaint = true;
    f.dialogs.boxesBlock = true;
    f.linkTimeouts = kPatientLinkTimeouts;  // the read is counted: a late answer is no retry
    f.start(rig);
    QApplication::setActiveWindow(f.w.get());
    KeyBehindTheFirstPaint key(*f.w, Qt::Key_R, Qt::ControlModifier);

    // The key read the radio; the only box is the read's own.
    QVERIFY(f.waitForMessages(1));
    QVERIFY(f.waitIdle());
    QCOMPARE(f.dialogs.messages.size(), std::size_t{1});
    QCOMPARE(f.dialogs.messages[0].icon, Dialogs::Icon::Information);
    QCOMPARE(radio.countLines("read, checksum ok"), 1);
    auto* records = f.find<QLabel>("StatusRecords");
    QVERIFY(records->isVisible());
    QCOMPARE(records->text(), field);
    QVERIFY2(records->toolTip().startsWith(says.arg(path)), qPrintable(records->toolTip()));
    QCOMPARE(readFile(path), before);
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList({"*.damaged-*"}), QStringList());

    if (how == "locked") {
        // Let go: the next store opens the same file and keeps the read.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(kDeadlineMs));
        QVERIFY(f.read());
        QVERIFY(!records->isVisible());
        QCOMPARE(events(snapshots(rig)), QStringList{"read"});
    } else {
        QVERIFY(f.read());
        QCOMPARE(readFile(path), before);  // refused at every store
        QVERIFY(records->isVisible());
    }
}

void TestE2eSafety::aFileSizeLimitEndsNoProgram_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("says");  // on standard error; @ the test's folder
    QTest::newRow("the tool, with no room for its records")
        << TUNE_EXE << QStringList{}
        << "no records are kept for now: @/data/Corvane/Corvane Tune/records.sqlite";
    QTest::newRow("the command-line tool's report")
        << DAT_EXE << QStringList{"report", DEFAULT_DAT, "@/out.pdf"} << "@/out.pdf";
}

// A program under a file-size limit (ulimit -f) with a fresh profile: a
// write beyond it fails and is said; the program is not ended by SIGXFSZ.
void TestE2eSafety::aFileSizeLimitEndsNoProgram() {
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(QString, says);
    QTemporaryDir dir;
    for (QString& a : args) a.replace('@', dir.path());
    says.replace('@', dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess p;
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([] {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 8 * 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    p.start(program, args);
    QVERIFY(p.waitForStarted());
    QByteArray err;
    QVERIFY(waitFor([&] {
        err += p.readAllStandardError();
        return err.contains(says.toUtf8()) || p.state() == QProcess::NotRunning;
    }));
    if (program == TUNE_EXE) {
        // Said, and the window goes on; no empty records file is left.
        QVERIFY2(p.state() == QProcess::Running, err.constData());
        QVERIFY(!QFileInfo::exists(dir.filePath("data/Corvane/Corvane Tune/records.sqlite")));
        p.kill();
        QVERIFY(p.waitForFinished());
        return;
    }
    QVERIFY(p.waitForFinished());
    err += p.readAllStandardError();
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY(p.exitCode() != 0);
    QVERIFY2(err.contains(says.toUtf8()), err.constData());
}

QTEST_MAIN(TestE2eSafety)
#include "test_e2e_safety.moc"
