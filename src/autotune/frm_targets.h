#pragma once

#include <QDialog>
#include <cstdint>

#include "tune/targets.h"

class QTableWidget;

namespace corvane {

class Dialogs;

// The small dialog that edits the targets and limits: one row per group an
// instrument measures, its unit, target, lower and upper limit and the probe
// step. Save checks every row and names the first that is wrong.
class frmTargets : public QDialog {
public:
    frmTargets(const Targets& targets, Dialogs& dialogs, std::uint8_t languageId,
               QWidget* parent = nullptr);

    // What Save accepted.
    const Targets& targets() const { return m_targets; }
    // Checks the table and takes it as the targets; false (after saying
    // what is wrong) when a row is not right.
    bool takeTable();

private:
    void fill(const Targets& targets);
    QTableWidget* m_table;
    Dialogs& m_dialogs;
    std::uint8_t m_language;
    Targets m_targets;
};

}  // namespace corvane
