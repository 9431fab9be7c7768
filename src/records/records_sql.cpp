#include "records/records_sql.h"

#include <QDateTime>
#include <QUuid>

namespace corvane::records_sql {

QVariant text(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

QVariant flag(std::optional<bool> b) { return b ? QVariant(*b ? 1 : 0) : QVariant(); }

QVariant real(std::optional<double> v) { return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double)); }

std::optional<double> realOf(const QVariant& v) {
    return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
}

QString nowUtc() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

Result<void> exec(QSqlQuery& q) {
    if (q.exec()) return {};
    return Failed(q);
}

SqlResult<void> execText(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (q.exec(sql)) return {};
    return SqlFailure{{q.lastError().text() + " (" + sql.left(60) + ")", q.lastError()}};
}

QString sqliteWhy(const QSqlError& e) {
    const QString text = e.databaseText().trimmed();
    return text.isEmpty() ? e.text().trimmed() : text;
}

Failure Failed(const QSqlQuery& q) { return Failure{q.lastError().text()}; }

void BindAll(QSqlQuery& q, std::initializer_list<QVariant> values) {
    for (const QVariant& v : values) q.addBindValue(v);
}

Result<std::optional<qint64>> InsertNew(QSqlDatabase& db, const QString& sql,
                                        std::initializer_list<QVariant> values) {
    QSqlQuery insert(db);
    insert.prepare(sql);
    BindAll(insert, values);
    if (!insert.exec()) return RollBack(db, insert);
    std::optional<qint64> id;
    if (insert.next()) id = insert.value(0).toLongLong();
    insert.finish();
    return id;
}

Failure RollBack(QSqlDatabase& db, const QSqlQuery& q) {
    QString error = q.lastError().text();
    if (error.trimmed().isEmpty()) error = db.lastError().text();
    db.rollback();
    return Failure{error};
}

QString newUid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

Result<qint64> Commit(QSqlDatabase& db, qint64 id) {
    if (db.commit()) return id;
    const QString error = db.lastError().text();
    db.rollback();
    return Failure{error};
}

Result<qint64> StoredBefore(QSqlDatabase& db, const char* table, const QString& uid) {
    QSqlQuery find(db);
    find.prepare(QStringLiteral("SELECT id FROM %1 WHERE uid = ?").arg(QLatin1String(table)));
    find.addBindValue(uid);
    if (!find.exec() || !find.next()) return RollBack(db, find);
    const qint64 id = find.value(0).toLongLong();
    find.finish();
    return Commit(db, id);
}

Result<void> StoreTargetSet(QSqlDatabase& db, const TargetSet& set) {
    if (!set.recorded()) return {};
    QSqlQuery insert(db);
    insert.prepare("INSERT INTO target_sets (sha256, content, first_stored) VALUES (?, ?, ?)"
                   " ON CONFLICT (sha256) DO NOTHING");
    BindAll(insert, {QVariant(set.sha256), text(set.content), QVariant(nowUtc())});
    if (!insert.exec()) return RollBack(db, insert);
    return {};
}

QVariant TargetSetKey(const TargetSet& set) {
    return set.recorded() ? QVariant(set.sha256) : QVariant(QMetaType(QMetaType::QString));
}

}  // namespace corvane::records_sql
