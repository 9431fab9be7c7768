#include "portdlg/mod_comm.h"

#include <sys/stat.h>

#include <QSerialPortInfo>
#include <QSettings>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>

namespace corvane {

namespace {

constexpr int kHighestPort = 255;
constexpr int kFirstFreeNumber = 97;

std::optional<int> suffixNumber(const std::string& path, const std::string& prefix) {
    if (path.rfind(prefix, 0) != 0 || path.size() == prefix.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = prefix.size(); i < path.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(path[i]))) return std::nullopt;
        value = value * 10 + (path[i] - '0');
        if (value > 100000) return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<int> RuleNumberOfDevice(const std::string& path) {
    if (auto k = suffixNumber(path, "/dev/ttyS")) return *k + 1;
    if (auto k = suffixNumber(path, "/dev/ttyUSB")) return *k + 33;
    if (auto k = suffixNumber(path, "/dev/ttyACM")) return *k + 65;
    return std::nullopt;
}

std::optional<int> PortNumberOfName(const std::string& name) {
    if (name.size() < 4) return std::nullopt;
    for (int i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[static_cast<std::size_t>(i)])) != "COM"[i]) {
            return std::nullopt;
        }
    }
    int value = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
        value = value * 10 + (name[i] - '0');
        if (value > kHighestPort) return std::nullopt;
    }
    if (value < 1) return std::nullopt;
    return value;
}

std::vector<std::string> RuleDevicesOfNumber(int n) {
    std::vector<std::string> out;
    if (n < 1) return out;
    if (n >= 65) out.push_back("/dev/ttyACM" + std::to_string(n - 65));
    out.push_back("/dev/ttyS" + std::to_string(n - 1));
    if (n >= 33) out.push_back("/dev/ttyUSB" + std::to_string(n - 33));
    return out;
}

std::vector<PortDevice> BuildPortMap(const std::vector<PortMapEntry>& explicitEntries,
                                     const std::vector<std::string>& systemPaths) {
    std::map<int, PortDevice> fromSettings;
    std::set<std::string> claimedPaths;
    for (const auto& e : explicitEntries) {
        const auto n = PortNumberOfName(e.name);
        if (!n || e.path.empty() || fromSettings.count(*n)) continue;
        fromSettings[*n] = PortDevice{*n, "COM" + std::to_string(*n), e.path, true};
        claimedPaths.insert(e.path);
    }
    std::set<int> taken;
    for (const auto& [n, d] : fromSettings) taken.insert(n);

    std::vector<std::string> paths = systemPaths;
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());

    std::map<int, PortDevice> bySystem;
    std::vector<std::string> unnamed;
    for (const auto& p : paths) {
        if (claimedPaths.count(p)) continue;
        const auto n = RuleNumberOfDevice(p);
        if (n && *n <= kHighestPort && !taken.count(*n)) {
            bySystem[*n] = PortDevice{*n, "COM" + std::to_string(*n), p, false};
            taken.insert(*n);
        } else {
            unnamed.push_back(p);
        }
    }
    int next = kFirstFreeNumber;
    for (const auto& p : unnamed) {
        while (next <= kHighestPort && taken.count(next)) ++next;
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

std::string ExpandPath(const std::string& path) {
    std::string out;
    std::size_t i = 0;
    if (!path.empty() && path[0] == '~' && (path.size() == 1 || path[1] == '/')) {
        const char* home = std::getenv("HOME");
        out = home ? home : "";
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
            if (close == std::string::npos) {
                out.append(path, i, std::string::npos);
                break;
            }
            name = path.substr(j + 1, close - j - 1);
            j = close + 1;
        } else {
            while (j < path.size() &&
                   (std::isalnum(static_cast<unsigned char>(path[j])) || path[j] == '_')) {
                name.push_back(path[j++]);
            }
        }
        if (name.empty()) {
            out.push_back('$');
            ++i;
            continue;
        }
        const char* value = std::getenv(name.c_str());
        if (value) out += value;
        i = j;
    }
    return out;
}

std::vector<PortMapEntry> ReadPortMapEntries(QSettings& settings) {
    std::vector<PortMapEntry> entries;
    settings.sync();
    settings.beginGroup("SerialPorts");
    for (const QString& key : settings.childKeys()) {
        entries.push_back(
            {key.toStdString(), ExpandPath(settings.value(key).toString().toStdString())});
    }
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

std::vector<std::string> EnumSerialPorts(QSettings& settings) {
    return PortNames(BuildPortMap(ReadPortMapEntries(settings), SystemSerialPorts()));
}

std::optional<std::string> ResolvePort(std::uint8_t n, QSettings& settings, std::string& why) {
    // Every run resolves its port, and asking the system for its serial ports
    // takes milliseconds: an explicit entry, or the device the fixed rule
    // names, is answered without that scan whenever the full map would give
    // the same device.
    const auto entries = ReadPortMapEntries(settings);
    const auto byEntries = BuildPortMap(entries, {});
    for (const auto& d : byEntries) {
        if (d.number == n) return d.path;
    }
    // The devices the rule could give n, in the path order in which the map
    // hands out numbers: the first one present takes it.
    for (const auto& candidate : RuleDevicesOfNumber(n)) {
        bool claimed = false;
        for (const auto& d : byEntries) claimed = claimed || d.path == candidate;
        struct stat st {};
        if (claimed || ::stat(candidate.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
        return candidate;
    }
    const auto map = BuildPortMap(entries, SystemSerialPorts());
    for (const auto& d : map) {
        if (d.number == n) return d.path;
    }
    why = "COM" + std::to_string(n) +
          ": no such serial port on this computer. Check that the cable is plugged in and "
          "choose the port again under Setup > Communication Port; a device the list does not "
          "show can be named in the [SerialPorts] group of " +
          settings.fileName().toStdString() + " (for example COM" + std::to_string(n) +
          "=/dev/ttyUSB0).";
    return std::nullopt;
}

}  // namespace corvane
