/*
 * Turns a tuning image into readable text, for showing one image or comparing two. BuildReport
 * walks the catalogue's named values and makes groups of items, each with its text and the byte
 * offsets it is held in. FormatShow prints those groups; FormatDiff builds them for both images
 * and uses the offsets to find the values whose bytes differ, then lists differing bytes that no
 * value covers. Where the panel would show something other than what is stored, the text gives
 * both.
 */
#include "report.h"

#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "model/named_values.h"
#include "text/texts.h"

namespace corvane {

namespace {

std::string hex2(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFFu);
    return buf;
}

// Names the displayed number only where it differs: 4660 with a display limit of 4095 gives "4660
// (shows as 4095)".
std::string shown(int stored, int displayed) {
    if (stored == displayed) return std::to_string(stored);
    return std::to_string(stored) + " (shows as " + std::to_string(displayed) + ")";
}

std::string groupTitle(const ParameterGroup& g) {
    // The band's node names the knob and the model it also holds.
    const TextPair* node = g.panelKind == PanelKind::Band ? FindTreeText(g.treeKey) : nullptr;
    return std::string(node ? node->en : g.titleEn) + " (" + std::string(g.code) + ")";
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The value as `show` writes it, with what the panel shows where that differs.
std::string valueText(const TuningImage& img, const NamedValue& v) {
    const auto byteAt = [&img](int offset) { return img.byte(static_cast<std::size_t>(offset)); };
    switch (v.role) {
        case ValueRole::Identity:
            return quoted(InfoFieldText(img, *v.info));
        case ValueRole::BandLower:
            return BandLimitText(img, BandEdge::Lower);
        case ValueRole::BandUpper:
            return BandLimitText(img, BandEdge::Upper);
        case ValueRole::KnobType: {
            const int knob = byteAt(v.first);
            // The panel falls back to 1 for a knob type outside 1 to 10, so the stored number is
            // kept beside it.
            return knob >= 1 && knob <= 10 ? std::to_string(knob)
                                           : std::to_string(knob) + " (shows as 1)";
        }
        case ValueRole::Model: {
            std::string model;
            for (int off = v.first; off <= v.last(); ++off) {
                // One zero byte anywhere in the field makes the whole model show empty, even after
                // characters already collected.
                if (byteAt(off) == 0) return "\"\" (a zero byte: shows empty)";
                model.push_back(static_cast<char>(byteAt(off)));
            }
            return quoted(PrintableText(model));
        }
        case ValueRole::Editor: {
            const int stored = EditorStoredValue(img, v.group->editor, v.element);
            return shown(stored, EditorDisplayValue(v.group->editor, v.element, stored));
        }
        case ValueRole::SfOffset: {
            const int off = StoredNumber(img, v);
            return shown(off, DisplayClamp(off, v.maximum));
        }
        case ValueRole::SendSignal: {
            const int choice = byteAt(v.first);
            const int index = SendSignalDisplayIndex(static_cast<std::uint8_t>(choice));
            std::string text = std::to_string(choice) + " " + quoted(std::string(kSendSignalEn[index]));
            // The index is already a usable one at this point, so the stored byte has to be tested
            // itself to tell a real first choice from the fallback.
            if (choice < 1 || choice > 4) text += " (not a choice: shows the first)";
            return text;
        }
        case ValueRole::SendSignalCleared: {
            std::string text;
            for (int off = v.first; off <= v.last(); ++off) {
                if (!text.empty()) text += ' ';
                text += std::to_string(byteAt(off));
            }
            return text;
        }
        case ValueRole::VolumeList: {
            const std::uint8_t b = byteAt(v.first);
            const int index = VolumeListDisplayIndex(*v.list, b);
            // Lists of the Code kind name their items from 0, the others from 1: index 3 is item
            // "3" in the first case and "4" in the second.
            const int item = v.list->listKind == VolumeListKind::Code ? index : index + 1;
            std::string text = "item \"" + std::to_string(item) + "\" (byte " + hex2(b) + ")";
            // Turning the index back into a byte shows whether the lookup was exact; a different
            // byte means that the index was only the fallback.
            if (VolumeListByte(*v.list, index) != b) text += " (no item for this byte: shows the fallback)";
            return text;
        }
        case ValueRole::Selector:
        case ValueRole::ValueBox:
            break;
    }
    return std::to_string(byteAt(v.first));
}

// The band's limits are passed in because a point's frequency label and whether it is shown depend
// on them, not on the value alone.
ReportValue reportValue(const TuningImage& img, const NamedValue& v, double lower, double upper) {
    ReportValue out;
    out.item = v.itemEn;
    if (v.role == ValueRole::Selector && v.group->editor.layout == EditorLayout::TwoRows) {
        out.item = "changed last (1 TX, 2 RX)";
    }
    // A negative point marks a value that belongs to no frequency; its label stays empty.
    if (v.point >= 0) {
        out.label = PointLabel(lower, v.point);
        // Points above the band are hidden on the panel but keep their values.
        if (!PointShown(lower, upper, v.point)) out.label += " (above the band: hidden)";
    }
    out.value = valueText(img, v);
    // Lists every byte of the value, the last included, since FormatDiff finds changes through
    // these offsets.
    for (int off = v.first; off <= v.last(); ++off) out.offsets.push_back(off);
    return out;
}

// `show` lists the band first and the volume lists last, the other groups
// in the catalogue's order.
int listingRank(const ParameterGroup& g) {
    if (g.panelKind == PanelKind::Band) return 0;
    return g.panelKind == PanelKind::Volume ? 2 : 1;
}

}  // namespace

// Which groups and values come out, and in what order, depends on the catalogue and not on the
// image's bytes. FormatDiff needs this to pair two reports by index.
std::vector<ReportGroup> BuildReport(const TuningImage& img) {
    std::vector<ReportGroup> groups;
    const double lower = ImageBandLowerMhz(img);
    const double upper = ImageBandUpperMhz(img);
    const std::vector<NamedValue>& values = ImageValues();

    ReportGroup info{"Basic information", {}};
    for (const NamedValue& v : values) {
        // Values without a group are the basic information, which goes ahead of the ranked groups.
        if (v.group == nullptr) info.values.push_back(reportValue(img, v, lower, upper));
    }
    groups.push_back(std::move(info));

    // One pass per rank keeps the catalogue's order within each rank without a sort.
    for (int rank = 0; rank <= 2; ++rank) {
        for (const ParameterGroup& g : Groups()) {
            if (listingRank(g) != rank) continue;
            ReportGroup group{groupTitle(g), {}};
            for (const NamedValue& v : values) {
                // Compares addresses, so a value must point at the very entry in Groups(), not at
                // a copy.
                if (v.group == &g) group.values.push_back(reportValue(img, v, lower, upper));
            }
            if (!group.values.empty()) groups.push_back(std::move(group));
        }
    }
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
            // Values line up in one column; a name of 44 bytes or more just gets the single space
            // below.
            for (std::size_t pad = name.size(); pad < 44; ++pad) out << ' ';
            out << " " << v.value << "\n";
        }
    }
    return out.str();
}

// Compares bytes, not texts, because different bytes can read alike: two models that both hold a
// zero byte show as empty, yet a change between them is still listed.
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
                // Every offset is recorded, equal or not, and the loop does not stop at the first
                // difference. A value's remaining bytes would otherwise turn up again among the
                // carried bytes.
                covered.insert(off);
                if (a.byte(static_cast<std::size_t>(off)) != b.byte(static_cast<std::size_t>(off))) differs = true;
            }
            if (!differs) continue;
            // The title waits for the first difference, so groups without one leave no trace and
            // equal images give an empty text.
            if (!titled) {
                out << ra[g].title << "\n";
                titled = true;
            }
            out << "  " << va.item << ": " << va.value << " -> " << vb.value << "\n";
        }
    }
    // Second pass, for bytes that belong to no named value; without it a change there would go
    // unnoticed.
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
