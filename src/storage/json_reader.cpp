#include "storage/json_reader.h"

#include <cstddef>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>

namespace corvane {

const JsonValue* JsonValue::member(std::string_view name) const {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == name) return &items[i];
    }
    return nullptr;
}

namespace {

// The library takes only well-formed UTF-8 without control characters in
// strings, while a values file may have been saved in another encoding or
// hold a tab in a title (neither of which is read). So the text is handed
// over with each byte from 0x80 up, and each control character inside a
// string but the line break, as the UTF-8 form of a private-use code point
// (U+10FF00 + the byte), and the strings the library gives back are turned
// into the file's bytes again (fileBytes).
class HandedBytes {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    HandedBytes() = default;
    // `lastRead` follows the byte of the text the library read last.
    HandedBytes(const char* at, const char** lastRead) : m_at(at), m_lastRead(lastRead) {}

    char operator*() const {
        const auto b = static_cast<unsigned char>(*m_at);
        if (!stood(b)) return *m_at;
        switch (m_part) {
            case 0:
                return static_cast<char>(0xF4);
            case 1:
                return static_cast<char>(0x8F);
            case 2:
                return static_cast<char>(0xBC | (b >> 6));
            default:
                return static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    HandedBytes& operator++() {
        if (m_lastRead != nullptr) *m_lastRead = m_at;
        const auto b = static_cast<unsigned char>(*m_at);
        if (stood(b) && m_part < 3) {
            ++m_part;
            return *this;
        }
        m_part = 0;
        ++m_at;
        // Whether the next byte is inside a string; the library checks the
        // grammar, this only follows its quotes.
        if (m_escaped) {
            m_escaped = false;
        } else if (b == '"') {
            m_inString = !m_inString;
        } else if (b == '\\' && m_inString) {
            m_escaped = true;
        }
        return *this;
    }
    HandedBytes operator++(int) {
        HandedBytes before = *this;
        ++*this;
        return before;
    }
    bool operator==(const HandedBytes& other) const {
        return m_at == other.m_at && m_part == other.m_part;
    }
    bool operator!=(const HandedBytes& other) const { return !(*this == other); }

  private:
    // Whether a byte is handed over as a private-use code point.
    bool stood(unsigned char b) const {
        return b >= 0x80 || (m_inString && !m_escaped && b < 0x20 && b != '\n');
    }

    const char* m_at = nullptr;
    int m_part = 0;
    bool m_inString = false;
    bool m_escaped = false;
    const char** m_lastRead = nullptr;
};

std::string fileBytes(std::string s) {
    if (s.find('\xF4') == std::string::npos) return s;
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
        if (at(0) == 0xF4 && i + 3 < s.size() && at(1) == 0x8F && (at(2) & 0xFC) == 0xBC) {
            out.push_back(static_cast<char>(((at(2) & 0x03) << 6) | (at(3) & 0x3F)));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// A name as a message shows it: at most 60 bytes, cut between characters.
std::string shortened(const std::string& name) {
    constexpr std::size_t kShown = 60;
    if (name.size() <= kShown) return name;
    std::size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut) + "...";
}

// Builds the values from the library's events. The library checks the
// grammar; the builder follows the text along with it (each event's token is
// found again in the text) for the lines, the spelling of numbers and the
// words of a message that says what is wrong where.
class Builder {
  public:
    using json = nlohmann::json;

    Builder(std::string_view text, JsonText& out) : m_text(text), m_out(out) {}

    // Reads one top-level value from where the last one ended; false when the
    // text holds no more or a problem was found.
    bool readNext() {
        while (m_at < m_text.size() && blank(m_text[m_at])) ++m_at;
        if (m_at >= m_text.size()) return false;
        m_after = After::Start;
        const char* begin = m_text.data() + m_at;
        const char* end = m_text.data() + m_text.size();
        m_lastRead = begin;
        const bool read =
            json::sax_parse(HandedBytes(begin, &m_lastRead), HandedBytes(end, nullptr), this,
                            nlohmann::json::input_format_t::json, false);
        if (!read && m_out.ok()) fail(m_at, "unexpected '" + std::string(1, m_text[m_at]) + "'");
        return read && m_out.ok();
    }

    // ---- The library's events ----
    bool null() { return scalar(JsonValue::Type::Null, 4); }
    bool boolean(bool value) { return scalar(JsonValue::Type::Bool, value ? 4 : 5); }
    bool number_integer(json::number_integer_t) { return number(); }
    bool number_unsigned(json::number_unsigned_t) { return number(); }
    bool number_float(json::number_float_t, const json::string_t&) { return number(); }
    bool string(json::string_t& value) {
        const std::size_t start = tokenStart();
        if (!enter(start)) return false;
        JsonValue v;
        v.type = JsonValue::Type::String;
        v.line = lineAt(start);
        v.text = fileBytes(std::move(value));
        m_at = stringEnd(start);
        add(std::move(v));
        return true;
    }
    bool binary(json::binary_t&) { return false; }  // not in JSON text
    bool start_object(std::size_t) { return open(JsonValue::Type::Object); }
    bool start_array(std::size_t) { return open(JsonValue::Type::Array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(json::string_t& name) {
        const std::size_t start = tokenStart();
        const int line = lineAt(start);
        m_at = stringEnd(start);
        std::string key = fileBytes(std::move(name));
        // Each name once per object: a reader that kept only the first or only
        // the last of two would import something the file does not clearly say.
        if (const auto [it, added] = m_names.back().emplace(key, line); !added) {
            m_out.duplicate = JsonText::Duplicate{shortened(key), it->second};
            return fail(start, "a member named twice");
        }
        m_open.back()->keys.push_back(std::move(key));
        m_after = After::Key;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        bool separated = false;
        const std::size_t at = tokenStart(&separated);
        const bool ends = at >= m_text.size();
        const std::string found = ends ? std::string() : std::string(1, m_text[at]);
        const std::string what = e.what();
        const auto says = [&what](const char* words) {
            return what.find(words) != std::string::npos;
        };
        const auto expected = [&](char c) {
            return fail(at, ends ? std::string("'") + c + "' expected, the text ends"
                                 : std::string("'") + c + "' expected, found '" + found + "'");
        };
        const auto badString = [&] {
            if (says("control character U+000A")) return fail(at, "a line break inside a string");
            if (says("forbidden character after backslash")) {
                const char escape = *m_lastRead;
                if (escape == '\\' && m_lastRead + 1 == m_text.data() + m_text.size())
                    return fail(at, "a string does not end");
                return fail(at, std::string("unknown escape \\") + escape);
            }
            if (says("4 hex digits")) return fail(at, "four hex digits expected after \\u");
            if (says("surrogate")) return fail(at, "half of a character in a \\u escape");
            return fail(at, "a string does not end");
        };
        const auto badValue = [&] {
            if (ends) return fail(at, "a value expected, the text ends");
            if (found == "\"") return badString();
            if (found == "-" || digit(found[0])) {
                if (says("after '.'")) return fail(at, "a digit expected after '.'");
                if (says("exponent")) return fail(at, "a digit expected in the exponent");
                return fail(at, "a digit expected");
            }
            return fail(at, "unexpected '" + found + "'");
        };
        const auto badName = [&] {
            if (found == "\"") return badString();
            return fail(at, "a member name expected");
        };
        // A number beyond what a double holds ("1e999") is refused by the library.
        if (e.id == kNumberOverflow && !ends) {
            const std::string number(m_text.substr(at, numberEnd(at) - at));
            return fail(at, "the number " + number + " is too large");
        }
        const JsonValue* in = m_open.empty() ? nullptr : m_open.back();
        const bool inObject = in != nullptr && in->type == JsonValue::Type::Object;
        switch (m_after) {
            case After::Start:
                return badValue();
            case After::Open:
                return inObject ? badName() : badValue();
            case After::Key:
                return separated ? badValue() : expected(':');
            case After::Value:
                if (separated) return inObject ? badName() : badValue();
                // The library ends a number at a leading zero ("07" is 0, then 7).
                if (at == m_at && !ends && digit(found[0]) && m_lastWasNumber)
                    return fail(at, "a leading zero in a number");
                return expected(inObject ? '}' : ']');
        }
        return badValue();
    }

  private:
    // The library's exception id of a number it cannot hold.
    static constexpr int kNumberOverflow = 406;

    // What the last token was, which says what may stand between it and the next.
    enum class After { Start, Open, Key, Value };

    // Where the next token starts: after blanks and the separator that may
    // stand here (':' after a name, ',' after a member or an item).
    std::size_t tokenStart(bool* separated = nullptr) const {
        std::size_t at = m_at;
        while (at < m_text.size() && blank(m_text[at])) ++at;
        const char separator =
            m_after == After::Key ? ':' : (m_after == After::Value && !m_open.empty() ? ',' : 0);
        if (separator != 0 && at < m_text.size() && m_text[at] == separator) {
            ++at;
            while (at < m_text.size() && blank(m_text[at])) ++at;
            if (separated != nullptr) *separated = true;
        }
        return at;
    }

    int lineAt(std::size_t at) {
        if (at < m_lineCounted) {
            m_lineCounted = 0;
            m_line = 1;
        }
        for (; m_lineCounted < at && m_lineCounted < m_text.size(); ++m_lineCounted) {
            if (m_text[m_lineCounted] == '\n') ++m_line;
        }
        return m_line;
    }

    // Past the closing quote of the string that starts at `at` (which the
    // library has read as one).
    std::size_t stringEnd(std::size_t at) const {
        ++at;
        while (at < m_text.size() && m_text[at] != '"') at += m_text[at] == '\\' ? 2 : 1;
        return at + 1;
    }

    // Past the number that starts at `at`: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    std::size_t numberEnd(std::size_t at) const {
        const auto digits = [&] {
            while (at < m_text.size() && digit(m_text[at])) ++at;
        };
        if (m_text[at] == '-') ++at;
        if (m_text[at] == '0') {
            ++at;
        } else {
            digits();
        }
        if (at < m_text.size() && m_text[at] == '.') {
            ++at;
            digits();
        }
        if (at < m_text.size() && (m_text[at] == 'e' || m_text[at] == 'E')) {
            ++at;
            if (at < m_text.size() && (m_text[at] == '+' || m_text[at] == '-')) ++at;
            digits();
        }
        return at;
    }

    bool fail(std::size_t at, std::string what) {
        m_out.errorLine = lineAt(std::min(at, m_text.size()));
        m_out.error = std::move(what);
        return false;
    }

    // A value starts at `at`: false when it lies deeper than values may.
    bool enter(std::size_t at) {
        if (m_open.size() > static_cast<std::size_t>(kMaxJsonDepth))
            return fail(at, "nested too deeply");
        return true;
    }

    JsonValue& add(JsonValue v) {
        m_after = After::Value;
        m_lastWasNumber = v.type == JsonValue::Type::Number;
        if (m_open.empty()) return m_out.values.emplace_back(std::move(v));
        return m_open.back()->items.emplace_back(std::move(v));
    }

    bool scalar(JsonValue::Type type, std::size_t length) {
        const std::size_t start = tokenStart();
        if (!enter(start)) return false;
        JsonValue v;
        v.type = type;
        v.line = lineAt(start);
        v.text = std::string(m_text.substr(start, length));
        m_at = start + length;
        add(std::move(v));
        return true;
    }

    bool number() {
        const std::size_t start = tokenStart();
        if (!enter(start)) return false;
        const std::size_t end = numberEnd(start);
        JsonValue v;
        v.type = JsonValue::Type::Number;
        v.line = lineAt(start);
        v.text = std::string(m_text.substr(start, end - start));
        m_at = end;
        add(std::move(v));
        return true;
    }

    bool open(JsonValue::Type type) {
        const std::size_t start = tokenStart();
        if (!enter(start)) return false;
        JsonValue v;
        v.type = type;
        v.line = lineAt(start);
        m_at = start + 1;
        JsonValue& added = add(std::move(v));
        m_open.push_back(&added);
        if (type == JsonValue::Type::Object) m_names.emplace_back();
        m_after = After::Open;
        return true;
    }

    bool close() {
        m_at = tokenStart() + 1;
        if (m_open.back()->type == JsonValue::Type::Object) m_names.pop_back();
        m_open.pop_back();
        m_after = After::Value;
        m_lastWasNumber = false;
        return true;
    }

    std::string_view m_text;
    JsonText& m_out;
    std::size_t m_at = 0;  // where the last token handled ends
    After m_after = After::Start;
    // The arrays and objects still open, innermost last; each is the last
    // value of the one before it, so the pointers stay valid while it is open.
    std::vector<JsonValue*> m_open;
    std::vector<std::map<std::string, int, std::less<>>> m_names;  // per open object: name, line
    bool m_lastWasNumber = false;  // the last token handled was a number
    const char* m_lastRead = nullptr;
    std::size_t m_lineCounted = 0;
    int m_line = 1;
};

}  // namespace

JsonText ReadJson(std::string_view text) {
    JsonText out;
    Builder builder(text, out);
    while (builder.readNext()) {
    }
    if (!out.ok()) out.values.clear();
    return out;
}

}  // namespace corvane
