#pragma once

// Reading CSV text (RFC 4180) into records of fields, as a values file holds
// them. The reader knows nothing of what the fields mean.

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct CsvRecord {
    int line = 0;                     // the line the record starts on, 1-based
    std::vector<std::string> fields;  // quotes removed, a doubled quote as one
};

struct CsvText {
    std::vector<CsvRecord> records;  // every record, blank ones included
    int openQuoteLine = 0;           // the line of a quoted field that never ends; 0: none
    bool ok() const { return openQuoteLine == 0; }
};

// Splits CSV text into records, with LF or CR LF line ends (a CR before the
// separator or the line end is not part of a field). A quoted field may hold
// separators, quotes and line breaks; what follows its closing quote up to the
// separator belongs to the field too.
CsvText ReadCsv(std::string_view text);

}  // namespace corvane
