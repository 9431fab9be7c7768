// Station mode with three cable slots on the real main window and station
// window: three corvane-virtual-radio programs on three pseudo-terminals,
// each a radio with a serial number of its own, all on one air that the one
// virtual instrument (the first program's) measures, reached through a relay
// on loopback that counts the instrument's connections.

#include <poll.h>

#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <array>
#include <list>

#include "e2e/e2e_support.h"
#include "instrument/instrument_profile.h"
#include "records/tuning_records.h"
#include "station/frm_station.h"
#include "support/verify_ok.h"
#include "virtual-radio/radio_air.h"

using namespace corvane;
using namespace e2e;

namespace {

constexpr int kRunDeadlineMs = 120000;
constexpr int kSlots = 3;
// The machine identification every radio holds (the serial numbers differ).
const QString kMachineId = QStringLiteral("VR00001");
// The group the line tunes, and the name of its live-tuning frames in a
// radio program's lines (" TuneGGL ").
constexpr const char* kGroup = "GGL";
const ParameterGroup& tunedGroup() { return *FindGroup(kGroup); }
QString liveFrame() { return u' ' + QString::fromLatin1(tunedGroup().live.kindName) + u' '; }

// Slot n's radio is on COM(8+n) and holds the serial number T000n.
int portNumber(int slot) { return kRadioPort + slot - 1; }
QString portName(int slot) { return QStringLiteral("COM%1").arg(portNumber(slot)); }
QString serialOf(int slot) { return QStringLiteral("T000%1").arg(slot); }

// What slot n's radio holds before the station touches it.
TuningImage imageOf(int slot) {
    TuningImage image = autoTuneRadioImage();
    image.setTextField(kInfoFields[0].offset, kInfoFields[0].length, serialOf(slot).toStdString());
    return image;
}

// An offset of the bytes its live-tuning frames carry: the point chosen and the values.
bool isTuned(std::size_t offset) {
    const ByteRange& bytes = tunedGroup().live.block;
    return static_cast<int>(offset) >= bytes.first && static_cast<int>(offset) <= bytes.last;
}

// The tuned group's value of each point.
std::vector<int> tunedValues(const TuningImage& image) {
    const EditorSpec& editor = tunedGroup().editor;
    std::vector<int> values;
    for (int p = 0; p < editor.elements; ++p)
        values.push_back(image.wordLE(static_cast<std::size_t>(editor.firstValueOffset + 2 * p)));
    return values;
}

// The bytes of `held`'s block outside the tuned group's that differ from `before`'s.
QString otherBytesChanged(const TuningImage& held, const TuningImage& before) {
    QStringList changed;
    for (std::size_t i = TuningImage::kBlockFirst; i <= TuningImage::kBlockLast; ++i) {
        if (!isTuned(i) && held.byte(i) != before.byte(i)) changed << QString::number(i);
    }
    return changed.join(' ');
}

// The instrument's port as the settings name it: a relay in front of the
// radio program's instrument that counts the connections made to it and
// how many were open at once at most (an instrument serves one client at
// a time).
class InstrumentRelay : public QObject {
  public:
    // The sockets let go of the relay before the list their ends look in goes.
    ~InstrumentRelay() override {
        while (!m_open.empty()) close(&m_open.front());
    }
    bool listen(int instrumentPort) {
        m_instrumentPort = static_cast<quint16>(instrumentPort);
        connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    int port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }
    int mostAtOnce() const { return m_mostAtOnce; }

  private:
    struct Pair {
        QTcpSocket* client = nullptr;
        QTcpSocket* instrument = nullptr;
        QByteArray pending;  // from the client before the instrument took the connection
    };

    void accept() {
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            // A client that has closed its connection holds it no more, even
            // when the event loop has not yet told so.
            dropClosed();
            ++m_connections;
            auto& pair = m_open.emplace_back();
            pair.client = client;
            pair.instrument = new QTcpSocket(this);
            m_mostAtOnce = std::max(m_mostAtOnce, static_cast<int>(m_open.size()));
            Pair* p = &pair;
            connect(client, &QTcpSocket::readyRead, this, [p] {
                const QByteArray bytes = p->client->readAll();
                if (p->instrument->state() == QAbstractSocket::ConnectedState) p->instrument->write(bytes);
                else p->pending += bytes;
            });
            connect(p->instrument, &QTcpSocket::connected, this, [p] {
                p->instrument->write(p->pending);
                p->pending.clear();
            });
            connect(p->instrument, &QTcpSocket::readyRead, this,
                    [p] { p->client->write(p->instrument->readAll()); });
            connect(client, &QTcpSocket::disconnected, this, [this, p] { close(p); });
            connect(p->instrument, &QTcpSocket::disconnected, this, [this, p] { close(p); });
            p->instrument->connectToHost(QHostAddress::LocalHost, m_instrumentPort);
        }
    }
    void dropClosed() {
        for (auto it = m_open.begin(); it != m_open.end();) {
            pollfd fd{static_cast<int>(it->client->socketDescriptor()), POLLRDHUP, 0};
            const bool closed =
                ::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
            if (closed) {
                Pair* p = &*it;
                ++it;
                close(p);
            } else {
                ++it;
            }
        }
    }
    void close(Pair* p) {
        const auto it = std::find_if(m_open.begin(), m_open.end(), [p](const Pair& x) { return &x == p; });
        if (it == m_open.end()) return;
        QTcpSocket* client = it->client;
        QTcpSocket* instrument = it->instrument;
        m_open.erase(it);
        client->disconnect(this);
        instrument->disconnect(this);
        client->abort();
        instrument->abort();
        client->deleteLater();
        instrument->deleteLater();
    }

    QTcpServer m_server;
    quint16 m_instrumentPort = 0;
    std::list<Pair> m_open;
    int m_connections = 0;
    int m_mostAtOnce = 0;
};

// A station line with three cable slots: the radios on one air, the first
// with the instrument, the settings naming the relay, COM9..COM11, one group
// to tune and the write on; the main window on the rig.
struct Line {
    Rig rig;
    std::array<RadioProcess, kSlots> radios;
    InstrumentRelay relay;
    Window f;

    RadioProcess& radio(int slot) { return radios[static_cast<std::size_t>(slot - 1)]; }
    QString link(int slot) const {
        return slot == 1 ? rig.linkPath() : rig.path(QStringLiteral("radio%1").arg(slot));
    }
    QString air() const { return rig.path("air"); }
    QString airFile(int slot) const {
        return air() + u'/' + QString::fromStdString(AirFileName(link(slot).toStdString()));
    }

    bool start() {
        const QString file = rig.path("radio.dat");
        if (!writeFile(file, encodedFile(autoTuneRadioImage()))) return false;
        for (int n = 1; n <= kSlots; ++n) {
            rig.setSetting("SerialPorts/" + portName(n), link(n));
            rig.setSetting(QStringLiteral("Station/Port%1").arg(n), portName(n));
            QStringList more{"--serial", serialOf(n), "--air", air()};
            if (n == 1) more << "--instrument" << "0";
            if (!radio(n).start(link(n), file, {}, more)) return false;
        }
        if (radio(1).instrumentPort() <= 0 || !relay.listen(radio(1).instrumentPort())) return false;
        rig.setSetting("AutoTune/Port", QString::number(relay.port()));
        // The virtual instrument's profile with a longer settling time: a
        // radio in another program is measured once that program has taken
        // its frame in, which a loaded machine (the sanitizer build beside
        // other tests) may take longer than the shipped 10 ms to do.
        QDir(rig.dir.path()).mkpath("instruments");
        QByteArray profile(kShippedProfiles[0].text.data(), static_cast<qsizetype>(kShippedProfiles[0].text.size()));
        if (!profile.contains("SettleMs = 10\n")) return false;
        profile.replace("SettleMs = 10\n", "SettleMs = 100\n");
        if (!writeFile(rig.path("instruments/slots.ini"), profile)) return false;
        rig.setSetting("AutoTune/Profile", "slots.ini");
        {
            // Three points of the group keep the longer settling short.
            QSettings s(rig.settingsPath(), QSettings::IniFormat);
            s.setValue("AutoTune/Points", QStringList{"0", "3", "6"});
        }
        rig.setSetting("Station/Slots", QString::number(kSlots));
        rig.setSetting("Station/Groups", kGroup);
        rig.setSetting("Station/Write", "true");
        f.linkTimeouts = kPatientLinkTimeouts;  // the radios answer: a late answer is no retry
        f.start(rig);
        return true;
    }

    // Opens Tools > Station Mode, lets `inside` work the window, then closes it.
    void run(const std::function<void(frmStation&)>& inside) {
        f.workDialog<frmStation>("mnuToolsStation", "BtnStationClose", inside);
    }

    // What slot n's radio transmits now, as its program publishes it on
    // the air: its block in the image it started from.
    std::optional<TuningImage> held(int slot) const {
        const auto state = ParseAirState(fileBytes(airFile(slot)).toStdString());
        if (!state) {
            qWarning("%s: %s", qPrintable(airFile(slot)), state.error().c_str());
            return std::nullopt;
        }
        TuningImage image = imageOf(slot);
        image.setBlock(state->block);
        return image;
    }

    // The values the last live-tuning frame to slot n's radio carried (each
    // frame carries every point's); empty when it had none.
    std::vector<int> lastLiveValues(int slot) {
        const QRegularExpression tune(liveFrame() + QStringLiteral("point \\d+:((?: \\d+)+),"));
        std::vector<int> values;
        for (const QString& line : radio(slot).lines()) {
            const QRegularExpressionMatch m = tune.match(line);
            if (!m.hasMatch()) continue;
            values.clear();
            for (const QString& v : m.captured(1).split(' ', Qt::SkipEmptyParts)) values.push_back(v.toInt());
        }
        return values;
    }
};

// Scans a serial number as a barcode scanner types it.
void scan(frmStation& w, const QString& serial) {
    auto* field = w.findChild<QLineEdit*>("TxtStationSerial");
    QTest::keyClicks(field, serial);
    QTest::keyClick(field, Qt::Key_Return);
}

// Waits until no slot has a radio under way but a failed one.
bool waitForSlots(frmStation& w) {
    return waitFor(
        [&] {
            for (int n = 1; n <= kSlots; ++n) {
                const StationSequence& s = w.stationSlots().sequence(n);
                if (s.active() && !s.failed()) return false;
            }
            return true;
        },
        kRunDeadlineMs);
}

QString slotLabel(frmStation& w, const char* name, int slot) {
    const QString full = slot == 1 ? QString(name) : QStringLiteral("%1_%2").arg(name).arg(slot);
    auto* l = w.findChild<QLabel*>(full);
    return l ? l->text() : QStringLiteral("<no %1>").arg(full);
}

QDateTime utc(const QString& iso) { return QDateTime::fromString(iso, Qt::ISODateWithMs); }

// Slot n's radio passed: the run stored with its slot, port and serial; it
// holds its own data tuned and written, and nothing of another slot; its
// frames carry its own steps alone.
void checkPassed(Line& l, const TuningRecords& records, int n) {
    const QString serial = serialOf(n);
    const auto runs = records.runs();
    VERIFY_OK(runs);
    const auto run = std::find_if(runs->begin(), runs->end(), [&](const StationRun& r) { return r.serial == serial; });
    QVERIFY2(run != runs->end(), qPrintable(serial));
    QCOMPARE(run->outcome, StationOutcome::Passed);
    QCOMPARE(run->slot, n);
    QCOMPARE(run->port, portName(n));
    QCOMPARE(run->machineId, kMachineId);

    const auto tuned = records.autoTunes(serial, kMachineId);
    VERIFY_OK(tuned);
    QCOMPARE(tuned->size(), std::size_t{1});
    QCOMPARE(tuned->front().outcome, QString("completed"));

    // One write, its own data: the radio holds what the records say was
    // written to it, its serial number and everything but the tuned group
    // as before, the tuned group moved.
    QVERIFY(waitFor([&] { return l.radio(n).countLines(" write") > 0; }));
    QCOMPARE(l.radio(n).countLines(" write"), 1);
    QCOMPARE(l.radio(n).refused(), 0);
    const auto held = l.held(n);
    QVERIFY(held);
    const TuningImage before = imageOf(n);
    QCOMPARE(otherBytesChanged(*held, before), QString());
    QVERIFY(tunedValues(*held) != tunedValues(before));
    const auto snapshots = records.radioSnapshots();
    VERIFY_OK(snapshots);
    const auto written = std::find_if(snapshots->begin(), snapshots->end(), [&](const Snapshot& s) {
        return s.serial == serial && s.event == SnapshotEvent::AfterWrite;
    });
    QVERIFY2(written != snapshots->end(), qPrintable(serial));
    QCOMPARE(written->verified, std::optional<bool>(true));
    const auto writtenImage = records.snapshot(written->id);
    VERIFY_OK(writtenImage);
    QVERIFY(writtenImage->image.block() == held->block());
    // The live-tuning frames it got are the ones that tuned it: the last
    // one carried the values it holds.
    QCOMPARE(l.lastLiveValues(n), tunedValues(*held));
}

// The auto-tunes took the instrument one at a time: one connection open at
// once at most, and the records' times apart.
void checkOneAutoTuneAtATime(Line& l, const TuningRecords& records, int autoTunes) {
    QCOMPARE(l.relay.mostAtOnce(), 1);
    QVERIFY(l.relay.connections() >= autoTunes);
    std::vector<AutoTuneRecord> all;
    for (int n = 1; n <= kSlots; ++n) {
        const auto tuned = records.autoTunes(serialOf(n), kMachineId);
        VERIFY_OK(tuned);
        all.insert(all.end(), tuned->begin(), tuned->end());
    }
    QCOMPARE(static_cast<int>(all.size()), autoTunes);
    for (const AutoTuneRecord& r : all) QVERIFY(utc(r.startedAt).isValid() && utc(r.finishedAt).isValid());
    std::sort(all.begin(), all.end(),
              [](const AutoTuneRecord& a, const AutoTuneRecord& b) { return utc(a.startedAt) < utc(b.startedAt); });
    for (std::size_t i = 1; i < all.size(); ++i) {
        QVERIFY2(utc(all[i - 1].finishedAt) <= utc(all[i].startedAt),
                 qPrintable(all[i - 1].serial + " until " + all[i - 1].finishedAt + ", " + all[i].serial +
                            " from " + all[i].startedAt));
    }
}

}  // namespace

class TestE2eStationSlots : public QObject {
    Q_OBJECT
private slots:
    void threeRadiosPass();
    void oneSlotFails_data();
    void oneSlotFails();
};

// Three radios scanned one after the other run at once, one in each slot;
// each passes holding its own tuned data, and no box opens.
void TestE2eStationSlots::threeRadiosPass() {
    Line l;
    QVERIFY(l.start());
    l.run([&](frmStation& w) {
        QCOMPARE(w.stationSlots().slotCount(), kSlots);
        for (int n = 1; n <= kSlots; ++n) scan(w, serialOf(n));
        for (int n = 1; n <= kSlots; ++n) QCOMPARE(w.stationSlots().sequence(n).serial(), serialOf(n));
        QVERIFY(waitForSlots(w));
        for (int n = 1; n <= kSlots; ++n) {
            const auto& run = w.stationSlots().sequence(n).lastRun();
            QVERIFY2(run && run->outcome == StationOutcome::Passed, qPrintable(slotLabel(w, "LblStationReason", n)));
            QCOMPARE(slotLabel(w, "LblStationReason", n),
                     QString("Radio %1 passed. Scan the next radio.").arg(serialOf(n)));
        }
        QCOMPARE(slotLabel(w, "LblStationPassed", 1), QString("Passed: 3"));
        // No slot holds the instrument or waits for it any more.
        QCOMPARE(slotLabel(w, "LblStationInstrument", 1), QString("Instrument: free"));
    });
    QVERIFY(l.f.dialogs.messages.empty());
    QVERIFY(l.f.dialogs.questions.empty());
    QVERIFY(l.f.dialogs.confirmations.empty());
    TuningRecords records;
    VERIFY_OK(records.openReadOnly(l.rig.recordsPath()));
    QCOMPARE(records.runs()->size(), std::size_t{kSlots});
    for (int n = 1; n <= kSlots; ++n) {
        checkPassed(l, records, n);
        if (QTest::currentTestFailed()) return;
    }
    checkOneAutoTuneAtATime(l, records, kSlots);
}

void TestE2eStationSlots::oneSlotFails_data() {
    QTest::addColumn<int>("slot");            // the slot that fails
    QTest::addColumn<QString>("scanned");     // what is scanned for it
    QTest::addColumn<bool>("killedInWrite");  // its radio switched off once its write reached it
    QTest::addColumn<int>("failedStep");
    QTest::addColumn<QStringList>("reasonHolds");
    QTest::newRow("radio switched off in the write")
        << 2 << serialOf(2) << true << int(StationStep::Write) << QStringList{"Write and check failed", portName(2) + " ("};
    QTest::newRow("another radio on the cable")
        << 2 << "T0009" << false << int(StationStep::Read) << QStringList{"T0009", serialOf(2)};
}

// One slot's radio fails its step while the other two pass: the slot says
// why without a box, its radio gets no other slot's data, the others are
// untouched by it, and Skip radio stores its run as failed.
void TestE2eStationSlots::oneSlotFails() {
    QFETCH(int, slot);
    QFETCH(QString, scanned);
    QFETCH(bool, killedInWrite);
    QFETCH(int, failedStep);
    QFETCH(QStringList, reasonHolds);
    const auto step = static_cast<StationStep>(failedStep);
    Line l;
    QVERIFY(l.start());
    bool killed = false;
    std::optional<StationRun> failedRun;
    l.run([&](frmStation& w) {
        if (killedInWrite) {
            // The radio is switched off, its device gone with it, as its
            // card shows the write started: the write finds no port.
            auto* steps = w.findChild<QListWidget*>(QStringLiteral("LstStationSteps_%1").arg(slot));
            QVERIFY(steps);
            connect(steps->model(), &QAbstractItemModel::dataChanged, steps, [&] {
                if (killed || w.stationSlots().sequence(slot).state(StationStep::Write) != StepState::Running) return;
                killed = true;
                l.radio(slot).kill();
                QFile::remove(l.link(slot));
            });
        }
        for (int n = 1; n <= kSlots; ++n) scan(w, n == slot ? scanned : serialOf(n));
        QVERIFY(waitForSlots(w));
        const StationSequence& failed = w.stationSlots().sequence(slot);
        QVERIFY2(failed.failed(), qPrintable(slotLabel(w, "LblStationReason", slot)));
        QCOMPARE(failed.state(step), StepState::Failed);
        const QString reason = slotLabel(w, "LblStationReason", slot);
        for (const QString& part : reasonHolds) QVERIFY2(reason.contains(part), qPrintable(reason));
        for (int n = 1; n <= kSlots; ++n) {
            if (n == slot) continue;
            const auto& run = w.stationSlots().sequence(n).lastRun();
            QVERIFY2(run && run->outcome == StationOutcome::Passed, qPrintable(slotLabel(w, "LblStationReason", n)));
        }
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BtnStationSkip_%1").arg(slot)), Qt::LeftButton);
        QVERIFY(!failed.active());
        failedRun = failed.lastRun();
    });
    QCOMPARE(killed, killedInWrite);
    QVERIFY(failedRun);
    QCOMPARE(failedRun->outcome, StationOutcome::Failed);
    QVERIFY(l.f.dialogs.messages.empty());
    QVERIFY(l.f.dialogs.questions.empty());
    QVERIFY(l.f.dialogs.confirmations.empty());

    TuningRecords records;
    VERIFY_OK(records.openReadOnly(l.rig.recordsPath()));
    const auto runs = records.runs();
    VERIFY_OK(runs);
    QCOMPARE(runs->size(), std::size_t{kSlots});
    const auto stored = std::find_if(runs->begin(), runs->end(), [&](const StationRun& r) { return r.slot == slot; });
    QVERIFY(stored != runs->end());
    QCOMPARE(stored->serial, scanned);
    QCOMPARE(stored->port, portName(slot));
    QCOMPARE(stored->outcome, StationOutcome::Failed);
    QCOMPARE(stored->failedStep, StationStepName(step));
    QCOMPARE(stored->reason, failedRun->reason);
    for (int n = 1; n <= kSlots; ++n) {
        if (n == slot) continue;
        checkPassed(l, records, n);
        if (QTest::currentTestFailed()) return;
    }

    // The failed slot's radio holds its own data: untouched when its read
    // failed; tuned by its own live-tuning frames alone when it was
    // switched off as its write started, and written to by no other slot.
    const auto held = l.held(slot);
    QVERIFY(held);
    const TuningImage before = imageOf(slot);
    if (step == StationStep::Read) {
        QVERIFY(held->block() == before.block());
        QCOMPARE(l.radio(slot).countLines(" write"), 0);
        QCOMPARE(l.radio(slot).countLines(liveFrame()), 0);
        checkOneAutoTuneAtATime(l, records, kSlots - 1);
    } else {
        QCOMPARE(otherBytesChanged(*held, before), QString());
        QVERIFY(l.radio(slot).countLines(liveFrame()) > 0);
        QCOMPARE(l.radio(slot).countLines(" write"), 0);
        checkOneAutoTuneAtATime(l, records, kSlots);
    }
}

QTEST_MAIN(TestE2eStationSlots)
#include "test_e2e_station_slots.moc"
