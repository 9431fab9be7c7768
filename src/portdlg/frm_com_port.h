#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "state/main_state.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace corvane {

// The port dialog: lists the serial ports, preselects the one in use and, on
// OK, stores the chosen number in gbPort and the baud list position in gbBTL,
// shows "COMn" in the status bar and sets PortConfirmed. One object is one
// opening: the list, the captions and the preselection are made when it is
// constructed, so the window builds a new one each time (the ports plugged in
// meanwhile then appear).
//
// A port name typed in the box that no listed port has (no device answers to
// it now) is said under the box as it is typed; OK still takes it.
//
// OK with a text that names no port (anything but "COM" and a number 1..255,
// blanks around it ignored) changes nothing: the dialog stays open with the
// whole text selected, so the technician can correct it or cancel.
class frmComPort : public QDialog {
    Q_OBJECT
public:
    // The port names in list order, upper-case "COMn"; one empty entry (or no
    // entry) when there is no port. The window passes EnumSerialPorts.
    using PortListProvider = std::function<std::vector<std::string>()>;
    // Shows a text in panel 1 of the window's status bar.
    using StatusSink = std::function<void(const QString&)>;

    // The dialog client area in twips, and how many twips make a pixel.
    static constexpr int kTwipsPerPixel = 15;
    static constexpr int kWidthTwips = 4065;
    static constexpr int kHeightTwips = 1755;

    frmComPort(MainState& state, PortListProvider ports, StatusSink status,
               QWidget* parent = nullptr);

    // Where an entry's listing (PortListing: "COM33 — /dev/ttyUSB0 — ...") is kept.
    static constexpr int kListingRole = Qt::UserRole + 1;
    // Shows each port's device and adapter beside its name in the open list and
    // in its tooltip, by port name; the text box and OK keep to the bare COMn.
    void setListings(const std::map<std::string, std::string>& listings);

private:
    void load();
    void confirm();
    void markPortField();
    void showPortNote();

    MainState& m_state;
    PortListProvider m_ports;
    StatusSink m_status;
    QLabel* m_label1;
    QComboBox* m_combo1;
    QLabel* m_note;
    QLabel* m_label2;
    QComboBox* m_combo2;
    QPushButton* m_cmdOK;
    QPushButton* m_cmdCancel;
};

}  // namespace corvane
