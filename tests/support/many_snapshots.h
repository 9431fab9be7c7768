#pragma once

// Many snapshots into a records file fast, for the History's tests and its
// benchmark: one transaction, one prepared insert, beside the records' own
// connection. Each snapshot is a read of the radio its image names, taken a
// second after the one before; each radio gets its row, its first snapshot
// its original, as TuningRecords::store would leave them.
#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <functional>

#include "records/tuning_records.h"

namespace corvane {

// Stores count snapshots, image(1) first, into the records file at `path`
// (made by TuningRecords::open); false with the reason in `error`.
inline bool StoreManySnapshots(const QString& path, int count,
                               const std::function<TuningImage(int)>& image, QString& error) {
    const QString name = QStringLiteral("many-snapshots");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QSqlQuery q(db);
        struct Radio {
            qint64 original;
            QString first, last;
        };
        QHash<QString, Radio> radios;  // serial + "\n" + machine
        const QDateTime start = QDateTime::fromString("2026-01-01T00:00:00.000Z", Qt::ISODateWithMs);
        // A fixture, not a record: no waiting for the disk, room for the
        // indexes' pages while they grow.
        ok = db.open() && q.exec("PRAGMA synchronous=OFF") && q.exec("PRAGMA cache_size=-65536") &&
             db.transaction() &&
             q.prepare("INSERT INTO snapshots (uid, taken_at, event, serial, machine_id, image,"
                       " sha256, original, bench, operator_name) VALUES (?, ?, 'read', ?, ?, ?, ?, ?,"
                       " 'bench-1', 'Li Wei') RETURNING id");
        for (int k = 1; ok && k <= count; ++k) {
            const TuningImage img = image(k);
            const RadioIdentity who = RadioIdentity::of(img);
            const QString key = who.serial + u'\n' + who.machineId;
            const QString at = start.addSecs(k).toString(Qt::ISODateWithMs);
            const bool first = !radios.contains(key);
            q.addBindValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
            q.addBindValue(at);
            q.addBindValue(who.serial);
            q.addBindValue(who.machineId);
            q.addBindValue(QByteArray(reinterpret_cast<const char*>(img.bytes().data()),
                                      qsizetype(img.bytes().size())));
            q.addBindValue(ImageSha256(img));
            q.addBindValue(first ? 1 : 0);
            ok = q.exec() && q.next();
            if (!ok) break;
            if (first) radios.insert(key, {q.value(0).toLongLong(), at, at});
            radios[key].last = at;
            q.finish();
        }
        QSqlQuery radio(db);
        ok = ok && radio.prepare("INSERT INTO radios (serial, machine_id, first_seen, last_seen,"
                                 " original_snapshot) VALUES (?, ?, ?, ?, ?)");
        for (auto it = radios.cbegin(); ok && it != radios.cend(); ++it) {
            radio.addBindValue(it.key().section(u'\n', 0, 0));
            radio.addBindValue(it.key().section(u'\n', 1));
            radio.addBindValue(it->first);
            radio.addBindValue(it->last);
            radio.addBindValue(it->original);
            ok = radio.exec();
        }
        if (ok) ok = db.commit();
        if (!ok) {
            error = q.lastError().text() + radio.lastError().text() + db.lastError().text();
            db.rollback();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

}  // namespace corvane
