#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QSettings;

namespace corvane {

// A serial port as the technician names it (COMn) and the device behind it.
struct PortDevice {
    int number = 0;         // n of COMn, 1..255
    std::string name;       // "COM7"
    std::string path;       // "/dev/ttyUSB0"
    bool fromSettings = false;
};

// An entry of the settings file's [SerialPorts] group: COM7=/dev/ttyUSB0.
struct PortMapEntry {
    std::string name;
    std::string path;                           // expanded
    std::string written{};                      // the value as the file holds it
    std::vector<std::string> emptyVariables{};  // variables it names that are unset or empty
    // An entry that expands to nothing, or names a variable that is unset or
    // empty, names no device it can be trusted with: it still takes its
    // number, and a run on that number fails.
    bool namesNoDevice() const { return path.empty() || !emptyVariables.empty(); }
};

// The COM number the fixed rule gives a device: /dev/ttyS<k> -> k + 1,
// /dev/ttyUSB<k> -> k + 33, /dev/ttyACM<k> -> k + 65; nullopt for others.
std::optional<int> RuleNumberOfDevice(const std::string& path);

// The devices the fixed rule would name COMn, in sorted path order.
std::vector<std::string> RuleDevicesOfNumber(int n);

// The number of a port name "COMn" (any case, 1..255), or nullopt.
std::optional<int> PortNumberOfName(const std::string& name);

// The port map: explicit entries first (they always win), then every device
// the system reports by the fixed rule; a device the rule does not name, or
// whose number an explicit entry took, gets the next free number from 97 up,
// in sorted order of its path (as does one the rule would put above 255,
// which the port setting cannot hold). Sorted by number within each part.
// An explicit entry that names no device keeps its number, with an empty path.
std::vector<PortDevice> BuildPortMap(const std::vector<PortMapEntry>& explicitEntries,
                                     const std::vector<std::string>& systemPaths);

// The port names of a map for the port dialog, upper-case, in map order;
// one empty entry when there is no port at all.
std::vector<std::string> PortNames(const std::vector<PortDevice>& map);

// Expands $NAME, ${NAME} and a leading ~ in a path from the settings file.
// Variables that are unset or empty (HOME for the ~) expand to nothing and are
// added to `emptyVariables` when it is given.
std::string ExpandPath(const std::string& path, std::vector<std::string>* emptyVariables = nullptr);

// What the system knows of a serial device beyond its path.
struct SystemPort {
    std::string path;
    std::string description;   // "USB-Serial Controller"
    std::string manufacturer;  // "Prolific Technology Inc."
    std::optional<std::uint16_t> vendorId;
    std::optional<std::uint16_t> productId;
};

// A port as the port dialog lists it: "COM33 — /dev/ttyUSB0 — USB-Serial
// Controller, Prolific Technology Inc. (067b:2303)"; the parts the system does
// not know are left out, and an explicit entry that names no device says so.
std::string PortListing(const PortDevice& device, const SystemPort* info, std::uint8_t languageId);

// The listing of every port of a map, by its name.
std::map<std::string, std::string> PortListings(const std::vector<PortDevice>& map,
                                                const std::vector<SystemPort>& system,
                                                std::uint8_t languageId);

// --- Qt glue: the settings file and the devices the system reports ---

// [SerialPorts] entries of a settings file, paths expanded.
std::vector<PortMapEntry> ReadPortMapEntries(QSettings& settings);

// The device paths QSerialPortInfo reports.
std::vector<std::string> SystemSerialPorts();
// The same devices with what QSerialPortInfo knows of them.
std::vector<SystemPort> SystemSerialPortInfos();

// The listings of the port dialog, by port name.
std::map<std::string, std::string> PortListings(QSettings& settings, std::uint8_t languageId);

// The port list of the port dialog (ModComm's EnumSerialPorts).
std::vector<std::string> EnumSerialPorts(QSettings& settings);

// The device of COMn, or nullopt with the reason ("COM5: no such serial port ...",
// in `languageId`).
// An explicit entry for n that names no device is such a failure, never a
// reason to look further; its reason is given in `languageId` (0 English, 1 Chinese).
std::optional<std::string> ResolvePort(std::uint8_t n, QSettings& settings, std::string& why,
                                       std::uint8_t languageId = 0);

// The reason a run on an explicit entry that names no device fails: the
// entry as written, where it is, the variables that are empty.
std::string EmptyPortEntryText(const PortMapEntry& entry, const std::string& settingsFile,
                               std::uint8_t languageId);

}  // namespace corvane
