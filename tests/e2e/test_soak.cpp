// A long live-tuning session: the main window against the corvane-virtual-radio
// program over a real pseudo-terminal, with busy processes loading the machine.
// Every change of every live-tuned group (and the send-signal choice) must reach
// the radio as a frame with a valid checksum, the radio must hold the image at
// the end, and the window's resident memory must stay flat.
//
// SOAK_CHANGES sets the number of changes (default 500; the long run is 10000).
// Each change waits until the radio has reported its frame, so changes never
// overtake each other and every run of the link is seen whole.

#include <QElapsedTimer>
#include <QRadioButton>
#include <QRandomGenerator>
#include <algorithm>

#include "e2e/e2e_support.h"
#include "model/catalogue.h"

using namespace corvane;
using namespace e2e;

namespace {

constexpr int kDefaultChanges = 500;
constexpr int kBurst = 25;  // changes on one panel before the next is chosen
constexpr int kBurners = 2;
constexpr qint64 kRssGrowthLimitKiB = 20 * 1024;
constexpr int kFrameDeadlineMs = 5000;

// AddressSanitizer keeps freed memory in quarantine (256 MiB by default), so
// there the resident size grows with the churn and says nothing of leaks;
// LeakSanitizer looks for those at exit instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentSizeTells = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kResidentSizeTells = false;
#else
constexpr bool kResidentSizeTells = true;
#endif
#else
constexpr bool kResidentSizeTells = true;
#endif

// Processes that keep processor cores busy until the test ends.
class Burners {
  public:
    void start(int n) {
        for (int i = 0; i < n; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start("sh", {"-c", "while :; do :; done"});
            if (p->waitForStarted(kDeadlineMs)) m_processes.push_back(std::move(p));
        }
    }
    int running() const { return static_cast<int>(m_processes.size()); }
    ~Burners() {
        for (auto& p : m_processes) {
            p->kill();
            p->waitForFinished(kDeadlineMs);
        }
    }

  private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// One live-tuned group as the soak drives it: its tree node and its sliders,
// or the four send-signal options.
struct Target {
    QString node;
    QString name;
    QString frame;  // the radio's name of the frame a change sends
    std::vector<QSlider*> sliders;
    std::vector<QRadioButton*> options;
};

std::vector<Target> targets(Window& f) {
    std::vector<Target> out;
    const std::pair<const char*, const char*> groups[] = {
        {"A2", "GGL"},  {"A3", "DGL"},  {"A4", "ST"}, {"B3", "SQ0K"},
        {"B5", "SQ9K"}, {"B6", "SQ9G"}, {"A1", "SF"}};
    for (const auto& [node, code] : groups) {
        Target t{node, code, QString("Tune") + code, {}, {}};
        const EditorSpec* row = FindEditor(code);
        for (int e = 0; e < row->elements; ++e) {
            t.sliders.push_back(f.find<QSlider>(QString("Sld%1_%2").arg(code).arg(e)));
        }
        out.push_back(t);
    }
    Target choice{"A4", "send signal", "TuneST", {}, {}};
    for (int i = 0; i < 4; ++i)
        choice.options.push_back(f.find<QRadioButton>(QString("OptST_%1").arg(i)));
    out.push_back(choice);
    return out;
}

// Makes one change on the target's panel, as the technician would.
void change(Target& t, int i, QRandomGenerator& rng) {
    if (!t.options.empty()) {
        int current = 0;
        for (int k = 0; k < 4; ++k) current = t.options[std::size_t(k)]->isChecked() ? k : current;
        const int next = (current + 1 + int(rng.bounded(3))) % 4;
        QRadioButton* o = t.options[std::size_t(next)];
        QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(6, o->height() / 2));
        return;
    }
    QSlider* s = t.sliders[rng.bounded(quint32(t.sliders.size()))];
    if (i % 4 == 0) {
        // A key on the slider: one step, down at the top of the range.
        QTest::keyClick(s, s->value() < s->maximum() ? Qt::Key_Right : Qt::Key_Left);
        return;
    }
    int v = s->value();
    while (v == s->value())
        v = s->minimum() + int(rng.bounded(quint32(s->maximum() - s->minimum() + 1)));
    s->setValue(v);  // where a drag leaves it
}

}  // namespace

class TestSoak : public QObject {
    Q_OBJECT
  private slots:
    void liveTuningUnderLoad();
};

void TestSoak::liveTuningUnderLoad() {
    const int changes = qEnvironmentVariableIsSet("SOAK_CHANGES")
                            ? qEnvironmentVariableIntValue("SOAK_CHANGES")
                            : kDefaultChanges;
    QVERIFY(changes > 0);
    Rig rig;
    RadioProcess radio;
    radio.setKeepLines(false);
    QVERIFY(radio.start(rig.linkPath(), DEFAULT_DAT));
    Window f;
    f.start(rig);
    f.confirmPort();  // the send-signal choice is sent only after this
    std::vector<Target> groups = targets(f);
    QRandomGenerator rng(0x50a4);
    Burners burners;
    burners.start(kBurners);
    QCOMPARE(burners.running(), kBurners);

    const qint64 rssStart = residentKiB();
    QElapsedTimer clock;
    clock.start();
    qint64 slowestMs = 0;
    std::size_t current = groups.size();
    for (int i = 0; i < changes; ++i) {
        const std::size_t g = std::size_t(i / kBurst) % groups.size();
        if (g != current) {
            f.click(groups[g].node);
            current = g;
        }
        QElapsedTimer one;
        one.start();
        change(groups[g], i, rng);
        if (!radio.waitForFrames(i + 1, kFrameDeadlineMs)) {
            QFAIL(qPrintable(QString("change %1 (%2) never reached the radio; its last frame: %3")
                                 .arg(i)
                                 .arg(groups[g].name, radio.lastFrame())));
        }
        slowestMs = std::max(slowestMs, one.elapsed());
        const QString line = radio.lastFrame();
        if (!line.startsWith(QString("#%1 %2").arg(i + 1).arg(groups[g].frame))) {
            QFAIL(qPrintable(QString("change %1 (%2) sent: %3").arg(i).arg(groups[g].name, line)));
        }
    }
    const qint64 tuningMs = clock.elapsed();

    QCOMPARE(radio.frames(), changes);
    QVERIFY2(radio.refused() == 0, qPrintable(radio.refusedLines().join('\n')));
    QCOMPARE(radio.checksumOk(), changes);
    QVERIFY(f.dialogs.messages.empty());

    // The radio holds what the window holds: a whole-image read changes nothing.
    const TuningImage expected = f.image();
    QVERIFY(expected.block() != defaultImage().block());
    QVERIFY(f.read());
    QCOMPARE(f.lastMessage(), QString("Reading completed!"));
    QVERIFY(f.image() == expected);
    QCOMPARE(radio.frames(), changes + 1);
    QVERIFY(f.waitIdle());
    const qint64 rssEnd = residentKiB();

    qInfo(
        "soak: %d changes in %lld ms (%.2f ms each, slowest %lld ms), %d frames, %d refused, "
        "%d burners; VmRSS start %lld KiB, end %lld KiB (%+lld KiB)",
        changes, tuningMs, double(tuningMs) / changes, slowestMs, radio.frames(), radio.refused(),
        burners.running(), rssStart, rssEnd, rssEnd - rssStart);
    QVERIFY(rssStart > 0 && rssEnd > 0);
    if (!kResidentSizeTells) {
        qInfo(
            "soak: resident memory not bounded under AddressSanitizer (its quarantine holds freed "
            "memory)");
        return;
    }
    QVERIFY2(rssEnd - rssStart <= kRssGrowthLimitKiB, "resident memory grew by more than 20 MiB");
}

QTEST_MAIN(TestSoak)
#include "test_soak.moc"
