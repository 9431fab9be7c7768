// The support lines of a real read over the pseudo-terminal: each run's start
// and end with its port and outcome, each records store and send, none of
// them with the default rules, and never a password; and of a query to the
// virtual radio's instrument over loopback TCP.

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

#include "e2e_support.h"
#include "platform/qt_instrument_channel.h"

using namespace e2e;

namespace {

// Every line of the tool's categories, from any thread (the records' sender
// logs from a thread of its own).
QMutex gMutex;
QStringList gLines;

void CollectCorvaneLines(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!context.category || !QByteArray(context.category).startsWith("corvane.")) return;
    QMutexLocker lock(&gMutex);
    gLines << QStringLiteral("%1 %2 %3").arg(context.category).arg(int(type)).arg(message);
}

QStringList lines() {
    QMutexLocker lock(&gMutex);
    return gLines;
}

// The lines holding every one of `parts`.
QStringList linesWith(const QStringList& parts) {
    QStringList found;
    for (const QString& line : lines()) {
        if (std::all_of(parts.begin(), parts.end(), [&](const QString& p) { return line.contains(p); }))
            found << line;
    }
    return found;
}

constexpr const char* kPassword = "s3cret-pw";

}  // namespace

class TestE2eLogging : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        QMutexLocker lock(&gMutex);
        gLines.clear();
        m_previous = qInstallMessageHandler(CollectCorvaneLines);
    }
    void cleanup() {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    void aReadIsLogged_data();
    void aReadIsLogged();
    void anInstrumentQueryAndItsAnswerAreLogged();

  private:
    QtMessageHandler m_previous = nullptr;
};

void TestE2eLogging::aReadIsLogged_data() {
    QTest::addColumn<QString>("rules");
    QTest::addColumn<bool>("server");  // a records server in the settings, with a password
    QTest::addColumn<bool>("logged");
    QTest::newRow("switched on") << "corvane.*=true" << false << true;
    QTest::newRow("switched on, a server with a password") << "corvane.*=true" << true << true;
    QTest::newRow("default rules") << QString() << true << false;
}

void TestE2eLogging::aReadIsLogged() {
    QFETCH(QString, rules);
    QFETCH(bool, server);
    QFETCH(bool, logged);
    QLoggingCategory::setFilterRules(rules);
    Rig rig;
    if (server) {
        // Nothing listens on port 1: the sender finds the server away.
        rig.setSetting("Records/driver", "QPSQL");
        rig.setSetting("Records/host", "127.0.0.1");
        rig.setSetting("Records/port", "1");
        rig.setSetting("Records/database", "records");
        rig.setSetting("Records/user", "tune");
        rig.setSetting("Records/password", kPassword);
    }
    QVERIFY(writeFile(rig.path("radio.dat"), encodedFile(defaultImage())));
    RadioProcess radio;
    QVERIFY(radio.start(rig.linkPath(), rig.path("radio.dat")));
    Window f;
    f.start(rig);
    QVERIFY(f.read());
    QVERIFY(f.waitIdle());
    const QString port = QStringLiteral("on port COM%1 (").arg(kRadioPort);

    // The sender has tried the server, found it away and said so.
    if (server) {
        QTRY_VERIFY_WITH_TIMEOUT(
            f.find<QLabel>("StatusRecords")->text().contains("cannot be reached"), kDeadlineMs);
    }
    if (!logged) {
        QVERIFY2(lines().isEmpty(), qPrintable(lines().join('\n')));
        return;
    }
    const QStringList started = linesWith({"corvane.link", "run started: read", port});
    QVERIFY2(started.size() == 1, qPrintable(lines().join('\n')));
    const QStringList ended =
        linesWith({"corvane.link", "run ended: read", port, "answered", "1 frames sent"});
    QVERIFY2(ended.size() == 1, qPrintable(lines().join('\n')));
    QVERIFY2(lines().indexOf(started[0]) < lines().indexOf(ended[0]), qPrintable(lines().join('\n')));

    const QString stored = server ? "stored in " + rig.recordsPath() + ", to be sent"
                                  : "stored in " + rig.recordsPath();
    QVERIFY2(!linesWith({"corvane.records", "snapshot", stored}).isEmpty(), qPrintable(lines().join('\n')));
    if (server) {
        QVERIFY2(
            !linesWith({"corvane.records", "records waiting to be sent: postgresql://tune@127.0.0.1:1/records"})
                 .isEmpty(),
            qPrintable(lines().join('\n')));
    }
    QVERIFY2(linesWith({kPassword}).isEmpty(), qPrintable(lines().join('\n')));
}

void TestE2eLogging::anInstrumentQueryAndItsAnswerAreLogged() {
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.instrument.info=true"));
    Rig rig;
    QVERIFY(writeFile(rig.path("radio.dat"), encodedFile(defaultImage())));
    RadioProcess radio;
    QVERIFY(radio.start(rig.linkPath(), rig.path("radio.dat"), {}, {"--instrument", "0"}));
    QVERIFY(radio.instrumentPort() > 0);
    QtTcpInstrumentChannel channel(QStringLiteral("127.0.0.1"), static_cast<quint16>(radio.instrumentPort()));
    bool opened = false;
    std::string answer;
    channel.setHandlers({[&] { opened = true; }, [&](std::string_view bytes) { answer += bytes; }, {}});
    channel.open();
    QTRY_VERIFY_WITH_TIMEOUT(opened, kDeadlineMs);
    QVERIFY(channel.send("*IDN?\n"));
    QTRY_VERIFY_WITH_TIMEOUT(answer.find('\n') != std::string::npos, kDeadlineMs);

    const QString where = QStringLiteral("127.0.0.1:%1").arg(radio.instrumentPort());
    QVERIFY2(linesWith({"corvane.instrument", "query to " + where + ": *IDN?"}).size() == 1,
             qPrintable(lines().join('\n')));
    const QString said = QString::fromStdString(answer).trimmed();
    QVERIFY2(!linesWith({"corvane.instrument", "answer from " + where + ": " + said}).isEmpty(),
             qPrintable(lines().join('\n')));
    // Only the category switched on speaks.
    QVERIFY2(linesWith({"corvane.link"}).isEmpty(), qPrintable(lines().join('\n')));
}

QTEST_MAIN(TestE2eLogging)
#include "test_e2e_logging.moc"
