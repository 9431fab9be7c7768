/*
 * Tests the connection diagnosis in two halves: the answer worked out from facts, and the
 * gathering of those facts. The table-driven test hands DiagnoseConnection hand-built device, user
 * and run values and compares the lines it returns. Its rows start from one baseline adapter and
 * change a few fields, so a row shows which facts lead to which line. The other tests point the
 * gathering functions at a made-up process tree, a byte array and a temporary file, so no serial
 * port or radio is needed. The tests share only constants and helper functions and can run in any
 * order.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "diagnosis/connection_check.h"

using namespace corvane;

// The table columns carry these types by meta type. The declarations have to stand outside any
// namespace and ahead of the first addColumn or QFETCH that uses them.
Q_DECLARE_METATYPE(corvane::SystemFacts)
Q_DECLARE_METATYPE(corvane::RunTally)

namespace {

// The access-list test spells some of these ids out as raw bytes, so a change to kPlugdev or
// kAlice has to be made there too.
constexpr std::uint32_t kDialout = 20;
constexpr std::uint32_t kPlugdev = 46;
constexpr std::uint32_t kAlice = 1000;
constexpr std::uint32_t kBob = 1001;

// A USB adapter as Debian makes it: root:dialout, crw-rw----, no access list;
// the user alice in her own group only.
SystemFacts adapter() {
    SystemFacts f;
    f.device.path = "/dev/ttyUSB0";
    f.device.realPath = "/dev/ttyUSB0";
    f.device.exists = true;
    f.device.ownerUid = 0;
    f.device.ownerName = "root";
    f.device.groupGid = kDialout;
    f.device.groupName = "dialout";
    // The S_IFCHR type bits give the leading "c" and 0660 the rest of the "crw-rw----" that the
    // expected texts quote.
    f.device.mode = S_IFCHR | 0660;
    f.user.uid = kAlice;
    f.user.name = "alice";
    // Session and account groups are kept apart because the answer depends on which of them holds
    // the device's group: neither, the account alone, or the running session.
    f.user.sessionGroups = {kAlice};
    f.user.accountGroups = {kAlice};
    return f;
}

AclEntry acl(AclEntry::Tag tag, std::uint32_t id, const char* name, bool read, bool write) {
    AclEntry e;
    e.tag = tag;
    e.id = id;
    e.name = name;
    e.read = read;
    e.write = write;
    return e;
}

// The defaults describe a run without any usable reply: back(0) is complete silence, while
// back(414, 0, 1) is 414 bytes with no valid reply in time and one that came late.
RunTally back(std::size_t bytes, int valid = 0, int late = 0) {
    RunTally t;
    t.framesSent = 8;
    t.bytesBack = bytes;
    t.validReplies = valid;
    t.lateReplies = late;
    return t;
}

}  // namespace

class TestConnectionCheck : public QObject {
    Q_OBJECT
  private slots:
    // QtTest pairs this with likelyCauses by the _data suffix, calls it first, and then runs
    // likelyCauses once for each row.
    void likelyCauses_data();
    void likelyCauses();
    void processesFromProc();
    void accessListAttribute();
    void deviceFactsOfTheFileSystem();
};

// An empty list in the last column is a claim of its own: the diagnosis must then return no line
// at all.
void TestConnectionCheck::likelyCauses_data() {
    QTest::addColumn<int>("situation");
    QTest::addColumn<SystemFacts>("facts");
    QTest::addColumn<RunTally>("run");
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QStringList>("lines");  // each line of the answer contains its text
    const int open = int(CheckSituation::OpenFailed);
    const int noReply = int(CheckSituation::NoReply);

    // The run is silent as well, yet one line is expected: a missing device takes the place of the
    // complaint that no byte came back.
    SystemFacts gone = adapter();
    gone.device.exists = false;
    QTest::newRow("vanished") << noReply << gone << back(0) << 0
                              << QStringList{"The device /dev/ttyUSB0 is not there any more"};
    // With path and realPath different, the message shows both as "path -> realPath"; the plain
    // adapter has them equal and shows one.
    SystemFacts goneLink = gone;
    goneLink.device.path = "/run/user/1000/corvane-virtual-radio";
    goneLink.device.realPath = "/dev/pts/7";
    QTest::newRow("vanished behind a link")
        << open << goneLink << RunTally{} << 0
        << QStringList{
               "The device /run/user/1000/corvane-virtual-radio -> /dev/pts/7 is not there"};

    // Membership of dialout in the session rules out the permission cause, so the holder is the
    // one line left.
    SystemFacts held = adapter();
    held.user.sessionGroups.push_back(kDialout);
    held.holders = {{4242, "minicom"}};
    QTest::newRow("held by another program")
        << open << held << RunTally{} << 0
        << QStringList{"/dev/ttyUSB0 is held open by minicom (PID 4242): close that program"};

    QTest::newRow("permission by group")
        << open << adapter() << RunTally{} << 0
        << QStringList{
               "/dev/ttyUSB0 belongs to the group dialout (crw-rw----), and the user alice is "
               "not in it. Join it with sudo usermod -aG dialout alice, then log out and in "
               "again."};
    // Only the account gains the group. The session still lacks it, so the expected advice is
    // about the session and not about joining.
    SystemFacts joined = adapter();
    joined.user.accountGroups.push_back(kDialout);
    QTest::newRow("joined, not yet in this session")
        << open << joined << RunTally{} << 0
        << QStringList{
               "The user alice is in the group dialout, but this session began before that"};
    SystemFacts member = adapter();
    member.user.sessionGroups.push_back(kDialout);
    QTest::newRow("in the group: not permission")
        << open << member << RunTally{} << 0 << QStringList{};

    // Alice is still outside dialout here. Her own entry grants read and write and the mask lets
    // both through, so there is no permission line.
    SystemFacts seat = adapter();
    seat.device.acl = {acl(AclEntry::Tag::User, kAlice, "alice", true, true),
                       acl(AclEntry::Tag::OwningGroup, kDialout, "", true, true),
                       acl(AclEntry::Tag::Mask, 0, "", true, true)};
    QTest::newRow("access list grants the user")
        << open << seat << RunTally{} << 0 << QStringList{};
    SystemFacts otherSeat = seat;
    otherSeat.device.acl[0] = acl(AclEntry::Tag::User, kBob, "bob", true, true);
    QTest::newRow("access list grants another user")
        << open << otherSeat << RunTally{} << 0
        << QStringList{"and the user alice is not in it",
                       "An access list on /dev/ttyUSB0 grants: user bob read-write.",
                       "the user alice is not among them"};
    // The mask caps named entries and the owning group alike: read-write under a read-only mask
    // leaves read. Alice and dialout both lose writing, so joining the group would not help and
    // the usermod advice would be wrong.
    SystemFacts masked = seat;
    masked.device.acl[2] = acl(AclEntry::Tag::Mask, 0, "", true, false);
    masked.device.acl.push_back(acl(AclEntry::Tag::Group, kPlugdev, "plugdev", true, true));
    QTest::newRow("access list masked to read only")
        << open << masked << RunTally{} << 0
        << QStringList{"lets neither its group nor the user alice read and write it"};
    // Access comes through plugdev, a group named in the list, though the session is not in the
    // device's owning group.
    SystemFacts byGroupEntry = adapter();
    byGroupEntry.user.sessionGroups.push_back(kPlugdev);
    byGroupEntry.device.acl = {acl(AclEntry::Tag::Group, kPlugdev, "plugdev", true, true),
                               acl(AclEntry::Tag::Mask, 0, "", true, true)};
    QTest::newRow("access list grants a group of the user")
        << open << byGroupEntry << RunTally{} << 0 << QStringList{};
    SystemFacts closed = adapter();
    closed.device.mode = S_IFCHR | 0600;
    QTest::newRow("the group has no rights")
        << open << closed << RunTally{} << 0
        << QStringList{
               "/dev/ttyUSB0 (crw-------, owner root, group dialout) lets neither its group nor "
               "the user alice read and write it."};

    // Built on the member facts so that permission adds no line; the two services must then appear
    // in this order.
    SystemFacts services = member;
    services.modemManager = true;
    services.brltty = true;
    QTest::newRow("ModemManager and brltty on a USB adapter")
        << open << services << RunTally{} << 0
        << QStringList{"ModemManager is running", "brltty (a braille display driver) is running"};
    SystemFacts pty = services;
    pty.device.path = pty.device.realPath = "/dev/pts/3";
    QTest::newRow("services leave pseudo-terminals alone")
        << open << pty << RunTally{} << 0 << QStringList{};

    // From here on the facts stay the same and the run's tally decides. Zero bytes means silence,
    // 1656 bytes with no valid or late reply means garbage, and one late reply among 414 bytes
    // gives the late line in place of the garbage one.
    QTest::newRow("nothing came back") << noReply << member << back(0) << 0
                                       << QStringList{"Not one byte came back from the radio"};
    QTest::newRow("nothing came back, Chinese")
        << noReply << member << back(0) << 1
        << QStringList{QString::fromUtf8("对讲机没有返回任何字节")};
    QTest::newRow("garbage came back")
        << noReply << member << back(1656) << 0
        << QStringList{
               "1656 bytes came back, but not one valid reply: another device may be on this port, "
               "or the line speed is wrong"};
    QTest::newRow("replies came back too late")
        << noReply << member << back(414, 0, 1) << 0
        << QStringList{"The radio answered, but late: 1 valid replies came only after the link "
                       "had stopped waiting for them. Choose Retry"};
    QTest::newRow("replies came back too late, Chinese")
        << noReply << member << back(1656, 0, 8) << 1
        << QStringList{QString::fromUtf8("对讲机有应答，但太迟：有 8 个有效应答在链路停止等待之后才到达。"
                                         "请选择“重试”")};
    // One valid reply to eight frames sent is enough for no cause to be given.
    QTest::newRow("a valid reply came back")
        << noReply << member << back(207, 1) << 0 << QStringList{};
}

void TestConnectionCheck::likelyCauses() {
    QFETCH(int, situation);
    QFETCH(SystemFacts, facts);
    QFETCH(RunTally, run);
    QFETCH(int, languageId);
    QFETCH(QStringList, lines);
    const auto got =
        DiagnoseConnection(CheckSituation(situation), facts, run, std::uint8_t(languageId));
    QStringList shown;
    for (const std::string& l : got) shown << QString::fromStdString(l);
    // QCOMPARE leaves the function when the counts differ, so the loop below cannot index past the
    // end of shown. It also catches a surplus cause that no expected text would notice.
    QCOMPARE(shown.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(shown[i].contains(lines[i]), qPrintable(shown[i]));
}

// Lays out a small copy of /proc, with a comm file and an fd folder of links for each process, and
// scans it for /dev/ttyUSB0. Of the five processes only 100 counts as a holder: 200 and 400 are
// noticed by name, 300 is the scanning program itself, and 500 has a different port open.
void TestConnectionCheck::processesFromProc() {
    QTemporaryDir proc;
    auto process = [&](const QString& pid, const QByteArray& comm, const QStringList& fds) {
        QDir(proc.path()).mkpath(pid + "/fd");
        QFile f(proc.filePath(pid + "/comm"));
        // A failed check in here returns from the lambda alone; the test is marked as failed but
        // the function goes on.
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The line break is part of the file, but the name expected below is without it, so the
        // scan has to strip it.
        f.write(comm + "\n");
        for (int i = 0; i < fds.size(); ++i) {
            // A symbolic link can be made to a target that does not exist, so the test runs on a
            // computer without these ports.
            QVERIFY(QFile::link(fds[i], proc.filePath(pid + "/fd/" + QString::number(i))));
        }
    };
    // The device is on the second descriptor, so a scan that looked only at the first would miss
    // it.
    process("100", "minicom", {"/dev/null", "/dev/ttyUSB0"});
    process("200", "ModemManager", {"/dev/null"});
    process("300", "corvane-tune", {"/dev/ttyUSB0"});  // this program: not a holder
    process("400", "brltty", {});
    process("500", "cat", {"/dev/ttyUSB1"});
    QDir(proc.path()).mkpath("sys/fd");  // not a process
    QVERIFY(QFile::link("/dev/ttyUSB0", proc.filePath("sys/fd/0")));

    SystemFacts facts;
    ScanProcesses(proc.path().toStdString(), "/dev/ttyUSB0", 300, facts);
    QCOMPARE(facts.holders.size(), std::size_t{1});
    QCOMPARE(facts.holders[0].pid, 100);
    QCOMPARE(QString::fromStdString(facts.holders[0].name), QString("minicom"));
    QVERIFY(facts.modemManager);
    QVERIFY(facts.brltty);
}

void TestConnectionCheck::accessListAttribute() {
    // Version 2, then (tag, permissions, id) of 2 + 2 + 4 bytes, little-endian:
    // the owner rw, alice rw, the owning group rw, plugdev r, the mask rw, others none.
    const std::vector<std::uint8_t> attr{2,    0, 0, 0,                           //
                                         0x01, 0, 6, 0, 0xFF, 0xFF, 0xFF, 0xFF,   // user_obj
                                         0x02, 0, 6, 0, 0xE8, 0x03, 0,    0,      // user 1000
                                         0x04, 0, 6, 0, 0xFF, 0xFF, 0xFF, 0xFF,   // group_obj
                                         0x08, 0, 4, 0, 46,   0,    0,    0,      // group 46
                                         0x10, 0, 6, 0, 0xFF, 0xFF, 0xFF, 0xFF,   // mask
                                         0x20, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};  // other
    // Six entries go in and four come out: those for the owner and for others are left out. The id
    // bytes are read lowest first, so E8 03 00 00 is 0x03E8, or 1000, and permission 6 is read (4)
    // plus write (2).
    const auto entries = ParseAclAttribute(attr);
    QCOMPARE(entries.size(), std::size_t{4});
    QCOMPARE(int(entries[0].tag), int(AclEntry::Tag::User));
    QCOMPARE(entries[0].id, kAlice);
    QVERIFY(entries[0].read && entries[0].write);
    QCOMPARE(int(entries[1].tag), int(AclEntry::Tag::OwningGroup));
    QCOMPARE(int(entries[2].tag), int(AclEntry::Tag::Group));
    QCOMPARE(entries[2].id, kPlugdev);
    QVERIFY(entries[2].read && !entries[2].write);
    QCOMPARE(int(entries[3].tag), int(AclEntry::Tag::Mask));
    QVERIFY(ParseAclAttribute(std::vector<std::uint8_t>{1, 0, 0, 0}).empty());  // another version
}

// A plain file stands in for the device, reached through a link, and is read once while it exists
// and once after its removal.
void TestConnectionCheck::deviceFactsOfTheFileSystem() {
    QTemporaryDir dir;
    const QString file = dir.filePath("device");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // Set explicitly because the mode of a new file depends on the umask, and the text compared
    // below needs exactly 0640.
    QVERIFY(QFile::setPermissions(
        file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    const QString link = dir.filePath("link");
    QVERIFY(QFile::link(file, link));
    const DeviceFacts there = ReadDeviceFacts(link.toStdString());
    QVERIFY(there.exists);
    // The temporary folder may itself lie behind a link, so the comparison is with the canonical
    // path.
    QCOMPARE(QString::fromStdString(there.realPath), QFileInfo(file).canonicalFilePath());
    QCOMPARE(there.ownerUid, std::uint32_t(::geteuid()));
    QCOMPARE(QString::fromStdString(ModeText(there.mode)), QString("-rw-r-----"));

    // Removes the target and leaves the link dangling.
    QVERIFY(QFile::remove(file));
    const DeviceFacts gone = ReadDeviceFacts(link.toStdString());
    QVERIFY(!gone.exists);
    // A missing file has no canonical path, so the link's own target is expected, exactly as it
    // was given to QFile::link.
    QCOMPARE(QString::fromStdString(gone.realPath), file);  // the device the link led to
}

// No application object is created, so a test added here cannot count on an event loop.
QTEST_APPLESS_MAIN(TestConnectionCheck)
#include "test_connection_check.moc"
