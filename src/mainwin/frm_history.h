#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <vector>

#include "records/tuning_records.h"

class QLabel;
class QLayout;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace corvane {

class Dialogs;
class RadioListModel;
class SnapshotListModel;

// The History window frmHistory: the radios the records have seen (with their
// identity, first and last seen) and each one's snapshots, newest first. A
// snapshot can be compared with the window, opened into it, or exported as a
// tuning data file. Restoring a radio is opening its snapshot, then Write.
// With a shared server, the records of every bench are shown, each snapshot
// with its bench and operator. The list fetches its rows a page at a time as
// it is scrolled, without images; the chosen snapshot's image is read when
// it is compared, opened or exported. Times are shown in local time with
// their offset from UTC (the records keep UTC).
class frmHistory : public QDialog {
    Q_OBJECT
public:
    frmHistory(TuningRecords& records, Dialogs& dialogs, std::uint8_t languageId,
               std::function<TuningImage()> windowImage,
               std::function<void(const Snapshot&)> openIntoWindow, QWidget* parent = nullptr);

    // Says above the lists where the records shown are kept.
    void showWhere(const QString& text);

    // The snapshot chosen in the list, with its image; nullopt when none is
    // chosen or it cannot be read.
    std::optional<Snapshot> chosen() const;
    // Chooses a snapshot by its number among all snapshots (for tests).
    bool choose(qint64 id);
    void compare();
    void openChosen();
    void exportChosen();

private:
    // The window's parts: the lists and the compare box, the buttons under
    // them, the three parts under their captions, the lists' signals.
    void setUpViews();
    QLayout* buildButtons();
    QWidget* buildParts();
    void connectLists();
    void fillSnapshots();
    // The chosen snapshot read with its image; none when none is chosen, a
    // failure with the reason when it cannot be read.
    Result<std::optional<Snapshot>> readChosen() const;
    // The same, the reason shown where the comparison goes.
    std::optional<Snapshot> chosenOrSay();
    QString text(const struct TextPair& pair) const;

    TuningRecords& m_records;
    Dialogs& m_dialogs;
    std::uint8_t m_language;
    std::function<TuningImage()> m_windowImage;
    std::function<void(const Snapshot&)> m_open;
    QLabel* m_where;
    RadioListModel* m_radios;
    QTableView* m_radioTable;
    SnapshotListModel* m_snapshots;
    QTableView* m_snapshotTable;
    QPlainTextEdit* m_compare;
};

}  // namespace corvane
