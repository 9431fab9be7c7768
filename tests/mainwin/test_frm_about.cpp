/*
 * Checks the about box in two ways: by what it says in each language and by how it is laid out on
 * screen. The text tests go through openAbout, which runs the dialog modally, copies its texts
 * into a Shown while the event loop is running, and returns after the box has closed. The frame
 * test shows the dialog without blocking, so it can measure the widgets directly before clicking
 * OK. Widgets are found by object name, so renaming one in the dialog breaks these tests. No state
 * is shared between tests; each builds its own dialog.
 */
#include <QtTest>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "mainwin/frm_about.h"

using namespace corvane;

namespace {

// What one modal opening of the about box showed, read while it was open.
struct Shown {
    QString title;
    QString label1;
    QString label2;
    QString button;
    int result = -1;
};

// Opens the about box modally as the window does, reads it, and closes it
// with its OK button.
Shown openAbout(std::uint8_t languageId, QWidget* owner = nullptr) {
    Shown shown;
    frmAbout dialog(languageId, owner);
    // Queued before exec() because exec() blocks: the zero timer fires once the dialog's own event
    // loop runs. Capturing by reference is sound since this function is still waiting in exec() at
    // that point.
    QTimer::singleShot(0, &dialog, [&] {
        shown.title = dialog.windowTitle();
        shown.label1 = dialog.findChild<QLabel*>("Label1")->text();
        shown.label2 = dialog.findChild<QLabel*>("Label2")->text();
        auto* ok = dialog.findChild<QPushButton*>("Command1");
        shown.button = ok->text();
        QTest::mouseClick(ok, Qt::LeftButton);
        // Ends exec() so a dead button fails the test instead of hanging it; -1 is neither
        // Rejected (0) nor Accepted (1).
        if (dialog.isVisible()) dialog.done(-1);  // the button did not close it
    });
    shown.result = dialog.exec();
    return shown;
}

}  // namespace

class TestFrmAbout : public QObject {
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void freshTextsAfterLanguageChange();
    void frame_data();
    void frame();
};

void TestFrmAbout::texts_data() {
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("label1");
    // The comparison is exact, so the CRLF pairs and the trailing space of label1 count.
    QTest::newRow("English") << 0 << "AboutCorvane Tune"
                             << "OK"
                             << "Corvane Tune Tunning Software\r\n\r\n\r\nVersion1.10\r\n\r\n"
                                "Corvane Tune Tunning Software used Corvane ";
    QTest::newRow("Chinese") << 1 << "关于Corvane Tune"
                             << "确定"
                             << "Corvane Tune 电调软件\r\n\r\n\r\n版本1.10\r\n\r\n"
                                "Corvane Tune 电调软件用于Corvane机型";
}

void TestFrmAbout::texts() {
    QFETCH(int, languageId);
    const Shown shown = openAbout(static_cast<std::uint8_t>(languageId));
    QCOMPARE(shown.result, int(QDialog::Accepted));
    QTEST(shown.title, "title");
    QTEST(shown.button, "button");
    QTEST(shown.label1, "label1");
    // Label2 has no expected text in the table; it must just be non-blank and a single line.
    QVERIFY(!shown.label2.trimmed().isEmpty());
    QVERIFY(!shown.label2.contains('\n'));
}

void TestFrmAbout::freshTextsAfterLanguageChange() {
    const Shown english = openAbout(0);
    const Shown chinese = openAbout(1);
    // English again after Chinese: a language left over from the second opening would show here.
    const Shown again = openAbout(0);
    QCOMPARE(chinese.title, QString("关于Corvane Tune"));
    QCOMPARE(chinese.button, QString("确定"));
    QVERIFY(chinese.label1.startsWith("Corvane Tune 电调软件"));
    QVERIFY(chinese.label2 != english.label2);
    QCOMPARE(again.title, QString("AboutCorvane Tune"));
    QCOMPARE(again.label1, english.label1);
    QCOMPARE(again.label2, english.label2);
}

void TestFrmAbout::frame_data() {
    QTest::addColumn<bool>("withOwner");
    QTest::newRow("toolbar: no owner") << false;
    QTest::newRow("Help menu: main window owns it") << true;
}

void TestFrmAbout::frame() {
    QFETCH(bool, withOwner);
    // An owner away from the centre, so centring on it would show.
    QWidget owner;
    owner.setGeometry(0, 0, 200, 120);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    frmAbout dialog(0, withOwner ? &owner : nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QCOMPARE(dialog.objectName(), QString("frmAbout"));
    QCOMPARE(dialog.parentWidget(), withOwner ? &owner : nullptr);
    // Equal minimum and maximum sizes mean the user cannot resize the box.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(
        !(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // Centred on the screen give or take the window frame, not on the owner.
    const QPoint offCentre =
        dialog.frameGeometry().center() - dialog.screen()->availableGeometry().center();
    // Horizontal and vertical offsets are added: 5 and 3 pass, 5 and 4 fail.
    QVERIFY2(offCentre.manhattanLength() <= 8,
             qPrintable(QString("%1,%2 off centre").arg(offCentre.x()).arg(offCentre.y())));

    // Icon top left, Label1 beside it, the rule and Label2 below, OK bottom right.
    auto* icon = dialog.findChild<QLabel*>("picIcon");
    auto* label1 = dialog.findChild<QLabel*>("Label1");
    auto* line = dialog.findChild<QFrame*>("Line1");
    auto* label2 = dialog.findChild<QLabel*>("Label2");
    auto* ok = dialog.findChild<QPushButton*>("Command1");
    QVERIFY(icon && label1 && line && label2 && ok);
    QVERIFY(!icon->pixmap().isNull());
    // right() is left + width - 1, so widgets that touch without overlapping still pass.
    QVERIFY(icon->geometry().right() < label1->geometry().left());
    QCOMPARE(line->frameShape(), QFrame::HLine);
    QVERIFY(label1->geometry().bottom() < line->geometry().top());
    QVERIFY(line->geometry().bottom() < label2->geometry().top());
    QVERIFY(label2->geometry().bottom() < ok->geometry().top());
    QVERIFY(ok->geometry().right() > dialog.width() * 3 / 4);
    // Every line of the texts fits.
    QVERIFY(label1->width() >= label1->sizeHint().width());
    QVERIFY(label1->height() >= label1->sizeHint().height());
    // Width alone is checked here, as texts() holds Label2 to one line.
    QVERIFY(label2->width() >= label2->sizeHint().width());

    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestFrmAbout)
#include "test_frm_about.moc"
