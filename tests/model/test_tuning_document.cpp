#include <QtTest>

#include "model/tuning_document.h"

using namespace corvane;

namespace {

// A document holding a known image, with every notice it gives recorded.
struct Doc {
    TuningDocument doc;
    std::vector<ChangeCause> causes;
    std::vector<std::string> groups;

    Doc() {
        TuningImage start;
        for (std::size_t i = 0; i < TuningImage::kSize; ++i) {
            start.setByte(i, static_cast<std::uint8_t>(i));
        }
        start.setByte(76, 1);  // as a file keeps it: point 1 changed last
        doc.replace(start, DataSource{DataOrigin::File, "/tmp/a.dat", {}, {}});
        doc.addObserver([this](const ChangeNotice& n) {
            causes.push_back(n.cause);
            groups.push_back(n.edit.group);
        });
    }
    // GGL point `point` set to `value`, as its editor writes it: selector and word.
    bool ggl(int point, int value, bool merging = true) {
        const std::string key = "GGL_" + std::to_string(point);
        return doc.edit({"GGL", merging ? key : std::string(), 76}, [&](TuningImage& i) {
            i.setByte(76, static_cast<std::uint8_t>(point + 1));
            i.setWordLE(77 + 2 * static_cast<std::size_t>(point), static_cast<std::uint16_t>(value));
        });
    }
    int gglValue(int point) const { return doc.image().wordLE(77 + 2 * static_cast<std::size_t>(point)); }
    int undoSteps() {
        int n = 0;
        while (doc.undo()) ++n;
        return n;
    }
};

}  // namespace

class TestTuningDocument : public QObject {
    Q_OBJECT
private slots:
    void editRecordsAndTells();
    void mergeRules_data();
    void mergeRules();
    void undoKeepsTheEditedPointSelected();
    void redoIsDroppedByANewEdit();
    void modifiedMark();
    void replaceStartsAFreshHistory();
    void historyIsBounded();
    void observerMayRemoveItselfWhileTold();
};

void TestTuningDocument::editRecordsAndTells() {
    Doc d;
    const int before = d.gglValue(2);
    QVERIFY(d.ggl(2, 1000));
    QCOMPARE(d.gglValue(2), 1000);
    QCOMPARE(d.causes, std::vector<ChangeCause>{ChangeCause::Edit});
    QCOMPARE(d.groups, std::vector<std::string>{"GGL"});
    QVERIFY(d.doc.canUndo());
    QCOMPARE(d.doc.undoGroup(), std::string_view("GGL"));

    // Writing what is there already is no edit: no step, no notice.
    QVERIFY(!d.ggl(2, 1000));
    QCOMPARE(d.causes.size(), std::size_t{1});

    QVERIFY(d.doc.undo());
    QCOMPARE(d.gglValue(2), before);
    QCOMPARE(d.causes.back(), ChangeCause::Undo);
    QVERIFY(d.doc.redo());
    QCOMPARE(d.gglValue(2), 1000);
    QCOMPARE(d.causes.back(), ChangeCause::Redo);
    QCOMPARE(d.doc.redoGroup(), std::string_view());
}

// Each character is one operation: a..c change point 0, 1 or 2 of GGL (to a
// new value each time, merging by point), '0' changes point 0 back to where it
// started, 'n' changes point 0 without a merge key, '|' closes the step, 'u'
// undoes and 'r' redoes.
void TestTuningDocument::mergeRules_data() {
    QTest::addColumn<QString>("ops");
    QTest::addColumn<int>("steps");  // undo steps left at the end
    QTest::newRow("a drag of one value is one step") << "aaaa" << 1;
    QTest::newRow("let go, then again: two steps") << "aa|aa" << 2;
    QTest::newRow("another value between: three steps") << "aba" << 3;
    QTest::newRow("edits without a key never merge") << "nnn" << 3;
    QTest::newRow("a drag back to the start leaves nothing") << "aa0" << 0;
    QTest::newRow("after an undo a change starts a new step") << "aaubb|aa" << 2;
    QTest::newRow("after a redo too") << "auraa" << 2;
    QTest::newRow("redo after undo restores the step") << "abur" << 2;
}

void TestTuningDocument::mergeRules() {
    QFETCH(QString, ops);
    QFETCH(int, steps);
    Doc d;
    const int start = d.gglValue(0);
    int next = 100;
    for (const QChar op : ops) {
        switch (op.unicode()) {
            case 'a':
            case 'b':
            case 'c':
                d.ggl(op.unicode() - 'a', next++);
                break;
            case '0':
                d.ggl(0, start);
                break;
            case 'n':
                d.ggl(0, next++, false);
                break;
            case '|':
                d.doc.closeStep();
                break;
            case 'u':
                d.doc.undo();
                break;
            case 'r':
                d.doc.redo();
                break;
            default:
                break;  // a look-alike character: nothing
        }
    }
    const TuningImage before = d.doc.image();
    QCOMPARE(d.undoSteps(), steps);
    // Taking back every step gives the start again, whatever merged.
    QCOMPARE(d.gglValue(0), start);
    QCOMPARE(d.gglValue(1), Doc().gglValue(1));
    // And redoing them all gives what there was.
    while (d.doc.redo()) {
    }
    QCOMPARE(d.doc.image().bytes(), before.bytes());
}

// The live-tuning frame after an undo carries the selector: it must still
// name the point whose value changed, or the radio applies the old value to
// the wrong point.
void TestTuningDocument::undoKeepsTheEditedPointSelected() {
    Doc d;
    const int start3 = d.gglValue(3);
    d.ggl(1, 500);
    d.doc.closeStep();
    d.ggl(3, 900);
    QCOMPARE(int(d.doc.image().byte(76)), 4);
    QVERIFY(d.doc.undo());
    QCOMPARE(d.gglValue(3), start3);
    QCOMPARE(int(d.doc.image().byte(76)), 4);
    QVERIFY(d.doc.undo());
    QCOMPARE(int(d.doc.image().byte(76)), 2);
    QVERIFY(d.doc.redo());
    QVERIFY(d.doc.redo());
    QCOMPARE(d.gglValue(3), 900);
    QCOMPARE(int(d.doc.image().byte(76)), 4);
}

void TestTuningDocument::redoIsDroppedByANewEdit() {
    Doc d;
    d.ggl(0, 1);
    d.doc.closeStep();
    d.ggl(0, 2);
    QVERIFY(d.doc.undo());
    QVERIFY(d.doc.canRedo());
    d.ggl(1, 7);
    QVERIFY(!d.doc.canRedo());
    QVERIFY(!d.doc.redo());
}

void TestTuningDocument::modifiedMark() {
    Doc d;
    QVERIFY(!d.doc.modified());
    d.ggl(0, 10);
    QVERIFY(d.doc.modified());
    d.doc.undo();
    // The selector names point 1, as in the file: the image is what was opened.
    QVERIFY(!d.doc.modified());
    d.doc.redo();
    d.doc.markSaved("/tmp/b.dat");
    QVERIFY(!d.doc.modified());
    QCOMPARE(d.doc.source().origin, DataOrigin::File);
    QCOMPARE(d.doc.source().path, std::string("/tmp/b.dat"));
    QCOMPARE(d.causes.back(), ChangeCause::Clean);
    QVERIFY(d.doc.canUndo());  // a save keeps the history

    // The refresh storing a volume list's own code again is no change of the technician's.
    d.doc.amend([](TuningImage& i) { i.setByte(155, 0xC2); });
    QCOMPARE(int(d.doc.image().byte(155)), 0xC2);
    QVERIFY(!d.doc.modified());
    QCOMPARE(d.causes.back(), ChangeCause::Amend);
    d.doc.undo();
    QCOMPARE(int(d.doc.image().byte(155)), 0xC2);
    QVERIFY(d.doc.modified());
}

void TestTuningDocument::replaceStartsAFreshHistory() {
    Doc d;
    d.ggl(0, 10);
    d.doc.undo();
    TuningImage read = d.doc.image();
    read.setByte(100, 0xAB);
    d.doc.replace(read, DataSource{DataOrigin::Radio, {}, "10:42", {}});
    QCOMPARE(d.causes.back(), ChangeCause::Replace);
    QVERIFY(!d.doc.canUndo());
    QVERIFY(!d.doc.canRedo());
    QVERIFY(!d.doc.modified());
    QCOMPARE(d.doc.source().origin, DataOrigin::Radio);
    QCOMPARE(d.doc.source().readTime, std::string("10:42"));
    QCOMPARE(int(d.doc.image().byte(100)), 0xAB);
}

void TestTuningDocument::historyIsBounded() {
    Doc d;
    const std::size_t edits = TuningDocument::kHistoryLimit + 5;
    for (std::size_t k = 0; k < edits; ++k) d.ggl(0, static_cast<int>(k % 2 == 0 ? 1000 : 2000), false);
    QCOMPARE(std::size_t(d.undoSteps()), TuningDocument::kHistoryLimit);
}

void TestTuningDocument::observerMayRemoveItselfWhileTold() {
    TuningDocument doc;
    int told = 0;
    int id = 0;
    id = doc.addObserver([&](const ChangeNotice&) {
        ++told;
        doc.removeObserver(id);
    });
    int other = 0;
    doc.addObserver([&](const ChangeNotice&) { ++other; });
    doc.edit({"VO", {}, -1}, [](TuningImage& i) { i.setByte(155, 1); });
    doc.edit({"VO", {}, -1}, [](TuningImage& i) { i.setByte(155, 2); });
    QCOMPARE(told, 1);
    QCOMPARE(other, 2);
}

QTEST_APPLESS_MAIN(TestTuningDocument)
#include "test_tuning_document.moc"
