/*
 * Builds the about box whole in its constructor, from the texts of one language, and handles
 * nothing afterwards but the closing. The order matters at the end: the layouts must be filled
 * before sizeHint() can give the size, and the size must be fixed before the box can be centred.
 * The icon comes from programIcon(), which draws one itself when the application has none.
 */
#include "mainwin/frm_about.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <string_view>

#include "text/texts.h"

namespace corvane {

namespace {

// The length is passed because a string_view need not end in a null character.
QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The application's icon when it has one; else a small hand-held radio.
QPixmap programIcon(int size) {
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) return icon.pixmap(size, size);

    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes below are laid out on a 32 by 32 grid. At size 48 the scale is 1.5, so the body,
    // 15 wide from x = 9, is drawn from 13.5 to 36.
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(QColor(60, 60, 60), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 2), QPointF(20, 9));  // antenna
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(45, 55, 70));
    p.drawRoundedRect(QRectF(9, 8, 15, 23), 3, 3);  // body
    p.setBrush(QColor(150, 210, 160));
    p.drawRect(QRectF(12, 11, 9, 6));  // display
    p.setPen(QPen(QColor(170, 170, 170), 1));
    // The loop gives four lines, at 20, 22, 24 and 26, all inside the body, which ends at y = 31.
    for (int y = 20; y <= 27; y += 2) p.drawLine(QPointF(12, y), QPointF(21, y));  // grille
    return pixmap;
}

}  // namespace

frmAbout::frmAbout(std::uint8_t languageId, QWidget* owner) : QDialog(owner) {
    setObjectName("frmAbout");
    // CustomizeWindowHint turns off the default title bar hints, so each one wanted is named here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QString::fromStdString(AboutCaption(languageId)));

    auto* picIcon = new QLabel(this);
    picIcon->setObjectName("picIcon");
    picIcon->setPixmap(programIcon(48));
    picIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The text keeps its CR LF line ends; a plain-text label breaks at them.
    auto* label1 = new QLabel(this);
    label1->setObjectName("Label1");
    label1->setTextFormat(Qt::PlainText);
    label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label1->setText(QString::fromStdString(AboutLabel1(languageId)));

    auto* line1 = new QFrame(this);
    line1->setObjectName("Line1");
    line1->setFrameShape(QFrame::HLine);
    line1->setFrameShadow(QFrame::Sunken);

    auto* label2 = new QLabel(this);
    label2->setObjectName("Label2");
    label2->setTextFormat(Qt::PlainText);
    label2->setText(fromUtf8(Pick(kAboutNotice, languageId)));

    auto* command1 = new QPushButton(fromUtf8(Pick(kAboutOk, languageId)), this);
    command1->setObjectName("Command1");
    command1->setDefault(true);
    connect(command1, &QPushButton::clicked, this, [this] { accept(); });

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(picIcon, 0, Qt::AlignTop);
    top->addWidget(label1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(command1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addWidget(line1);
    layout->addWidget(label2);
    layout->addSpacing(8);
    layout->addLayout(bottom);

    // Fixed at the size its texts need, never narrower than a usual about box.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));

    // The centre of the screen, not of the owner.
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(0, 0), size());
        // availableGeometry() leaves out task bars. On a free area 1920 wide from x = 0 the centre
        // is 959, so a box 420 wide gets its left edge at 750.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

}  // namespace corvane
