#pragma once

// Reading JSON text into values that remember the line they start on, so that
// a values file's problems can name their lines. One text may hold several
// top-level values one after another (one row object a line, as
// `corvane-dat export --json` writes).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    int line = 1;
    std::string text;  // a string's value, a number's or a literal's spelling as written
    std::vector<JsonValue> items;   // an array's items, an object's member values
    std::vector<std::string> keys;  // an object's member names, one per item

    const JsonValue* member(std::string_view name) const;
};

struct JsonText {
    std::vector<JsonValue> values;  // every top-level value, in order
    // What is wrong ("'}' expected, found 'x'"), on which line; empty: nothing.
    std::string error;
    int errorLine = 0;
    // A member name found twice in one object (errorLine is the second's line).
    struct Duplicate {
        std::string name;  // at most 60 bytes of it, cut between characters
        int firstLine = 0;
    };
    std::optional<Duplicate> duplicate;
    bool ok() const { return error.empty(); }
};

// Values nest at most this deep; a deeper one is refused ("nested too deeply").
inline constexpr int kMaxJsonDepth = 64;

// Reads every top-level value of a JSON text. Strings may hold bytes that are
// not UTF-8 (a file saved in another encoding): they are kept as they are.
JsonText ReadJson(std::string_view text);

}  // namespace corvane
