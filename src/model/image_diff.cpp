#include "model/image_diff.h"

#include <cstdio>
#include <set>

#include "model/named_values.h"

namespace corvane {

namespace {

// A value as the compare shows it: numbers as stored, a band limit in MHz with
// its tenth, text in quotes with every byte outside printable ASCII as \xNN.
std::string valueText(const TuningImage& img, const NamedValue& value) {
    if (value.form == ValueForm::DigitPairs) {
        const int tenths = StoredNumber(img, value);
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    }
    if (value.form != ValueForm::Text) return std::to_string(StoredNumber(img, value));
    std::string text;
    for (int off = value.first; off <= value.last(); ++off) {
        const auto c = static_cast<unsigned char>(img.byte(static_cast<std::size_t>(off)));
        if (c >= 0x20 && c < 0x7F) {
            text.push_back(static_cast<char>(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            text += buf;
        }
    }
    return "\"" + text + "\"";
}

// The identity texts and the bytes the send-signal choice zeroes are compared
// byte by byte.
bool comparedByByte(const NamedValue& value) {
    return value.role == ValueRole::Identity || value.role == ValueRole::SendSignalCleared;
}

}  // namespace

std::vector<ValueDifference> DifferingValues(const TuningImage& a, const TuningImage& b,
                                             std::size_t first, std::size_t last) {
    std::vector<ValueDifference> out;
    std::set<std::size_t> named;
    for (const NamedValue& value : ImageValues()) {
        if (comparedByByte(value)) continue;
        bool inside = false;
        bool differs = false;
        for (int o = value.first; o <= value.last(); ++o) {
            const auto off = static_cast<std::size_t>(o);
            named.insert(off);
            if (off < first || off > last) continue;
            inside = true;
            if (a.byte(off) != b.byte(off)) differs = true;
        }
        if (!inside || !differs) continue;
        out.push_back({std::string(value.group->code), value.itemEn, value.itemZh,
                       valueText(a, value), valueText(b, value),
                       value.role == ValueRole::Selector});
    }
    for (std::size_t off = first; off <= last && off < TuningImage::kSize; ++off) {
        if (named.count(off) || a.byte(off) == b.byte(off)) continue;
        out.push_back({{}, "byte " + std::to_string(off), "字节 " + std::to_string(off),
                       std::to_string(a.byte(off)), std::to_string(b.byte(off))});
    }
    return out;
}

}  // namespace corvane
