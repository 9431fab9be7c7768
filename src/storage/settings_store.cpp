/*
 * Keeps three byte settings as text in a SettingsBackend and falls back to defaults where a stored
 * text is missing or out of range. Reads and writes both go through matchingName first, since a
 * backend finds values by exact name while callers may spell them in another case. That is how
 * ReadAppSettings, asking for "Language", finds what WriteAppSettings stored as "language".
 */
#include "storage/settings_store.h"

#include <cctype>

#include "model/catalogue.h"

namespace corvane {

namespace {

bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // tolower is defined only for EOF and the values of an unsigned char, so a char that may
        // be negative is cast first.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> matchingName(const SettingsBackend& backend, const std::string& key,
                                        const std::string& name) {
    const auto names = backend.valueNames(key);
    if (!names) return std::nullopt;
    // The first match in the backend's order wins if two stored names differ only in case.
    for (const auto& stored : *names) {
        if (sameNameIgnoringCase(stored, name)) return stored;
    }
    return std::nullopt;
}

std::uint8_t readByteSetting(const SettingsBackend& backend, const char* name,
                             std::uint8_t fallback, std::uint8_t highest) {
    const std::string text = ReadRegValue(backend, kSettingsKey, name);
    // An empty text means no usable value, whereas the " " that WriteRegValue stores for an empty
    // text goes on to be read as a number.
    if (text.empty()) return fallback;
    const auto value = NumericValueOfText(text);
    // With highest 6, "6" is kept while "7" and "300" both give the fallback, the second because
    // it fits no byte.
    if (!value || *value > highest) return fallback;
    return *value;
}

}  // namespace

std::string ReadRegValue(const SettingsBackend& backend, const std::string& key,
                         const std::string& name) {
    const auto stored = matchingName(backend, key, name);
    if (!stored) return {};
    const auto v = backend.value(key, *stored);
    if (!v) return {};
    switch (v->kind) {
        case StoredValue::Kind::Text:
        case StoredValue::Kind::ExpandText: {
            const auto zero = v->text.find('\0');
            return zero == std::string::npos ? v->text : v->text.substr(0, zero);
        }
        case StoredValue::Kind::Number32:
            return std::to_string(v->number);
        case StoredValue::Kind::Other:
            return {};
    }
    return {};
}

bool WriteRegValue(SettingsBackend& backend, const std::string& key, const std::string& name,
                   const std::string& text) {
    const auto stored = matchingName(backend, key, name);
    // Updating under the stored spelling keeps a second value that differs only in case from
    // appearing.
    return backend.setText(key, stored ? *stored : name, text.empty() ? std::string(" ") : text);
}

std::optional<std::uint8_t> NumericValueOfText(const std::string& text) {
    const double rounded = RoundHalfEven(LeadingNumber(text));
    // The range is checked after rounding: 255.4 becomes 255 and passes, 255.5 becomes 256 and
    // gives nullopt. The check must precede the cast, which is undefined for a double that does
    // not fit.
    if (rounded < 0.0 || rounded > 255.0) return std::nullopt;
    return static_cast<std::uint8_t>(rounded);
}

std::string TextOfByte(std::uint8_t value) { return std::to_string(value); }

AppSettings ReadAppSettings(const SettingsBackend& backend) {
    AppSettings s;
    s.languageId = readByteSetting(backend, "Language", 0, 1);
    s.gbPort = readByteSetting(backend, "gbPort", 1, 255);
    s.gbBTL = readByteSetting(backend, "gbBTL", 6, 6);
    return s;
}

void WriteAppSettings(SettingsBackend& backend, const AppSettings& settings) {
    (void)WriteRegValue(backend, kSettingsKey, "language", TextOfByte(settings.languageId));
    (void)WriteRegValue(backend, kSettingsKey, "gbPort", TextOfByte(settings.gbPort));
    (void)WriteRegValue(backend, kSettingsKey, "gbBTL", TextOfByte(settings.gbBTL));
}

std::optional<std::vector<std::string>> MemorySettingsBackend::valueNames(
    const std::string& key) const {
    const auto it = m_keys.find(key);
    if (it == m_keys.end()) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& [n, v] : it->second) names.push_back(n);
    return names;
}

std::optional<StoredValue> MemorySettingsBackend::value(const std::string& key,
                                                        const std::string& name) const {
    const auto it = m_keys.find(key);
    if (it == m_keys.end()) return std::nullopt;
    for (const auto& [n, v] : it->second) {
        if (n == name) return v;
    }
    return std::nullopt;
}

bool MemorySettingsBackend::setText(const std::string& key, const std::string& name,
                                    const std::string& text) {
    // Only setText heeds m_readOnly; setValue still stores, so a read-only backend can be filled
    // directly.
    if (m_readOnly) return false;
    setValue(key, name, StoredValue{StoredValue::Kind::Text, text, 0});
    return true;
}

void MemorySettingsBackend::setValue(const std::string& key, const std::string& name,
                                     StoredValue v) {
    // operator[] creates a missing key, so valueNames returns a list for it from then on.
    auto& values = m_keys[key];
    for (auto& [n, existing] : values) {
        if (n == name) {
            existing = std::move(v);
            return;
        }
    }
    values.emplace_back(name, std::move(v));
}

}  // namespace corvane
