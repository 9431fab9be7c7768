#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <vector>

#include "records/tuning_records.h"

namespace corvane {

// The History window's list of snapshots, newest first, fetched a page at a
// time as the view scrolls down to it (canFetchMore/fetchMore), each page
// keyed on the number of the last row held: a list over a million snapshots
// shows its first page at once and holds only the rows scrolled past. The
// rows carry no image; the window reads the image of the snapshot chosen.
class SnapshotListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kDefaultPageSize = 200;

    SnapshotListModel(TuningRecords& records, std::uint8_t languageId, QObject* parent = nullptr);

    // Lists the snapshots of one radio (its number in the records), or every
    // snapshot when 0; the first page is fetched at once.
    void showRadio(qint64 radioId);
    void setPageSize(int rows) { m_pageSize = rows > 0 ? rows : kDefaultPageSize; }
    // Why the last page could not be read; empty when it was.
    const QString& error() const { return m_error; }

    // The snapshot of a row, without its image; nullptr outside the rows held.
    const Snapshot* at(int row) const;
    // The row of a snapshot, fetching pages until it is reached; -1 when the
    // list does not hold it.
    int rowOf(qint64 id);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

signals:
    // A page could not be read; no more are asked for until showRadio.
    void readFailed(const QString& error);

private:
    // The next page after the rows held; false when the records failed.
    bool fetchPage();
    QString cell(const Snapshot& s, int column) const;

    TuningRecords& m_records;
    std::uint8_t m_language;
    qint64 m_radio = 0;
    int m_pageSize = kDefaultPageSize;
    std::vector<Snapshot> m_rows;
    bool m_more = false;
    QString m_error;
};

struct TextPair;

// A text of the History window in the language on show.
QString HistoryText(const TextPair& pair, std::uint8_t languageId);
// A radio's serial number as the History shows it: "(no serial number)" for
// a radio whose image carries none.
QString SerialText(const QString& serial, std::uint8_t languageId);

// A time as the records keep it (UTC, ISO 8601) in this computer's local
// time with its offset from UTC: "2026-03-14 09:26:53 UTC+08:00"; a text
// that is no such time is shown as it is.
QString LocalTimeText(const QString& utcIso);

}  // namespace corvane
