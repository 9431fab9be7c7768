/*
 * Turns the rows of the group table into a flat list of named values, and reads or writes the
 * image bytes those values stand for. NamedValues walks the identity fields and then the groups,
 * with small helpers filling in the entries; ImageValues keeps the result until the group table
 * changes. The reading functions work straight from the image they are given, while
 * EditEditorValue goes through TuningDocument::edit, so undo and the observers learn of the
 * change. The band and text helpers at the end turn raw bytes into numbers and UTF-8.
 */
#include "model/named_values.h"
#include "model/scoped_groups.h"
#include "model/tuning_document.h"

#include <algorithm>
#include <cstdio>

namespace corvane {

namespace {

// The name of an editor element within its group: "point 3", "Mod2 point 3",
// "TX"; in Chinese the point is "频点 3" and the column headers stay as they are.
std::string elementName(const ParameterGroup& g, int element, bool zh) {
    const EditorSpec& row = g.editor;
    const std::string point = (zh ? "频点 " : "point ") + std::to_string(EditorPoint(row, element) + 1);
    switch (row.layout) {
        case EditorLayout::PerPoint:
            return point;
        // The two columns are interleaved, so parity picks the header: elements 4 and 5 take the
        // first and the second one.
        case EditorLayout::TwoPerPoint:
            return std::string(g.columnHeaders[static_cast<std::size_t>(element % 2)]) + " " +
                   point;
        // Here one whole column follows the other: elements below kPoints belong to the first
        // header, the rest to the second.
        case EditorLayout::TwoColumns:
            return std::string(g.columnHeaders[element < kPoints ? 0 : 1]) + " " + point;
        // Element 0 is the transmit row; EditEditorValue relies on the same order when it moves
        // the receive row.
        case EditorLayout::TwoRows:
            return element == 0 ? (zh ? "发射" : "TX") : (zh ? "接收" : "RX");
        case EditorLayout::Single:
            return zh ? "发射功率值" : "TX Power Value";
    }
    return point;
}

// Must split the elements exactly as elementName picks its column header, or a value's series and
// its name would disagree. Layouts with a single column give 0.
int seriesOf(const EditorSpec& row, int element) {
    switch (row.layout) {
        case EditorLayout::TwoPerPoint:
            return element % 2;
        case EditorLayout::TwoColumns:
            return element < kPoints ? 0 : 1;
        default:
            return 0;
    }
}

// Fills in what every entry needs and leaves the rest at its default: element and point -1, range
// 0..0, no unit and no spec pointers. Callers set those afterwards. The names are copied into
// strings, so temporaries such as elementName's result may be passed.
NamedValue value(const ParameterGroup* g, ValueRole role, ValueForm form, int first, int length,
                 std::string_view en, std::string_view zh) {
    NamedValue v;
    v.group = g;
    v.role = role;
    v.form = form;
    v.first = first;
    v.length = length;
    v.itemEn = en;
    v.itemZh = zh;
    return v;
}

// Adds one entry per editor element, in element order, and then the selector byte if the group has
// one.
void addEditor(const ParameterGroup& g, std::vector<NamedValue>& out) {
    const EditorSpec& row = g.editor;
    const bool word = row.width == ValueWidth::WordLE;
    for (int e = 0; e < row.elements; ++e) {
        NamedValue v = value(&g, ValueRole::Editor, word ? ValueForm::WordLE : ValueForm::Byte,
                             EditorValueOffset(row, e), word ? 2 : 1, elementName(g, e, false),
                             elementName(g, e, true));
        v.element = e;
        // Without frequency labels the point stays -1, even where the element's name carries a
        // point number.
        v.point = g.pointLabels ? EditorPoint(row, e) : -1;
        v.series = seriesOf(row, e);
        v.minimum = EditorMinimum(row, e);
        v.maximum = EditorMaximum(row, e);
        out.push_back(std::move(v));
    }
    // A negative offset means that the group keeps no selector byte.
    if (row.selectorOffset >= 0) {
        out.push_back(value(&g, ValueRole::Selector, ValueForm::Byte, row.selectorOffset, 1,
                            "point selector", "频点选择"));
    }
}

// Each limit is one entry of two adjacent bytes that starts at its high pair: 149..150 for the
// lower, 151..152 for the upper.
void addBand(const ParameterGroup& g, std::vector<NamedValue>& out) {
    NamedValue lower = value(&g, ValueRole::BandLower, ValueForm::DigitPairs,
                             static_cast<int>(kBandLowHighPair), 2, "Min (MHz)", "下限 (MHz)");
    NamedValue upper = value(&g, ValueRole::BandUpper, ValueForm::DigitPairs,
                             static_cast<int>(kBandHighHighPair), 2, "Max (MHz)", "上限 (MHz)");
    lower.unit = upper.unit = "MHz";
    out.push_back(std::move(lower));
    out.push_back(std::move(upper));
    out.push_back(value(&g, ValueRole::KnobType, ValueForm::Byte,
                        static_cast<int>(kKnobTypeOffset), 1, kKnobTypeName.en, kKnobTypeName.zh));
    out.push_back(value(&g, ValueRole::Model, ValueForm::Text, static_cast<int>(kModelOffset),
                        static_cast<int>(kModelLength), kModelName.en, kModelName.zh));
}

}  // namespace

// The entries point into `groups` and into the spec tables instead of copying the rows, so the
// table behind `groups` must outlive the returned list.
std::vector<NamedValue> NamedValues(std::span<const ParameterGroup> groups) {
    std::vector<NamedValue> out;
    for (std::size_t i = 0; i < kInfoFields.size(); ++i) {
        const InfoField& f = kInfoFields[i];
        NamedValue v = value(nullptr, ValueRole::Identity, ValueForm::Text,
                             static_cast<int>(f.offset), static_cast<int>(f.length), f.nameEn,
                             {});
        // For an identity text, element is the index in kInfoFields, not an editor element.
        v.element = static_cast<int>(i);
        v.info = &f;
        out.push_back(std::move(v));
    }
    for (const ParameterGroup& g : groups) {
        addEditor(g, out);
        if (g.panelKind == PanelKind::Calibration) {
            out.push_back(value(&g, ValueRole::SfOffset, ValueForm::WordBE,
                                static_cast<int>(TuningImage::kSfOffsetHigh), 2,
                                kSfOffsetName.en, kSfOffsetName.zh));
            // value() left the range at 0..0; only the upper bound needs setting.
            out.back().maximum = kSfOffsetMaximum;
        }
        if (g.sendSignalChoice) {
            out.push_back(value(&g, ValueRole::SendSignal, ValueForm::Byte, kSendSignalOffset, 1,
                                kSendSignalName.en, kSendSignalName.zh));
            // The cleared bytes become one entry, from the first to the last of the array. This
            // holds only while the array lists consecutive offsets in ascending order.
            const int cleared = kSendSignalClearedBytes.front();
            const std::string span =
                std::to_string(cleared) + ".." + std::to_string(kSendSignalClearedBytes.back());
            out.push_back(value(&g, ValueRole::SendSignalCleared, ValueForm::Byte, cleared,
                                static_cast<int>(kSendSignalClearedBytes.size()), "bytes " + span,
                                "字节 " + span));
        }
        for (const ValueBoxSpec* box : ValueBoxesOf(g.code)) {
            NamedValue v = value(&g, ValueRole::ValueBox, ValueForm::Byte, box->offset, 1,
                                 box->captionEn, box->captionZh);
            v.box = box;
            // The element comes from the box's own row, so it need not match the order in which
            // the boxes are listed.
            v.element = box->element;
            v.maximum = kValueBoxMaximum;
            out.push_back(std::move(v));
        }
        if (g.panelKind == PanelKind::Volume) {
            for (const VolumeListSpec& list : kVolumeLists) {
                NamedValue v = value(&g, ValueRole::VolumeList, ValueForm::Byte, list.offset, 1,
                                     list.captionEn, list.captionZh);
                v.list = &list;
                out.push_back(std::move(v));
            }
        }
        if (g.panelKind == PanelKind::Band) addBand(g, out);
    }
    return out;
}

// The list is built while the cache holds its mutex, which is not recursive, so NamedValues must
// never call ImageValues. A reference obtained here shows the new entries once a later call
// rebuilds the list for another table.
const std::vector<NamedValue>& ImageValues() {
    static GroupTableCache<std::vector<NamedValue>> values;
    return values.get([] { return NamedValues(); });
}

// The bytes widen to int before the arithmetic, so nothing overflows. High byte first, 0x01 0x2C
// gives 1 * 256 + 44 = 300; as digit pairs, 40 and 35 give 40 * 100 + 35 = 4035 tenths.
int StoredNumber(const TuningImage& image, const NamedValue& value) {
    const auto first = static_cast<std::size_t>(value.first);
    switch (value.form) {
        case ValueForm::WordLE:
            return image.wordLE(first);
        case ValueForm::WordBE:
            return (image.byte(first) << 8) | image.byte(first + 1);
        case ValueForm::DigitPairs:
            return image.byte(first) * 100 + image.byte(first + 1);
        // Only the first byte counts here, even for a text or an entry several bytes long.
        case ValueForm::Byte:
        case ValueForm::Text:
            break;
    }
    return image.byte(first);
}

int EditorStoredValue(const TuningImage& image, const EditorSpec& row, int element) {
    const auto offset = static_cast<std::size_t>(EditorValueOffset(row, element));
    return row.width == ValueWidth::WordLE ? image.wordLE(offset) : image.byte(offset);
}

// Does no range check: the cast keeps the low bits, so 300 stored in a one-byte element becomes
// 44. Callers pass a value that fits the width.
void StoreEditorValue(TuningImage& image, const EditorSpec& row, int element, int value) {
    const auto offset = static_cast<std::size_t>(EditorValueOffset(row, element));
    if (row.width == ValueWidth::WordLE) {
        image.setWordLE(offset, static_cast<std::uint16_t>(value));
    } else {
        image.setByte(offset, static_cast<std::uint8_t>(value));
    }
}

// `value` is stored as given, so the caller keeps it within the element's bounds; only the receive
// value that follows is clamped here.
bool EditEditorValue(TuningDocument& document, const ParameterGroup& group, int element,
                     int value) {
    const EditorSpec& row = group.editor;
    // The link runs one way: changing the receive row, element 1, leaves the transmit row alone.
    const bool follows = row.layout == EditorLayout::TwoRows && element == 0;
    // A transmit value of 50 asks for 60 on the receive row; if that row ended at 55, it would get
    // 55 and the gap would shrink to 5.
    const int followed = follows ? std::clamp(value + kSfReceiveAboveTransmit,
                                              EditorMinimum(row, 1), EditorMaximum(row, 1))
                                 : 0;
    // The element is part of the key, so moving one point and then another gives two undo steps,
    // while a drag on one point gives one.
    const std::string key = std::string(group.code) + '_' + std::to_string(element);
    // All writes share one edit, so a single undo takes back the transmit and receive values
    // together. The selector is passed along because edit() treats that byte apart from the
    // values.
    return document.edit({group.code, key, row.selectorOffset}, [&](TuningImage& image) {
        if (row.selectorOffset >= 0) {
            image.setByte(static_cast<std::size_t>(row.selectorOffset),
                          EditorSelectorValue(row, element));
        }
        StoreEditorValue(image, row, element, value);
        if (follows) StoreEditorValue(image, row, 1, followed);
    });
}

namespace {

// The low pair of each limit is the byte right after the one returned here.
std::size_t highPair(BandEdge edge) {
    return edge == BandEdge::Lower ? kBandLowHighPair : kBandHighHighPair;
}

}  // namespace

int BandLimitTenths(const TuningImage& image, BandEdge edge) {
    const std::size_t high = highPair(edge);
    return image.byte(high) * 100 + image.byte(high + 1);
}

// Bytes 40 and 35 make 4035 tenths: 403, then a remainder of 5, so "403.5". Bytes 40 and 0 leave
// no remainder and give "400" without a point.
std::string BandLimitText(const TuningImage& image, BandEdge edge) {
    // Computed in tenths, so it is exact.
    const int tenths = BandLimitTenths(image, edge);
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) {
        text += '.';
        text += std::to_string(tenths % 10);
    }
    return text;
}

double BandLimitMhz(const TuningImage& image, BandEdge edge) {
    return BandLimitTenths(image, edge) / 10.0;
}

double ImageBandLowerMhz(const TuningImage& image) { return BandLimitMhz(image, BandEdge::Lower); }

double ImageBandUpperMhz(const TuningImage& image) { return BandLimitMhz(image, BandEdge::Upper); }

namespace {

// Each byte one Latin-1 character in UTF-8; a control character as \xNN, or
// as '?' where a window shows it.
std::string latin1Text(std::string_view raw, bool escapeControls) {
    std::string out;
    // The bytes must be read as unsigned: where char is signed, 0xE9 would be negative and pass
    // for a control character.
    for (unsigned char c : raw) {
        if (c < 0x20 || c == 0x7F) {
            if (escapeControls) {
                char buf[8];
                // Four characters and the terminating zero, which fits the buffer: byte 0x0A
                // becomes \x0A.
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                out += buf;
            } else {
                out.push_back('?');
            }
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // A byte from 0x80 up takes two UTF-8 bytes, its top two bits in the first and its low
            // six in the second: 0xE9 becomes 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace

std::string PrintableText(std::string_view raw) { return latin1Text(raw, true); }

std::string InfoFieldText(const TuningImage& image, const InfoField& field) {
    return PrintableText(image.textField(field.offset, field.length));
}

std::string InfoFieldDisplayText(const TuningImage& image, const InfoField& field) {
    return latin1Text(image.textField(field.offset, field.length), false);
}

}  // namespace corvane
