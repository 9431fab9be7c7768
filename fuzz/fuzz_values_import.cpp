// Fuzzes the reader of values files (File > Import Values): CSV or JSON of any
// shape. A file it accepts names each value once, within its editor's range,
// and applying it stores exactly those values; a file it refuses says why.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "storage/json_reader.h"
#include "storage/value_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using corvane::fuzz::check;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The input as one CSV cell: what the export writes reads back as it was.
    if (size <= 4096) {
        std::string cell;
        corvane::AppendCsvField(cell, text);
        std::string field = cell;
        if (!field.empty() && field.front() == '"') {
            field.clear();
            for (std::size_t i = 1; i + 1 < cell.size(); ++i) {
                field.push_back(cell[i]);
                if (cell[i] == '"') ++i;  // a doubled quote stands for one
            }
        }
        check(corvane::CsvCellText(field) == text, "a CSV cell does not read back as written");
        // The input as one JSON string, bytes that are not UTF-8 included.
        std::string array = "[";
        corvane::AppendJsonString(array, text);
        array += "]";
        const corvane::JsonText json = corvane::ReadJson(array);
        check(json.ok() && json.values.size() == 1 && json.values[0].items.size() == 1 &&
                  json.values[0].items[0].text == text,
              "a JSON string does not read back as written");
    }
    const corvane::ImportResult r = corvane::ParseValues(text);
    if (!r.ok()) {
        check(r.values.empty(), "a refused file still carries values");
        for (const corvane::ImportProblem& p : r.problems) {
            check(!corvane::ImportProblemText(p, 0).empty(), "a problem without an English text");
            check(!corvane::ImportProblemText(p, 1).empty(), "a problem without a Chinese text");
        }
        return 0;
    }
    std::set<const corvane::ValueSlot*> named;
    corvane::TuningImage image;
    corvane::ApplyValues(image, r.values);
    for (const corvane::ImportedValue& v : r.values) {
        check(named.insert(v.slot).second, "a value named twice was accepted");
        check(v.value >= v.slot->minimum && v.value <= v.slot->maximum, "a value outside its range");
        check(corvane::StoredValue(image, *v.slot) == v.value, "a value was not stored as read");
    }
    return 0;
}
