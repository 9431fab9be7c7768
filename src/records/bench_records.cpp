#include "records/bench_records.h"

#include <QThread>

#include "platform/log_categories.h"

namespace corvane {

// Sends the snapshots, auto-tunes and station runs queued in the bench's file
// to the server, in a thread of its own: it has its own connections to both (a
// connection belongs to the thread that made it). Each record is taken off
// the queue once the server has committed it; killed in between, it is sent
// again and the server keeps it once.
class RecordsForwarder : public QObject {
    Q_OBJECT
  public:
    RecordsForwarder(RecordsLocation local, RecordsLocation server,
                     std::shared_ptr<std::atomic<bool>> kickQueued)
        : m_localLocation(std::move(local)),
          m_serverLocation(std::move(server)),
          m_kickQueued(std::move(kickQueued)) {}

    void forward();

  signals:
    void forwarded(bool reachable, int sent, int waiting, const QString& reason);

  private:
    // How far one pass over the queue has come.
    struct Pass {
        int queued = 0;  // the records queued when the pass began
        int sent = 0;
        int refused = 0;  // reached, yet the server will never take them
        QString refusal;  // why the last of those was refused
    };

    bool attachLocal();
    Result<void> connectServer();
    template <typename Store>
    bool sendRecord(Pass& pass, const QString& uid, const Store& storeOnServer);
    template <typename Fetch, typename Store>
    bool sendEach(Pass& pass, const std::vector<QString>& uids, const Fetch& fetch,
                  const Store& store);

    RecordsLocation m_localLocation;
    RecordsLocation m_serverLocation;
    std::shared_ptr<std::atomic<bool>> m_kickQueued;
    std::unique_ptr<TuningRecords> m_local;
    std::unique_ptr<TuningRecords> m_server;
};

Result<void> RecordsForwarder::connectServer() {
    m_server = std::make_unique<TuningRecords>();
    const RecordsOpenResult opened = m_server->open(m_serverLocation);
    if (opened) return {};
    m_server.reset();
    return Failure{opened.error().why};
}

// The bench's file, attached once; on failure the pass ends with its reason.
bool RecordsForwarder::attachLocal() {
    if (m_local) return true;
    m_local = std::make_unique<TuningRecords>();
    if (const Result<void> attached = m_local->attach(m_localLocation); !attached) {
        m_local.reset();
        emit forwarded(false, 0, 0, attached.error());
        return false;
    }
    return true;
}

// One record to the server: true when it holds it (or will never take it,
// which `pass.refused` counts); false when the server is gone, and the pass
// ends with its reason.
template <typename Store>
bool RecordsForwarder::sendRecord(Pass& pass, const QString& uid, const Store& storeOnServer) {
    if (!storeOnServer()) {
        // The connection may be one the server dropped when it restarted:
        // once more on a new one. Reached, yet refused: the server will
        // not take this one, the others still go.
        if (const Result<void> reconnect = connectServer(); !reconnect) {
            qCInfo(lcRecords, "record %s not sent: %s", qUtf8Printable(uid),
                   qUtf8Printable(reconnect.error()));
            emit forwarded(false, pass.sent, pass.queued - pass.sent, reconnect.error());
            return false;
        }
        if (const Result<qint64> again = storeOnServer(); !again) {
            qCInfo(lcRecords, "record %s refused by %s: %s", qUtf8Printable(uid),
                   qUtf8Printable(m_serverLocation.display()), qUtf8Printable(again.error()));
            ++pass.refused;
            pass.refusal = again.error();
            return true;
        }
    }
    (void)m_local->dequeue(uid);
    qCInfo(lcRecords, "record %s sent to %s", qUtf8Printable(uid),
           qUtf8Printable(m_serverLocation.display()));
    ++pass.sent;
    return true;
}

// Each queued record of one kind, read from the bench's file by `fetch` and
// stored on the server by `store`; false when the server is gone.
template <typename Fetch, typename Store>
bool RecordsForwarder::sendEach(Pass& pass, const std::vector<QString>& uids, const Fetch& fetch,
                                const Store& store) {
    for (const QString& uid : uids) {
        if (QThread::currentThread()->isInterruptionRequested()) return true;
        const auto record = fetch(uid);
        if (!record) {
            // The bench's file could not be read now: the record stays
            // queued, to be sent once it can be.
            qCInfo(lcRecords, "record %s not read back to be sent: %s", qUtf8Printable(uid),
                   qUtf8Printable(record.error()));
            ++pass.refused;
            pass.refusal = record.error();
            continue;
        }
        if (!*record) {
            // Gone from the file (it cannot be, short of a hand at the file): nothing to send.
            (void)m_local->dequeue(uid);
            continue;
        }
        if (!sendRecord(pass, uid, [&] { return store(**record); })) return false;
    }
    return true;
}

void RecordsForwarder::forward() {
    m_kickQueued->store(false);
    if (!attachLocal()) return;
    // The snapshots first: an auto-tune names the snapshot taken before it.
    const Result<std::vector<QString>> snapshots = m_local->queued();
    const Result<std::vector<QString>> autoTunes = m_local->queuedAutoTunes();
    const Result<std::vector<QString>> runs = m_local->queuedRuns();
    for (const auto* list : {&snapshots, &autoTunes, &runs}) {
        if (!*list) {
            emit forwarded(m_server != nullptr, 0, 0, list->error());
            return;
        }
    }
    Pass pass;
    pass.queued = static_cast<int>(snapshots->size() + autoTunes->size() + runs->size());
    if (!m_server) {
        if (const Result<void> connected = connectServer(); !connected) {
            // The reason names the server.
            qCInfo(lcRecords, "%d records waiting to be sent: %s", pass.queued,
                   qUtf8Printable(connected.error()));
            emit forwarded(false, 0, pass.queued, connected.error());
            return;
        }
    }
    const bool reached =
        sendEach(
            pass, *snapshots, [&](const QString& uid) { return m_local->snapshotByUid(uid); },
            [&](const Snapshot& s) { return m_server->store(NewSnapshot::copyOf(s)); }) &&
        sendEach(
            pass, *autoTunes, [&](const QString& uid) { return m_local->autoTuneByUid(uid); },
            [&](const AutoTuneRecord& run) { return m_server->storeAutoTune(run); }) &&
        sendEach(
            pass, *runs, [&](const QString& uid) { return m_local->runByUid(uid); },
            [&](const StationRun& run) { return m_server->storeRun(run); });
    if (!reached) return;
    const Result<int> count = m_local->queuedCount();
    const int waiting = count ? *count : pass.refused;
    emit forwarded(true, pass.sent, waiting, pass.refused ? pass.refusal : QString());
}

BenchRecords::BenchRecords(QObject* parent)
    : QObject(parent),
      m_bench(DefaultBench()),
      m_kickQueued(std::make_shared<std::atomic<bool>>(false)) {
    m_retry.setInterval(kDefaultRetryMs);
    connect(&m_retry, &QTimer::timeout, this, [this] { sendNow(); });
}

BenchRecords::~BenchRecords() { close(); }

RecordsOpenResult BenchRecords::open(const QString& localPath,
                                     const std::optional<RecordsLocation>& server) {
    close();
    RecordsOpenResult opened = m_local.openUnchecked(localPath);
    if (!opened) return opened;
    m_server = server;
    startSending();
    startCheck(opened->due);
    return opened;
}

void BenchRecords::startSending() {
    if (!m_server) return;
    m_local.setQueueForServer(true);
    m_status = ServerStatus{};
    m_status.state = ServerStatus::State::Connecting;
    const Result<int> count = m_local.queuedCount();
    m_status.waiting = count ? *count : 0;

    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("records-forwarder"));
    m_forwarder =
        new RecordsForwarder(RecordsLocation::file(m_local.path()), *m_server, m_kickQueued);
    m_forwarder->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_forwarder, &QObject::deleteLater);
    connect(m_forwarder, &RecordsForwarder::forwarded, this, &BenchRecords::forwarded,
            Qt::QueuedConnection);
    m_thread->start();
    // The first bench to reach the server makes its schema; what an earlier
    // session kept goes now.
    sendNow();
}

// The check reads the whole file (seconds for a million snapshots): on a
// connection of its own in a thread of its own, at low priority, while this
// thread goes on storing into the file (WAL lets a reader and a writer be).
void BenchRecords::startCheck(RecordsCheck due) {
    const unsigned generation = ++m_checkGeneration;
    const QString path = m_local.path();
    m_check = QThread::create([this, generation, path, due, gate = m_checkGate] {
        if (gate) gate();
        const RecordsCheckResult found = TuningRecords::checkFile(path, due);
        QMetaObject::invokeMethod(
            this, [this, generation, found] { checkEnded(generation, found); },
            Qt::QueuedConnection);
    });
    m_check->setObjectName(QStringLiteral("records-check"));
    m_check->start(QThread::LowPriority);
}

void BenchRecords::stopCheck() {
    ++m_checkGeneration;
    if (!m_check) return;
    // SQLite's check cannot be stopped half-way from here; it only reads.
    m_check->wait();
    delete m_check;
    m_check = nullptr;
}

void BenchRecords::checkEnded(unsigned generation, const RecordsCheckResult& found) {
    if (generation != m_checkGeneration) return;
    stopCheck();
    const RecordsTrouble trouble = found ? RecordsTrouble::None : found.error().trouble;
    if (trouble == RecordsTrouble::Damaged) {
        // The forwarder's connection holds the file too: stopped while the
        // file changes places, started again on the fresh one.
        stopSending();
        const RecordsOpenResult fresh = m_local.replaceDamaged(found.error().why);
        if (fresh) startSending();
        const QString aside = fresh ? fresh->aside : fresh.error().aside;
        if (!aside.isEmpty()) {
            emit damaged(aside, fresh ? QString() : fresh.error().why);
        } else {
            // damaged, and it could not be moved aside
            qWarning("records: %s", qPrintable(fresh.error().why));
        }
    } else if (trouble != RecordsTrouble::None) {
        qWarning("records: %s could not be checked for damage: %s", qPrintable(m_local.path()),
                 qPrintable(found.error().why));
    }
    emit checked(trouble);
}

void BenchRecords::stopSending() {
    m_retry.stop();
    if (!m_thread) return;
    m_thread->requestInterruption();
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_forwarder = nullptr;  // deleted in its thread as it finished
}

void BenchRecords::close() {
    stopCheck();
    stopSending();
    m_local.setQueueForServer(false);
    m_local.close();
    m_server.reset();
    m_status = ServerStatus{};
    m_kickQueued->store(false);
}

template <typename Record, typename Store>
Result<qint64> BenchRecords::storeStamped(Record& record, const char* what, Store storeLocally) {
    if (record.bench.isEmpty()) record.bench = m_bench;
    if (record.operatorName.isEmpty()) record.operatorName = operatorName();
    const auto id = storeLocally(record);
    logStored(what, id);
    if (id && m_server) sendNow();
    return id;
}

Result<qint64> BenchRecords::store(NewSnapshot snapshot) {
    return storeStamped(snapshot, "snapshot",
                        [this](const NewSnapshot& s) { return m_local.store(s); });
}

BenchRecords::ForReading BenchRecords::forReading(TuningRecords& shared) {
    if (!m_server) return {m_local, {}};
    if (m_status.state == ServerStatus::State::Unreachable) {
        // Known to be away: this bench's records at once rather than a wait
        // for the connection to time out.
        sendNow();
        return {m_local, m_status.reason};
    }
    const RecordsOpenResult opened = shared.open(*m_server);
    if (opened) return {shared, {}};
    return {m_local, opened.error().why};
}

void BenchRecords::logStored(const char* what, const Result<qint64>& id) const {
    const QString where = m_local.path();
    if (id) {
        qCInfo(lcRecords, "%s %lld stored in %s%s", what, static_cast<long long>(*id),
               qUtf8Printable(where), m_server ? ", to be sent" : "");
    } else {
        qCInfo(lcRecords, "%s not stored in %s: %s", what, qUtf8Printable(where),
               qUtf8Printable(id.error()));
    }
}

void BenchRecords::setRetryInterval(int ms) { m_retry.setInterval(ms); }

void BenchRecords::sendNow() {
    if (!m_forwarder) return;
    // One sending waiting in the thread's queue is enough: it takes all.
    if (m_kickQueued->exchange(true)) return;
    QMetaObject::invokeMethod(m_forwarder, &RecordsForwarder::forward, Qt::QueuedConnection);
}

void BenchRecords::forwarded(bool reachable, int sent, int waiting, const QString& reason) {
    if (!m_server) return;
    ServerStatus next = m_status;
    next.waiting = waiting;
    next.reason = reason;
    if (reachable) {
        // The first sending after the server was away (or since the start,
        // for what an earlier session kept) is what had been kept.
        if (m_status.state != ServerStatus::State::Reachable) next.sentSinceAway = sent;
        next.state = ServerStatus::State::Reachable;
    } else {
        next.state = ServerStatus::State::Unreachable;
        next.sentSinceAway = 0;
    }
    if (next.state == ServerStatus::State::Unreachable || next.waiting > 0) {
        if (!m_retry.isActive()) m_retry.start();
    } else {
        m_retry.stop();
    }
    if (next == m_status) return;
    m_status = next;
    emit statusChanged(m_status);
}

}  // namespace corvane

#include "bench_records.moc"

namespace corvane {

Result<qint64> BenchRecords::storeAutoTune(const AutoTuneRecord& run) {
    const auto id = m_local.storeAutoTune(run);
    logStored("auto-tune", id);
    if (id && m_server) sendNow();
    return id;
}

Result<qint64> BenchRecords::storeRun(StationRun run) {
    return storeStamped(run, "station run",
                        [this](const StationRun& r) { return m_local.storeRun(r); });
}

}  // namespace corvane
