#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

#include "records/tuning_records.h"

namespace corvane {

struct TextPair;

// A list of the History window fetched from the records a page at a time as
// the view scrolls down to it (canFetchMore/fetchMore), each page keyed on the
// last row held: a list over a million rows shows its first page at once and
// holds only the rows scrolled past. A page that cannot be read stops the
// fetching (each try could wait on a server that is away) and is reported;
// showing the list again tries again.
class PagedListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kDefaultPageSize = 200;

    using QAbstractTableModel::QAbstractTableModel;
    // Why the last page could not be read; empty when it was.
    const QString& error() const { return m_error; }

    int rowCount(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

signals:
    void readFailed(const QString& error);

protected:
    // Empties the list and fetches its first page.
    void restart();
    // The rows held.
    virtual int heldRows() const = 0;
    // Reads the page after the rows held and inserts its rows (between
    // beginInsertRows and endInsertRows); its row count, or why it could not
    // be read.
    virtual Result<int> readPage(int limit) = 0;
    virtual void clearRows() = 0;
    // Appends a page to the rows held, telling the views; its row count.
    template <typename Row>
    int appendPage(std::vector<Row>& rows, std::vector<Row>&& page) {
        const int count = static_cast<int>(page.size());
        if (count == 0) return 0;
        const int first = heldRows();
        beginInsertRows({}, first, first + count - 1);
        rows.insert(rows.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
        endInsertRows();
        return count;
    }

private:
    bool m_more = false;
    QString m_error;
};

// The radios the records have seen, last seen first, under a first row that
// stands for every snapshot ("(all snapshots)").
class RadioListModel : public PagedListModel {
    Q_OBJECT
public:
    RadioListModel(TuningRecords& records, std::uint8_t languageId, QObject* parent = nullptr);
    void showAll() { restart(); }
    // The radio of a row; nullptr for the first row and outside the rows held.
    const RadioRecord* at(int row) const;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

protected:
    int heldRows() const override { return static_cast<int>(m_rows.size()) + 1; }
    Result<int> readPage(int limit) override;
    void clearRows() override { m_rows = {}; }

private:
    TuningRecords& m_records;
    std::uint8_t m_language;
    std::vector<RadioRecord> m_rows;
};

// The snapshots of one radio or of all, newest first, without their images;
// the window reads the image of the snapshot chosen.
class SnapshotListModel : public PagedListModel {
    Q_OBJECT
public:
    SnapshotListModel(TuningRecords& records, std::uint8_t languageId, QObject* parent = nullptr);

    // Lists the snapshots of one radio (its number in the records), or every
    // snapshot when 0; the first page is fetched at once.
    void showRadio(qint64 radioId);
    // The snapshot of a row, without its image; nullptr outside the rows held.
    const Snapshot* at(int row) const;
    // The row of a snapshot, fetching pages until it is reached; -1 when the
    // list does not hold it.
    int rowOf(qint64 id);

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

protected:
    int heldRows() const override { return static_cast<int>(m_rows.size()); }
    Result<int> readPage(int limit) override;
    void clearRows() override { m_rows = {}; }

private:
    QString cell(const Snapshot& s, int column) const;

    TuningRecords& m_records;
    std::uint8_t m_language;
    qint64 m_radio = 0;
    std::vector<Snapshot> m_rows;
};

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
