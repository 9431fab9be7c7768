#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// Where the three settings live: one key that holds named values. Value names
// are matched without regard to case by the store, not by the backend.
inline constexpr const char* kSettingsKey = "SoftWare\\Corvane\\Corvane Tune";

// A stored value as the backend holds it.
struct StoredValue {
    enum class Kind { Text, ExpandText, Number32, Other };
    Kind kind = Kind::Text;
    std::string text;          // Text, ExpandText
    std::uint32_t number = 0;  // Number32
};

// The storage under the settings store: a set of keys, each holding named values.
class SettingsBackend {
public:
    virtual ~SettingsBackend() = default;
    // Names of the values under `key` exactly as stored; nullopt when the key
    // cannot be opened (it does not exist).
    virtual std::optional<std::vector<std::string>> valueNames(const std::string& key) const = 0;
    // The value stored under exactly `name`; nullopt when it cannot be read.
    virtual std::optional<StoredValue> value(const std::string& key,
                                             const std::string& name) const = 0;
    // Stores a text value under exactly `name`, creating the key if needed.
    virtual bool setText(const std::string& key, const std::string& name,
                         const std::string& text) = 0;
};

// Text of the value whose name matches `name` without regard to case: the
// characters up to the first zero of a text value, the decimal digits of a
// 32-bit number, and the empty text for every other type, a missing value or
// a key that cannot be opened.
std::string ReadRegValue(const SettingsBackend& backend, const std::string& key,
                         const std::string& name);

// Stores `text` as a text value. An existing value whose name matches without
// regard to case is updated under its own name; otherwise a value named
// `name` is created. An empty text is stored as " ".
bool WriteRegValue(SettingsBackend& backend, const std::string& key, const std::string& name,
                   const std::string& text);

// The numeric value of a stored text as a byte: the leading number after
// leading blanks, rounded (halves to even); a text that does not begin with a
// number gives 0. nullopt when the number does not fit a byte.
std::optional<std::uint8_t> NumericValueOfText(const std::string& text);

// Decimal digits of a byte, no sign, no leading zeros or blanks.
std::string TextOfByte(std::uint8_t value);

// The three settings that outlive the program.
struct AppSettings {
    std::uint8_t languageId = 0;  // 0 English, 1 Chinese
    std::uint8_t gbPort = 1;      // n of COMn
    std::uint8_t gbBTL = 6;       // position in the port dialog's baud list, 0..6
};

// Reads "Language", "gbPort", "gbBTL". An empty text gives the default; a
// number that does not fit a byte, a language other than 0 and 1, or a baud
// position beyond the list's seven entries also gives the default.
AppSettings ReadAppSettings(const SettingsBackend& backend);

// Writes "language", "gbPort", "gbBTL" in that order; results are not looked at.
void WriteAppSettings(SettingsBackend& backend, const AppSettings& settings);

// A backend in memory, for tests and for running without a settings file.
class MemorySettingsBackend : public SettingsBackend {
public:
    std::optional<std::vector<std::string>> valueNames(const std::string& key) const override;
    std::optional<StoredValue> value(const std::string& key,
                                     const std::string& name) const override;
    bool setText(const std::string& key, const std::string& name,
                 const std::string& text) override;
    void setValue(const std::string& key, const std::string& name, StoredValue v);
    // Makes every write fail, as a settings file without write permission does.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

private:
    std::map<std::string, std::vector<std::pair<std::string, StoredValue>>> m_keys;
    bool m_readOnly = false;
};

}  // namespace corvane
