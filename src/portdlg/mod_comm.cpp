/*
 * Maps COM numbers to device paths, for the port dialog's lists and for a run that needs the
 * device behind one number. ReadPortMapEntries expands the settings file's entries through
 * ExpandPath, and BuildPortMap merges them with the devices Qt reports; PortNames and PortListings
 * turn the map into text, and ResolvePort looks one number up. RuleNumberOfDevice and
 * RuleDevicesOfNumber are inverses and must change together, or the short way in ResolvePort would
 * disagree with the map. No state is kept between calls, so a changed entry or a newly plugged
 * device counts at the next one.
 */
#include "portdlg/mod_comm.h"

#include <sys/stat.h>

#include <QSerialPortInfo>
#include <QSettings>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "text/texts.h"

namespace corvane {

namespace {

// Also the largest value the std::uint8_t argument of ResolvePort can hold.
constexpr int kHighestPort = 255;
// The rule gives ttyS0 to ttyS95, ttyUSB0 to ttyUSB63 and ttyACM0 to ttyACM31 numbers up to 96, so
// numbers handed out from here up stay clear of theirs.
constexpr int kFirstFreeNumber = 97;

// Gives a number only when nothing but digits follows the prefix: "/dev/ttyS4" yields 4, while
// "/dev/ttySAC0" fails at the "A" and so is not taken for a ttyS device.
std::optional<int> suffixNumber(const std::string& path, const std::string& prefix) {
    if (path.rfind(prefix, 0) != 0 || path.size() == prefix.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = prefix.size(); i < path.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(path[i]))) return std::nullopt;
        value = value * 10 + (path[i] - '0');
        // Checked at each digit, so value is at most 100000 before the next multiplication and a
        // long run of digits cannot overflow the int.
        if (value > 100000) return std::nullopt;
    }
    return value;
}

}  // namespace

// The ranges overlap: ttyS32 and ttyUSB0 both give 33. There is no upper limit either, ttyS300
// gives 301, so BuildPortMap has to settle clashes and check the range.
std::optional<int> RuleNumberOfDevice(const std::string& path) {
    if (auto k = suffixNumber(path, "/dev/ttyS")) return *k + 1;
    if (auto k = suffixNumber(path, "/dev/ttyUSB")) return *k + 33;
    if (auto k = suffixNumber(path, "/dev/ttyACM")) return *k + 65;
    return std::nullopt;
}

// Leading zeros are accepted, so "com07" and "COM7" both give 7 and count as the same port.
std::optional<int> PortNumberOfName(const std::string& name) {
    if (name.size() < 4) return std::nullopt;
    for (int i = 0; i < 3; ++i) {
        // The cast matters because toupper is undefined for a negative char, which a byte of a
        // non-ASCII name can be.
        if (std::toupper(static_cast<unsigned char>(name[static_cast<std::size_t>(i)])) != "COM"[i]) {
            return std::nullopt;
        }
    }
    int value = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
        value = value * 10 + (name[i] - '0');
        // Testing inside the loop rejects COM256 at its last digit and keeps value below 2560,
        // however many digits follow.
        if (value > kHighestPort) return std::nullopt;
    }
    if (value < 1) return std::nullopt;
    return value;
}

std::vector<std::string> RuleDevicesOfNumber(int n) {
    std::vector<std::string> out;
    if (n < 1) return out;
    // The three pushes follow the byte order of the paths (A, S, U), because the map gives a
    // contested number to the path that sorts first. For 70 the result is ttyACM5, ttyS69,
    // ttyUSB37.
    if (n >= 65) out.push_back("/dev/ttyACM" + std::to_string(n - 65));
    out.push_back("/dev/ttyS" + std::to_string(n - 1));
    if (n >= 33) out.push_back("/dev/ttyUSB" + std::to_string(n - 33));
    return out;
}

// Works in three passes: settings entries, then devices whose rule number is free, then the rest
// from kFirstFreeNumber up. Each pass sees the numbers taken before it, so no number is given
// twice.
std::vector<PortDevice> BuildPortMap(const std::vector<PortMapEntry>& explicitEntries,
                                     const std::vector<std::string>& systemPaths) {
    std::map<int, PortDevice> fromSettings;
    std::set<std::string> claimedPaths;
    for (const auto& e : explicitEntries) {
        const auto n = PortNumberOfName(e.name);
        // The first entry for a number wins. A later one is dropped whole, so its path is not
        // claimed and that device can still get a number from the system pass.
        if (!n || fromSettings.count(*n)) continue;
        // The path is cleared even if some text is left: "/dev/$X" with X unset expands to
        // "/dev/", which must not pass for a device.
        const std::string path = e.namesNoDevice() ? std::string() : e.path;
        fromSettings[*n] = PortDevice{*n, "COM" + std::to_string(*n), path, true};
        // Claimed paths are skipped in the system pass, so a device with an explicit entry does
        // not appear again under its rule number.
        if (!path.empty()) claimedPaths.insert(path);
    }
    std::set<int> taken;
    for (const auto& [n, d] : fromSettings) taken.insert(n);

    std::vector<std::string> paths = systemPaths;
    // Sorting makes the numbering independent of the order in which the system reports devices,
    // and std::unique needs equal paths side by side.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());

    std::map<int, PortDevice> bySystem;
    std::vector<std::string> unnamed;
    for (const auto& p : paths) {
        if (claimedPaths.count(p)) continue;
        const auto n = RuleNumberOfDevice(p);
        // The number may have gone to an entry or to an earlier path. With ttyS32 and ttyUSB0 both
        // present, ttyS32 sorts first and gets 33, and ttyUSB0 moves on to 97 or the next free
        // number.
        if (n && *n <= kHighestPort && !taken.count(*n)) {
            bySystem[*n] = PortDevice{*n, "COM" + std::to_string(*n), p, false};
            taken.insert(*n);
        } else {
            unnamed.push_back(p);
        }
    }
    // Starts only after all rule numbers are given, so an unnamed device cannot take the number of
    // a rule device that sorts after it.
    int next = kFirstFreeNumber;
    for (const auto& p : unnamed) {
        while (next <= kHighestPort && taken.count(next)) ++next;
        // Once the numbers up to 255 are used up, the remaining devices stay off the map.
        if (next > kHighestPort) break;
        bySystem[next] = PortDevice{next, "COM" + std::to_string(next), p, false};
        taken.insert(next);
    }

    std::vector<PortDevice> out;
    for (auto& [n, d] : fromSettings) out.push_back(d);
    for (auto& [n, d] : bySystem) out.push_back(d);
    return out;
}

std::vector<std::string> PortNames(const std::vector<PortDevice>& map) {
    std::vector<std::string> names;
    for (const auto& d : map) names.push_back(d.name);
    if (names.empty()) names.emplace_back();
    return names;
}

// Makes a single pass and does not scan inserted values again, so a "$" inside a variable's value
// stays as it is.
std::string ExpandPath(const std::string& path, std::vector<std::string>* emptyVariables) {
    const auto valueOf = [emptyVariables](const std::string& name) {
        const char* value = std::getenv(name.c_str());
        // A variable used twice is recorded twice; EmptyPortEntryText drops the repeats.
        if ((!value || !*value) && emptyVariables) emptyVariables->push_back(name);
        return std::string(value ? value : "");
    };
    std::string out;
    std::size_t i = 0;
    // The tilde counts only alone or before a slash, so "~other/x" is kept unchanged. The slash
    // itself is copied by the loop below.
    if (!path.empty() && path[0] == '~' && (path.size() == 1 || path[1] == '/')) {
        out = valueOf("HOME");
        i = 1;
    }
    while (i < path.size()) {
        if (path[i] != '$') {
            out.push_back(path[i++]);
            continue;
        }
        std::string name;
        std::size_t j = i + 1;
        if (j < path.size() && path[j] == '{') {
            const auto close = path.find('}', j);
            // Without a closing brace the rest of the path is copied literally, "$" included.
            if (close == std::string::npos) {
                out.append(path, i, std::string::npos);
                break;
            }
            name = path.substr(j + 1, close - j - 1);
            j = close + 1;
        } else {
            // The name runs as far as it can: "$BASE0" asks for BASE0, and "${BASE}0" is needed to
            // put a 0 after the value of BASE.
            while (j < path.size() &&
                   (std::isalnum(static_cast<unsigned char>(path[j])) || path[j] == '_')) {
                name.push_back(path[j++]);
            }
        }
        // Only the "$" is copied and the scan resumes right after it, so a lone "$" and "${}" come
        // out unchanged.
        if (name.empty()) {
            out.push_back('$');
            ++i;
            continue;
        }
        out += valueOf(name);
        i = j;
    }
    return out;
}

std::vector<PortMapEntry> ReadPortMapEntries(QSettings& settings) {
    std::vector<PortMapEntry> entries;
    // Picks up changes another program made to the file since it was loaded.
    settings.sync();
    settings.beginGroup("SerialPorts");
    for (const QString& key : settings.childKeys()) {
        PortMapEntry e;
        e.name = key.toStdString();
        e.written = settings.value(key).toString().toStdString();
        e.path = ExpandPath(e.written, &e.emptyVariables);
        entries.push_back(std::move(e));
    }
    // Must match beginGroup, or the caller's later reads from this object would still look inside
    // SerialPorts.
    settings.endGroup();
    return entries;
}

std::vector<std::string> SystemSerialPorts() {
    std::vector<std::string> paths;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        paths.push_back(info.systemLocation().toStdString());
    }
    return paths;
}

std::vector<SystemPort> SystemSerialPortInfos() {
    std::vector<SystemPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SystemPort p;
        p.path = info.systemLocation().toStdString();
        p.description = info.description().trimmed().toStdString();
        p.manufacturer = info.manufacturer().trimmed().toStdString();
        // An id is set only when the system has one, so that a missing id is not listed as 0000.
        if (info.hasVendorIdentifier()) p.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier()) p.productId = info.productIdentifier();
        ports.push_back(std::move(p));
    }
    return ports;
}

// One scan supplies both the paths and the details, so a device unplugged in between cannot be in
// one and not in the other.
std::map<std::string, std::string> PortListings(QSettings& settings, std::uint8_t languageId) {
    const std::vector<SystemPort> system = SystemSerialPortInfos();
    std::vector<std::string> paths;
    for (const SystemPort& p : system) paths.push_back(p.path);
    return PortListings(BuildPortMap(ReadPortMapEntries(settings), paths), system, languageId);
}

std::vector<std::string> EnumSerialPorts(QSettings& settings) {
    return PortNames(BuildPortMap(ReadPortMapEntries(settings), SystemSerialPorts()));
}

// Tries the entries, then the rule's candidates, then the full map, and stops at the first answer.
// The text in why is written only on failure. Number 0 matches no name and no rule, so it fails
// after the scan.
std::optional<std::string> ResolvePort(std::uint8_t n, QSettings& settings, std::string& why,
                                       std::uint8_t languageId) {
    // Every run resolves its port, and asking the system for its serial ports
    // takes milliseconds: an explicit entry, or the device the fixed rule
    // names, is answered without that scan whenever the full map would give
    // the same device.
    const auto entries = ReadPortMapEntries(settings);
    // The first entry for n decides, as in the map. One that names no device
    // ends the search: the device the rule would give n may be any other port.
    for (const auto& e : entries) {
        // A key that is not a port name gives nullopt, which differs from n, and is passed over.
        if (PortNumberOfName(e.name) != std::optional<int>(n)) continue;
        if (!e.namesNoDevice()) break;
        why = EmptyPortEntryText(e, settings.fileName().toStdString(), languageId);
        return std::nullopt;
    }
    // Without system paths the map holds just the entries, with duplicates already settled.
    const auto byEntries = BuildPortMap(entries, {});
    for (const auto& d : byEntries) {
        if (d.number == n) return d.path;
    }
    // The devices the rule could give n, in the path order in which the map
    // hands out numbers: the first one present takes it.
    for (const auto& candidate : RuleDevicesOfNumber(n)) {
        // A device that an entry has put under another number must not also answer to its rule
        // number.
        bool claimed = false;
        for (const auto& d : byEntries) claimed = claimed || d.path == candidate;
        struct stat st {};
        // The candidate has to exist as a character device; a missing path or an ordinary file of
        // that name is passed over.
        if (claimed || ::stat(candidate.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
        return candidate;
    }
    // Needed for numbers the rule cannot explain, such as 97 given to a device with an unknown
    // kind of name.
    const auto map = BuildPortMap(entries, SystemSerialPorts());
    for (const auto& d : map) {
        if (d.number == n) return d.path;
    }
    why = FillText(Pick(kNoSuchPort, languageId),
                   {"COM" + std::to_string(n), settings.fileName().toStdString()});
    return std::nullopt;
}

std::string PortListing(const PortDevice& device, const SystemPort* info, std::uint8_t languageId) {
    static constexpr std::string_view kDash = " \xE2\x80\x94 ";  // an em dash between blanks
    std::string text = device.name;
    text += kDash;
    if (device.path.empty()) return text + std::string(Pick(kStatusNoDevice, languageId));
    text += device.path;
    if (info == nullptr) return text;
    std::string about = info->description;
    // Skips a manufacturer the description already contains, so it is not named twice.
    if (!info->manufacturer.empty() && about.find(info->manufacturer) == std::string::npos) {
        about += (about.empty() ? "" : ", ") + info->manufacturer;
    }
    if (info->vendorId && info->productId) {
        char ids[16];
        // Two 16-bit ids take at most four hex digits each, so the text is 11 characters and fits
        // with its terminator.
        std::snprintf(ids, sizeof ids, "(%04x:%04x)", *info->vendorId, *info->productId);
        about += (about.empty() ? "" : " ") + std::string(ids);
    }
    if (!about.empty()) text += std::string(kDash) + about;
    return text;
}

std::map<std::string, std::string> PortListings(const std::vector<PortDevice>& map,
                                                const std::vector<SystemPort>& system,
                                                std::uint8_t languageId) {
    std::map<std::string, std::string> out;
    for (const PortDevice& d : map) {
        // Stays null when no reported device has this path, for example an entry whose device is
        // unplugged; the listing then ends after the path.
        const SystemPort* info = nullptr;
        for (const SystemPort& p : system) {
            if (p.path == d.path) info = &p;
        }
        out[d.name] = PortListing(d, info, languageId);
    }
    return out;
}

// Puts together the entry as written, its place, the cause and the remedy. Language id 1 gives
// Chinese, any other id English.
std::string EmptyPortEntryText(const PortMapEntry& entry, const std::string& settingsFile,
                               std::uint8_t languageId) {
    const bool zh = languageId == 1;
    std::vector<std::string> empty;
    for (const auto& v : entry.emptyVariables) {
        if (std::find(empty.begin(), empty.end(), v) == empty.end()) empty.push_back(v);
    }
    std::string names;
    for (const auto& v : empty) names += (names.empty() ? "" : ", ") + v;

    std::string text = entry.name + "=" + entry.written;
    text += zh ? "（" + settingsFile + " 的 [SerialPorts]）："
               : " ([SerialPorts] in " + settingsFile + "): ";
    if (empty.empty()) {
        text += zh ? "该项为空，没有指定任何设备。" : "the entry is empty and names no device. ";
    } else if (empty.size() > 1) {
        text +=
            zh ? "变量 " + names + " 未设置或为空，因此该项没有指定任何设备。"
               : "the variables " + names + " are not set or empty, so the entry names no device. ";
    } else if (std::getenv(names.c_str()) == nullptr) {
        // With exactly one variable, names is its bare name, so it can be looked up again to tell
        // unset from set but empty.
        text += zh ? "变量 " + names + " 未设置，因此为空，该项没有指定任何设备。"
                   : "the variable " + names +
                         " is not set, so it is empty and the entry names no device. ";
    } else {
        text += zh ? "变量 " + names + " 为空，因此该项没有指定任何设备。"
                   : "the variable " + names + " is empty, so the entry names no device. ";
    }
    text += zh ? "没有向任何端口发送数据。" : "Nothing was sent to any port. ";
    if (empty.empty()) {
        text += zh ? "请在该项中写明设备，例如 " + entry.name + "=/dev/ttyUSB0。"
                   : "Name the device in the entry, for example " + entry.name + "=/dev/ttyUSB0.";
    } else {
        text += zh ? "请在启动程序前设置 " + names + "，或修改该项。"
                   : "Set " + names + " before starting the program, or correct the entry.";
    }
    return text;
}

}  // namespace corvane
