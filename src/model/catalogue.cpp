/*
 * Looks up rows in the parameter tables and works out from them where a value lies in the image,
 * which bounds it has and how it is shown. The lookups scan a table in order and give the first
 * match as a pointer to its row, or null when there is none, so callers have to test the result.
 * The editor functions take a row and an element number and throw for an element outside the row.
 * The rest rounds and formats frequencies for the labels and reads numbers out of text.
 */
#include "model/catalogue.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "model/tuning_image.h"

namespace corvane {

const ParameterGroup* FindGroup(std::string_view code) {
    for (const auto& g : Groups()) {
        if (g.code == code) return &g;
    }
    return nullptr;
}

const Quantity* FindQuantity(Measurement m) {
    for (const Quantity& row : kQuantities) {
        if (row.measurement == m) return &row;
    }
    return nullptr;
}

std::string_view MeasurementUnit(Measurement m) {
    const Quantity* row = FindQuantity(m);
    return row ? row->unit : std::string_view();
}

// A measurement without a row gets the decimals of a default Quantity, so the result can be used
// without a test.
int MeasurementDecimals(Measurement m) {
    const Quantity* row = FindQuantity(m);
    return row ? row->decimals : Quantity{}.decimals;
}

// Where several rows share a unit, the first of them in the table decides.
int UnitDecimals(std::string_view unit) {
    for (const Quantity& row : kQuantities) {
        if (row.unit == unit) return row.decimals;
    }
    return Quantity{}.decimals;
}

bool IsMeasured(const ParameterGroup& group) {
    return group.measurement != Measurement::None && group.editor.elements > 0;
}

std::string MeasuredGroupCodes() {
    std::string codes;
    for (const auto& g : Groups()) {
        if (!IsMeasured(g)) continue;
        if (!codes.empty()) codes += ", ";
        codes += g.code;
    }
    return codes;
}

// The bounds themselves count as plausible. NaN, infinities and a measurement without a row do
// not.
bool PlausibleReading(Measurement m, double value) {
    const Quantity* row = FindQuantity(m);
    return row != nullptr && std::isfinite(value) && value >= row->lowest &&
           value <= row->highest;
}

const ParameterGroup* FindGroupByPanel(std::uint16_t panelCode) {
    for (const auto& g : Groups()) {
        if (g.panelCode == panelCode) return &g;
    }
    return nullptr;
}

const ParameterGroup* FindGroupByTreeKey(std::string_view treeKey) {
    for (const auto& g : Groups()) {
        if (g.treeKey == treeKey) return &g;
    }
    return nullptr;
}

// None is turned away first, as it would otherwise match the first group whose live kind is None.
const ParameterGroup* FindGroupByLiveKind(CommandKind commandKind) {
    if (commandKind == kind::None) return nullptr;
    for (const auto& g : Groups()) {
        if (g.live.kind == commandKind) return &g;
    }
    return nullptr;
}

// Groups of the band kind share one panel name; the others get a name made from their code.
std::string PanelName(const ParameterGroup& group) {
    if (group.panelKind == PanelKind::Band) return "PicCPU";
    return "Pic" + std::string(group.code);
}

// Each folder comes before its content, so a tree can be filled in one pass over the list. A group
// whose parent key names no folder in the tree is left out. The nodes point at the groups passed
// in, which must therefore outlive them.
std::vector<TreeNode> TreeNodes(std::span<const ParameterGroup> groups) {
    std::vector<TreeNode> nodes;
    // Depth first from the root: a folder's groups, then its sub-folders.
    auto addChildren = [&](auto& self, std::string_view parent) -> void {
        for (const auto& g : groups) {
            if (g.parentKey == parent) nodes.push_back({g.treeKey, g.parentKey, g.treeIcon, &g});
        }
        for (const auto& f : kTreeFolders) {
            // Top folders are left to the loop below, so a folder with an empty key cannot take
            // them in as children.
            if (f.parentKey != parent || f.parentKey.empty()) continue;
            nodes.push_back({f.key, f.parentKey, f.icon, nullptr});
            self(self, f.key);
        }
    };
    for (const auto& f : kTreeFolders) {
        if (!f.parentKey.empty()) continue;
        nodes.push_back({f.key, f.parentKey, f.icon, nullptr});
        addChildren(addChildren, f.key);
    }
    return nodes;
}

// A group that exists but has no elements to edit gives null too, just like an unknown code.
const EditorSpec* FindEditor(std::string_view code) {
    const ParameterGroup* g = FindGroup(code);
    return g != nullptr && g->editor.elements > 0 ? &g->editor : nullptr;
}

std::vector<const ValueBoxSpec*> ValueBoxesOf(std::string_view group) {
    std::vector<const ValueBoxSpec*> boxes;
    for (const auto& box : kValueBoxes) {
        if (box.group == group) boxes.push_back(&box);
    }
    return boxes;
}

const ValueBoxSpec* FindValueBox(int offset) {
    for (const auto& box : kValueBoxes) {
        if (box.offset == offset) return &box;
    }
    return nullptr;
}

const ListSpec* FindList(std::string_view name) {
    for (const auto& list : kLists) {
        if (list.name == name) return &list;
    }
    return nullptr;
}

static void checkElement(const EditorSpec& row, int element) {
    if (element < 0 || element >= row.elements) {
        throw std::out_of_range("editor element " + std::to_string(element) + " outside " +
                                std::string(row.code));
    }
}

// Gives the image offset of an element's value. Per-point layouts step by the value's width: with
// a first offset of 100 and two-byte words, element 3 lies at 106.
int EditorValueOffset(const EditorSpec& row, int element) {
    checkElement(row, element);
    const int step = row.width == ValueWidth::WordLE ? 2 : 1;
    switch (row.layout) {
        case EditorLayout::PerPoint:
        case EditorLayout::TwoPerPoint:
            return row.firstValueOffset + step * element;
        // Elements from kPoints on belong to the second column: element kPoints + 2 lies at
        // secondValueOffset + 2. The step is one byte here, whatever the row's width.
        case EditorLayout::TwoColumns:
            return element < kPoints ? row.firstValueOffset + element
                                     : row.secondValueOffset + (element - kPoints);
        case EditorLayout::TwoRows:
            return element == 0 ? row.firstValueOffset : row.secondValueOffset;
        case EditorLayout::Single:
            return row.firstValueOffset;
    }
    return row.firstValueOffset;
}

// Maps an element to the point it belongs to, counted from 0. With two values per point, elements
// 6 and 7 both give point 3; in two columns, elements 2 and kPoints + 2 both give point 2.
int EditorPoint(const EditorSpec& row, int element) {
    checkElement(row, element);
    switch (row.layout) {
        case EditorLayout::PerPoint:
        case EditorLayout::TwoRows:
            return element;
        case EditorLayout::TwoPerPoint:
            return element / 2;
        case EditorLayout::TwoColumns:
            return element < kPoints ? element : element - kPoints;
        case EditorLayout::Single:
            return 0;
    }
    return 0;
}

// The selector counts from 1, so point 3 gives 4.
std::uint8_t EditorSelectorValue(const EditorSpec& row, int element) {
    return static_cast<std::uint8_t>(EditorPoint(row, element) + 1);
}

// The second pair of bounds belongs to the second row of TwoRows alone; in the other layouts all
// elements share the first pair.
int EditorMinimum(const EditorSpec& row, int element) {
    checkElement(row, element);
    return (row.layout == EditorLayout::TwoRows && element == 1) ? row.secondMinimum
                                                                  : row.minimum;
}

int EditorMaximum(const EditorSpec& row, int element) {
    checkElement(row, element);
    return (row.layout == EditorLayout::TwoRows && element == 1) ? row.secondMaximum
                                                                  : row.maximum;
}

// The distance between the bounds, not the number of values: 10..4105 gives 4095.
int EditorRange(const EditorSpec& row, int element) {
    return EditorMaximum(row, element) - EditorMinimum(row, element);
}

int EditorDisplayValue(const EditorSpec& row, int element, int stored) {
    // A stored receive value above 4095 shows as 4095, like every other word;
    // the editor's own bounds (10..4105) apply to what the technician enters.
    int shownMax = EditorMaximum(row, element);
    if (row.width == ValueWidth::WordLE && shownMax > 4095) shownMax = 4095;
    return DisplayClamp(stored, shownMax);
}

// For lists that are not of the code kind the byte is the index plus one, so item 0 is stored as
// 1. A list that is not found counts 0 items, and then each index throws.
std::uint8_t VolumeListByte(const VolumeListSpec& row, int index) {
    if (row.listKind == VolumeListKind::Code) return VolumeCodeForEntry(index);
    if (index < 0 || index >= VolumeListCount(row)) {
        throw std::out_of_range("volume list item outside its list");
    }
    return static_cast<std::uint8_t>(index + 1);
}

// A code is turned into its entry with the help of the field's offset; a position needs the byte
// alone.
int VolumeListDisplayIndex(const VolumeListSpec& row, std::uint8_t value) {
    if (row.listKind == VolumeListKind::Code) {
        return VolumeDisplayEntry(static_cast<std::size_t>(row.offset), value);
    }
    return PositionListDisplayIndex(value);
}

int VolumeListCount(const VolumeListSpec& row) {
    const ListSpec* list = FindList(row.name);
    return list != nullptr ? list->count : 0;
}

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. std::round would
// take them away from zero.
double RoundHalfEven(double value) {
    const double lower = std::floor(value);
    const double diff = value - lower;
    if (diff < 0.5) return lower;
    if (diff > 0.5) return lower + 1.0;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

// Pads with zeros to ten characters, six of them decimals: 66.5 becomes "066.500000".
std::string FormatFrequency(double mhz) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%010.6f", mhz);
    return buf;
}

// Points lie 10 MHz apart, the first 0.225 above the lower limit: from 136, point 2 gives 156.225.
double PointLabelValue(double lowerMhz, int point) { return lowerMhz + 0.225 + 10.0 * point; }

std::string PointLabel(double lowerMhz, int point) {
    return FormatFrequency(PointLabelValue(lowerMhz, point));
}

// Compares whole tens of MHz, so a point a little above the upper limit can still show. For 136 to
// 174, point 4 (176.225) shows because 17 <= 17, and point 5 (186.225) does not.
bool PointShown(double lowerMhz, double upperMhz, int point) {
    const auto label = static_cast<long long>(RoundHalfEven(PointLabelValue(lowerMhz, point)));
    const auto upper = static_cast<long long>(RoundHalfEven(upperMhz));
    return label / 10 <= upper / 10;
}

// Both limits lose their fraction before the mean is taken: 136.5 and 174.9 give 155.000000.
std::string SfCentreFrequency(double lowerMhz, double upperMhz) {
    return FormatFrequency((std::trunc(upperMhz) + std::trunc(lowerMhz)) / 2.0);
}

// Reads a number at the start of the text and ignores what follows: " +12.5 MHz" gives 12.5, and
// "1e5" gives 1 because exponents are not scanned. Text without a number gives 0, which the caller
// cannot tell from a real zero.
double LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t digitsStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    }
    // Stops when there is no digit, as in "", "-" or "."; past this point text[start] exists,
    // which the sign test below relies on.
    if (i == digitsStart || (i == digitsStart + 1 && text[digitsStart] == '.')) return 0.0;
    // from_chars takes no '+' and is independent of the process locale.
    std::size_t from = start;
    if (text[from] == '+') ++from;
    double value = 0.0;
    const auto res = std::from_chars(text.data() + from, text.data() + i, value);
    // A number outside the range of a double gives 0 as well.
    if (res.ec != std::errc()) return 0.0;
    return value;
}

}  // namespace corvane
