/*
 * Runs the SCPI session and the instrument profile parser against fakes, so no instrument, network
 * or real clock is needed. Profile texts go straight into the parser, which must give back either
 * a profile or an error with its line. For the session, the test plays the far end: it accepts the
 * connection, hands over answer lines and fires the timer, and the callbacks collect their
 * outcomes in a list. Answers must be given in the order in which the session asks, since the
 * session moves on only when a handler is called. Number parsing, frequency formatting and the
 * error messages in two languages are checked as plain functions.
 */
#include <QtTest>

#include <clocale>
#include <deque>

#include "instrument/instrument_profile.h"
#include "instrument/scpi.h"
#include "instrument/scpi_instrument.h"
#include "support/fake_timer.h"

using namespace corvane;

namespace {

// Converts from UTF-8, so Chinese messages survive and a failed QCOMPARE prints readable text.
QString q(const std::string& s) { return QString::fromStdString(s); }

// A channel the test answers by hand; its handlers run when the test says.
struct FakeChannel : InstrumentChannel {
    // Filled in by the session; a test calls opened, received or failed itself to play the part of
    // the network.
    Handlers handlers;
    std::vector<std::string> sent;
    // Set by accept() and cleared by close(), by nothing else. Calling handlers.failed leaves it
    // as it is, so a test that finds it false after a lost connection knows that the session
    // itself closed the channel.
    bool open_ = false;
    // Counts the attempts, so a test can tell a fresh connection from one that was kept.
    int opens = 0;
    void setHandlers(Handlers h) override { handlers = std::move(h); }
    // Leaves the connection pending: the test then chooses between accept(), handlers.failed and
    // letting the timer expire.
    void open() override { ++opens; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    // Records the bytes even while closed, but returns false then. The view is copied because it
    // need not outlive the call.
    bool send(std::string_view bytes) override {
        sent.emplace_back(bytes);
        return open_;
    }
    std::string where() const override { return "192.0.2.7:5025"; }
    // open_ has to be true before the handler runs: the session sends its first commands from
    // inside opened(), and send() would report failure otherwise.
    void accept() {
        open_ = true;
        handlers.opened();
    }
    // Takes the answer without its line end and delivers it whole, in one call. It does not look
    // at open_, so a test can also deliver an answer to a session whose line is closed.
    void reply(const std::string& line) { handlers.received(line + "\n"); }
};

// Relies on the first shipped profile being readable, which shippedProfiles() checks. Each call
// parses afresh, so a test may alter its copy without touching another's.
InstrumentProfile virtualProfile() {
    IniError e;
    return *ParseInstrumentProfile(kShippedProfiles[0].text, e);
}

// A session connected through its identity query.
struct Session {
    // The channel and the timer stand before the session because members are built in this order
    // and destroyed in reverse: the session works on both and must not outlive them.
    FakeChannel channel;
    FakeTimer timer{true};  // expires only when the test says so
    ScpiInstrument scpi;
    // One entry per callback run, so checking the size also catches a callback that ran twice or
    // not at all.
    std::vector<InstrumentResult> results;
    explicit Session(InstrumentProfile p = virtualProfile()) : scpi(channel, timer, std::move(p)) {}
    // The callback holds a pointer to this Session, which therefore must not be copied or moved
    // while a request is pending.
    Instrument::Done done() {
        return [this](const InstrumentResult& r) { results.push_back(r); };
    }
    // The replies must keep this order, as each one answers the query the session has just sent.
    // It leaves one result in the list; tests that go on to measure either count it or clear it
    // first.
    void connect() {
        scpi.connect(done());
        channel.accept();                        // then *CLS, SYST:ERR?
        channel.reply("0,\"No error\"");         // then *IDN?
        channel.reply("Corvane,Virtual Test Set,VTS-A1,1.0");  // then SYST:ERR?
        channel.reply("0,\"No error\"");
    }
};

}  // namespace

// Qt Test runs a slot once for each row of its _data partner, where it has one. Each test builds
// its own Session, so nothing carries over between rows except process-wide state such as the
// locale.
class TestInstrument : public QObject {
    Q_OBJECT
private slots:
    void profileErrors_data();
    void profileErrors();
    void shippedProfiles();
    void calibrationKeys_data();
    void calibrationKeys();
    void shippedProfileDocumentsTheCalibrationKeys();
    void frequencyCommand_data();
    void frequencyCommand();
    void scpiNumbers_data();
    void scpiNumbers();
    void sessionSendsTheProfilesTexts();
    void sessionFailures_data();
    void sessionFailures();
    void lateAnswerIsNeverTakenForTheNext();
    void readingsInTheToolsUnits_data();
    void readingsInTheToolsUnits();
    void errorMessagesInBothLanguages();
};

void TestInstrument::profileErrors_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");
    const QString base = "[Instrument]\nName = X\n[Commands]\nSetFrequency = FREQ {MHZ} MHZ\n"
                         "MeasurePower = MEAS:POW?\n";
    QTest::newRow("unknown section") << base + "[Power]\n" << 6 << "unknown section [Power]";
    QTest::newRow("unknown key") << base + "MeasurePowr = X?\n" << 6 << "unknown key 'MeasurePowr'";
    // The error belongs to the repeated line, 6, while its message points back to the first one,
    // 5.
    QTest::newRow("key twice") << base + "MeasurePower = P?\n" << 6 << "already given on line 5";
    QTest::newRow("no section") << "Name = X\n" << 1 << "before the first [Section]";
    QTest::newRow("not a line of INI") << base + "FREQ 400\n" << 6 << "expected [Section]";
    QTest::newRow("timeout not a number")
        << "[Instrument]\nTimeoutMs = soon\n" << 2 << "'TimeoutMs' must be a whole number";
    QTest::newRow("timeout too short") << "[Instrument]\nTimeoutMs = 5\n" << 2 << "from 50 to 60000";
    QTest::newRow("unknown placeholder")
        << "[Instrument]\nName = X\n[Commands]\nSetFrequency = FREQ {FREQ}\n" << 4
        << "the only placeholders are";
    // With a fixed number in the command, the frequency asked for would never reach the
    // instrument.
    QTest::newRow("frequency without a placeholder")
        << "[Instrument]\nName = X\n[Commands]\nSetFrequency = FREQ 400\n" << 4
        << "'SetFrequency' must be a command with one of";
    // A SCPI command without the question mark gets no answer, so a measurement written like this
    // could only run into the timeout.
    QTest::newRow("measurement that is not a query")
        << base + "MeasureDeviation = MEAS:FM:DEV\n" << 6 << "must be a query ending in ?";
    // The two escaped bytes are the UTF-8 form of the degree sign.
    QTest::newRow("not ASCII") << base + "MeasureDeviation = MEAS:FM:DEV\xC2\xB0?\n" << 6
                               << "only printable ASCII";
    QTest::newRow("control character") << base + "Setup = *CLS\x01\n" << 6 << "control character";
    QTest::newRow("setup that is a query") << "[Instrument]\nSetup = *OPC?\n" << 2
                                           << "'Setup' must be a command";
    QTest::newRow("unit") << base + "PowerUnit = mW\n" << 6 << "'PowerUnit' must be W or DBM";
    QTest::newRow("line end") << "[Instrument]\nLineEnd = CR\n" << 2
                              << "'LineEnd' must be LF or CRLF";
    QTest::newRow("frequency error unit") << base + "FrequencyErrorUnit = MHZ\n" << 6
                                          << "'FrequencyErrorUnit' must be HZ or KHZ";
    QTest::newRow("deviation unit") << base + "DeviationUnit = W\n" << 6
                                    << "'DeviationUnit' must be KHZ or HZ";
    QTest::newRow("unknown section names those there are")
        << base + "[Power]\n" << 6
        << "(expected [Instrument], [Commands], [MaxStep] or [Serial])";
    // BaudRate is a proper key of [Serial], but base ends in [Commands]: a key is looked up in its
    // own section only.
    QTest::newRow("key of another section")
        << base + "BaudRate = 9600\n" << 6 << "unknown key 'BaudRate' in [Commands]";
    // One above the upper limit, so the row pins the limit itself.
    QTest::newRow("settle too long") << "[Instrument]\nSettleMs = 10001\n" << 2
                                     << "'SettleMs' must be a whole number from 0 to 10000";
    QTest::newRow("baud rate") << base + "[Serial]\nBaudRate = 200\n" << 7
                               << "'BaudRate' must be a whole number from 300 to 4000000";
    QTest::newRow("max step of a group no instrument measures")
        << base + "[MaxStep]\nVO = 3\n" << 7 << "'VO' in [MaxStep] is not a group";
    QTest::newRow("max step beyond the range") << base + "[MaxStep]\nST = 300\n" << 7
                                               << "from 1 to 255";
    QTest::newRow("no name") << "[Commands]\nSetFrequency = F {HZ}\nMeasurePower = P?\n" << 0
                             << "[Instrument] has no Name";
    QTest::newRow("no measurement") << "[Instrument]\nName = X\n[Commands]\nSetFrequency = F {HZ}\n"
                                    << 0 << "has no measurement";
}

// The line must match exactly, but the message only has to contain the row's text, so the wording
// around it may change.
void TestInstrument::profileErrors() {
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(QString, message);
    IniError error;
    const std::string bytes = text.toStdString();
    QVERIFY(!ParseInstrumentProfile(bytes, error));
    QCOMPARE(error.line, line);
    QVERIFY2(q(error.message).contains(message), qPrintable(q(error.message)));
}

// Each shipped profile must offer all three measurements, which is stricter than the parser: that
// accepts a profile with power alone.
void TestInstrument::shippedProfiles() {
    for (const ShippedProfile& shipped : kShippedProfiles) {
        IniError error;
        const auto p = ParseInstrumentProfile(shipped.text, error);
        QVERIFY2(p, qPrintable(q(error.message)));
        QVERIFY(!p->name.empty());
        for (Measurement m : {Measurement::Power, Measurement::FrequencyError, Measurement::Deviation}) {
            QVERIFY(!p->measureCommand(m).empty());
        }
    }
    IniError error;
    // The tests go by position: entry 0 is the virtual test set and entry 1 the generic profile.
    // Reordering kShippedProfiles breaks them.
    const InstrumentProfile generic = *ParseInstrumentProfile(kShippedProfiles[1].text, error);
    QCOMPARE(generic.powerUnit, PowerUnit::Dbm);
    QCOMPARE(generic.maxStep(*FindGroup("GGL")), 250);
    // A group the profile leaves out moves a sixteenth of its range at most.
    InstrumentProfile bare = generic;
    bare.maxSteps.clear();
    // 4096 / 16 is 256, and below 256 / 16 is 16. It is the count of values that is divided: the
    // top value 255 divided in whole numbers would give 15.
    QCOMPARE(bare.maxStep(*FindGroup("GGL")), 256);
    QCOMPARE(bare.maxStep(*FindGroup("ST")), 16);
}

// Rows with a refusal leave serial and due empty, as these are compared only when the profile is
// read.
void TestInstrument::calibrationKeys_data() {
    QTest::addColumn<QString>("keys");  // lines of [Instrument]
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("refusal");  // empty: the profile is read
    QTest::newRow("both") << "Serial = MY-4711/B\nCalibrationDue = 2027-06-30\n" << "MY-4711/B"
                          << "2027-06-30" << "";
    QTest::newRow("neither") << "" << "" << "" << "";
    QTest::newRow("serial only") << "Serial = 123456\n" << "123456" << "" << "";
    // 2028 is a leap year, so 29 February exists; the next row has the same day in 2027, where it
    // does not.
    QTest::newRow("keys in any case") << "serial = 9\ncalibrationdue = 2028-02-29\n" << "9"
                                      << "2028-02-29" << "";
    QTest::newRow("no such day") << "CalibrationDue = 2027-02-29\n" << "" << "" << "'CalibrationDue' must be a date";
    QTest::newRow("month 13") << "CalibrationDue = 2027-13-01\n" << "" << "" << "YYYY-MM-DD";
    QTest::newRow("day first") << "CalibrationDue = 30.06.2027\n" << "" << "" << "YYYY-MM-DD";
    QTest::newRow("with a time") << "CalibrationDue = 2027-06-30T00:00\n" << "" << "" << "YYYY-MM-DD";
    // "+6" is two characters wide, so the text has the right length and its dashes in the right
    // places. Only a check that each part consists of digits refuses it.
    QTest::newRow("signed part") << "CalibrationDue = 2027-+6-30\n" << "" << "" << "YYYY-MM-DD";
    // A key that is present but empty is refused, while leaving the key out, as in the row
    // "neither", is fine.
    QTest::newRow("empty date") << "CalibrationDue =\n" << "" << "" << "YYYY-MM-DD";
    // The space after the second escape is needed: a 5 directly behind it would be read as part of
    // the hexadecimal number.
    QTest::newRow("serial not ASCII") << "Serial = N\xC2\xBA 5\n" << "" << "" << "only printable ASCII";
}

void TestInstrument::calibrationKeys() {
    QFETCH(QString, keys);
    QFETCH(QString, serial);
    QFETCH(QString, due);
    QFETCH(QString, refusal);
    const std::string text = ("[Instrument]\nName = X\n" + keys +
                              "[Commands]\nSetFrequency = FREQ {MHZ} MHZ\nMeasurePower = MEAS:POW?\n")
                                 .toStdString();
    IniError error;
    const auto p = ParseInstrumentProfile(text, error);
    if (!refusal.isEmpty()) {
        QVERIFY(!p);
        QCOMPARE(error.line, 3);
        QVERIFY2(q(error.message).contains(refusal), qPrintable(q(error.message)));
        return;
    }
    QVERIFY2(p, qPrintable(q(error.message)));
    QCOMPARE(q(p->serial), serial);
    QCOMPARE(q(p->calibrationDue), due);
}

void TestInstrument::shippedProfileDocumentsTheCalibrationKeys() {
    // The generic profile shows the keys as comments; taken in, they are read.
    QString text = q(std::string(kShippedProfiles[1].text));
    // If the profile worded these lines differently, the replacement below would silently change
    // nothing; checking first makes the cause plain.
    QVERIFY(text.contains("; Serial = "));
    QVERIFY(text.contains("; CalibrationDue = "));
    text.replace("; Serial = ", "Serial = ").replace("; CalibrationDue = ", "CalibrationDue = ");
    IniError error;
    const auto p = ParseInstrumentProfile(text.toStdString(), error);
    QVERIFY2(p, qPrintable(q(error.message)));
    QVERIFY(!p->serial.empty());
    // The sample date has to be a real day, since a user may take the line in just as it stands.
    QVERIFY(IsCalendarDate(p->calibrationDue));
}

// The number of decimals follows the unit so that each form resolves 1 Hz: six for MHz, three for
// kHz, none for Hz.
void TestInstrument::frequencyCommand_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<double>("mhz");
    QTest::addColumn<QString>("sent");
    QTest::newRow("MHz") << "FREQ {MHZ} MHZ" << 400.225 << "FREQ 400.225000 MHZ";
    QTest::newRow("kHz") << "FREQ {KHZ}KHZ" << 400.225 << "FREQ 400225.000KHZ";
    QTest::newRow("Hz") << "SENS:FREQ {HZ}" << 435.0 << "SENS:FREQ 435000000";
}

void TestInstrument::frequencyCommand() {
    QFETCH(QString, command);
    QFETCH(double, mhz);
    QFETCH(QString, sent);
    // The decimal point stays a point whatever the desktop's language.
    const char* before = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // The result is kept and compared only after the locale is put back. QCOMPARE returns from the
    // function on a mismatch, which would leave the German locale set for the tests that follow.
    const std::string out = FormatFrequencyCommand(command.toStdString(), mhz);
    // setlocale returns null when the system lacks that locale. Nothing was changed then, and the
    // row checks the formatting in the current locale only.
    if (before != nullptr) std::setlocale(LC_NUMERIC, "C");
    QCOMPARE(q(out), sent);
}

// The value column counts only for rows of kind Number. NoReading stands for an instrument that
// answers properly but has nothing to show, NotNumber for an answer that cannot be understood.
void TestInstrument::scpiNumbers_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("value");
    const int number = int(ScpiNumber::Kind::Number);
    const int none = int(ScpiNumber::Kind::NoReading);
    const int bad = int(ScpiNumber::Kind::NotNumber);
    QTest::newRow("NR2") << "4.013" << number << 4.013;
    QTest::newRow("NR1 negative") << "-12" << number << -12.0;
    QTest::newRow("NR3") << "+3.95E+00" << number << 3.95;
    QTest::newRow("blanks around") << "  0.5 " << number << 0.5;
    // SCPI reserves 9.91E37 for not-a-number and 9.9E37 with either sign for infinity. Both parse
    // as ordinary doubles, so they must be singled out or they would pass as huge readings.
    QTest::newRow("SCPI not-a-number") << "9.91E37" << none << 0.0;
    QTest::newRow("SCPI infinity") << "-9.9E37" << none << 0.0;
    QTest::newRow("with a unit") << "4.01 W" << bad << 0.0;
    QTest::newRow("garbage") << "#?!~4.0@" << bad << 0.0;
    QTest::newRow("empty") << "" << bad << 0.0;
    // The C library's strtod would accept this and the hexadecimal row, so the parser has to be
    // stricter than that.
    QTest::newRow("inf") << "inf" << bad << 0.0;
    QTest::newRow("hexadecimal") << "0x10" << bad << 0.0;
    QTest::newRow("two numbers") << "1.0,2.0" << bad << 0.0;
}

void TestInstrument::scpiNumbers() {
    QFETCH(QString, reply);
    QFETCH(int, kind);
    QFETCH(double, value);
    const ScpiNumber n = ParseScpiNumber(reply.toStdString());
    QCOMPARE(int(n.kind), kind);
    if (n.kind == ScpiNumber::Kind::Number) QCOMPARE(n.value, value);
}

void TestInstrument::sessionSendsTheProfilesTexts() {
    InstrumentProfile p = virtualProfile();
    // Switched to dBm so that the reading at the end also has to pass through the conversion to
    // watts.
    p.powerUnit = PowerUnit::Dbm;
    Session s(p);
    s.connect();
    QCOMPARE(s.results.size(), std::size_t{1});
    QVERIFY(s.results[0].ok());
    QVERIFY(s.scpi.connected());
    QCOMPARE(q(s.scpi.identity()), QString("Corvane,Virtual Test Set,VTS-A1,1.0"));
    QVERIFY(!s.timer.starts.empty());
    // The wait started last, for the final answer of the connection, must use the time limit from
    // the profile.
    QCOMPARE(s.timer.starts.back(), p.timeoutMs);

    s.scpi.setFrequency(410.225, s.done());
    s.channel.reply("0,\"No error\"");
    s.scpi.measure(Measurement::Power, s.done());
    s.channel.reply("36.02");
    // Instruments write the zero with or without a sign; both forms must count as no error.
    s.channel.reply("+0,\"No error\"");
    // The whole list is compared, so an extra or missing command fails too. *CLS comes first to
    // clear old errors, and the frequency command and the measurement are each followed by an
    // error query, which ties an error to the step that caused it.
    const std::vector<std::string> expected{
        "*CLS\n",       "SYST:ERR?\n", "*IDN?\n",     "SYST:ERR?\n",
        "FREQ 410.225000 MHZ\n", "SYST:ERR?\n", "MEAS:POW?\n", "SYST:ERR?\n"};
    QCOMPARE(s.channel.sent, expected);
    QCOMPARE(s.results.size(), std::size_t{3});
    QVERIFY(s.results[2].ok());
    // 36.02 dBm is 10^3.602 mW, or 3.99945 W, which is about 0.0006 from 4 and so within the
    // tolerance.
    QVERIFY(std::fabs(s.results[2].value - 4.0) < 0.001);  // 36.02 dBm is 4.0 W
}

// The reply column is the answer the error must carry for the message; it is empty where no answer
// plays a part.
void TestInstrument::sessionFailures_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reply");
    using K = InstrumentError::Kind;
    QTest::newRow("connection refused") << "refuse" << int(K::CannotConnect) << "";
    QTest::newRow("no connection in time") << "connect-timeout" << int(K::CannotConnect) << "";
    QTest::newRow("no answer") << "timeout" << int(K::NoAnswer) << "";
    QTest::newRow("not a number") << "garbage" << int(K::NotANumber) << "#?!~4.0@";
    QTest::newRow("no valid reading") << "overload" << int(K::NoReading) << "9.91E37";
    // The instrument sends the text in quotes right after the comma; the error carries it without
    // the quotes and with a space after the comma.
    QTest::newRow("instrument error") << "error" << int(K::Reported) << "-222, Data out of range";
    QTest::newRow("error answer not understood") << "bad-error" << int(K::BadErrorAnswer) << "OK";
    QTest::newRow("connection lost") << "lost" << int(K::ConnectionLost) << "";
    QTest::newRow("no command") << "no-command" << int(K::NoCommand) << "";
}

void TestInstrument::sessionFailures() {
    QFETCH(QString, scenario);
    QFETCH(int, kind);
    QFETCH(QString, reply);
    InstrumentProfile p = virtualProfile();
    if (scenario == "no-command") p.measureDeviation.clear();
    Session s(p);
    // These two fail while connecting, so they call the session directly: Session::connect() would
    // accept the connection.
    if (scenario == "refuse" || scenario == "connect-timeout") {
        s.scpi.connect(s.done());
        if (scenario == "refuse") s.channel.handlers.failed("Connection refused");
        else s.timer.fire();
    } else {
        s.connect();
        // Drops the result of connecting, so that the count of one below refers to the measurement
        // alone.
        s.results.clear();
        s.scpi.measure(scenario == "no-command" ? Measurement::Deviation : Measurement::Power,
                       s.done());
        if (scenario == "timeout") s.timer.fire();
        if (scenario == "garbage") s.channel.reply("#?!~4.0@");
        if (scenario == "overload") s.channel.reply("9.91E37");
        // The reading 4.0 is good in itself. The result has to wait for the answer to the error
        // query, and a bad answer there turns the measurement into a failure.
        if (scenario == "error" || scenario == "bad-error") {
            s.channel.reply("4.0");
            s.channel.reply(scenario == "error" ? "-222,\"Data out of range\"" : "OK");
        }
        if (scenario == "lost") s.channel.handlers.failed("the instrument closed the connection");
    }
    // Exactly one result: a failure must neither go unreported nor be reported a second time when
    // the session closes the line.
    QCOMPARE(s.results.size(), std::size_t{1});
    QCOMPARE(int(s.results[0].error.kind), kind);
    QCOMPARE(q(s.results[0].error.reply), reply);
    // A failure leaves the line closed and the instrument to be connected again.
    QVERIFY(!s.channel.isOpen());
    // This holds for the row without a command too, where the line itself did not fail: the caller
    // has one rule for all failures, to connect again.
    QVERIFY(!s.scpi.connected());
}

void TestInstrument::lateAnswerIsNeverTakenForTheNext() {
    Session s;
    s.connect();
    s.scpi.measure(Measurement::Power, s.done());
    s.timer.fire();  // no answer in time
    QCOMPARE(int(s.results.back().error.kind), int(InstrumentError::Kind::NoAnswer));
    // The answer comes late, on a line that is closed: the next measurement
    // starts with a fresh connection and reads its own answer.
    s.channel.reply("1.0");
    s.results.clear();
    s.scpi.connect(s.done());
    // The first opening came from Session::connect(), the second from the call above.
    QCOMPARE(s.channel.opens, 2);
    s.channel.accept();
    s.channel.reply("0,\"No error\"");
    s.channel.reply("Corvane,Virtual Test Set,VTS-A1,1.0");
    s.channel.reply("0,\"No error\"");
    s.scpi.measure(Measurement::Power, s.done());
    s.channel.reply("4.1");
    s.channel.reply("0,\"No error\"");
    // One result from connecting again and one from the measurement. The value must be 4.1; a 1.0
    // would mean that the late answer had been taken for this one.
    QCOMPARE(s.results.size(), std::size_t{2});
    QCOMPARE(s.results[1].value, 4.1);
}

void TestInstrument::readingsInTheToolsUnits_data() {
    QTest::addColumn<int>("measurement");
    QTest::addColumn<QString>("unit");    // the profile's unit for the measurement
    QTest::addColumn<QString>("answer");  // the instrument's
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("value");    // accepted: the reading in W, Hz or kHz
    QTest::addColumn<QString>("shown");   // refused: the reading as the message gives it
    const int power = int(Measurement::Power);
    const int ferr = int(Measurement::FrequencyError);
    const int dev = int(Measurement::Deviation);
    QTest::newRow("4 W") << power << "W" << "4.0" << true << 4.0 << "";
    // Readings down to -0.1 W are let through, since a meter without a signal may show slightly
    // less than zero.
    QTest::newRow("a meter's zero a little below 0 W") << power << "W" << "-0.002" << true << -0.002 << "";
    QTest::newRow("60 W") << power << "W" << "60" << false << 0.0 << "60 W";
    QTest::newRow("36.02 dBm") << power << "DBM" << "36.02" << true << 3.99945 << "";
    QTest::newRow("-60 dBm: no carrier") << power << "DBM" << "-60" << true << 1e-9 << "";
    // 50 dBm is 10^5 mW, or 100 W, which is above the limit of 50 W.
    QTest::newRow("50 dBm: 100 W") << power << "DBM" << "50" << false << 0.0 << "100 W";
    QTest::newRow("400 dBm") << power << "DBM" << "400" << false << 0.0 << "1e+37 W";
    // 10^500 mW does not fit in a double, so the conversion gives infinity. It must still be
    // refused, with a message that shows the infinity sign.
    QTest::newRow("5000 dBm: beyond any double") << power << "DBM" << "5000" << false << 0.0
                                                 << "\u221E W";
    QTest::newRow("-1200 Hz") << ferr << "HZ" << "-1200" << true << -1200.0 << "";
    QTest::newRow("1.5 kHz") << ferr << "KHZ" << "1.5" << true << 1500.0 << "";
    // Taken as kHz, 1200 becomes 1.2 million Hz. The range check thus exposes a wrong unit in the
    // profile, which no syntax check could find.
    QTest::newRow("an answer in Hz read as kHz") << ferr << "KHZ" << "1200" << false << 0.0
                                                 << "1.2e+06 Hz";
    QTest::newRow("-2e30 kHz") << ferr << "KHZ" << "-2e30" << false << 0.0 << "-2e+33 Hz";
    QTest::newRow("2.5 kHz") << dev << "KHZ" << "2.5" << true << 2.5 << "";
    QTest::newRow("2500 Hz") << dev << "HZ" << "2500" << true << 2.5 << "";
    QTest::newRow("an answer in Hz read as kHz") << dev << "KHZ" << "2500" << false << 0.0
                                                 << "2500 kHz";
    // A frequency error may have either sign, but a deviation is a size, so a negative one is
    // refused.
    QTest::newRow("a negative deviation") << dev << "KHZ" << "-3" << false << 0.0 << "-3 kHz";
}

void TestInstrument::readingsInTheToolsUnits() {
    QFETCH(int, measurement);
    QFETCH(QString, unit);
    QFETCH(QString, answer);
    QFETCH(bool, accepted);
    QFETCH(double, value);
    QFETCH(QString, shown);
    const auto m = static_cast<Measurement>(measurement);
    const QString key = m == Measurement::Power            ? "PowerUnit"
                        : m == Measurement::FrequencyError ? "FrequencyErrorUnit"
                                                           : "DeviationUnit";
    QString text = QString::fromUtf8(kShippedProfiles[0].text.data(),
                                     qsizetype(kShippedProfiles[0].text.size()));
    // Matching from line break to line break replaces the whole line and leaves commented ones
    // alone. It relies on the first shipped profile giving this key; otherwise the text would stay
    // unchanged.
    text.replace(QRegularExpression("\\n" + key + " = [A-Z]+\\n"), "\n" + key + " = " + unit + "\n");
    IniError e;
    const auto profile = ParseInstrumentProfile(text.toStdString(), e);
    QVERIFY2(profile, e.message.c_str());
    Session s(*profile);
    s.connect();
    s.results.clear();
    s.scpi.measure(m, s.done());
    s.channel.reply(answer.toStdString());
    if (accepted) {
        // The error query is answered only here: an accepted reading leads on to it, while a
        // refused one ends the measurement at once.
        s.channel.reply("0,\"No error\"");
        QCOMPARE(s.results.size(), std::size_t{1});
        QVERIFY2(s.results[0].ok(), DescribeInstrumentError(s.results[0].error, "", 0).c_str());
        // The tolerance is relative, 0.12 Hz for -1200 Hz, but never below 0.0001. For tiny values
        // such as 1e-9 W the row therefore shows only that the reading is practically zero.
        QVERIFY2(std::fabs(s.results[0].value - value) <= 1e-4 * std::max(1.0, std::fabs(value)),
                 qPrintable(QString::number(s.results[0].value)));
        QVERIFY(s.scpi.connected());
        return;
    }
    // Refused at once, the error query not asked: the point fails with the reason.
    QCOMPARE(s.results.size(), std::size_t{1});
    const InstrumentError& error = s.results[0].error;
    QCOMPARE(int(error.kind), int(InstrumentError::Kind::Implausible));
    // The error keeps the answer as the instrument sent it, before conversion, so the message can
    // show both.
    QCOMPARE(q(error.reply), answer);
    const QString why = q(DescribeInstrumentError(error, "192.0.2.7:5025", 0));
    QVERIFY2(why.contains("\"" + answer + "\", is " + shown + ":"), qPrintable(why));
    QVERIFY2(why.contains("Check " + key + " = " + unit + " in the instrument profile"), qPrintable(why));
    QVERIFY(!s.channel.isOpen());
}

// The last argument picks the language, 0 for English and 1 for Chinese. Errors are built by hand
// here, so the exact wording is checked apart from the session.
void TestInstrument::errorMessagesInBothLanguages() {
    const InstrumentError e{InstrumentError::Kind::NotANumber, "MEAS:POW?", "#?!", {}};
    QCOMPARE(q(DescribeInstrumentError(e, "127.0.0.1:5025", 0)),
             QString("The instrument's answer to \"MEAS:POW?\" is not a number: \"#?!\"."));
    QCOMPARE(q(DescribeInstrumentError(e, "127.0.0.1:5025", 1)),
             QString::fromUtf8("仪器对“MEAS:POW?”的回答不是数字：“#?!”。"));
    InstrumentError implausible{InstrumentError::Kind::Implausible, "MEAS:POW?", "5000",
                                "PowerUnit = DBM"};
    // The measurement decides which unit and limits the message names, here W and -0.1 to 50.
    implausible.measurement = Measurement::Power;
    implausible.value = std::numeric_limits<double>::infinity();
    QCOMPARE(q(DescribeInstrumentError(implausible, "127.0.0.1:5025", 0)),
             QString::fromUtf8("The instrument's answer to \"MEAS:POW?\", \"5000\", is \u221E W: no "
                               "hand-held radio gives that (a reading lies from -0.1 to 50 W). Check "
                               "PowerUnit = DBM in the instrument profile and the range the "
                               "instrument is set to."));
    QCOMPARE(q(DescribeInstrumentError(implausible, "127.0.0.1:5025", 1)),
             QString::fromUtf8("仪器对“MEAS:POW?”的回答“5000”换算后为 \u221E W：对讲机不会给出这样的读数"
                               "（读数应在 -0.1 到 50 W 之间）。请检查仪器配置中的 PowerUnit = DBM "
                               "以及仪器所设的量程。"));
    // No command or answer exists yet at this stage, so the message is made of the address and the
    // channel's own text. Only its beginning is compared, which leaves what follows free to
    // change.
    const InstrumentError refused{InstrumentError::Kind::CannotConnect, {}, {}, "Connection refused"};
    QVERIFY(q(DescribeInstrumentError(refused, "192.0.2.7:5025", 0))
                .startsWith("The instrument at 192.0.2.7:5025 could not be reached: Connection refused."));
}

// Creates no application object, so no event loop runs: the tests call the channel's handlers and
// fire the timer directly. A test that needs real sockets or timers would need another main.
QTEST_APPLESS_MAIN(TestInstrument)
#include "test_instrument.moc"
