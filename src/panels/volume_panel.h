#pragma once

#include <QWidget>
#include <array>

class QComboBox;

#include "panels/live_tune.h"

namespace corvane {


// The volume panel PicVO: the five volume lists (Combo1, Combo2, Combo4,
// Combo6, Combo5, top to bottom), each beside its caption. Selecting an item,
// by the technician or by the program, stores its byte; nothing is sent.
class VolumePanel : public QWidget {
public:
    explicit VolumePanel(const PanelContext& context, QWidget* parent);

    QComboBox* list(int index) const { return m_lists.at(static_cast<std::size_t>(index)); }

    // The selection step of list `index` (its row in the catalogue).
    void listSelection(int index);
    // Refresh: selects each list's item for its byte (or the fallback item) and
    // stores that item's byte, also when the item was selected already.
    void showStoredValues();
    // Fills the lists with their entries, keeping each selection and writing
    // nothing.
    void fillLists();

private:
    PanelContext m_context;
    std::array<QComboBox*, 5> m_lists{};
    bool m_refreshing = false;  // the refresh stores the bytes again: no undo step
};

}  // namespace corvane
