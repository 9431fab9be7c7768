/*
 * Shows the recorder's entries by number instead of keeping copies: row r stands for entry m_first
 * + r, and a cell's text is made when the view asks for it. The recorder moves on by itself, so
 * m_first and m_rows hold what the view was last told, and only sync and reload change them. data
 * looks its row up through entry, which yields nothing once the number has left the recorder. The
 * arithmetic relies on entries being numbered without gaps.
 */
#include "traffic/traffic_model.h"

#include <QFontDatabase>
#include <algorithm>

#include "link/frame_text.h"
#include "platform/qt_text.h"
#include "text/texts.h"

namespace corvane {

TrafficModel::TrafficModel(const TrafficRecorder& recorder, QObject* parent)
    : QAbstractTableModel(parent), m_recorder(recorder) {}

// Texts are built on request, so the signals alone make the view fetch them again; with no rows
// there is no last index to name.
void TrafficModel::setLanguage(std::uint8_t languageId) {
    if (languageId == m_languageId) return;
    m_languageId = languageId;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (m_rows > 0) emit dataChanged(index(0, 0), index(m_rows - 1, ColumnCount - 1));
}

void TrafficModel::reload() {
    beginResetModel();
    const auto& entries = m_recorder.entries();
    m_first = entries.empty() ? 1 : entries.front().number;
    m_rows = static_cast<int>(entries.size());
    endResetModel();
}

// Example: the rows show 1 to 100 and the recorder now holds 11 to 120. Ten rows go from the top,
// m_first becomes 11 with 90 rows left, wanted is 110, and rows 90 to 109 are added. Unlike a
// reset, this keeps the selection of the rows that stay.
void TrafficModel::sync() {
    const auto& entries = m_recorder.entries();
    if (entries.empty()) {
        if (m_rows > 0) reload();
        return;
    }
    const std::uint64_t first = entries.front().number;
    const std::uint64_t last = entries.back().number;
    if (m_rows > 0 &&
        (first < m_first || m_first + static_cast<std::uint64_t>(m_rows) - 1 > last)) {
        reload();  // the numbers went back: the log was cleared meanwhile
        return;
    }
    if (m_rows > 0 && first > m_first) {
        const int gone = static_cast<int>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(m_rows), first - m_first));
        beginRemoveRows({}, 0, gone - 1);
        m_first += static_cast<std::uint64_t>(gone);
        m_rows -= gone;
        endRemoveRows();
    }
    // With no rows left m_first may be out of date, so counting starts again at the oldest entry
    // kept.
    if (m_rows == 0) m_first = first;
    const int wanted = static_cast<int>(last - m_first + 1);
    if (wanted > m_rows) {
        beginInsertRows({}, m_rows, wanted - 1);
        m_rows = wanted;
        endInsertRows();
    }
}

// With m_first 11, row 3 is number 14; if the oldest entry kept is 12, that is index 2. The range
// test on the number must come first, as the unsigned subtraction would wrap for a dropped entry.
const TrafficEntry* TrafficModel::entry(int row) const {
    const auto& entries = m_recorder.entries();
    if (row < 0 || row >= m_rows || entries.empty()) return nullptr;
    const std::uint64_t number = m_first + static_cast<std::uint64_t>(row);
    if (number < entries.front().number || number > entries.back().number) return nullptr;
    return &entries[static_cast<std::size_t>(number - entries.front().number)];
}

int TrafficModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int TrafficModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrafficModel::data(const QModelIndex& index, int role) const {
    const TrafficEntry* e = entry(index.row());
    if (e == nullptr) return {};
    const auto column = static_cast<Column>(index.column());
    if (role == Qt::TextAlignmentRole) {
        const bool right = column == Time || column == Length;
        return QVariant::fromValue(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role == Qt::FontRole && column == Bytes)
        return QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (role == Qt::ToolTipRole && (column == Bytes || column == Command)) {
        return q(column == Bytes ? HexBytes(e->bytes) : TrafficCommandText(*e, m_languageId));
    }
    if (role != Qt::DisplayRole) return {};
    switch (column) {
        case Time:
            return q(TrafficElapsedText(*e));
        case Clock:
            return q(TrafficClockText(*e));
        case Direction:
            return q(TrafficDirectionText(e->direction, m_languageId));
        case Command:
            return q(TrafficCommandText(*e, m_languageId));
        case Length:
            // The cast selects one QVariant constructor; std::size_t is ambiguous among them on
            // some platforms.
            return static_cast<qulonglong>(e->bytes.size());
        case Checksum:
            return q(TrafficChecksumText(*e, m_languageId));
        case Bytes:
            return q(HexBytes(e->bytes));
        case ColumnCount:
            break;
    }
    return {};
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const std::string_view t =
        Pick(kTrafficColumns[static_cast<std::size_t>(section)], m_languageId);
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

}  // namespace corvane
