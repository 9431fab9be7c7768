#include "records/line_stats.h"

#include <QDateTime>
#include <algorithm>
#include <map>
#include <tuple>

namespace corvane {

namespace {

struct RadioDay {
    QDateTime first;      // the radio's first snapshot that day at that bench
    QDateTime lastCheck;  // its last after-write snapshot
    bool lastVerified = false;
};

}  // namespace

std::vector<LineFigures> LineStats(const std::vector<Snapshot>& radioSnapshots,
                                   const QTimeZone& zone) {
    // (day, bench) -> (serial, machine ID) -> the radio's day there
    std::map<std::pair<QDate, QString>, std::map<std::pair<QString, QString>, RadioDay>> days;
    for (const Snapshot& s : radioSnapshots) {
        const QDateTime at = QDateTime::fromString(s.takenAt, Qt::ISODateWithMs);
        if (!at.isValid()) continue;
        const QDate day = at.toTimeZone(zone).date();
        RadioDay& r = days[{day, s.bench}][{s.serial, s.machineId}];
        if (!r.first.isValid() || at < r.first) r.first = at;
        if (s.event == SnapshotEvent::AfterWrite && (!r.lastCheck.isValid() || at >= r.lastCheck)) {
            r.lastCheck = at;
            r.lastVerified = s.verified.value_or(false);
        }
    }
    std::vector<LineFigures> out;
    for (const auto& [key, radios] : days) {
        LineFigures f;
        f.day = key.first;
        f.bench = key.second;
        std::vector<qint64> times;
        for (const auto& [radio, r] : radios) {
            if (!r.lastCheck.isValid()) continue;
            ++f.tuned;
            ++(r.lastVerified ? f.passed : f.failed);
            times.push_back(r.first.secsTo(r.lastCheck));
        }
        if (f.tuned == 0) continue;
        std::sort(times.begin(), times.end());
        const std::size_t mid = times.size() / 2;
        f.medianSeconds = times.size() % 2 ? times[mid] : (times[mid - 1] + times[mid]) / 2;
        out.push_back(f);
    }
    return out;
}

QString FormatDuration(qint64 seconds) {
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds / 60) % 60;
    const qint64 s = seconds % 60;
    if (h > 0) {
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QChar(u'0'))
            .arg(s, 2, 10, QChar(u'0'));
    }
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QChar(u'0'));
}

}  // namespace corvane
