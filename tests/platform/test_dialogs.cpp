#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "platform/qt_dialogs.h"
#include "support/output_targets.h"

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
    void saveAsksReplaceOnlyOfAFile_data();
    void saveAsksReplaceOnlyOfAFile();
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

void TestDialogs::saveAsksReplaceOnlyOfAFile_data() {
    QTest::addColumn<QString>("at");        // what stands at the chosen path
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QString>("replace");   // the question's answer; empty: no question
    QTest::addColumn<bool>("chosen");       // the dialog gives the path back
    for (const QString& kind : outputtarget::kinds()) {
        const bool asked = kind == "file" || kind == "link to file";
        // A folder is opened, as in any save dialog, and the dialog is then cancelled.
        QTest::addRow("%s", qPrintable(kind))
            << kind << 0 << (asked ? "Replace" : "") << (kind != "folder");
    }
    QTest::newRow("file, not replaced (Chinese)") << "file" << 1 << QString::fromUtf8("取消") << false;
    QTest::newRow("link to file (Chinese)") << "link to file" << 1 << QString::fromUtf8("替换") << true;
}

// The save dialog asks "replace?" of a file it could replace, and of nothing
// else: a device or a FIFO comes back without the question, so that the
// write's refusal is all that is said about it.
void TestDialogs::saveAsksReplaceOnlyOfAFile() {
    QFETCH(QString, at);
    QFETCH(int, languageId);
    QFETCH(QString, replace);
    QFETCH(bool, chosen);
    QTemporaryDir dir;
    const QString path = dir.filePath("out.pdf");
    if (const QString skip = outputtarget::make(at, path); !skip.isEmpty()) {
        QSKIP(qPrintable(skip));
    }
    const QString before = outputtarget::state(path);
    QtDialogs dialogs(nullptr);
    dialogs.setLanguage(static_cast<std::uint8_t>(languageId));
    // Answers whatever modal window is open, as the technician would: the
    // first save dialog chooses the path, a later one is cancelled; a
    // question is answered with `replace`, or closed when it has no such button.
    QStringList questions;
    int fileDialogs = 0;
    QObject guard;  // ends the answering when the test ends
    std::function<void()> answer = [&] {
        // Next look first: what is done here may open a window of its own.
        QTimer::singleShot(0, &guard, answer);
        QWidget* open = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(open)) {
            questions << box->text();
            QAbstractButton* chosenButton = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == replace) chosenButton = b;
            }
            if (chosenButton != nullptr) {
                chosenButton->click();
            } else {
                box->reject();
            }
        } else if (auto* d = qobject_cast<QFileDialog*>(open)) {
            if (++fileDialogs == 1) {
                d->selectFile(path);
                QMetaObject::invokeMethod(d, "accept");  // as the Save button does
            } else {
                d->reject();
            }
        }
    };
    QTimer::singleShot(0, &guard, answer);
    const std::optional<QString> result = dialogs.saveFileName("PDF (*.pdf)", dir.path());
    QCOMPARE(result.has_value(), chosen);
    if (chosen) QCOMPARE(*result, path);
    QCOMPARE(outputtarget::state(path), before);  // a dialog only chooses
    if (replace.isEmpty()) {
        QVERIFY2(questions.isEmpty(), qPrintable(questions.join('|')));
    } else {
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions[0].startsWith("out.pdf"), qPrintable(questions[0]));
        QVERIFY2(questions[0].contains(languageId == 1 ? QString::fromUtf8("替换") : "replace"),
                 qPrintable(questions[0]));
    }
}

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
