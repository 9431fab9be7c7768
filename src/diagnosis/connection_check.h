#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/run_tracker.h"

// Why a serial port cannot be opened, or why no reply came back: the facts of
// the system that explain it (the device, its owner, group and access list, the
// processes that hold it, the services that take USB serial adapters) and the
// judgement over them, as lines for the technician. Plain C++ over /proc and
// the device node; the judgement is a pure function of the facts.
namespace corvane {

// An entry of a device's POSIX access list beyond the owner and others.
struct AclEntry {
    enum class Tag {
        User,         // a named user
        Group,        // a named group
        OwningGroup,  // the device's own group, whose rights the list then keeps here
        Mask,         // the most any user or group entry grants
    };
    Tag tag = Tag::User;
    std::uint32_t id = 0;  // uid or gid of a named entry
    std::string name;      // the user's or group's name, or the number
    bool read = false;
    bool write = false;
};

struct DeviceFacts {
    std::string path;      // as the link opens it: a device or a symbolic link to one
    std::string realPath;  // the device node itself; the link's target when it is gone
    bool exists = false;
    std::uint32_t ownerUid = 0;
    std::uint32_t groupGid = 0;
    std::string ownerName;
    std::string groupName;
    std::uint32_t mode = 0;  // st_mode
    std::vector<AclEntry> acl;
};

struct UserFacts {
    std::uint32_t uid = 0;
    std::string name;
    std::vector<std::uint32_t> sessionGroups;  // the groups this process runs with
    std::vector<std::uint32_t> accountGroups;  // the groups the user database gives the user
};

struct ProcessFacts {
    int pid = 0;
    std::string name;
};

struct SystemFacts {
    DeviceFacts device;
    UserFacts user;
    std::vector<ProcessFacts> holders;  // other processes with the device open
    bool modemManager = false;          // ModemManager is running
    bool brltty = false;                // brltty is running
};

// What the check is asked about.
enum class CheckSituation {
    OpenFailed,  // the port could not be opened
    NoReply,     // a whole-image run ended in the Retry or Cancel question
};

// The likely causes, most telling first, in the language (0 English, 1 Chinese);
// none when nothing explains it.
std::vector<std::string> DiagnoseConnection(CheckSituation situation, const SystemFacts& facts,
                                            const RunTally& run, std::uint8_t languageId);

// Whether the user may read and write the device by its owner, group, others
// and access list, as the kernel decides it.
bool MayReadWrite(const DeviceFacts& device, const UserFacts& user);

// "crw-rw----".
std::string ModeText(std::uint32_t mode);

// The entries of a "system.posix_acl_access" attribute beyond the owner and
// others (which the mode bits carry); names are left empty.
std::vector<AclEntry> ParseAclAttribute(std::span<const std::uint8_t> bytes);

// ---- gathering the facts from the running system ----

DeviceFacts ReadDeviceFacts(const std::string& path);
UserFacts CurrentUser();
// Looks through procRoot (normally /proc) for processes other than ownPid that
// hold `deviceRealPath` open, and for ModemManager and brltty.
void ScanProcesses(const std::string& procRoot, const std::string& deviceRealPath, int ownPid,
                   SystemFacts& facts);
SystemFacts GatherSystemFacts(const std::string& devicePath, const std::string& procRoot = "/proc");

}  // namespace corvane
