/*
 * Writes an image's values out as CSV or JSON and reads such files back. Both directions rest on
 * one list, ValueSlots, whose elements the table rows and imported values point to. FormatValues
 * works from BuildValueTable; ParseValues picks a reader by the first character that is not blank,
 * and both readers hand their rows to RowChecker, which finds the slot, checks the number and
 * collects problems. Parsing touches no image: ApplyValues is a separate step. CsvCellText undoes
 * the leading quote that AppendCsvField adds, so the two must keep using the same test.
 */
#include "storage/value_table.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>

#include "model/scoped_groups.h"
#include "storage/csv_reader.h"
#include "storage/json_reader.h"
#include "text/exchange_texts.h"

namespace corvane {

namespace {

// Changes ASCII letters only and ignores the locale, so the bytes of a UTF-8 character are
// compared exactly in sameText.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // A '\r' is dropped at the end only, so a last cell that still carries one from a CR LF line
    // end matches its name.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The values a file names: the editors' elements and the value boxes.
std::vector<ValueSlot> buildSlots() {
    std::vector<ValueSlot> slots;
    for (const NamedValue& v : ImageValues()) {
        const bool editor = v.role == ValueRole::Editor;
        if (!editor && v.role != ValueRole::ValueBox) continue;
        ValueSlot s;
        s.group = v.group;
        s.editor = editor ? &v.group->editor : nullptr;
        // -1 stands for no element. StoredValue and StoreValue look at box first and use editor
        // and element only when it is null.
        s.element = editor ? v.element : -1;
        s.box = v.box;
        s.item = v.itemEn;
        s.point = v.point;
        s.series = v.series;
        s.minimum = v.minimum;
        s.maximum = v.maximum;
        slots.push_back(std::move(s));
    }
    return slots;
}

std::string slotName(const ValueSlot& slot) {
    return std::string(slot.group->code) + " " + slot.item;
}

// ---- Checking the rows ----

// Checks rows one by one and collects what they name.
class RowChecker {
  public:
    explicit RowChecker(ImportResult& result) : m_result(result) {}

    void problem(int line, ImportIssue issue, std::string text = {}, std::string text2 = {},
                 long long number = 0, long long number2 = 0, long long number3 = 0) {
        m_result.problems.push_back(
            {line, issue, std::move(text), std::move(text2), number, number2, number3});
    }

    // `value` is nullopt when the row's value is not a number at all; then
    // `valueText` is what stands there.
    void row(int line, std::string_view group, std::string_view item, std::string_view valueText,
             bool valueIsText) {
        // Counted before any check, so a file whose rows are all refused still has rows and does
        // not also get NoValues.
        ++m_rows;
        group = trimmed(group);
        item = trimmed(item);
        bool knownGroup = false;
        for (const ValueSlot& s : ValueSlots())
            knownGroup = knownGroup || sameText(s.group->code, group);
        if (!knownGroup) return problem(line, ImportIssue::UnknownGroup, std::string(group));
        // The group is checked on its own first, so that an unknown group and an unknown point in
        // a known group get different messages.
        const ValueSlot* slot = FindValueSlot(group, item);
        if (slot == nullptr) {
            return problem(line, ImportIssue::UnknownPoint, std::string(FindGroupCode(group)),
                           std::string(item));
        }
        const std::string_view v = trimmed(valueText);
        long long value = 0;
        const char* first = v.data();
        const char* last = v.data() + v.size();
        // from_chars takes a '-' but no '+', so the plus sign is stepped over here.
        if (!v.empty() && *first == '+') ++first;
        const auto [end, ec] = std::from_chars(first, last, value);
        // Digits too many for a long long are still a number: from_chars then reports
        // result_out_of_range with end past the last digit. So 99999999999999999999 is OutOfRange,
        // while 12.5, where reading stops at the '.', is NotANumber.
        const bool tooLong = ec == std::errc::result_out_of_range && end == last;
        if (valueIsText || v.empty() || (ec != std::errc() && !tooLong) || end != last) {
            return problem(line, ImportIssue::NotANumber, std::string(v));
        }
        // On overflow from_chars leaves value at 0, which may lie within the slot's range, so
        // tooLong has to be tested as well.
        if (tooLong || value < slot->minimum || value > slot->maximum) {
            return problem(line, ImportIssue::OutOfRange, slotName(*slot), std::string(v), 0,
                           slot->minimum, slot->maximum);
        }
        const auto [it, added] = m_firstLine.emplace(slot, line);
        if (!added) return problem(line, ImportIssue::Duplicate, slotName(*slot), {}, it->second);
        m_result.values.push_back({slot, static_cast<int>(value), line});
    }

    int rows() const { return m_rows; }

  private:
    static std::string_view FindGroupCode(std::string_view group) {
        for (const ValueSlot& s : ValueSlots()) {
            if (sameText(s.group->code, group)) return s.group->code;
        }
        return group;
    }

    ImportResult& m_result;
    std::map<const ValueSlot*, int> m_firstLine;
    int m_rows = 0;
};

void parseCsv(std::string_view text, ImportResult& result) {
    RowChecker check(result);
    CsvText csv = ReadCsv(text);
    if (!csv.ok()) return check.problem(csv.openQuoteLine, ImportIssue::OpenQuote);
    // The cells' texts as the export wrote them; a record of blank cells is no row.
    std::vector<CsvRecord> records;
    for (CsvRecord& rec : csv.records) {
        bool blank = true;
        for (std::string& f : rec.fields) {
            f = std::string(CsvCellText(f));
            blank = blank && trimmed(f).empty();
        }
        if (!blank) records.push_back(std::move(rec));
    }
    // records.size() stands for "not found"; any other value ends the outer loop, so the first
    // record with a cell "group" is the header. Records before it, such as the identity lines
    // FormatValues writes, are passed over without a message.
    std::size_t headerAt = records.size();
    for (std::size_t r = 0; r < records.size() && headerAt == records.size(); ++r) {
        for (const std::string& f : records[r].fields) {
            if (sameText(trimmed(f), "group")) headerAt = r;
        }
    }
    if (headerAt == records.size()) return check.problem(0, ImportIssue::NoHeader);
    const CsvRecord& header = records[headerAt];
    auto column = [&](std::string_view name) -> std::optional<std::size_t> {
        for (std::size_t c = 0; c < header.fields.size(); ++c) {
            if (sameText(trimmed(header.fields[c]), name)) return c;
        }
        return std::nullopt;
    };
    // The header was chosen for having a "group" cell, so group is always set and can be
    // dereferenced below without a test.
    const auto group = column("group");
    const auto point = column("point");
    const auto value = column("value");
    for (const auto& [index, name] : {std::pair{point, "point"}, std::pair{value, "value"}}) {
        if (!index) check.problem(header.line, ImportIssue::HeaderLacks, name);
    }
    if (!point || !value) return;
    for (std::size_t r = headerAt + 1; r < records.size(); ++r) {
        const CsvRecord& rec = records[r];
        // A longer record is accepted and its extra cells are not read; a shorter one is refused,
        // which keeps the three column indexes below within rec.fields.
        if (rec.fields.size() < header.fields.size()) {
            check.problem(rec.line, ImportIssue::FieldCount, {}, {},
                          static_cast<long long>(rec.fields.size()),
                          static_cast<long long>(header.fields.size()));
            continue;
        }
        check.row(rec.line, rec.fields[*group], rec.fields[*point], rec.fields[*value], false);
    }
    if (check.rows() == 0 && result.problems.empty()) check.problem(0, ImportIssue::NoValues);
}

std::string jsonText(const JsonValue& v) { return v.text; }

void parseJson(std::string_view text, ImportResult& result) {
    RowChecker check(result);
    const JsonText json = ReadJson(text);
    if (!json.ok()) {
        if (const auto& twice = json.duplicate) {
            return check.problem(json.errorLine, ImportIssue::DuplicateKey, twice->name, {},
                                 twice->firstLine);
        }
        return check.problem(json.errorLine, ImportIssue::BadJson, json.error);
    }
    const std::vector<JsonValue>& top = json.values;
    // Rows come from one of three places: a lone array, the "values" array of a lone object, or
    // the top-level values themselves. A lone object without "values" is taken as a row, so a file
    // of one row object a line also works when it has just one.
    const std::vector<JsonValue>* rows = &top;
    if (top.size() == 1 && top[0].type == JsonValue::Type::Array) {
        rows = &top[0].items;
    } else if (top.size() == 1 && top[0].type == JsonValue::Type::Object) {
        if (const JsonValue* values = top[0].member("values")) {
            if (values->type != JsonValue::Type::Array) {
                return check.problem(values->line, ImportIssue::JsonRow);
            }
            rows = &values->items;
        }
    }
    for (const JsonValue& row : *rows) {
        if (row.type != JsonValue::Type::Object) {
            check.problem(row.line, ImportIssue::JsonRow);
            continue;
        }
        const JsonValue* group = row.member("group");
        const JsonValue* point = row.member("point");
        const JsonValue* value = row.member("value");
        bool complete = true;
        for (const auto& [m, name] :
             {std::pair{group, "group"}, std::pair{point, "point"}, std::pair{value, "value"}}) {
            if (m == nullptr) {
                check.problem(row.line, ImportIssue::JsonMember, name);
                complete = false;
            }
        }
        if (!complete) continue;
        // A value in quotes, such as "12", is refused as NotANumber although its digits would
        // parse, since only the JSON type Number passes.
        check.row(row.line, jsonText(*group), jsonText(*point), jsonText(*value),
                  value->type != JsonValue::Type::Number);
    }
    if (check.rows() == 0 && result.problems.empty()) check.problem(0, ImportIssue::NoValues);
}

std::string number(long long n) { return std::to_string(n); }

}  // namespace

const std::vector<ValueSlot>& ValueSlots() {
    // Table rows, imported values and RowChecker's map hold addresses of this vector's elements,
    // so they may be used only as long as the cached vector stays as it is.
    static GroupTableCache<std::vector<ValueSlot>> slots;
    return slots.get(buildSlots);
}

const ValueSlot* FindValueSlot(std::string_view group, std::string_view item) {
    // The item is matched against the English item name whatever language the file's titles are
    // in, so exports in both languages use the same point names.
    for (const ValueSlot& s : ValueSlots()) {
        if (sameText(s.group->code, group) && sameText(s.item, item)) return &s;
    }
    return nullptr;
}

int StoredValue(const TuningImage& image, const ValueSlot& slot) {
    if (slot.box != nullptr) return image.byte(static_cast<std::size_t>(slot.box->offset));
    return EditorStoredValue(image, *slot.editor, slot.element);
}

void StoreValue(TuningImage& image, const ValueSlot& slot, int value) {
    if (slot.box != nullptr) {
        // The cast keeps only the low eight bits, so value must be 0 to 255 here; RowChecker::row
        // has held imported values against the slot's minimum and maximum.
        image.setByte(static_cast<std::size_t>(slot.box->offset), static_cast<std::uint8_t>(value));
        return;
    }
    StoreEditorValue(image, *slot.editor, slot.element, value);
}

ValueTable BuildValueTable(const TuningImage& image) {
    ValueTable table;
    const double lower = ImageBandLowerMhz(image);
    table.labels.reserve(kPoints);
    // All labels are stored before the first row takes a view of one; adding a label later could
    // move the strings and leave the rows' views dangling.
    for (int p = 0; p < kPoints; ++p) table.labels.push_back(PointLabel(lower, p));
    const std::vector<ValueSlot>& slots = ValueSlots();
    table.rows.reserve(slots.size());
    for (const ValueSlot& s : slots) {
        const std::string_view label =
            s.point >= 0 ? std::string_view(table.labels[static_cast<std::size_t>(s.point)])
                         : std::string_view();
        table.rows.push_back({&s, label, StoredValue(image, s)});
    }
    return table;
}

namespace {

// A spreadsheet takes a cell that starts with one of these for a formula.
bool opensAFormula(char c) {
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// A decimal number with an optional sign ("-12", "+3.5"), which a spreadsheet
// reads as the number it is.
bool plainNumber(std::string_view s) {
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
    const auto digits = [&s] {
        std::size_t n = 0;
        while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
        s.remove_prefix(n);
        return n > 0;
    };
    // Digits are needed before the point and, if there is one, after it: ".5", "3." and a lone "-"
    // are no plain numbers, so "-.5" gets a quote from guarded.
    if (!digits()) return false;
    if (!s.empty() && s.front() == '.') {
        s.remove_prefix(1);
        if (!digits()) return false;
    }
    return s.empty();
}

// Whether a cell is written with a leading quote: it opens a formula, after
// any quotes of its own (so that a text that really starts with a quote before
// such a character reads back as it was), and is not a plain number.
bool guarded(std::string_view cell) {
    std::size_t quotes = 0;
    while (quotes < cell.size() && cell[quotes] == '\'') ++quotes;
    if (quotes == cell.size() || !opensAFormula(cell[quotes])) return false;
    // "=A1" is written as "'=A1", and a text that is itself "'=A1" as "''=A1", so the two stay
    // apart. "-12" is a plain number and stays bare.
    return quotes > 0 || !plainNumber(cell);
}

}  // namespace

void AppendCsvField(std::string& out, std::string_view field) {
    const bool guard = guarded(field);
    bool plain = true;
    for (char c : field) plain = plain && c != ',' && c != '"' && c != '\r' && c != '\n';
    if (plain) {
        if (guard) out += '\'';
        out += field;
        return;
    }
    out += '"';
    // The guard goes inside the quotes, which a spreadsheet removes before it looks at the first
    // character: =A,1 is written "'=A,1".
    if (guard) out += '\'';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::string_view CsvCellText(std::string_view cell) {
    // The quote goes only if AppendCsvField would have put it before the rest of the cell: "'=A1"
    // gives "=A1", while "'abc" and "'-12" keep theirs.
    if (!cell.empty() && cell.front() == '\'' && guarded(cell.substr(1))) cell.remove_prefix(1);
    return cell;
}

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters; as unsigned they are copied unchanged.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    out += '"';
}

namespace {

// The columns of a value's row in the values' file, in their order: the names
// of the CSV header and the members of a JSON value; the last one, the value,
// is a number, the others texts.
constexpr std::array<std::string_view, 5> kValueColumns{"group", "title", "point", "label",
                                                        "value"};

}  // namespace

std::string FormatValues(const TuningImage& image, ValuesFormat format, std::uint8_t languageId) {
    const ValueTable table = BuildValueTable(image);
    std::string out;
    out.reserve(64 * table.rows.size() + 512);
    // The texts of a row, in the order of kValueColumns.
    const auto texts = [&](const ValueRow& r) {
        const ValueSlot& s = *r.slot;
        return std::array<std::string_view, kValueColumns.size() - 1>{
            s.group->code, languageId == 1 ? s.group->titleZh : s.group->titleEn, s.item, r.label};
    };
    if (format == ValuesFormat::Csv) {
        for (std::size_t i = 0; i < kInfoFields.size(); ++i) {
            AppendCsvField(out, Pick(kInfoFieldNames[i], languageId));
            out += ',';
            AppendCsvField(out, InfoFieldText(image, kInfoFields[i]));
            out += '\n';
        }
        out += '\n';
        for (const std::string_view name : kValueColumns) {
            out += name;
            out += name == kValueColumns.back() ? '\n' : ',';
        }
        for (const ValueRow& r : table.rows) {
            for (const std::string_view text : texts(r)) {
                AppendCsvField(out, text);
                out += ',';
            }
            out += std::to_string(r.value);
            out += '\n';
        }
        return out;
    }
    out += "{\n  \"identity\": {\n";
    for (std::size_t i = 0; i < kInfoFields.size(); ++i) {
        out += "    ";
        AppendJsonString(out, Pick(kInfoFieldNames[i], languageId));
        out += ": ";
        AppendJsonString(out, InfoFieldText(image, kInfoFields[i]));
        out += i + 1 < kInfoFields.size() ? ",\n" : "\n";
    }
    out += "  },\n  \"values\": [\n";
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const ValueRow& r = table.rows[i];
        const auto cells = texts(r);
        out += "    {";
        for (std::size_t c = 0; c < kValueColumns.size(); ++c) {
            if (c > 0) out += ", ";
            AppendJsonString(out, kValueColumns[c]);
            out += ": ";
            // cells has one entry fewer than there are columns. The index past its end is the
            // value column, written without quotes because parseJson refuses a quoted value.
            if (c < cells.size()) {
                AppendJsonString(out, cells[c]);
            } else {
                out += std::to_string(r.value);
            }
        }
        out += i + 1 < table.rows.size() ? "},\n" : "}\n";
    }
    out += "  ]\n}\n";
    return out;
}

ImportResult ParseValues(std::string_view text) {
    ImportResult result;
    if (text.size() > kMaxValuesFile) {
        result.problems.push_back(
            {0, ImportIssue::TooLarge, {}, {}, static_cast<long long>(kMaxValuesFile)});
        return result;
    }
    // A byte order mark, as spreadsheet programs write one, is not text.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // This scan only picks the reader; the text is passed on with its leading blanks and empty
    // lines, so that the readers count lines from the start of the file.
    std::size_t first = 0;
    while (first < text.size() && (text[first] == ' ' || text[first] == '\t' ||
                                   text[first] == '\r' || text[first] == '\n')) {
        ++first;
    }
    if (first < text.size() && (text[first] == '{' || text[first] == '[')) {
        parseJson(text, result);
    } else {
        parseCsv(text, result);
    }
    // An import is all or nothing: one bad row empties the values, so applying the result of a
    // failed parse changes nothing.
    if (!result.problems.empty()) result.values.clear();
    return result;
}

// Stores without any check, so the values should come from ParseValues and their slot pointers
// must still be valid.
void ApplyValues(TuningImage& image, const std::vector<ImportedValue>& values) {
    for (const ImportedValue& v : values) StoreValue(image, *v.slot, v.value);
}

std::string ImportProblemText(const ImportProblem& p, std::uint8_t lang) {
    std::string what;
    switch (p.issue) {
        case ImportIssue::TooLarge:
            what = FillIn(Pick(kImportTooLarge, lang), {number(p.number)});
            break;
        case ImportIssue::NoValues:
            what = Pick(kImportNoValues, lang);
            break;
        case ImportIssue::NoHeader:
            what = Pick(kImportNoHeader, lang);
            break;
        case ImportIssue::HeaderLacks:
            what = FillIn(Pick(kImportHeaderLacks, lang), {p.text});
            break;
        case ImportIssue::FieldCount:
            what = FillIn(Pick(kImportFieldCount, lang), {number(p.number), number(p.number2)});
            break;
        case ImportIssue::OpenQuote:
            what = Pick(kImportQuote, lang);
            break;
        case ImportIssue::UnknownGroup:
            what = FillIn(Pick(kImportUnknownGroup, lang), {p.text});
            break;
        case ImportIssue::UnknownPoint:
            what = FillIn(Pick(kImportUnknownPoint, lang), {p.text, p.text2});
            break;
        case ImportIssue::NotANumber:
            what = FillIn(Pick(kImportNotANumber, lang), {p.text});
            break;
        case ImportIssue::OutOfRange:
            // For this issue text holds the slot's name and text2 the value as written; the
            // message takes the value first, then minimum and maximum, then the name.
            what = FillIn(Pick(kImportOutOfRange, lang),
                          {p.text2, number(p.number2), number(p.number3), p.text});
            break;
        case ImportIssue::Duplicate:
            what = FillIn(Pick(kImportDuplicate, lang), {p.text, number(p.number)});
            break;
        case ImportIssue::BadJson:
            what = FillIn(Pick(kImportBadJson, lang), {p.text});
            break;
        case ImportIssue::JsonRow:
            what = Pick(kImportJsonRow, lang);
            break;
        case ImportIssue::JsonMember:
            what = FillIn(Pick(kImportJsonMember, lang), {p.text});
            break;
        case ImportIssue::DuplicateKey:
            what = FillIn(Pick(kImportDuplicateKey, lang), {p.text, number(p.number)});
            break;
    }
    if (p.line <= 0) return what;
    return FillIn(Pick(kImportLine, lang), {number(p.line)}) + what;
}

}  // namespace corvane
