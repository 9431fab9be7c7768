#pragma once

#include <QAbstractTableModel>
#include <cstdint>

#include "link/traffic_recorder.h"

namespace corvane {

// The traffic log as the monitor's table: one row per entry of the recorder,
// its columns in words. Rows follow the recorder only when told (sync), so the
// link's path never waits for the table; a row whose entry the recorder has
// dropped meanwhile shows nothing until then.
class TrafficModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { Time, Clock, Direction, Command, Length, Checksum, Bytes, ColumnCount };

    TrafficModel(const TrafficRecorder& recorder, QObject* parent = nullptr);

    void setLanguage(std::uint8_t languageId);
    // Brings the rows up to the recorder: drops those it no longer keeps, adds the new ones.
    void sync();
    // Starts again from the recorder's entries (after it was cleared).
    void reload();
    // The entry of a row; nullptr when the recorder no longer keeps it.
    const TrafficEntry* entry(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    const TrafficRecorder& m_recorder;
    std::uint64_t m_first = 1;  // number of the entry in row 0
    int m_rows = 0;
    std::uint8_t m_languageId = 0;
};

}  // namespace corvane
