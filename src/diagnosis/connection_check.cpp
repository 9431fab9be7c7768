/*
 * Explains a failed open or a missing reply on a serial port by collecting facts about the system
 * and then judging them. GatherSystemFacts reads the device node first, because the resolved path
 * it yields is what ScanProcesses compares with the open descriptors of other processes.
 * DiagnoseConnection reads nothing from the system itself: it takes the collected facts and the
 * run's tally and adds lines in a fixed order. For a failed open it asks MayReadWrite, which
 * applies the owner, access list, group and others rules to those same facts.
 */
#include "diagnosis/connection_check.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "text/texts.h"

namespace corvane {

namespace {

// Tags and permission bits of the kernel's access list attribute.
constexpr std::uint16_t kAclUser = 0x02;
constexpr std::uint16_t kAclGroupObj = 0x04;
constexpr std::uint16_t kAclGroup = 0x08;
constexpr std::uint16_t kAclMask = 0x10;
constexpr std::uint32_t kAclVersion = 2;
constexpr std::size_t kMaxHolders = 3;

// The caller makes sure that four bytes exist from `at` on, as the span is not bounds-checked. The
// top byte is widened to unsigned before the shift, since shifting an int by 24 could reach its
// sign bit.
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::string userName(std::uint32_t uid) {
    passwd pw{};
    passwd* found = nullptr;
    std::vector<char> buf(16384);
    // The call returns 0 with `found` null when the database has no such uid, so both are tested;
    // the number then stands in for the name. The name lies in `buf` and is copied into the result
    // before the buffer goes away.
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr) {
        return found->pw_name;
    }
    return std::to_string(uid);
}

std::string groupName(std::uint32_t gid) {
    group gr{};
    group* found = nullptr;
    std::vector<char> buf(16384);
    if (::getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) == 0 && found != nullptr) {
        return found->gr_name;
    }
    return std::to_string(gid);
}

bool contains(const std::vector<std::uint32_t>& v, std::uint32_t x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

const AclEntry* findEntry(const DeviceFacts& d, AclEntry::Tag tag) {
    for (const AclEntry& e : d.acl) {
        if (e.tag == tag) return &e;
    }
    return nullptr;
}

// Read-write through an entry of the group class, limited by the mask.
bool maskedReadWrite(const DeviceFacts& d, bool read, bool write) {
    // Without a mask entry nothing limits the group class. With one, both rights must survive it:
    // an entry of rw- under a mask of r-- counts as no read-write.
    const AclEntry* mask = findEntry(d, AclEntry::Tag::Mask);
    return read && write && (mask == nullptr || (mask->read && mask->write));
}

// Whether the device's own group grants read-write: its access list entry
// (within the mask) when there is a list, else the mode's group bits.
bool owningGroupReadWrite(const DeviceFacts& d) {
    // Once a list has a mask, the mode's group bits show that mask and not the group's own rights.
    // A mode of 0660 can thus go with an owning group entry that grants nothing, so the entry is
    // asked first.
    if (const AclEntry* g = findEntry(d, AclEntry::Tag::OwningGroup)) {
        return maskedReadWrite(d, g->read, g->write);
    }
    return (d.mode & S_IRGRP) && (d.mode & S_IWGRP);
}

bool isUsbSerial(const std::string& path) {
    return path.rfind("/dev/ttyUSB", 0) == 0 || path.rfind("/dev/ttyACM", 0) == 0;
}

std::string fill(const TextPair& text, std::uint8_t lang,
                 std::initializer_list<std::string_view> args) {
    return FillText(Pick(text, lang), args);
}

bool allDigits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string ModeText(std::uint32_t mode) {
    std::string s(10, '-');
    if (S_ISCHR(mode))
        s[0] = 'c';
    else if (S_ISDIR(mode))
        s[0] = 'd';
    else if (S_ISLNK(mode))
        s[0] = 'l';
    else if (S_ISBLK(mode))
        s[0] = 'b';
    else if (S_ISFIFO(mode))
        s[0] = 'p';
    const char* letters = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i) {
        // Bit 8 is the owner's read right and bit 0 the others' execute right. 0660 is 110110000
        // in binary, which gives "rw-rw----" after the type letter.
        if (mode & (1u << (8 - i))) s[static_cast<std::size_t>(i) + 1] = letters[i];
    }
    return s;
}

std::vector<AclEntry> ParseAclAttribute(std::span<const std::uint8_t> bytes) {
    std::vector<AclEntry> out;
    // A four-byte version leads the attribute. Too few bytes or another version gives an empty
    // list, and the callers then go by the mode bits alone.
    if (bytes.size() < 4 || le32(bytes, 0) != kAclVersion) return out;
    // Each entry takes eight bytes: tag, rights (two bytes each) and id (four). The condition
    // keeps every read in range and drops an incomplete tail: 28 bytes hold entries at 4, 12 and
    // 20.
    for (std::size_t at = 4; at + 8 <= bytes.size(); at += 8) {
        const std::uint16_t tag = static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
        const std::uint16_t perm = static_cast<std::uint16_t>(bytes[at + 2] | (bytes[at + 3] << 8));
        AclEntry e;
        e.id = le32(bytes, at + 4);
        e.read = (perm & 4) != 0;
        e.write = (perm & 2) != 0;
        if (tag == kAclUser)
            e.tag = AclEntry::Tag::User;
        else if (tag == kAclGroup)
            e.tag = AclEntry::Tag::Group;
        else if (tag == kAclGroupObj)
            e.tag = AclEntry::Tag::OwningGroup;
        else if (tag == kAclMask)
            e.tag = AclEntry::Tag::Mask;
        else
            continue;  // the owner and others: the mode bits say the same
        out.push_back(e);
    }
    return out;
}

bool MayReadWrite(const DeviceFacts& d, const UserFacts& u) {
    if (u.uid == 0) return true;
    // The first class that matches decides, so the order of these tests matters. An owner facing
    // mode 0060 is refused here even when a member of the group.
    if (u.uid == d.ownerUid) return (d.mode & S_IRUSR) && (d.mode & S_IWUSR);
    for (const AclEntry& e : d.acl) {
        // A named entry for this user settles the matter before the groups are looked at, also
        // when it refuses.
        if (e.tag == AclEntry::Tag::User && e.id == u.uid)
            return maskedReadWrite(d, e.read, e.write);
    }
    // The group class: any matching group entry that grants read-write will do;
    // a match without one denies, and the others' bits are not looked at.
    bool matched = false;
    // The session's groups count here and not the account's, since the kernel judges the process
    // by the groups it runs with.
    if (contains(u.sessionGroups, d.groupGid)) {
        matched = true;
        if (owningGroupReadWrite(d)) return true;
    }
    for (const AclEntry& e : d.acl) {
        if (e.tag != AclEntry::Tag::Group || !contains(u.sessionGroups, e.id)) continue;
        matched = true;
        if (maskedReadWrite(d, e.read, e.write)) return true;
    }
    if (matched) return false;
    return (d.mode & S_IROTH) && (d.mode & S_IWOTH);
}

std::vector<std::string> DiagnoseConnection(CheckSituation situation, const SystemFacts& facts,
                                            const RunTally& run, std::uint8_t lang) {
    std::vector<std::string> lines;
    const DeviceFacts& d = facts.device;
    const UserFacts& u = facts.user;
    // For a missing device the owner, mode and list were never filled in, so nothing below could
    // be judged from them.
    if (!d.exists) {
        const std::string shown =
            d.realPath.empty() || d.realPath == d.path ? d.path : d.path + " -> " + d.realPath;
        lines.push_back(fill(kCheckVanished, lang, {shown}));
        return lines;
    }
    for (std::size_t i = 0; i < facts.holders.size() && i < kMaxHolders; ++i) {
        const ProcessFacts& p = facts.holders[i];
        lines.push_back(fill(kCheckHeldBy, lang, {d.realPath, p.name, std::to_string(p.pid)}));
    }
    if (situation == CheckSituation::OpenFailed && !MayReadWrite(d, u)) {
        const std::string mode = ModeText(d.mode);
        // These are views, so `mode` must be a named string that outlives them. The texts take
        // their arguments by position, which makes the order part of the contract with them.
        const std::initializer_list<std::string_view> args{d.realPath, d.groupName, mode, u.name,
                                                           d.ownerName};
        // The owning group would grant access, so membership is the matter. If the user database
        // already lists the user in it, as after being added during a running session, the not-yet
        // text is chosen, else the one about joining.
        if (owningGroupReadWrite(d)) {
            lines.push_back(FillText(
                Pick(contains(u.accountGroups, d.groupGid) ? kCheckGroupNotYet : kCheckJoinGroup,
                     lang),
                args));
        } else {
            lines.push_back(FillText(Pick(kCheckNoGroupAccess, lang), args));
        }
        std::string grants;
        bool namedUsers = false;
        for (const AclEntry& e : d.acl) {
            const bool named = e.tag == AclEntry::Tag::User || e.tag == AclEntry::Tag::Group;
            // Only entries that still grant read-write after the mask are listed, so the line
            // names no right that the kernel would withhold.
            if (!named || !maskedReadWrite(d, e.read, e.write)) continue;
            namedUsers = namedUsers || e.tag == AclEntry::Tag::User;
            if (!grants.empty()) grants += ", ";
            grants +=
                fill(e.tag == AclEntry::Tag::User ? kCheckAclUser : kCheckAclGroup, lang, {e.name});
        }
        if (!grants.empty()) {
            // The empty strings keep `grants` in the sixth position, behind the five that `args`
            // fills.
            lines.push_back(
                FillText(Pick(kCheckAclGrants, lang), {d.realPath, "", "", "", "", grants}));
            if (namedUsers) lines.push_back(FillText(Pick(kCheckAclNotYou, lang), args));
        }
    }
    // The resolved path is tested, so a symbolic link with another name that leads to /dev/ttyUSB0
    // counts too. Both situations get these lines.
    if (isUsbSerial(d.realPath)) {
        if (facts.modemManager) lines.push_back(std::string(Pick(kCheckModemManager, lang)));
        if (facts.brltty) lines.push_back(std::string(Pick(kCheckBrltty, lang)));
    }
    // The tests run from silence to noise. With 40 bytes back and no valid reply, two late replies
    // give the late text with 2, and no late ones give the garbage text with 40. One valid reply
    // is enough to add nothing.
    if (situation == CheckSituation::NoReply) {
        if (run.bytesBack == 0) {
            lines.push_back(std::string(Pick(kCheckNothingBack, lang)));
        } else if (run.validReplies == 0 && run.lateReplies > 0) {
            lines.push_back(fill(kCheckLateBack, lang, {std::to_string(run.lateReplies)}));
        } else if (run.validReplies == 0) {
            lines.push_back(fill(kCheckGarbageBack, lang, {std::to_string(run.bytesBack)}));
        }
    }
    return lines;
}

DeviceFacts ReadDeviceFacts(const std::string& path) {
    DeviceFacts d;
    d.path = path;
    d.realPath = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // A link whose device is gone: name the device it led to.
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        // readlink writes no terminating zero, hence the explicit length. It returns -1 when the
        // path is no link, and realPath then stays the path as given.
        if (n > 0) d.realPath.assign(target, static_cast<std::size_t>(n));
        return d;
    }
    d.exists = true;
    // With a null buffer realpath allocates the result, which must be freed here.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        d.realPath = real;
        std::free(real);
    }
    d.ownerUid = st.st_uid;
    d.groupGid = st.st_gid;
    d.mode = st.st_mode;
    d.ownerName = userName(st.st_uid);
    d.groupName = groupName(st.st_gid);
    std::uint8_t attr[1024];
    const ssize_t n = ::getxattr(d.realPath.c_str(), "system.posix_acl_access", attr, sizeof attr);
    // A negative result, as for a device without a list, leaves `acl` empty, so the mode bits
    // decide.
    if (n > 0) {
        d.acl = ParseAclAttribute(std::span<const std::uint8_t>(attr, static_cast<std::size_t>(n)));
        for (AclEntry& e : d.acl) {
            if (e.tag == AclEntry::Tag::User) e.name = userName(e.id);
            if (e.tag == AclEntry::Tag::Group) e.name = groupName(e.id);
        }
    }
    return d;
}

UserFacts CurrentUser() {
    UserFacts u;
    u.uid = ::geteuid();
    u.name = userName(u.uid);
    // The effective group is added by hand because getgroups need not include it. A duplicate does
    // no harm, as the list is only searched.
    u.sessionGroups.push_back(::getegid());
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        const int got = ::getgroups(count, groups.data());
        for (int i = 0; i < got; ++i)
            u.sessionGroups.push_back(groups[static_cast<std::size_t>(i)]);
    }
    passwd pw{};
    passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (::getpwuid_r(u.uid, &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr) {
        int n = 64;
        std::vector<gid_t> groups(static_cast<std::size_t>(n));
        // When the array is too small, the call returns -1 and sets `n` to the count needed. With
        // 70 groups the first call fails at 64, and the second runs with room for 70.
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &n) < 0 && n > 0) {
            groups.resize(static_cast<std::size_t>(n));
            ::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &n);
        }
        for (int i = 0; i < n && i < static_cast<int>(groups.size()); ++i) {
            u.accountGroups.push_back(groups[static_cast<std::size_t>(i)]);
        }
    }
    return u;
}

void ScanProcesses(const std::string& procRoot, const std::string& deviceRealPath, int ownPid,
                   SystemFacts& facts) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(procRoot, ec);
    if (ec) return;
    std::vector<ProcessFacts> holders;
    for (const fs::directory_entry& entry : it) {
        const std::string pidText = entry.path().filename().string();
        // Process directories have purely numeric names. At most nine digits keeps the value below
        // the int limit, so stoi cannot throw.
        if (!allDigits(pidText) || pidText.size() > 9) continue;
        const int pid = std::stoi(pidText);
        std::string name;
        std::ifstream comm(entry.path() / "comm");
        std::getline(comm, name);
        if (name == "ModemManager") facts.modemManager = true;
        if (name == "brltty") facts.brltty = true;
        // The service names are checked above this line, so both flags are set even when the
        // device is gone and its path is empty.
        if (pid == ownPid || deviceRealPath.empty()) continue;
        // Another user's descriptors cannot be read; those processes stay unseen.
        std::error_code fdError;
        fs::directory_iterator fds(entry.path() / "fd", fdError);
        if (fdError) continue;
        for (const fs::directory_entry& fd : fds) {
            std::error_code linkError;
            const fs::path target = fs::read_symlink(fd.path(), linkError);
            // A descriptor's link reads as the path of the opened node, so the caller must pass
            // the resolved path; a symbolic link's own name would not match.
            if (!linkError && target == deviceRealPath) {
                holders.push_back({pid, name});
                // One match is enough, so a process with several descriptors on the device is
                // listed once.
                break;
            }
        }
    }
    // Directory order is not defined. Sorting by pid makes the result repeatable and decides which
    // holders DiagnoseConnection shows when there are more than kMaxHolders.
    std::sort(holders.begin(), holders.end(),
              [](const ProcessFacts& a, const ProcessFacts& b) { return a.pid < b.pid; });
    facts.holders = std::move(holders);
}

SystemFacts GatherSystemFacts(const std::string& devicePath, const std::string& procRoot) {
    SystemFacts facts;
    facts.device = ReadDeviceFacts(devicePath);
    facts.user = CurrentUser();
    // An empty path for a missing device makes the scan look for the two services only.
    ScanProcesses(procRoot, facts.device.exists ? facts.device.realPath : std::string(),
                  static_cast<int>(::getpid()), facts);
    return facts;
}

}  // namespace corvane
