#include "mainwin/history_lists.h"

#include <QDateTime>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>

#include "text/snapshot_texts.h"
#include "text/texts.h"

namespace corvane {
namespace {

// The caption of column `section` of a list with `columns`, for the text of
// its horizontal header; nothing for any other header, role or section.
std::optional<QString> columnCaption(std::span<const TextPair> columns, int section,
                                     Qt::Orientation orientation, int role,
                                     std::uint8_t languageId) {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(columns.size())) {
        return std::nullopt;
    }
    return HistoryText(columns[static_cast<std::size_t>(section)], languageId);
}

}  // namespace

QString HistoryText(const TextPair& pair, std::uint8_t languageId) {
    const std::string_view s = Pick(pair, languageId);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString LocalTimeText(const QString& utcIso) {
    const QDateTime at = QDateTime::fromString(utcIso, Qt::ISODateWithMs);
    if (!at.isValid()) return utcIso;
    const QDateTime local = at.toLocalTime();
    const int offset = local.offsetFromUtc();
    QString zone = QStringLiteral("UTC");
    if (offset != 0) {
        const int minutes = std::abs(offset) / 60;
        zone += QStringLiteral("%1%2:%3")
                    .arg(QChar(offset < 0 ? u'-' : u'+'))
                    .arg(minutes / 60, 2, 10, QChar(u'0'))
                    .arg(minutes % 60, 2, 10, QChar(u'0'));
    }
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + zone;
}

QString SerialText(const QString& serial, std::uint8_t languageId) {
    return serial.isEmpty() ? HistoryText(kHistoryNoSerial, languageId) : serial;
}

int PagedListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : heldRows();
}

bool PagedListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_more;
}

void PagedListModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !m_more) return;
    // A view told of the new rows asks for no more while this page goes in.
    m_more = false;
    const Result<int> rows = readPage(kDefaultPageSize);
    if (!rows) {
        m_error = rows.error();
        emit readFailed(m_error);
        return;
    }
    m_error.clear();
    m_more = *rows == kDefaultPageSize;
}

void PagedListModel::restart() {
    beginResetModel();
    clearRows();
    m_more = true;
    m_error.clear();
    endResetModel();
    fetchMore();
}

RadioListModel::RadioListModel(TuningRecords& records, std::uint8_t languageId, QObject* parent)
    : PagedListModel(parent), m_records(records), m_language(languageId) {}

const RadioRecord* RadioListModel::at(int row) const {
    if (row < 1 || row > static_cast<int>(m_rows.size())) return nullptr;
    return &m_rows[static_cast<std::size_t>(row) - 1];
}

int RadioListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kHistoryRadioColumns.size());
}

QVariant RadioListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const RadioRecord* r = at(index.row());
    if (role == Qt::ToolTipRole && r && (index.column() == 4 || index.column() == 5)) {
        return index.column() == 4 ? r->firstSeen : r->lastSeen;  // as the records keep it
    }
    if (role != Qt::DisplayRole) return {};
    if (index.row() == 0) {
        return index.column() == 0 ? HistoryText(kHistoryAllSnapshots, m_language) : QString();
    }
    if (!r) return {};
    switch (index.column()) {
        case 0:
            return SerialText(r->identity.serial, m_language);
        case 1:
            return r->identity.model;
        case 2:
            return r->identity.machineId;
        case 3:
            return r->identity.softwareVersion + u' ' + r->identity.softwareDate;
        case 4:
            return LocalTimeText(r->firstSeen);
        case 5:
            return LocalTimeText(r->lastSeen);
        default:
            return {};
    }
}

QVariant RadioListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (const auto caption =
            columnCaption(kHistoryRadioColumns, section, orientation, role, m_language)) {
        return *caption;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Result<int> RadioListModel::readPage(int limit) {
    Result<std::vector<RadioRecord>> page =
        m_records.radioPage(m_rows.empty() ? nullptr : &m_rows.back(), limit);
    if (!page) return page.failure();
    return appendPage(m_rows, std::move(*page));
}

SnapshotListModel::SnapshotListModel(TuningRecords& records, std::uint8_t languageId,
                                     QObject* parent)
    : PagedListModel(parent), m_records(records), m_language(languageId) {}

void SnapshotListModel::showRadio(qint64 radioId) {
    m_radio = radioId;
    restart();
}

const Snapshot* SnapshotListModel::at(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return nullptr;
    return &m_rows[static_cast<std::size_t>(row)];
}

int SnapshotListModel::rowOf(qint64 id) {
    for (;;) {
        // Newest first: the rows held end above `id` until its page comes.
        const auto found = std::partition_point(m_rows.begin(), m_rows.end(),
                                                [id](const Snapshot& s) { return s.id > id; });
        if (found != m_rows.end()) return found->id == id ? static_cast<int>(found - m_rows.begin()) : -1;
        if (!canFetchMore()) return -1;
        const std::size_t before = m_rows.size();
        fetchMore();
        if (m_rows.size() == before) return -1;
    }
}

int SnapshotListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kHistorySnapshotColumns.size());
}

QString SnapshotListModel::cell(const Snapshot& s, int column) const {
    switch (column) {
        case 0:
            return QString::number(s.id);
        case 1:
            return LocalTimeText(s.takenAt);
        case 2: {
            const QString event = QString::fromStdString(
                SnapshotEventText(EventName(s.event).toStdString(), m_language));
            return s.original
                       ? QStringLiteral("%1 (%2)").arg(event, HistoryText(kHistoryOriginal, m_language))
                       : event;
        }
        case 3:
            return SerialText(s.serial, m_language);
        case 4:
            return s.sha256.left(12);
        case 5:
            return s.replyChecksumOk ? HistoryText(*s.replyChecksumOk ? kHistoryChecksumOk
                                                                      : kHistoryChecksumBad,
                                                   m_language)
                                     : QString();
        case 6:
            return s.bench;
        case 7:
            return s.operatorName;
        case 8:
            return QString::fromStdString(SnapshotNoteText(s.note.toStdString(), m_language));
        default:
            return {};
    }
}

QVariant SnapshotListModel::data(const QModelIndex& index, int role) const {
    const Snapshot* s = index.isValid() ? at(index.row()) : nullptr;
    if (!s) return {};
    if (role == Qt::DisplayRole) return cell(*s, index.column());
    // The whole time as the records keep it, for whoever compares with an export.
    if (role == Qt::ToolTipRole && index.column() == 1) return s->takenAt;
    return {};
}

QVariant SnapshotListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (const auto caption =
            columnCaption(kHistorySnapshotColumns, section, orientation, role, m_language)) {
        return *caption;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Result<int> SnapshotListModel::readPage(int limit) {
    Result<std::vector<Snapshot>> page =
        m_records.snapshotPage(m_radio, m_rows.empty() ? 0 : m_rows.back().id, limit);
    if (!page) return page.failure();
    return appendPage(m_rows, std::move(*page));
}

}  // namespace corvane
