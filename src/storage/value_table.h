#pragma once

// The tuning values of an image as a table that a technician can read, share
// and bring back: one row per value of a point editor or value box, in the
// order of the panels, written as CSV or JSON and read back into an image.
// The window's Export and Import, `corvane-dat export` and the report all take
// their rows from here.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/catalogue.h"
#include "model/named_values.h"
#include "model/tuning_image.h"

namespace corvane {

// One value a values file can name: an element of a group's editor array or
// one of its value boxes.
struct ValueSlot {
    const ParameterGroup* group = nullptr;
    const EditorSpec* editor = nullptr;  // with `element`; nullptr for a value box
    int element = -1;
    const ValueBoxSpec* box = nullptr;
    // Its name within the group, as `corvane-dat show` names it: "point 3",
    // "Mod1 point 3", "DQT point 3", "TX", "RX", "TX Power Value", "Nosize(Wide)".
    std::string item;
    int point = -1;   // 0..6 for a point of a group labelled by frequency; -1 otherwise
    int series = 0;   // the value's column on a panel with two per point (Mod2, DQT: 1)
    int minimum = 0;  // what the editor takes
    int maximum = 0;
};

// Every value, in the catalogue's order of the groups; within a group its
// editor elements, then its value boxes. The volume lists, the send-signal
// choice, the band and the carried bytes are not values here.
const std::vector<ValueSlot>& ValueSlots();
// The slot of a group code and item, both without regard to case; nullptr
// when there is none.
const ValueSlot* FindValueSlot(std::string_view group, std::string_view item);

// The value as stored (a word or a byte), and its store: the slot's bytes only.
int StoredValue(const TuningImage& image, const ValueSlot& slot);
void StoreValue(TuningImage& image, const ValueSlot& slot, int value);

struct ValueRow {
    const ValueSlot* slot;
    std::string_view label;  // the point's frequency ("400.225000"); empty without a point
    int value;               // as stored
};

// Every value of the image, in ValueSlots() order. The labels live in `labels`
// (one per point, formatted once for the image's band).
struct ValueTable {
    std::vector<std::string> labels;
    std::vector<ValueRow> rows;
};
ValueTable BuildValueTable(const TuningImage& image);

// One field of a CSV row (RFC 4180): quoted when it holds a comma, a quote or
// a line break. A text a spreadsheet would run as a formula (starting with
// =, +, -, @, a tab or a carriage return) gets a leading ' so that it shows as
// text; a plain number ("-12", "400.225000") is written as it is.
void AppendCsvField(std::string& out, std::string_view field);
// The text of a CSV cell as AppendCsvField wrote it (quotes already removed):
// the leading ' it added is taken off again; a cell that really starts with '
// keeps it.
std::string_view CsvCellText(std::string_view cell);
// A JSON string with its quotes; control characters escaped.
void AppendJsonString(std::string& out, std::string_view text);

enum class ValuesFormat { Csv, Json };

// A values file of an image: the identity texts, then one row per value with
// the group's code and title, the point, its frequency label and the value.
// Titles and the identity's names in the language `languageId` chooses; the
// column names and the JSON keys are always the same.
//   CSV:  "Serial number,ABC12" rows, an empty line, the column header
//         group,title,point,label,value and the rows.
//   JSON: {"identity": {name: text, ...}, "values": [{"group": ..., "title": ...,
//         "point": ..., "label": ..., "value": n}, ...]}, one value a line.
std::string FormatValues(const TuningImage& image, ValuesFormat format, std::uint8_t languageId);

// ---- Reading a values file back ----

// What is wrong with a line of a values file.
enum class ImportIssue {
    TooLarge,      // the file is larger than kMaxValuesFile; number: the limit
    NoValues,      // no value rows at all
    NoHeader,      // CSV without its column header
    HeaderLacks,   // the header has no group, point or value column; text: the column
    FieldCount,    // a row with fewer fields than the header; number: fields, number2: header's
    OpenQuote,     // a quoted CSV field runs to the end of the file
    UnknownGroup,  // text: the group as written
    UnknownPoint,  // text: the group, text2: the point as written
    NotANumber,    // text: the value as written
    OutOfRange,    // text: group and point, text2: the value, number2..3: the range
    Duplicate,     // text: group and point, number: the line that named it first
    BadJson,       // text: what the reader found
    JsonRow,       // a JSON value row that is not an object
    JsonMember,    // text: the member that is missing
    DuplicateKey,  // a JSON object names a member twice; text: the name, number: its first line
};

struct ImportProblem {
    int line = 0;  // 1-based; 0: the file as a whole
    ImportIssue issue;
    std::string text;
    std::string text2;
    long long number = 0;
    long long number2 = 0;
    long long number3 = 0;
};

struct ImportedValue {
    const ValueSlot* slot;
    int value;
    int line;
};

struct ImportResult {
    std::vector<ImportedValue> values;
    std::vector<ImportProblem> problems;  // any: nothing of the file may be applied
    bool ok() const { return problems.empty(); }
};

// A values file is never larger than this; a larger file is refused unread.
inline constexpr std::size_t kMaxValuesFile = 1 << 20;

// Reads a values file: JSON when its first character that is not blank is
// '{' or '[' (the document FormatValues writes, a bare array of rows, or one
// row object a line as `corvane-dat export --json` writes), CSV otherwise
// (rows before the column header are the identity and are skipped; columns are
// found by their names, so `corvane-dat export`'s CSV reads too). Every row
// must name a known group and point once, with a whole number within the
// editor's range; every bad row is reported with its line.
ImportResult ParseValues(std::string_view text);

// Stores the values of a result that is ok(); nothing else of the image changes.
void ApplyValues(TuningImage& image, const std::vector<ImportedValue>& values);

// What is wrong, in a language, with "line N: " before it when it has a line.
std::string ImportProblemText(const ImportProblem& problem, std::uint8_t languageId);

}  // namespace corvane
