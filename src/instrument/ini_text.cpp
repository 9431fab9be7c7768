/*
 * Reads INI text into a flat list of entries, each with its section, key, value and line number,
 * and converts numbers from and to text. ParseIni gives up at the first fault and reports it with
 * its line. It uses IniDocument::find on the entries gathered so far to refuse a repeated key, so
 * a lookup in a parsed document has at most one match. Section and key names compare without
 * regard to ASCII case, and the number functions do not depend on the locale.
 */
#include "instrument/ini_text.h"

#include <charconv>
#include <cmath>

namespace corvane {

namespace {

std::string_view trim(std::string_view s) {
    // Counting '\r' as blank lets files with CRLF line ends parse like those with plain newlines.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The pointer leads into `entries`, so it holds only while the document lives and that list is not
// changed. The same goes for those from entriesOf, which keep the order of the text.
const IniEntry* IniDocument::find(std::string_view section, std::string_view key) const {
    for (const IniEntry& e : entries) {
        if (EqualsNoCase(e.section, section) && EqualsNoCase(e.key, key)) return &e;
    }
    return nullptr;
}

std::vector<const IniEntry*> IniDocument::entriesOf(std::string_view section) const {
    std::vector<const IniEntry*> out;
    for (const IniEntry& e : entries) {
        if (EqualsNoCase(e.section, section)) out.push_back(&e);
    }
    return out;
}

std::optional<IniDocument> ParseIni(std::string_view text, IniError& error) {
    if (text.size() > kMaxIniText) {
        error = {0, "the file is larger than " + std::to_string(kMaxIniText / 1024) + " KiB"};
        return std::nullopt;
    }
    // A UTF-8 byte order mark, as some editors write it, is not part of the first line.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    IniDocument doc;
    std::string section;
    bool inSection = false;
    int lineNo = 0;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t nl = text.find('\n', at);
        const std::string_view raw =
            text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
        // Going one past the end is what stops the loop, because `at` equal to the size still
        // yields a last, empty line. For "a\n" the lines are "a" and "".
        at = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        for (char c : raw) {
            // The cast matters where char is signed: bytes from 0x80 up would be negative there
            // and fail the test, and UTF-8 text would be refused.
            const auto b = static_cast<unsigned char>(c);
            if ((b < 0x20 && c != '\t' && c != '\r') || b == 0x7F) {
                error = {lineNo, "the line holds a control character"};
                return std::nullopt;
            }
        }
        const std::string_view line = trim(raw);
        // A comment must take the whole line. In "a = 1 ; x" the value is "1 ; x".
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3) {
                error = {lineNo, "a section line must read [Name]"};
                return std::nullopt;
            }
            section = std::string(trim(line.substr(1, line.size() - 2)));
            // The length test above catches "[]", while "[ ]" is empty only after trimming and is
            // caught here.
            if (section.empty()) {
                error = {lineNo, "a section line must read [Name]"};
                return std::nullopt;
            }
            for (const auto& [name, where] : doc.sections) {
                if (EqualsNoCase(name, section)) {
                    error = {lineNo, "section [" + section + "] was already given on line " +
                                         std::to_string(where)};
                    return std::nullopt;
                }
            }
            doc.sections.emplace_back(section, lineNo);
            inSection = true;
            continue;
        }
        // The first '=' splits the line, so "a = b=c" gives the value "b=c". An empty value is
        // accepted, an empty key is not.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            error = {lineNo, "expected [Section] or key = value"};
            return std::nullopt;
        }
        const std::string key(trim(line.substr(0, eq)));
        if (key.empty()) {
            error = {lineNo, "the key before '=' is missing"};
            return std::nullopt;
        }
        if (!inSection) {
            error = {lineNo, "'" + key + "' stands before the first [Section]"};
            return std::nullopt;
        }
        // Only the current section is searched, so the same key may appear again under another
        // one.
        if (const IniEntry* before = doc.find(section, key)) {
            error = {lineNo, "'" + key + "' was already given on line " +
                                 std::to_string(before->line)};
            return std::nullopt;
        }
        doc.entries.push_back({section, key, std::string(trim(line.substr(eq + 1))), lineNo});
    }
    return doc;
}

std::optional<double> ParseDecimal(std::string_view text) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    std::size_t from = 0;
    // from_chars takes no leading '+', so it is stepped over here. In "+-5" the '-' then follows
    // neither the start nor an exponent letter and is refused below.
    if (text[0] == '+') from = 1;
    // Only digits, one sign, a point and an exponent: from_chars alone would
    // also take "inf" and "nan".
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        const bool ok = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' ||
                        ((c == '-' || c == '+') && (i == 0 || text[i - 1] == 'e' || text[i - 1] == 'E'));
        if (!ok) return std::nullopt;
    }
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data() + from, end, value);
    // Stopping before the end means leftover text: "1.2.3" ends after "1.2" and is refused. A
    // value too large for a double, such as "1e999", fails through `ec`.
    if (ec != std::errc{} || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int> ParseWhole(std::string_view text) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    const std::size_t from = text[0] == '+' ? 1 : 0;
    // Without this test "+-5" would be read as -5 once the '+' is skipped.
    if (from == 1 && (text.size() == 1 || text[1] == '-')) return std::nullopt;
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data() + from, end, value);
    // "12.0" is refused because parsing stops at the point, and 2147483648 because it overflows a
    // 32-bit int.
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

std::string FormatDecimal(double value) {
    char buf[64];
    // Without a precision to_chars writes the shortest text that reads back as the same double, so
    // 0.1 gives "0.1". ParseDecimal takes the result for any finite value, exponent forms such as
    // "1e+22" included.
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc{}) return "0";
    return std::string(buf, ptr);
}

}  // namespace corvane
