#pragma once

// The surroundings of a whole-program run: the corvane-virtual-radio program
// on a pseudo-terminal link, a program folder with the default file, a real
// settings file naming the link as COM9, and the main window on its real
// panels, port and settings backend. Only the message boxes and the file
// dialogs are answered by a fake.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <functional>
#include <memory>

#include "mainwin/frm_main.h"
#include "mainwin/function_tree.h"
#include "platform/qt_settings_backend.h"
#include "storage/data_file.h"
#include "support/fake_dialogs.h"
#include "support/quick_link.h"
#include "support/window_view.h"

namespace e2e {

using namespace corvane;

inline constexpr int kDeadlineMs = 10000;
// The link to the radio's pseudo-terminal is COM9 in the settings file.
inline constexpr int kRadioPort = 9;

// Turns the event loop until `done` holds or the deadline passes.
template <typename Pred>
bool waitFor(Pred done, int deadlineMs = kDeadlineMs) {
    QDeadlineTimer deadline(deadlineMs);
    while (!done()) {
        if (deadline.hasExpired()) return done();
        QTest::qWait(1);
    }
    return true;
}

inline QByteArray toQ(const ByteArray& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline TuningImage defaultImage() { return LoadTuningFile(DEFAULT_DAT, LoadForm::Open).image; }

// A radio of its own for the auto-tune: the default values with serial number
// T0007 and machine identification VR00001, its high power well below the target.
inline TuningImage autoTuneRadioImage() {
    TuningImage image = defaultImage();
    for (int p = 0; p < kPoints; ++p) image.setWordLE(static_cast<std::size_t>(77 + 2 * p), 1500);
    const char serial[] = "T0007";
    const char machine[] = "VR00001";
    for (std::size_t i = 0; i < 5; ++i) image.setByte(9 + i, static_cast<std::uint8_t>(serial[i]));
    for (std::size_t i = 0; i < 7; ++i) image.setByte(21 + i, static_cast<std::uint8_t>(machine[i]));
    return image;
}

// A file holding `image`, as Save writes it.
inline QByteArray encodedFile(const TuningImage& image) {
    ByteArray bytes;
    EncodeTuningFile(image, bytes);
    return toQ(bytes);
}

// The corvane-virtual-radio program, its standard output taken line by line:
// one line per frame it received ("#12 TuneGGL point 3: ..., checksum ok, ...").
class RadioProcess {
  public:
    ~RadioProcess() { kill(); }

    // Starts the radio with its link at `link`; true once it listens.
    // `more` goes on the command line too ("--instrument", "0").
    bool start(const QString& link, const QString& imageFile, const QString& fault = {},
               const QStringList& more = {}) {
        QStringList args{"--link", link, "--image", imageFile};
        if (!fault.isEmpty()) args << "--fault" << fault;
        args << more;
        m_process.setProgram(QStringLiteral(VRADIO_EXE));
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(kDeadlineMs)) return false;
        QDeadlineTimer deadline(kDeadlineMs);
        while (!m_listening && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(50);
            pull();
        }
        return m_listening;
    }
    // The port of its instrument (--instrument), as its start-up line names it; 0: none.
    int instrumentPort() const { return m_instrumentPort; }
    // Keeping every frame line costs memory a long run would count against
    // the window; without it only the counts, the refused lines and the last line stay.
    void setKeepLines(bool keep) { m_keepLines = keep; }

    int frames() {
        pull();
        return m_frames;
    }
    int refused() {
        pull();
        return m_refused;
    }
    int checksumOk() {
        pull();
        return m_checksumOk;
    }
    const QStringList& refusedLines() {
        pull();
        return m_refusedLines;
    }
    QString lastFrame() {
        pull();
        return m_lastFrame;
    }
    // Every frame line so far (while they are kept).
    const QStringList& lines() {
        pull();
        return m_lines;
    }
    // Frame lines that contain `text`.
    int countLines(const QString& text) {
        pull();
        int n = 0;
        for (const QString& l : m_lines) n += l.contains(text) ? 1 : 0;
        return n;
    }
    // Waits, turning the event loop, until the radio has reported `n` frames.
    bool waitForFrames(int n, int deadlineMs = kDeadlineMs) {
        return waitFor([&] { return frames() >= n; }, deadlineMs);
    }
    // The same without turning the event loop, for use inside a message box
    // the window has open.
    bool waitForFramesBlocking(int n, int deadlineMs = kDeadlineMs) {
        QDeadlineTimer deadline(deadlineMs);
        while (frames() < n && !deadline.hasExpired()) {
            m_process.waitForReadyRead(
                static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        }
        return frames() >= n;
    }
    // The radio is switched off without warning.
    void kill() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(kDeadlineMs);
    }

  private:
    void pull() {
        m_partial += m_process.readAllStandardOutput();
        qsizetype at = 0;
        for (qsizetype nl; (nl = m_partial.indexOf('\n', at)) >= 0; at = nl + 1) {
            take(QString::fromUtf8(m_partial.mid(at, nl - at)));
        }
        m_partial.remove(0, at);
    }
    void take(const QString& line) {
        if (line.contains("listening on")) m_listening = true;
        if (const qsizetype at = line.indexOf("instrument on 127.0.0.1:"); at >= 0) {
            m_instrumentPort = line.mid(at + 24).section(' ', 0, 0).toInt();
        }
        if (!line.startsWith('#')) return;
        ++m_frames;
        m_lastFrame = line;
        if (line.contains("checksum ok")) ++m_checksumOk;
        if (line.contains("REFUSED")) {
            ++m_refused;
            m_refusedLines << line;
        }
        if (m_keepLines) m_lines << line;
    }

    QProcess m_process;
    QByteArray m_partial;
    QStringList m_lines;
    QStringList m_refusedLines;
    QString m_lastFrame;
    bool m_listening = false;
    bool m_keepLines = true;
    int m_instrumentPort = 0;
    int m_frames = 0;
    int m_refused = 0;
    int m_checksumOk = 0;
};

// A folder as the program meets it on a technician's computer: the program
// folder with CSWJ.dat, a settings file, and the place of the radio's link.
struct Rig {
    QTemporaryDir dir;

    explicit Rig(bool withDefaultFile = true) {
        QDir(dir.path()).mkdir("program");
        QDir(dir.path()).mkdir("empty");
        if (withDefaultFile) QFile::copy(DEFAULT_DAT, programDir() + "/CSWJ.dat");
        QSettings s(settingsPath(), QSettings::IniFormat);
        s.setValue("SerialPorts/COM" + QString::number(kRadioPort), linkPath());
        s.setValue("gbPort", QString::number(kRadioPort));
        s.sync();
    }
    QString programDir() const { return dir.filePath("program"); }
    // A program folder without a default file.
    QString emptyProgramDir() const { return dir.filePath("empty"); }
    QString settingsPath() const { return dir.filePath("Corvane Tune.conf"); }
    QString linkPath() const { return dir.filePath("radio"); }
    QString recordsPath() const { return dir.filePath("data/records.sqlite"); }
    QString path(const QString& name) const { return dir.filePath(name); }

    void setSetting(const QString& name, const QString& value) const {
        QSettings s(settingsPath(), QSettings::IniFormat);
        s.setValue(name, value);
        s.sync();
    }
};

// The fake dialogs with a look-in while the Retry or Cancel question or a
// message is open.
struct WindowDialogs : FakeDialogs {
    std::function<void()> onQuestion;
    std::function<void()> onMessage;
    // Each message as a real box shows it: a nested loop while the window is
    // blocked, so that a key still waiting in the queue goes to the box and
    // is lost to the window.
    bool boxesBlock = false;
    bool askRetryCancel(const QString& title, const QString& text) override {
        if (onQuestion) onQuestion();
        return FakeDialogs::askRetryCancel(title, text);
    }
    void message(Icon icon, const QString& title, const QString& text) override {
        if (onMessage) onMessage();
        if (boxesBlock) {
            QDialog box(QApplication::activeWindow());
            box.setModal(true);
            QMetaObject::invokeMethod(&box, &QDialog::accept, Qt::QueuedConnection);
            box.exec();
        }
        FakeDialogs::message(icon, title, text);
    }
};

// The main window of one run on a rig, with its own settings backend on the
// rig's settings file.
struct Window : WindowView {
    WindowDialogs dialogs;
    std::unique_ptr<QtSettingsBackend> settings;
    std::function<void(QDialog&)> modal = [](QDialog&) {};
    int recordsRetryMs = 0;  // 0: the window's own
    std::function<void()> recordsCheckGate;  // see MainWindowOptions
    bool afterFirstPaint = false;  // as the program starts: panels and records after the paint
    LinkTimeouts linkTimeouts;     // the radio's unless a test shortens them

    frmMain& start(const Rig& rig, bool withDefaultFile = true) {
        settings = std::make_unique<QtSettingsBackend>(rig.settingsPath());
        MainWindowOptions o;
        o.programDir = withDefaultFile ? rig.programDir() : rig.emptyProgramDir();
        o.settings = settings.get();
        o.portSettings = &settings->settings();
        o.dialogs = &dialogs;
        o.runModal = [this](QDialog& d) { modal(d); };
        o.recordsPath = rig.recordsPath();
        o.recordsRetryMs = recordsRetryMs;
        o.recordsCheckGate = recordsCheckGate;
        o.afterFirstPaint = afterFirstPaint;
        o.linkTimeouts = linkTimeouts;
        w = std::make_unique<frmMain>(o);
        w->load();
        w->show();
        return *w;
    }
    QString text(const QString& lineEdit) const { return find<QLineEdit>(lineEdit)->text(); }
    // Chooses a tree node with the mouse, every folder opened first.
    void click(const QString& key) {
        tree()->expandAll();
        WindowView::click(key);
    }
    // Confirms the port dialog with COMn chosen in its list.
    void confirmPort(int n = kRadioPort) {
        modal = [n](QDialog& d) {
            auto* combo = d.findChild<QComboBox*>("Combo1");
            combo->setCurrentIndex(combo->findText("COM" + QString::number(n)));
            QTest::mouseClick(d.findChild<QAbstractButton*>("cmdOK"), Qt::LeftButton);
        };
        action("mnuSetup_COM")->trigger();
    }
    // Waits until the window has shown `count` messages in all.
    bool waitForMessages(std::size_t count, int deadlineMs = kDeadlineMs) {
        return waitFor([&] { return dialogs.messages.size() >= count; }, deadlineMs);
    }
    QString lastMessage() const {
        return dialogs.messages.empty() ? QString() : dialogs.messages.back().text;
    }
    // A whole-image read through the menu; true when it completed.
    bool read() {
        const std::size_t before = dialogs.messages.size();
        action("mnuProgram_Read")->trigger();
        return waitForMessages(before + 1) && dialogs.messages.back().title == "Corvane" &&
               dialogs.messages.back().icon == Dialogs::Icon::Information;
    }
    // Triggers the menu command `command`, lets `inside` work the dialog it
    // opens, then closes the dialog with its button `closeButton`.
    template <class Dialog>
    void workDialog(const QString& command, const QString& closeButton,
                    const std::function<void(Dialog&)>& inside) {
        modal = [inside, closeButton](QDialog& d) {
            auto& window = dynamic_cast<Dialog&>(d);
            window.show();
            inside(window);
            QTest::mouseClick(d.findChild<QAbstractButton*>(closeButton), Qt::LeftButton);
        };
        action(command)->trigger();
        modal = [](QDialog&) {};
    }
    // Waits for the run under way to end with the port closed.
    bool waitIdle(int deadlineMs = kDeadlineMs) {
        return waitFor(
            [&] { return w->link().phase() == LinkPhase::Idle && !w->serialLine().isOpen(); },
            deadlineMs);
    }
};

// Brings the window to the front and waits until it has the focus.
inline bool activate(Window& f) {
    f.w->activateWindow();
    return QTest::qWaitForWindowActive(f.w.get());
}

// Types into a numeric box and leaves it with Enter, which commits it.
inline void typeInto(QLineEdit* box, const QString& text) {
    QTest::mouseClick(box, Qt::LeftButton);  // takes the focus and selects the text
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// The radio on the default file and the main window started on it.
struct Running {
    Rig rig;
    RadioProcess radio;
    Window f;
    bool start() {
        if (!radio.start(rig.linkPath(), DEFAULT_DAT)) return false;
        f.start(rig);
        return true;
    }
};

// Starts the radio from a file of the auto-tune's radio image, with its
// virtual instrument (faulty as `instrumentFault` says) on a port of its own
// that the settings name.
inline bool startRadioWithInstrument(const Rig& rig, RadioProcess& radio,
                                     const QString& instrumentFault = {}) {
    const QString file = rig.path("radio.dat");
    if (!writeFile(file, encodedFile(autoTuneRadioImage()))) return false;
    QStringList more{"--instrument", "0"};
    if (!instrumentFault.isEmpty()) more << "--instrument-fault" << instrumentFault;
    if (!radio.start(rig.linkPath(), file, {}, more) || radio.instrumentPort() <= 0) return false;
    rig.setSetting("AutoTune/Port", QString::number(radio.instrumentPort()));
    return true;
}

// What the radio holds now: a read into a window of its own that starts
// without a default file. The window under test must have closed its port.
inline std::optional<TuningImage> readBack(const Rig& rig) {
    Window fresh;
    fresh.start(rig, false);
    if (!fresh.read()) return std::nullopt;
    return fresh.image();
}

// Whether a read back finds exactly this image in the radio.
inline bool radioHolds(const Rig& rig, const TuningImage& image) {
    const auto held = readBack(rig);
    return held && held->block() == image.block();
}

// Resident memory of this process in KiB, from /proc/self/status.
inline qint64 residentKiB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

}  // namespace e2e
