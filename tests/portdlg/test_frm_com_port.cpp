/*
 * Drives the port dialog through its real widgets, finding them by object name, clicking and
 * typing as a user would. The Opening helper owns the state the dialog reads and changes, supplies
 * a fixed port list and collects the status bar texts. Tests fill in the settings first, then call
 * open(), then act on the widgets and compare the state, the texts and the dialog's result. Most
 * of the behaviour is laid out in data rows: how a saved or typed port is resolved, what a refused
 * name leaves untouched, and when the note about an absent device shows.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "portdlg/frm_com_port.h"
#include "portdlg/mod_comm.h"

using namespace corvane;

namespace {

// gbBTL holds a position in this list, not a rate: 2 means 9600, and the last valid position is 6.
const QStringList kExpectedBaudRates{"2400", "4800", "9600", "19200", "38400", "57600", "119200"};

// One opening of the port dialog over a fixed port list, with the window's
// state and the status bar texts it was given.
struct Opening {
    // Declared before the dialog, so it is destroyed after it; the dialog works on this very
    // object. Its callbacks also hold this Opening's address, so an Opening must not be moved once
    // open() has run.
    MainState state;
    QStringList status;
    // Counts calls of the port callback, to show that one opening asks for the list once.
    int enumerations = 0;
    std::unique_ptr<frmComPort> dialog;

    // Builds the dialog without showing it. Port, baud position and language must be in the state
    // before this call, because the dialog is filled from them as it is built.
    void open(const QStringList& ports, QWidget* owner = nullptr) {
        std::vector<std::string> list;
        for (const QString& p : ports) list.push_back(p.toStdString());
        dialog = std::make_unique<frmComPort>(
            state,
            [this, list] {
                // The list was captured by value, as the local vector is gone when open() returns.
                ++enumerations;
                return list;
            },
            [this](const QString& text) { status << text; }, owner);
    }

    template <typename T>
    T* child(const char* name) const {
        // The object names are what ties these tests to the dialog. A missing one ends the whole
        // test program through qFatal, rather than letting a null pointer be used later.
        T* widget = dialog->findChild<T*>(name);
        if (!widget) qFatal("no child %s", name);
        return widget;
    }
    QComboBox* combo1() const { return child<QComboBox>("Combo1"); }
    QComboBox* combo2() const { return child<QComboBox>("Combo2"); }
    // Lists the entries of the drop-down alone; text typed into the edit box does not appear here.
    QStringList items(QComboBox* combo) const {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
        return texts;
    }
    void click(const char* button) const {
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    }
};

}  // namespace

class TestFrmComPort : public QObject {
    Q_OBJECT
private slots:
    void openAndClose_data();
    void openAndClose();
    void captions_data();
    void captions();
    void layout();
    void modalButtons_data();
    void modalButtons();
    void listingsShowTheDeviceBesideTheName();
    void typedNameWithoutDeviceIsSaid_data();
    void typedNameWithoutDeviceIsSaid();
};

// The columns up to pressOk are what the user finds and does; those from selected on are what is
// expected. Values in a row must follow the order and types of the columns.
void TestFrmComPort::openAndClose_data() {
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<int>("savedPort");
    QTest::addColumn<int>("savedBtl");
    QTest::addColumn<QString>("typed");   // typed over Combo1's text unless empty
    // -2 serves as "leave it" because -1 is a real combo box index, meaning that nothing is
    // selected.
    QTest::addColumn<int>("baudIndex");   // set in Combo2 before OK; -2 leaves it
    QTest::addColumn<bool>("pressOk");    // else Cancel
    QTest::addColumn<int>("selected");    // Combo1's index at opening
    QTest::addColumn<int>("portAtOpen");  // gbPort while the dialog is open
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("gbPort");
    QTest::addColumn<int>("gbBTL");
    QTest::addColumn<QStringList>("status");
    QTest::addColumn<bool>("confirmed");

    const QStringList ports13{"COM1", "COM3"};
    const QStringList none;
    QTest::newRow("saved port listed, OK keeps it")
        << ports13 << 3 << 6 << "" << -2 << true << 1 << 3 << true << 3 << 6 << QStringList{"COM3"}
        << true;
    // Port 5 is not listed, so the first entry is selected and gbPort is already 1 while the
    // dialog is open. Cancel does not bring the 5 back.
    QTest::newRow("saved port missing, first selected, Cancel leaves 1")
        << ports13 << 5 << 6 << "" << -2 << false << 0 << 1 << true << 1 << 6 << none << false;
    QTest::newRow("saved port missing, OK") << ports13 << 5 << 6 << "" << -2 << true << 0 << 1
                                            << true << 1 << 6 << QStringList{"COM1"} << true;
    // Port 9 matches entries 0 and 2, and the earlier one is selected.
    QTest::newRow("list order and duplicates kept, first match selected")
        << QStringList{"COM9", "COM3", "COM9"} << 9 << 6 << "" << -2 << true << 0 << 9 << true << 9
        << 6 << QStringList{"COM9"} << true;
    QTest::newRow("typed COM12") << ports13 << 3 << 6 << "COM12" << -2 << true << 1 << 3 << true
                                 << 12 << 6 << QStringList{"COM12"} << true;
    // Blanks are trimmed and letters raised, so " com7 " stores 7 and reports "COM7".
    QTest::newRow("typed lower case with blanks around")
        << ports13 << 3 << 6 << " com7 " << -2 << true << 1 << 3 << true << 7 << 6
        << QStringList{"COM7"} << true;
    // 255 is the largest number that fits the 8-bit gbPort; COM256 is among the refused names
    // below.
    QTest::newRow("typed COM255") << ports13 << 3 << 6 << "COM255" << -2 << true << 1 << 3 << true
                                  << 255 << 6 << QStringList{"COM255"} << true;
    // These rows also pick baud position 4, yet expect gbBTL to stay 6: a refused port name must
    // not let the other choice through.
    for (const char* junk : {"junk", "COM", "COM256", "COM0", "COM3x", "COM-1", "12", " "}) {
        QTest::addRow("typed '%s' stays open, nothing changes", junk)
            << ports13 << 3 << 6 << junk << 4 << true << 1 << 3 << false << 3 << 6 << none << false;
    }
    QTest::newRow("typed port, then Cancel")
        << ports13 << 3 << 6 << "COM12" << -2 << false << 1 << 3 << true << 3 << 6 << none << false;
    // One empty name stands for no ports. Both boxes stay empty, and the saved port 4 is kept, as
    // there is no first entry to replace it.
    QTest::newRow("no ports, Cancel") << QStringList{""} << 4 << 2 << "" << -2 << false << -1 << 4
                                      << true << 4 << 2 << none << false;
    QTest::newRow("no ports, OK stays open") << QStringList{""} << 4 << 2 << "" << -2 << true << -1
                                             << 4 << false << 4 << 2 << none << false;
    QTest::newRow("no entry at all, OK stays open") << QStringList{} << 4 << 2 << "" << -2 << true
                                                    << -1 << 4 << false << 4 << 2 << none << false;
    // The baud list is empty here, so its index is -1 and the saved position 2 must survive OK.
    QTest::newRow("no ports, typed COM9, baud position kept")
        << QStringList{""} << 4 << 2 << "COM9" << -2 << true << -1 << 4 << true << 9 << 2
        << QStringList{"COM9"} << true;
    QTest::newRow("baud position stored") << QStringList{"COM1"} << 1 << 2 << "" << 4 << true << 0
                                          << 1 << true << 1 << 4 << QStringList{"COM1"} << true;
    QTest::newRow("nothing selected in the baud list keeps gbBTL")
        << QStringList{"COM1"} << 1 << 2 << "" << -1 << true << 0 << 1 << true << 1 << 2
        << QStringList{"COM1"} << true;
    // 9 lies past the seven entries, so nothing is selected at opening, and OK leaves the 9 as it
    // was.
    QTest::newRow("baud position beyond the list keeps gbBTL")
        << QStringList{"COM1"} << 1 << 9 << "" << -2 << true << 0 << 1 << true << 1 << 9
        << QStringList{"COM1"} << true;
}

void TestFrmComPort::openAndClose() {
    QFETCH(QStringList, ports);
    QFETCH(int, savedPort);
    QFETCH(int, savedBtl);
    QFETCH(QString, typed);
    QFETCH(int, baudIndex);
    QFETCH(bool, pressOk);
    QFETCH(int, selected);
    QFETCH(int, portAtOpen);
    QFETCH(bool, closed);
    QFETCH(int, gbPort);
    QFETCH(int, gbBTL);
    QFETCH(QStringList, status);
    QFETCH(bool, confirmed);

    Opening o;
    o.state.settings.gbPort = static_cast<std::uint8_t>(savedPort);
    o.state.settings.gbBTL = static_cast<std::uint8_t>(savedBtl);
    o.open(ports);
    o.dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(o.dialog.get()));

    // What the dialog shows on opening.
    QCOMPARE(o.enumerations, 1);
    QCOMPARE(int(o.state.settings.gbPort), portAtOpen);
    // Repeats the dialog's own rule: an empty list and a list starting with an empty name both
    // mean no ports.
    const bool anyPort = !ports.isEmpty() && !ports.front().isEmpty();
    QCOMPARE(o.items(o.combo1()), anyPort ? ports : QStringList{});
    QCOMPARE(o.combo1()->currentIndex(), selected);
    QCOMPARE(o.combo1()->currentText(), selected >= 0 ? ports[selected] : QString());
    QCOMPARE(o.items(o.combo2()), anyPort ? kExpectedBaudRates : QStringList{});
    QCOMPARE(o.combo2()->currentIndex(), anyPort && savedBtl < 7 ? savedBtl : -1);
    // Falling back to the first port at opening changes gbPort but must not announce it; a status
    // text belongs to OK.
    QVERIFY(o.status.isEmpty());

    if (!typed.isEmpty()) {
        QLineEdit* edit = o.combo1()->lineEdit();
        // Selected first so that the keys replace the old text; otherwise "COM12" would be added
        // to "COM3".
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        // An editable combo box can complete text inline, which would turn "COM" into "COM1" and
        // make a refused name valid. The text must be exactly what was typed.
        QCOMPARE(o.combo1()->currentText(), typed);
    }
    if (baudIndex != -2) o.combo2()->setCurrentIndex(baudIndex);
    o.click(pressOk ? "cmdOK" : "cmdCancel");

    QCOMPARE(o.dialog->isVisible(), !closed);
    // The result has a meaning once the dialog has closed. When it stays open, the whole text must
    // be selected, so that the next key replaces the refused name.
    if (closed)
        QCOMPARE(o.dialog->result(), pressOk ? QDialog::Accepted : QDialog::Rejected);
    else
        QCOMPARE(o.combo1()->lineEdit()->selectedText(), o.combo1()->currentText());
    QCOMPARE(int(o.state.settings.gbPort), gbPort);
    QCOMPARE(int(o.state.settings.gbBTL), gbBTL);
    QCOMPARE(o.status, status);
    QCOMPARE(o.state.flags.PortConfirmed, confirmed);

    if (!closed) {
        // Corrected, the same opening goes through.
        QLineEdit* edit = o.combo1()->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, "COM2");
        o.click("cmdOK");
        QVERIFY(!o.dialog->isVisible());
        QCOMPARE(int(o.state.settings.gbPort), 2);
        // The whole list is compared, so this also shows that the refused attempt reported
        // nothing.
        QCOMPARE(o.status, QStringList{"COM2"});
        QVERIFY(o.state.flags.PortConfirmed);
    }
}

void TestFrmComPort::captions_data() {
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("label1");
    QTest::addColumn<QString>("label2");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("English") << 0 << "Communication Port"
                             << "COMM"
                             << "Baud Rate"
                             << "OK"
                             << "Cancel";
    QTest::newRow("Chinese") << 1 << "通信端口"
                             << "串口"
                             << "波特率"
                             << "确定"
                             << "取消";
    // Language 2 is neither of the two known ids and falls back to English.
    QTest::newRow("other language is English") << 2 << "Communication Port"
                                               << "COMM"
                                               << "Baud Rate"
                                               << "OK"
                                               << "Cancel";
}

void TestFrmComPort::captions() {
    QFETCH(int, languageId);
    Opening o;
    o.state.settings.languageId = static_cast<std::uint8_t>(languageId);
    // The window is never shown, so the captions must be in place once the dialog is built.
    o.open({"COM1"});
    // QTEST compares with the named column of the current row, so these columns need no QFETCH.
    QTEST(o.dialog->windowTitle(), "title");
    QTEST(o.child<QLabel>("Label1")->text(), "label1");
    QTEST(o.child<QLabel>("Label2")->text(), "label2");
    QTEST(o.child<QPushButton>("cmdOK")->text(), "ok");
    QTEST(o.child<QPushButton>("cmdCancel")->text(), "cancel");
}

void TestFrmComPort::layout() {
    QWidget owner;
    owner.setGeometry(120, 90, 520, 360);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    Opening o;
    o.open({"COM1"}, &owner);
    o.dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(o.dialog.get()));
    frmComPort& d = *o.dialog;

    QCOMPARE(d.objectName(), QString("frmComPort"));
    QCOMPARE(d.size(), QSize(271, 117));
    // Equal minimum and maximum sizes mean that the user can't resize the window.
    QCOMPARE(d.minimumSize(), d.maximumSize());
    QVERIFY(!(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // Whole-pixel centres can be off by rounding, so a total of two pixels across and down is
    // allowed.
    QVERIFY((owner.geometry().center() - d.geometry().center()).manhattanLength() <= 2);

    struct Place {
        const char* name;
        // Positions are in twips, 15 to a pixel at 96 dpi.
        QRect twips;
        // The baud label and box are hidden but still have their places, and the box still carries
        // gbBTL, so they can't simply be dropped.
        bool visible;
    };
    for (const Place& p : {Place{"Label1", {480, 570, 1095, 255}, true},
                           Place{"Combo1", {1800, 480, 1335, 360}, true},
                           Place{"Label2", {480, 960, 1095, 255}, false},
                           Place{"Combo2", {1800, 840, 1335, 360}, false},
                           Place{"cmdOK", {780, 1200, 1095, 375}, true},
                           Place{"cmdCancel", {2340, 1200, 1095, 375}, true}}) {
        const QWidget* w = o.child<QWidget>(p.name);
        const QRect& t = p.twips;
        // All the values divide evenly by 15: Combo1's 1800, 480, 1335, 360 becomes 120, 32, 89,
        // 24.
        QCOMPARE(w->geometry(), QRect(t.x() / 15, t.y() / 15, t.width() / 15, t.height() / 15));
        QCOMPARE(w->isVisible(), p.visible);
    }
    QVERIFY(o.child<QLabel>("Label1")->alignment() & Qt::AlignRight);
    QVERIFY(o.combo1()->isEditable());
    QVERIFY(o.combo2()->isEditable());
}

void TestFrmComPort::modalButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("status");
    QTest::newRow("OK") << "cmdOK" << int(QDialog::Accepted) << QStringList{"COM3"};
    QTest::newRow("Cancel") << "cmdCancel" << int(QDialog::Rejected) << QStringList{};
}

// The window runs the dialog modally; the buttons end its loop.
void TestFrmComPort::modalButtons() {
    QFETCH(QString, button);
    QWidget owner;
    owner.show();
    Opening o;
    o.state.settings.gbPort = 3;
    o.open({"COM1", "COM3"}, &owner);
    QPointer<frmComPort> dialog = o.dialog.get();
    bool wasModal = false;
    // exec() blocks until the dialog ends, so the click is queued beforehand and runs inside its
    // event loop. The captured locals stay valid because exec() returns before they go.
    QTimer::singleShot(0, dialog, [&] {
        wasModal = QApplication::activeModalWidget() == dialog;
        o.click(button.toLatin1().constData());
        // Without this a dead button would hang the test. -1 is neither Accepted nor Rejected, so
        // the comparison below then fails.
        if (dialog->isVisible()) dialog->done(-1);  // the button did not end the loop
    });
    QTEST(dialog->exec(), "result");
    QVERIFY(wasModal);
    QTEST(o.status, "status");
    QCOMPARE(o.state.flags.PortConfirmed, button == "cmdOK");
}

void TestFrmComPort::listingsShowTheDeviceBesideTheName() {
    Opening o;
    o.state.settings.gbPort = 1;
    o.open({"COM1", "COM33", "COM97"});
    const QString listing = QString::fromUtf8("COM33 \u2014 /dev/ttyUSB0 \u2014 USB-Serial Controller (067b:2303)");
    // COM33 has an entry to attach its text to. COM5 has none and must not add one, and COM1 gets
    // no listing at all.
    o.dialog->setListings({{"COM33", listing.toStdString()}, {"COM5", "COM5 \u2014 gone"}});
    QComboBox* combo = o.combo1();
    // The entries stay the bare names: the text box and OK work as before.
    QCOMPARE(o.items(combo), (QStringList{"COM1", "COM33", "COM97"}));
    QCOMPARE(combo->itemData(1, frmComPort::kListingRole).toString(), listing);
    QCOMPARE(combo->itemData(1, Qt::ToolTipRole).toString(), listing);
    // An entry without a listing holds an invalid variant, not an empty string.
    QVERIFY(!combo->itemData(0, frmComPort::kListingRole).isValid());
    // The popup list must be wide enough for the long text, although the box itself stays narrow.
    QVERIFY(combo->view()->minimumWidth() >= combo->view()->fontMetrics().horizontalAdvance(listing));
    combo->setCurrentIndex(1);
    QCOMPARE(combo->currentText(), QString("COM33"));
    // The box takes over the tool tip of the selected entry, so the device can be seen with the
    // list closed.
    QCOMPARE(combo->toolTip(), listing);
    o.click("cmdOK");
    QCOMPARE(int(o.state.settings.gbPort), 33);
    QCOMPARE(o.status, QStringList{"COM33"});
}

void TestFrmComPort::typedNameWithoutDeviceIsSaid_data() {
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QString>("typed");  // key by key over the box's text
    QTest::addColumn<QString>("note");   // empty: none on show
    const QStringList ports13{"COM1", "COM3"};
    QTest::newRow("a port without device") << ports13 << 0 << "COM5"
                                           << "No device answers to COM5 now.";
    // The note shows the name as it would be stored, trimmed and in capitals, not as typed.
    QTest::newRow("lower case with blanks") << ports13 << 0 << " com5 "
                                            << "No device answers to COM5 now.";
    QTest::newRow("in Chinese") << ports13 << 1 << "COM5"
                                << "目前没有设备对应 COM5。";
    QTest::newRow("a listed port") << ports13 << 0 << "COM3"
                                   << "";
    QTest::newRow("a listed port in lower case") << ports13 << 0 << "com3"
                                                 << "";
    QTest::newRow("not a port name") << ports13 << 0 << "COM3x"
                                     << "";
    // An unfinished or malformed name brings no note; otherwise it would flicker up while a name
    // is being typed.
    QTest::newRow("half typed") << ports13 << 0 << "CO"
                                << "";
    QTest::newRow("no port at all") << QStringList{""} << 0 << "COM9"
                                    << "No device answers to COM9 now.";
    // Typed on from a listed name: COM1 is there, COM12 is not.
    QTest::newRow("COM1 typed on to COM12") << ports13 << 0 << "COM12"
                                            << "No device answers to COM12 now.";
}

// The note under the box follows the text as it is typed; OK takes the name all the same.
void TestFrmComPort::typedNameWithoutDeviceIsSaid() {
    QFETCH(QStringList, ports);
    QFETCH(int, languageId);
    QFETCH(QString, typed);
    QFETCH(QString, note);
    Opening o;
    o.state.settings.languageId = static_cast<std::uint8_t>(languageId);
    o.state.settings.gbPort = 1;
    o.open(ports);
    o.dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(o.dialog.get()));
    auto* label = o.child<QLabel>("LabPortNote");
    QVERIFY(!label->isVisible());  // the port in use has its device
    QLineEdit* edit = o.combo1()->lineEdit();
    edit->selectAll();
    // Keys arrive one at a time, so the way to COM12 passes through the listed COM1; the note has
    // to be worked out anew as the text changes.
    QTest::keyClicks(edit, typed);
    QCOMPARE(label->isVisible(), !note.isEmpty());
    if (!note.isEmpty()) {
        QCOMPARE(label->text(), note);
        // The note must sit below the box, end inside the window and fit its label without being
        // cut off.
        QVERIFY(o.combo1()->geometry().bottom() < label->geometry().top());
        QVERIFY(label->geometry().right() < o.dialog->width());
        QVERIFY(label->fontMetrics().horizontalAdvance(note) <= label->width());
        // The same text is given to screen readers, and must be cleared when the note goes.
        QCOMPARE(o.combo1()->accessibleDescription(), note);
    }
    // Back to a listed port: the note goes.
    edit->selectAll();
    // With no ports there is no listed name to return to, so the unfinished "CO" is typed to clear
    // the note. value(0) gives an empty string for an empty list too.
    QTest::keyClicks(edit, ports.value(0).isEmpty() ? "CO" : ports.value(0));
    QVERIFY(!label->isVisible());
    QVERIFY(o.combo1()->accessibleDescription().isEmpty());
    // Typed again, OK still takes a well-formed name.
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    o.click("cmdOK");
    // The expected outcome comes from the name itself, so no extra column is needed: " com5 "
    // gives 5 and is confirmed, while "COM3x" gives no number and stays unconfirmed. The blanks
    // are cut off here, as the dialog accepts them.
    const auto number = PortNumberOfName(typed.trimmed().toStdString());
    QCOMPARE(o.state.flags.PortConfirmed, number.has_value());
    if (number) QCOMPARE(int(o.state.settings.gbPort), *number);
}

// Widgets need a full QApplication, so the variant without a GUI would not do here.
QTEST_MAIN(TestFrmComPort)
#include "test_frm_com_port.moc"
