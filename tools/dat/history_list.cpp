#include "history_list.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <array>
#include <sqlite3.h>
#include <string>
#include <string_view>

#include "records/tuning_records.h"

namespace corvane {
namespace {

// The lines are gathered and written in blocks of about this size.
constexpr std::size_t kBlock = 64 * 1024;

class LineWriter {
public:
    explicit LineWriter(std::FILE* out) : m_out(out) { m_buffer.reserve(kBlock + 1024); }
    // One field: two blanks, then the text, or "" when it is empty.
    void field(std::string_view text) {
        m_buffer += "  ";
        if (text.empty())
            m_buffer += "\"\"";
        else
            m_buffer += text;
    }
    void number(long long id) { m_buffer += std::to_string(id); }
    void text(std::string_view t) { m_buffer += t; }
    // Ends the line; false once the output cannot be written.
    bool endLine() {
        m_buffer += '\n';
        return m_buffer.size() < kBlock || flush();
    }
    bool flush() {
        const bool ok = std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out) == m_buffer.size();
        m_buffer.clear();
        m_ok = m_ok && ok;
        return m_ok;
    }

private:
    std::FILE* m_out;
    std::string m_buffer;
    bool m_ok = true;
};

constexpr const char* kListQuery =
    "SELECT id, taken_at, event, serial, sha256, original, bench, operator_name"
    " FROM snapshots ORDER BY id";

// The event's name as the list shows it: a name the records do not know
// shows as a read, as a snapshot read through the records' own path does.
std::string_view ShownEvent(std::string_view stored) {
    static const std::array<std::string, 7> known = [] {
        std::array<std::string, 7> names;
        const SnapshotEvent all[] = {SnapshotEvent::Read,   SnapshotEvent::BeforeWrite,
                                     SnapshotEvent::AfterWrite, SnapshotEvent::Opened,
                                     SnapshotEvent::Saved,  SnapshotEvent::Closed,
                                     SnapshotEvent::BeforeAutoTune};
        for (std::size_t i = 0; i < names.size(); ++i) names[i] = EventName(all[i]).toStdString();
        return names;
    }();
    for (const std::string& name : known)
        if (stored == name) return stored;
    return known[0];
}

std::string_view Column(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string_view(text, std::size_t(sqlite3_column_bytes(statement, column)))
                : std::string_view();
}

// An SQLite file: its rows straight from SQLite's statement, as UTF-8, with
// no conversion to Qt's strings and back (the list's whole cost otherwise).
ListOutcome WriteFromSqlite(sqlite3* db, LineWriter& out, QString& error) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, kListQuery, -1, &statement, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        return ListOutcome::ReadFailed;
    }
    int step = SQLITE_ROW;
    bool written = true;
    while (written && (step = sqlite3_step(statement)) == SQLITE_ROW) {
        out.number(sqlite3_column_int64(statement, 0));
        out.field(Column(statement, 1));
        out.field(ShownEvent(Column(statement, 2)));
        out.field(Column(statement, 3));
        out.field(Column(statement, 4).substr(0, 12));
        out.field(Column(statement, 6));
        out.field(Column(statement, 7));
        if (sqlite3_column_int(statement, 5) != 0) out.text("  original");
        written = out.endLine();
    }
    if (written && step != SQLITE_DONE) error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    if (!error.isEmpty()) return ListOutcome::ReadFailed;
    return written && out.flush() ? ListOutcome::Done : ListOutcome::WriteFailed;
}

// SQLite's own connection under the records' Qt SQL one; nullptr for a server.
sqlite3* SqliteHandle(const TuningRecords& records) {
    const QSqlDatabase db = QSqlDatabase::database(records.connectionName(), false);
    if (!db.isOpen() || !db.driver()) return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

}  // namespace

ListOutcome WriteSnapshotList(const TuningRecords& records, std::FILE* out, QString& error) {
    LineWriter lines(out);
    if (sqlite3* db = SqliteHandle(records)) return WriteFromSqlite(db, lines, error);

    bool written = true;
    const Result<void> read = records.eachSnapshot(
        [&](const Snapshot& s) {
            lines.number(s.id);
            lines.field(s.takenAt.toStdString());
            lines.field(EventName(s.event).toStdString());
            lines.field(s.serial.toStdString());
            lines.field(s.sha256.left(12).toStdString());
            lines.field(s.bench.toStdString());
            lines.field(s.operatorName.toStdString());
            if (s.original) lines.text("  original");
            written = lines.endLine();
            return written;
        });
    if (!read) {
        error = read.error();
        return ListOutcome::ReadFailed;
    }
    return written && lines.flush() ? ListOutcome::Done : ListOutcome::WriteFailed;
}

}  // namespace corvane
