/*
 * Formats auto-tune results as text: a whole run as CSV, and one reading's distance from its
 * target as a signed value. AutoTuneCsv repeats the run's own values on each line and passes text
 * cells through the CSV quoting. Numbers go through QString::number, which ignores the user's
 * locale, so a decimal comma cannot split a cell.
 */
#include "records/auto_tune_record.h"

#include <QStringList>

#include "storage/value_table.h"

namespace corvane {

namespace {

// A text cell, written as the values export writes one (quoted where it
// must be, a leading ' before what a spreadsheet would run as a formula).
QString field(const QString& text) {
    std::string out;
    AppendCsvField(out, text.toStdString());
    return QString::fromStdString(out);
}

QString number(double v) { return QString::number(v, 'g', 10); }
// A missing value becomes an empty cell, which keeps the later columns in place.
QString number(std::optional<double> v) { return v ? number(*v) : QString(); }

}  // namespace

QString OffTargetText(double offTarget, int decimals, const QString& unit) {
    const QString number = QString::number(offTarget, 'f', decimals);
    // A distance that rounds to nothing has no sign.
    const bool zero = number.toDouble() == 0.0;
    // The rounded text decides, not the value: -0.004 with 2 decimals gives "-0.00", which reads
    // back as zero and is shown as "0.00". Negative values already carry their sign, so only the
    // plus is added.
    return (zero ? QString::number(0.0, 'f', decimals) : offTarget > 0 ? u'+' + number : number) + u' ' + unit;
}

QString AutoTuneCsv(const AutoTuneRecord& run) {
    // The names must stay in the same order as the cells below, since nothing else ties them
    // together.
    const QStringList header{"started_utc", "serial",     "machine_id", "instrument",
                             "group",       "point",      "frequency_mhz", "unit",
                             "start_value", "final_value", "reading",    "target",
                             "lower_limit", "upper_limit", "result",     "steps",
                             "off_target",  "aim",        "slope",      "intercept"};
    QString out = header.join(u',') + QStringLiteral("\r\n");
    // Points are stored from 0 and written from 1. A run without rows gives the header line alone.
    for (const AutoTuneRow& r : run.rows) {
        const QStringList cells{
            field(run.startedAt),
            field(run.serial),
            field(run.machineId),
            field(run.instrument),
            field(r.group),
            QString::number(r.point + 1),
            QString::number(r.frequencyMhz, 'f', 6),
            field(r.unit),
            QString::number(r.startValue),
            QString::number(r.finalValue),
            number(r.reading),
            number(r.target),
            number(r.lower),
            number(r.upper),
            r.verdict.toUpper(),
            QString::number(r.steps),
            number(r.offTarget()),
            number(r.aim),
            number(r.slope),
            number(r.intercept),
        };
        out += cells.join(u',') + QStringLiteral("\r\n");
    }
    return out;
}

}  // namespace corvane
