#include "report.h"

#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "model/catalogue.h"

namespace corvane {

namespace {

std::string hex2(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFFu);
    return buf;
}

std::string shown(int stored, int displayed) {
    if (stored == displayed) return std::to_string(stored);
    return std::to_string(stored) + " (shows as " + std::to_string(displayed) + ")";
}

double bandLimit(const TuningImage& img, std::size_t high) {
    return img.byte(high) * 10 + img.byte(high + 1) / 10.0;
}

std::string shortestNumber(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    std::string s = buf;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

std::string groupTitle(std::string_view code) {
    const ParameterGroup* g = FindGroup(code);
    return std::string(g ? g->titleEn : code) + " (" + std::string(code) + ")";
}

// The point editors' groups, in the order `show` lists them.
constexpr const char* kEditorOrder[] = {"SF",   "GGL",  "DGL",   "ST",  "SQ0K",
                                        "SQ9K", "SQ9G", "QTDQT", "1846"};

// The name of an editor element within its group: "point 3", "Mod2 point 3", "TX".
std::string editorItem(const EditorSpec& row, int e) {
    const int point = EditorPoint(row, e);
    switch (row.layout) {
        case EditorLayout::TwoPerPoint:
            return std::string(e % 2 == 0 ? "Mod1" : "Mod2") + " point " + std::to_string(point + 1);
        case EditorLayout::TwoColumns:
            return std::string(e < kPoints ? "QT" : "DQT") + " point " + std::to_string(point + 1);
        case EditorLayout::TwoRows:
            return e == 0 ? "TX" : "RX";
        case EditorLayout::Single:
            return "TX Power Value";
        case EditorLayout::PerPoint:
            break;
    }
    return "point " + std::to_string(point + 1);
}

int storedValue(const TuningImage& img, const EditorSpec& row, int e) {
    const auto off = static_cast<std::size_t>(EditorValueOffset(row, e));
    return row.width == ValueWidth::WordLE ? img.wordLE(off) : img.byte(off);
}

void addEditorValues(const TuningImage& img, const EditorSpec& row, double lower,
                     ReportGroup& group) {
    const ParameterGroup* g = FindGroup(row.code);
    for (int e = 0; e < row.elements; ++e) {
        const int off = EditorValueOffset(row, e);
        const int stored = storedValue(img, row, e);
        ReportValue v;
        v.item = editorItem(row, e);
        if (g && g->pointLabels) v.label = PointLabel(lower, EditorPoint(row, e));
        v.value = shown(stored, EditorDisplayValue(row, e, stored));
        v.offsets = {off};
        if (row.width == ValueWidth::WordLE) v.offsets.push_back(off + 1);
        group.values.push_back(std::move(v));
    }
    if (row.selectorOffset >= 0) {
        ReportValue sel;
        sel.item = row.layout == EditorLayout::TwoRows ? "changed last (1 TX, 2 RX)"
                                                        : "point selector";
        sel.value = std::to_string(img.byte(static_cast<std::size_t>(row.selectorOffset)));
        sel.offsets = {row.selectorOffset};
        group.values.push_back(std::move(sel));
    }
}

}  // namespace

std::string PrintableText(const std::string& raw) {
    std::string out;
    for (unsigned char c : raw) {
        if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::vector<ReportGroup> BuildReport(const TuningImage& img) {
    std::vector<ReportGroup> groups;
    const double lower = bandLimit(img, 149);
    const double upper = bandLimit(img, 151);

    ReportGroup info{"Basic information", {}};
    for (const auto& f : kInfoFields) {
        ReportValue v;
        v.item = f.nameEn;
        v.value = '"';
        v.value += PrintableText(img.textField(f.offset, f.length));
        v.value += '"';
        for (std::size_t i = 0; i < f.length; ++i) v.offsets.push_back(static_cast<int>(f.offset + i));
        info.values.push_back(std::move(v));
    }
    groups.push_back(std::move(info));

    ReportGroup band{"FreqSet & Knob (FreqSet)", {}};
    band.values.push_back({"Min (MHz)", "", shortestNumber(lower), {149, 150}});
    band.values.push_back({"Max (MHz)", "", shortestNumber(upper), {151, 152}});
    const int knob = img.byte(173);
    band.values.push_back(
        {"Knob Type", "", knob >= 1 && knob <= 10 ? std::to_string(knob)
                                                  : std::to_string(knob) + " (shows as 1)",
         {173}});
    std::string model;
    bool modelEmpty = false;
    for (std::size_t i = 174; i <= 177; ++i) {
        if (img.byte(i) == 0) modelEmpty = true;
        model.push_back(static_cast<char>(img.byte(i)));
    }
    band.values.push_back(
        {"Model", "", modelEmpty ? "\"\" (a zero byte: shows empty)" : "\"" + PrintableText(model) + "\"",
         {174, 175, 176, 177}});
    groups.push_back(std::move(band));

    for (const char* code : kEditorOrder) {
        ReportGroup group{groupTitle(code), {}};
        addEditorValues(img, *FindEditor(code), lower, group);
        if (std::string_view(code) == "SF") {
            const int off = img.sfOffset();
            group.values.push_back({"Offset", "", shown(off, DisplayClamp(off, kSfOffsetMaximum)),
                                    {74, 75}});
        } else if (std::string_view(code) == "ST") {
            const int choice = img.byte(123);
            const int index = SendSignalDisplayIndex(static_cast<std::uint8_t>(choice));
            std::string text = std::to_string(choice) + " \"" + std::string(kSendSignalEn[index]) + "\"";
            if (choice < 1 || choice > 4) text += " (not a choice: shows the first)";
            group.values.push_back({"Send Signal Selection", "", text, {123}});
            group.values.push_back({"bytes 121..122", "",
                                    std::to_string(img.byte(121)) + " " + std::to_string(img.byte(122)),
                                    {121, 122}});
        } else if (std::string_view(code) == "SQ0K") {
            for (const auto& box : kValueBoxes) {
                if (box.name == "Text5") continue;
                group.values.push_back({std::string(box.captionEn), "",
                                        std::to_string(img.byte(static_cast<std::size_t>(box.offset))),
                                        {box.offset}});
            }
        } else if (std::string_view(code) == "1846") {
            group.values.push_back({"Digital Echo", "", std::to_string(img.byte(183)), {183}});
        }
        // Points above the band are hidden on the panel but keep their values.
        for (auto& v : group.values) {
            if (v.label.empty()) continue;
            const int point = std::stoi(v.item.substr(v.item.rfind(' ') + 1)) - 1;
            if (!PointShown(lower, upper, point)) v.label += " (above the band: hidden)";
        }
        groups.push_back(std::move(group));
    }

    ReportGroup vo{groupTitle("VO"), {}};
    for (const auto& list : kVolumeLists) {
        const std::uint8_t b = img.byte(static_cast<std::size_t>(list.offset));
        const int index = VolumeListDisplayIndex(list, b);
        const int item = list.listKind == VolumeListKind::Code ? index : index + 1;
        std::string text = "item \"" + std::to_string(item) + "\" (byte " + hex2(b) + ")";
        if (VolumeListByte(list, index) != b) text += " (no item for this byte: shows the fallback)";
        vo.values.push_back({std::string(list.captionEn), "", text, {list.offset}});
    }
    groups.push_back(std::move(vo));
    return groups;
}

std::string FormatShow(const TuningImage& img) {
    std::ostringstream out;
    for (const auto& g : BuildReport(img)) {
        out << g.title << "\n";
        for (const auto& v : g.values) {
            std::string name = v.item;
            if (!v.label.empty()) name += "  " + v.label;
            out << "  " << name;
            for (std::size_t pad = name.size(); pad < 44; ++pad) out << ' ';
            out << " " << v.value << "\n";
        }
    }
    return out.str();
}

std::string FormatDiff(const TuningImage& a, const TuningImage& b) {
    std::ostringstream out;
    const auto ra = BuildReport(a);
    const auto rb = BuildReport(b);
    std::set<int> covered;
    for (std::size_t g = 0; g < ra.size(); ++g) {
        bool titled = false;
        for (std::size_t k = 0; k < ra[g].values.size(); ++k) {
            const auto& va = ra[g].values[k];
            const auto& vb = rb[g].values[k];
            bool differs = false;
            for (int off : va.offsets) {
                covered.insert(off);
                if (a.byte(static_cast<std::size_t>(off)) != b.byte(static_cast<std::size_t>(off))) differs = true;
            }
            if (!differs) continue;
            if (!titled) {
                out << ra[g].title << "\n";
                titled = true;
            }
            out << "  " << va.item << ": " << va.value << " -> " << vb.value << "\n";
        }
    }
    bool titled = false;
    for (int off = 0; off < static_cast<int>(TuningImage::kSize); ++off) {
        if (covered.count(off)) continue;
        const auto ua = a.byte(static_cast<std::size_t>(off));
        const auto ub = b.byte(static_cast<std::size_t>(off));
        if (ua == ub) continue;
        if (!titled) {
            out << "Carried bytes\n";
            titled = true;
        }
        out << "  byte " << off << ": " << hex2(ua) << " -> " << hex2(ub) << "\n";
    }
    return out.str();
}

}  // namespace corvane
