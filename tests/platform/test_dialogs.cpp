#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "platform/dialogs.h"

using namespace corvane;

namespace {

// Acts on the message box once it is open in its own modal loop.
void whenBoxOpen(std::function<void(QMessageBox&)> act) {
    QTimer::singleShot(0, [act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return whenBoxOpen(act);
        act(*box);
    });
}

QStringList buttonTexts(QMessageBox& box) {
    QStringList out;
    for (QAbstractButton* b : box.buttons()) out << b->text();
    out.sort();
    return out;
}

}  // namespace

class TestDialogs : public QObject {
    Q_OBJECT
  private slots:
    void retryOrCancelInTheLanguage_data();
    void retryOrCancelInTheLanguage();
    void okInTheLanguage();
};

void TestDialogs::retryOrCancelInTheLanguage_data() {
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QString>("causes");
    QTest::addColumn<bool>("retry");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("English, Retry") << 0 << "" << true << QStringList{"Cancel", "Retry"};
    QTest::newRow("Chinese, Cancel, with causes")
        << 1 << QString::fromUtf8("对讲机没有返回任何字节。") << false
        << QStringList{QString::fromUtf8("取消"), QString::fromUtf8("重试")};
}

void TestDialogs::retryOrCancelInTheLanguage() {
    QFETCH(int, languageId);
    QFETCH(QString, causes);
    QFETCH(bool, retry);
    QFETCH(QStringList, buttons);
    QtDialogs dialogs(nullptr);
    dialogs.setLanguage(static_cast<std::uint8_t>(languageId));
    QStringList seen;
    QString text;
    QString informative;
    whenBoxOpen([&](QMessageBox& box) {
        seen = buttonTexts(box);
        text = box.text();
        informative = box.informativeText();
        box.button(retry ? QMessageBox::Retry : QMessageBox::Cancel)->click();
    });
    const QString question = QString::fromUtf8("检测连接。重试或取消？");
    QCOMPARE(dialogs.askRetryCancelWithCauses("Corvane Tune", question, causes), retry);
    QCOMPARE(seen, buttons);
    QCOMPARE(text, question);  // the question keeps its text; the causes go below it
    QCOMPARE(informative, causes);
}

void TestDialogs::okInTheLanguage() {
    QtDialogs dialogs(nullptr);
    dialogs.setLanguage(1);
    QStringList seen;
    whenBoxOpen([&](QMessageBox& box) {
        seen = buttonTexts(box);
        box.button(QMessageBox::Ok)->click();
    });
    dialogs.message(Dialogs::Icon::Information, "Corvane", QString::fromUtf8("成功读完！"));
    QCOMPARE(seen, QStringList{QString::fromUtf8("确定")});
}

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
