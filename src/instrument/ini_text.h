#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// One "key = value" line of an INI text, with the section it stands in.
struct IniEntry {
    std::string section;
    std::string key;
    std::string value;
    int line = 0;  // 1 for the first line of the text
};

// The lines of an INI text in their order: the instrument profiles and the
// targets file are read through it, so both report a bad line the same way.
struct IniDocument {
    std::vector<IniEntry> entries;
    std::vector<std::pair<std::string, int>> sections;  // name and line, in order

    // Section and key match without regard to case.
    const IniEntry* find(std::string_view section, std::string_view key) const;
    std::vector<const IniEntry*> entriesOf(std::string_view section) const;
};

struct IniError {
    int line = 0;  // 0: the text as a whole
    std::string message;
};

// The largest text read: a profile or a targets file is a few hundred bytes.
inline constexpr std::size_t kMaxIniText = 64 * 1024;

// Reads "[Section]" lines, "key = value" lines (blanks around both trimmed),
// blank lines and comments that start with ';' or '#'. A key before the first
// section, a line that is neither, a key given twice in one section, a
// section given twice, a control character or a text over kMaxIniText is an
// error naming its line.
// Read here rather than by a general INI library: those at hand join an
// indented line to the value before it, cut a value at a blank and ';' (which
// separates SCPI commands), take a key given twice without a word and keep no
// line per entry, while every check of a profile names the line it refuses.
std::optional<IniDocument> ParseIni(std::string_view text, IniError& error);

// Case-insensitive equality of ASCII texts.
bool EqualsNoCase(std::string_view a, std::string_view b);

// A decimal number as the files write it ("4.0", "-100", "1e3"), read the
// same in every locale; nothing for anything else, infinities and NaN included.
std::optional<double> ParseDecimal(std::string_view text);
// A whole number in base ten; nothing for anything else or beyond int.
std::optional<int> ParseWhole(std::string_view text);
// A number written back so that ParseDecimal reads the same value: the
// shortest form ("4", "3.8", "-100").
std::string FormatDecimal(double value);

}  // namespace corvane
