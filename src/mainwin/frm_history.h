#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <vector>

#include "records/tuning_records.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace corvane {

class Dialogs;

// The History window frmHistory: the radios the records have seen (with their
// identity, first and last seen) and each one's snapshots, newest first. A
// snapshot can be compared with the window, opened into it, or exported as a
// tuning data file. Restoring a radio is opening its snapshot, then Write.
// With a shared server, the records of every bench are shown, each snapshot
// with its bench and operator.
class frmHistory : public QDialog {
    Q_OBJECT
public:
    frmHistory(TuningRecords& records, Dialogs& dialogs, std::uint8_t languageId,
               std::function<TuningImage()> windowImage,
               std::function<void(const Snapshot&)> openIntoWindow, QWidget* parent = nullptr);

    // Says above the lists where the records shown are kept.
    void showWhere(const QString& text);

    // The snapshot chosen in the list; nullopt when none.
    std::optional<Snapshot> chosen() const;
    // Chooses a snapshot by its number (for the keyboard and for tests).
    bool choose(qint64 id);
    void compare();
    void openChosen();
    void exportChosen();

private:
    void fillRadios();
    void fillSnapshots();
    QString text(const struct TextPair& pair) const;

    TuningRecords& m_records;
    Dialogs& m_dialogs;
    std::uint8_t m_language;
    std::function<TuningImage()> m_windowImage;
    std::function<void(const Snapshot&)> m_open;
    std::vector<RadioRecord> m_radios;
    std::vector<Snapshot> m_snapshots;
    QLabel* m_where;
    QTableWidget* m_radioTable;
    QTableWidget* m_snapshotTable;
    QPlainTextEdit* m_compare;
};

}  // namespace corvane
