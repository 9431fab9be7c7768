/*
 * Checks how a port number such as COM33 becomes a device path, and the lists and messages built
 * on that mapping. A fixed rule gives well-known device names their numbers, entries in the
 * settings override it, and what is left over is numbered from 97. The rule, map and listing tests
 * work on plain text, so the devices they name need not exist. The tests that resolve a port write
 * a [SerialPorts] entry to an INI file in a temporary directory and open that file again for
 * reading. Environment variables set here belong to the whole process and outlive the test that
 * sets them.
 */
#include <QtTest>

#include "portdlg/mod_comm.h"

using namespace corvane;

// Qt Test runs these slots in the order declared. A slot with the _data suffix is called first and
// fills the table; its namesake then runs once per row.
class TestModComm : public QObject {
    Q_OBJECT
private slots:
    void ruleNumbers_data();
    void ruleNumbers();
    void portMap_data();
    void portMap();
    void noPortsGiveOneEmptyEntry();
    void expandPath();
    void resolveThroughTheSettingsFile();
    void portListings_data();
    void portListings();
    void entryThatNamesNoDeviceFailsItsNumber_data();
    void entryThatNamesNoDeviceFailsItsNumber();
};

// The rows fix where each family starts: ttyS at 1, ttyUSB at 33, ttyACM at 65. So ttyACM2 is 65 +
// 2 = 67, and ttyS31 is 32, just below the first ttyUSB number.
void TestModComm::ruleNumbers_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("number");  // 0: the rule does not name it
    QTest::newRow("ttyS0") << "/dev/ttyS0" << 1;
    QTest::newRow("ttyS31") << "/dev/ttyS31" << 32;
    QTest::newRow("ttyUSB0") << "/dev/ttyUSB0" << 33;
    QTest::newRow("ttyACM2") << "/dev/ttyACM2" << 67;
    QTest::newRow("ttyAMA0") << "/dev/ttyAMA0" << 0;
    QTest::newRow("ttyUSB without number") << "/dev/ttyUSB" << 0;
    QTest::newRow("pts") << "/dev/pts/3" << 0;
}

void TestModComm::ruleNumbers() {
    QFETCH(QString, path);
    QFETCH(int, number);
    // 0 can stand for "no number" because the rule's numbers start at 1.
    QCOMPARE(RuleNumberOfDevice(path.toStdString()).value_or(0), number);
}

void TestModComm::portMap_data() {
    QTest::addColumn<QStringList>("entries");  // NAME=path
    QTest::addColumn<QStringList>("system");
    QTest::addColumn<QStringList>("expected");  // NAME=path in list order
    QTest::newRow("fixed rule, sorted by number")
        << QStringList{} << QStringList{"/dev/ttyUSB1", "/dev/ttyS0", "/dev/ttyACM0", "/dev/ttyUSB0"}
        << QStringList{"COM1=/dev/ttyS0", "COM33=/dev/ttyUSB0", "COM34=/dev/ttyUSB1",
                       "COM65=/dev/ttyACM0"};
    // The rule names none of these, so they are sorted as text before numbering: rfcomm0 comes
    // before ttyAMA0 although it was found between the two ttyAMA ports.
    QTest::newRow("other devices from 97 in path order")
        << QStringList{} << QStringList{"/dev/ttyAMA1", "/dev/rfcomm0", "/dev/ttyAMA0"}
        << QStringList{"COM97=/dev/rfcomm0", "COM98=/dev/ttyAMA0", "COM99=/dev/ttyAMA1"};
    // Entries form their own group sorted by number (9, 33), ahead of the system's devices (1,
    // 97). ttyACM0 is already listed as COM33, so it does not appear again as COM65. ttyUSB0 finds
    // its rule number 33 taken and moves to 97. The name com9 is put in capitals.
    QTest::newRow("explicit entries first, and they win")
        << QStringList{"COM33=/dev/ttyACM0", "com9=/run/radio"}
        << QStringList{"/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyS0"}
        << QStringList{"COM9=/run/radio", "COM33=/dev/ttyACM0", "COM1=/dev/ttyS0",
                       "COM97=/dev/ttyUSB0"};
    // A usable name is COM followed by digits alone, from 1 to 255; a bad one drops only its own
    // entry.
    QTest::newRow("bad entry names are ignored")
        << QStringList{"COM0=/a", "COM256=/b", "PORT1=/c", "COM7x=/d", "COM8=/e"} << QStringList{}
        << QStringList{"COM8=/e"};
    // COM1 stays reserved even with no path behind it, so ttyS0 has to take 97 instead of its
    // usual 1.
    QTest::newRow("an empty entry keeps its number from the rule")
        << QStringList{"COM1=", "COM8=/e"} << QStringList{"/dev/ttyS0"}
        << QStringList{"COM1=", "COM8=/e", "COM97=/dev/ttyS0"};
    // ttyS254 still fits as 254 + 1 = 255. ttyS255 would be 256, so it and ttyS300 are numbered
    // from 97 like devices the rule does not name.
    QTest::newRow("rule numbers past 255 take free numbers")
        << QStringList{} << QStringList{"/dev/ttyS254", "/dev/ttyS255", "/dev/ttyS300"}
        << QStringList{"COM97=/dev/ttyS255", "COM98=/dev/ttyS300", "COM255=/dev/ttyS254"};
    QTest::newRow("duplicates listed once") << QStringList{} << QStringList{"/dev/ttyS0", "/dev/ttyS0"}
                                            << QStringList{"COM1=/dev/ttyS0"};
}

void TestModComm::portMap() {
    QFETCH(QStringList, entries);
    QFETCH(QStringList, system);
    QFETCH(QStringList, expected);
    std::vector<PortMapEntry> e;
    // Only the first '=' separates name from path, and "COM1=" gives an empty path, which the
    // empty-entry row depends on.
    for (const QString& s : entries) e.push_back({s.section('=', 0, 0).toStdString(), s.section('=', 1).toStdString()});
    std::vector<std::string> sys;
    for (const QString& s : system) sys.push_back(s.toStdString());
    QStringList got;
    for (const auto& d : BuildPortMap(e, sys)) got << QString::fromStdString(d.name + "=" + d.path);
    QCOMPARE(got, expected);
    // The same devices in another order give the same list.
    std::reverse(sys.begin(), sys.end());
    QStringList again;
    for (const auto& d : BuildPortMap(e, sys)) again << QString::fromStdString(d.name + "=" + d.path);
    QCOMPARE(again, expected);
}

// An empty map still yields one empty name, so a list filled from it has a row. Port names are
// read in any letter case, and "COM" without digits has no number.
void TestModComm::noPortsGiveOneEmptyEntry() {
    QCOMPARE(PortNames({}), std::vector<std::string>{""});
    QCOMPARE(PortNumberOfName("com12").value_or(0), 12);
    QVERIFY(!PortNumberOfName("COM").has_value());
}

// A name without braces ends at the first character that cannot belong to it, here '/'. Braces are
// needed when such a character follows directly, as in ${CORVANE_T}x. A lone '$' or an unclosed
// brace stays as written.
void TestModComm::expandPath() {
    qputenv("CORVANE_T", "/run/user/7");
    QCOMPARE(ExpandPath("$CORVANE_T/radio"), std::string("/run/user/7/radio"));
    QCOMPARE(ExpandPath("${CORVANE_T}x"), std::string("/run/user/7x"));
    QCOMPARE(ExpandPath("/a/$"), std::string("/a/$"));
    QCOMPARE(ExpandPath("$CORVANE_UNSET_VAR/x"), std::string("/x"));
    std::vector<std::string> empty;
    qputenv("CORVANE_EMPTY_VAR", "");
    // The second argument collects, in order of appearance, the variables that expanded to
    // nothing, whether unset or set to an empty value. CORVANE_T has a value and so is left out.
    ExpandPath("$CORVANE_T/${CORVANE_UNSET_VAR}$CORVANE_EMPTY_VAR", &empty);
    QCOMPARE(empty, (std::vector<std::string>{"CORVANE_UNSET_VAR", "CORVANE_EMPTY_VAR"}));
    QCOMPARE(ExpandPath("${unclosed"), std::string("${unclosed"));
    qputenv("HOME", "/home/tech");
    QCOMPARE(ExpandPath("~/radio"), std::string("/home/tech/radio"));
}

void TestModComm::resolveThroughTheSettingsFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("s.conf");
    {
        // The inner scope destroys this writer, which saves its pending changes, before the file
        // is opened again for reading.
        QSettings s(path, QSettings::IniFormat);
        s.setValue("SerialPorts/COM9", dir.filePath("radio"));
    }
    QSettings settings(path, QSettings::IniFormat);
    std::string why;
    // Nothing was created at this path, so an explicit entry is returned without a check that its
    // device exists.
    QCOMPARE(ResolvePort(9, settings, why).value_or(""), dir.filePath("radio").toStdString());
    const auto names = EnumSerialPorts(settings);
    // COM9 comes first even on a machine with a COM1, because entries precede the system's
    // devices.
    QCOMPARE(names.front(), std::string("COM9"));
    // A device the rule names resolves without the map (this machine has /dev/ttyS0 or not,
    // and either way the answer agrees with the full map).
    std::string why2;
    const auto fast = ResolvePort(1, settings, why2);
    const auto full = BuildPortMap(ReadPortMapEntries(settings), SystemSerialPorts());
    const bool listed = std::any_of(full.begin(), full.end(), [](const PortDevice& d) { return d.number == 1; });
    // The settings hold only COM9, so a listed number 1 can only come from the rule, which means
    // /dev/ttyS0.
    if (listed) QCOMPARE(fast.value_or(""), std::string("/dev/ttyS0"));
    // Several families can reach one number, so all candidates are returned: 41 is ttyS40 (1 + 40)
    // or ttyUSB8 (33 + 8). ttyACM starts at 65 and cannot give 41, but it joins in for 66.
    QCOMPARE(RuleDevicesOfNumber(41), (std::vector<std::string>{"/dev/ttyS40", "/dev/ttyUSB8"}));
    QCOMPARE(RuleDevicesOfNumber(66),
             (std::vector<std::string>{"/dev/ttyACM1", "/dev/ttyS65", "/dev/ttyUSB33"}));
    QVERIFY(!ResolvePort(250, settings, why).has_value());
    QVERIFY2(why.rfind("COM250: no such serial port", 0) == 0, why.c_str());
    QVERIFY(why.find("SerialPorts") != std::string::npos);
    // The command that chooses the port is under Device, in either language.
    QVERIFY2(why.find("under Device > Communication Port") != std::string::npos, why.c_str());
    // The last argument is the language, 1 for Chinese; left out, as above, it gives English. The
    // same string is reused, so the text must replace the earlier one and not be added to it.
    QVERIFY(!ResolvePort(250, settings, why, 1).has_value());
    const QString zh = QString::fromStdString(why);
    QVERIFY2(zh.startsWith(QString::fromUtf8("COM250：本机没有这个串口")), qPrintable(zh));
    QVERIFY(zh.contains(QString::fromUtf8("“设备 > 通信端口”")));
    QVERIFY(zh.contains(path));
}

void TestModComm::portListings_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<int>("vid");  // -1: not known
    QTest::addColumn<int>("pid");
    QTest::addColumn<QString>("listing");
    const QString dash = QString::fromUtf8(" \u2014 ");
    QTest::newRow("USB adapter") << "/dev/ttyUSB0" << "USB-Serial Controller" << "Prolific Technology Inc."
                                 << 0x067b << 0x2303
                                 << "COM33" + dash + "/dev/ttyUSB0" + dash +
                                        "USB-Serial Controller, Prolific Technology Inc. (067b:2303)";
    // The maker is left out when the description already contains it, so "CP2102" is not said
    // twice.
    QTest::newRow("maker named in the description")
        << "/dev/ttyUSB0" << "CP2102 USB to UART Bridge" << "CP2102" << 0x10c4 << 0xea60
        << "COM33" + dash + "/dev/ttyUSB0" + dash + "CP2102 USB to UART Bridge (10c4:ea60)";
    QTest::newRow("identifiers only") << "/dev/ttyACM0" << "" << "" << 0x1a86 << 0x7523
                                      << "COM65" + dash + "/dev/ttyACM0" + dash + "(1a86:7523)";
    QTest::newRow("built-in port: nothing known") << "/dev/ttyS0" << "" << "" << -1 << -1
                                                  << "COM1" + dash + "/dev/ttyS0";
}

void TestModComm::portListings() {
    QFETCH(QString, path);
    QFETCH(QString, description);
    QFETCH(QString, manufacturer);
    QFETCH(int, vid);
    QFETCH(int, pid);
    QFETCH(QString, listing);
    // The identifiers start out empty and are set only from values of 0 or more; casting -1 would
    // turn it into the identifier ffff.
    SystemPort info{path.toStdString(), description.toStdString(), manufacturer.toStdString(), {}, {}};
    if (vid >= 0) info.vendorId = static_cast<std::uint16_t>(vid);
    if (pid >= 0) info.productId = static_cast<std::uint16_t>(pid);
    // The map holds the row's device and a COM9 entry without a path, hence the two listings
    // expected below.
    const auto map = BuildPortMap({{"COM9", ""}}, {path.toStdString()});
    const auto listings = PortListings(map, {info}, 0);
    QCOMPARE(listings.size(), std::size_t{2});
    const std::string name = listing.section(' ', 0, 0).toStdString();
    QCOMPARE(QString::fromStdString(listings.at(name)), listing);
    // An entry that names no device says so.
    QCOMPARE(QString::fromStdString(listings.at("COM9")), "COM9" + QString::fromUtf8(" \u2014 no such device"));
}

// The reason is compared as the start of the message's explanation, so a row may give only its
// first words.
void TestModComm::entryThatNamesNoDeviceFailsItsNumber_data() {
    QTest::addColumn<QString>("entry");  // the value of COM1 as written
    QTest::addColumn<QString>("reason");
    QTest::newRow("unset variable") << "$CORVANE_NOPE_UNSET"
                                    << "the variable CORVANE_NOPE_UNSET is not set, so it is empty";
    // Text remains around the empty variable, "/dev/ttyUSB", yet the entry is refused and that
    // shortened path is not tried.
    QTest::newRow("unset variable in braces, more around it")
        << "/dev/ttyUSB${CORVANE_NOPE_UNSET}"
        << "the variable CORVANE_NOPE_UNSET is not set";
    QTest::newRow("variable set but empty") << "$CORVANE_EMPTY"
                                            << "the variable CORVANE_EMPTY is empty";
    QTest::newRow("two of them")
        << "$CORVANE_NOPE_UNSET$CORVANE_EMPTY"
        << "the variables CORVANE_NOPE_UNSET, CORVANE_EMPTY are not set or empty";
    QTest::newRow("empty entry") << ""
                                 << "the entry is empty and names no device";
    QTest::newRow("home folder without HOME") << "~/radio"
                                              << "the variable HOME is not set";
}

void TestModComm::entryThatNamesNoDeviceFailsItsNumber() {
    // COM1 is also what the fixed rule gives /dev/ttyS0, a real port on most
    // computers: the entry must win and fail, not hand the run to that port.
    QFETCH(QString, entry);
    QFETCH(QString, reason);
    // Saved because the "~" row removes HOME for the whole process.
    const QByteArray home = qgetenv("HOME");
    qunsetenv("CORVANE_NOPE_UNSET");
    qputenv("CORVANE_EMPTY", "");
    if (entry.startsWith('~')) qunsetenv("HOME");
    QTemporaryDir dir;
    const QString file = dir.filePath("s.conf");
    {
        QSettings s(file, QSettings::IniFormat);
        s.setValue("SerialPorts/COM1", entry);
    }
    QSettings settings(file, QSettings::IniFormat);
    std::string en;
    std::string zh;
    const auto device = ResolvePort(1, settings, en, 0);
    const auto deviceZh = ResolvePort(1, settings, zh, 1);
    const auto names = EnumSerialPorts(settings);
    // Restored before the first check, since a failing check returns from the function at once and
    // would leave HOME unset for later rows.
    qputenv("HOME", home);
    QVERIFY2(!device && !deviceZh, device.value_or("").c_str());
    const QString text = QString::fromStdString(en);
    // The message quotes the entry as written, with its variables unexpanded, so the user can find
    // it in the file.
    QVERIFY2(text.startsWith("COM1=" + entry + " ([SerialPorts] in " + file + "): " + reason),
             qPrintable(text));
    QVERIFY2(text.contains("Nothing was sent to any port."), qPrintable(text));
    const QString chinese = QString::fromStdString(zh);
    QVERIFY2(chinese.startsWith("COM1=" + entry + "（" + file) &&
                 chinese.contains("没有向任何端口发送数据"),
             qPrintable(chinese));
    QCOMPARE(names.front(), std::string("COM1"));  // the list still shows the entry
}

QTEST_GUILESS_MAIN(TestModComm)
#include "test_mod_comm.moc"
