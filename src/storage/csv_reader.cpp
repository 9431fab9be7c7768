/*
 * Splits CSV text in a single forward pass, one record per turn of the outer loop and one field
 * per turn of the inner one. The index and the line counter are shared by both, so line breaks
 * inside quotes also move the line number of later records.
 */
#include "storage/csv_reader.h"

namespace corvane {

CsvText ReadCsv(std::string_view text) {
    CsvText out;
    int line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        CsvRecord rec{line, {}};
        std::string field;
        bool endOfRecord = false;
        while (!endOfRecord) {
            field.clear();
            if (i < text.size() && text[i] == '"') {
                const int quoteLine = line;
                ++i;
                for (;;) {
                    if (i >= text.size()) {
                        // An open quote swallows the rest of the text, so the records before it
                        // are dropped too and the caller gets only the line where the quote began.
                        out.openQuoteLine = quoteLine;
                        out.records.clear();
                        return out;
                    }
                    const char c = text[i++];
                    if (c == '"') {
                        if (i < text.size() && text[i] == '"') {
                            field.push_back('"');
                            ++i;
                            continue;
                        }
                        break;
                    }
                    if (c == '\n') ++line;
                    field.push_back(c);
                }
                // Anything after the closing quote up to the separator belongs to the field.
                while (i < text.size() && text[i] != ',' && text[i] != '\n') {
                    if (text[i] != '\r') field.push_back(text[i]);
                    ++i;
                }
            } else {
                while (i < text.size() && text[i] != ',' && text[i] != '\n')
                    field.push_back(text[i++]);
                if (!field.empty() && field.back() == '\r') field.pop_back();
            }
            // Reached for empty fields as well: "a," at the end of the text gives "a" and "", and
            // a blank line gives one empty field.
            rec.fields.push_back(field);
            if (i >= text.size()) {
                endOfRecord = true;
            } else if (text[i] == ',') {
                ++i;
            } else {  // '\n'
                ++i;
                ++line;
                endOfRecord = true;
            }
        }
        out.records.push_back(std::move(rec));
    }
    return out;
}

}  // namespace corvane
