#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>

#include "records/tuning_records.h"

class QThread;

namespace corvane {

class RecordsForwarder;

// How the shared records server fares, as the window shows it.
struct ServerStatus {
    enum class State {
        None,         // no server: the bench's own file is the records
        Connecting,   // not reached yet
        Reachable,    // connected; what was kept has been sent
        Unreachable,  // away: snapshots are kept on the bench
    };
    State state = State::None;
    int waiting = 0;        // kept on this bench, not yet on the server
    int sentSinceAway = 0;  // kept snapshots sent once the server was back
    QString reason;         // why the server was not reached, or why some were not taken
    bool operator==(const ServerStatus&) const = default;
};

// The records of one bench: its own SQLite file, which takes every snapshot
// first (so that a server far away or gone never holds up the tuning), and,
// when the settings name one, the shared server, to which a thread of its
// own sends each snapshot, auto-tune and station run on. What the server did
// not take stays queued in the file and is sent after the next store, on a
// retry timer, or at the next start; each record's unique id makes a second
// sending harmless.
class BenchRecords : public QObject {
    Q_OBJECT
  public:
    static constexpr int kDefaultRetryMs = 30000;

    explicit BenchRecords(QObject* parent = nullptr);
    ~BenchRecords() override;

    // Opens the bench's file (see TuningRecords::open) and, with `server`,
    // starts sending to it. The file's check for damage runs afterwards, on
    // a thread of its own, while the records are in use: it reports in
    // checked(), and a file found damaged is moved aside then (damaged()).
    RecordsOpenResult open(const QString& localPath, const std::optional<RecordsLocation>& server);
    void close();
    bool isOpen() const { return m_local.isOpen(); }
    // What stopped the last open (see TuningRecords::open).
    RecordsTrouble trouble() const { return m_local.trouble(); }
    // Not open for a cause that may pass (a lock, a full disk): worth
    // opening again at the next store.
    bool offForNow() const { return !isOpen() && MayPass(trouble()); }
    TuningRecords& local() { return m_local; }
    const std::optional<RecordsLocation>& server() const { return m_server; }

    // Stores a snapshot in the bench's file, with this bench and operator,
    // and sends it on to the server.
    Result<qint64> store(NewSnapshot snapshot);
    // Stores an auto-tune with its results in the bench's file and sends it
    // on to the server.
    Result<qint64> storeAutoTune(const AutoTuneRecord& run);
    // Stores a station run in the bench's file, with this bench and operator
    // and a new unique id when it has none, and sends it on to the server.
    Result<qint64> storeRun(StationRun run);

    QString bench() const { return m_bench; }
    // The operator stored with each snapshot: a name typed for a shift, or
    // the login name when none (empty) is given.
    QString operatorName() const { return m_operator.isEmpty() ? DefaultOperator() : m_operator; }
    void setOperatorName(const QString& name) { m_operator = name.trimmed(); }

    // The records to read every bench's work from: with a server that is not
    // known to be away, `shared` connected to it; else this bench's own file,
    // with the reason the server is away when one is named (a server known
    // to be away is tried again now, off this thread).
    struct ForReading {
        TuningRecords& records;
        QString away;
    };
    ForReading forReading(TuningRecords& shared);

    // How often sending is tried again while the server is away.
    void setRetryInterval(int ms);
    // Sends what is kept now (also done after each store and on the timer).
    void sendNow();
    const ServerStatus& status() const { return m_status; }

    // The check for damage still runs.
    bool checking() const { return m_check != nullptr; }
    // Called on the check's thread before it reads the file: a test holds the
    // check back there to see the window work meanwhile. Set before open().
    void setCheckGate(std::function<void()> gate) { m_checkGate = std::move(gate); }

  signals:
    void statusChanged(const corvane::ServerStatus& status);
    // The check for damage after the open has ended: None when the file is
    // whole, Damaged when it was not (damaged() came first), else why it
    // could not be checked (the file is left as it is).
    void checked(corvane::RecordsTrouble trouble);
    // The file was found damaged once open and moved aside to `aside`; a
    // fresh one took its place with what was stored meanwhile, or, when
    // `error` says why not, the records are off.
    void damaged(const QString& aside, const QString& error);

  private:
    // The corvane.records line of a store into the bench's file: what was
    // stored and where, or why it was not.
    void logStored(const char* what, const Result<qint64>& id) const;
    // Stores `record` with `storeLocally`, this bench and its operator filled
    // in where it names none; logs the store and, with a server, sends at once.
    template <typename Record, typename Store>
    Result<qint64> storeStamped(Record& record, const char* what, Store storeLocally);
    void startSending();
    void startCheck(RecordsCheck due);
    void checkEnded(unsigned generation, const RecordsCheckResult& found);
    void stopCheck();
    void forwarded(bool reachable, int sent, int waiting, const QString& reason);
    void stopSending();

    TuningRecords m_local;
    std::optional<RecordsLocation> m_server;
    QString m_bench;
    QString m_operator;
    ServerStatus m_status;
    QTimer m_retry;
    QThread* m_thread = nullptr;
    RecordsForwarder* m_forwarder = nullptr;  // lives in m_thread
    std::shared_ptr<std::atomic<bool>> m_kickQueued;
    QThread* m_check = nullptr;
    std::function<void()> m_checkGate;
    unsigned m_checkGeneration = 0;  // a check's report from before a reopen is stale
};

}  // namespace corvane
