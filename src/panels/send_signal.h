#pragma once

#include <QObject>
#include <array>

#include "panels/live_tune.h"

class QButtonGroup;
class QRadioButton;

namespace corvane {

struct ParameterGroup;
class PointPanel;

// The send-signal choice of the digital deviation panel: LabST_10 and the four
// options OptST_0..3 ("+3", "-3", "±3", random). Choosing one stores it in
// byte 123, zeroes bytes 121 and 122 and sends the ST group (TuneST); it is
// sent only once the port dialog has been confirmed.
class SendSignalChoice : public QObject {
public:
    SendSignalChoice(const PanelContext& context, PointPanel* panel);

    QRadioButton* option(int index) const { return m_options.at(static_cast<std::size_t>(index)); }
    // Selects an option without running the choice (the refresh).
    void select(int index);
    // The choice, run by a click on option `index`.
    void choose(int index);

private:
    const ParameterGroup& m_stGroup;
    PanelContext m_context;
    QButtonGroup* m_group;
    std::array<QRadioButton*, 4> m_options{};
};

}  // namespace corvane
