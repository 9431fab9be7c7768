/*
 * Compares two tuning images over a range of bytes and lists what differs, as named values with
 * their text before and after. The names come from the group table: items() turns the rows into a
 * flat list of values with their offsets, which DifferingValues walks through a cache that lives
 * across calls. Changed bytes that no item covers follow at the end under their bare offset, so a
 * difference within the range is still reported when the table has no name for it.
 */
#include "model/image_diff.h"

#include <cstdio>
#include <set>

#include "model/catalogue.h"
#include "model/scoped_groups.h"

namespace corvane {

namespace {

// One named value and the image bytes that hold it. The order of the offsets matters: valueText
// reads the first as the high byte of a WordBE and as the first character of a Text.
struct Item {
    std::string group;
    std::string en;
    std::string zh;
    std::vector<std::size_t> offsets;
    enum class Form { Byte, WordLE, WordBE, Text } form = Form::Byte;
    bool pointSelector = false;
};

// Needs at least one offset, and two for WordBE: bytes 1 and 44 there give 1 * 256 + 44 = 300.
std::string valueText(const TuningImage& img, const Item& item) {
    switch (item.form) {
        case Item::Form::Byte:
            return std::to_string(img.byte(item.offsets[0]));
        case Item::Form::WordLE:
            return std::to_string(img.wordLE(item.offsets[0]));
        case Item::Form::WordBE:
            return std::to_string((img.byte(item.offsets[0]) << 8) | img.byte(item.offsets[1]));
        case Item::Form::Text: {
            std::string text;
            for (std::size_t off : item.offsets) {
                const auto c = static_cast<unsigned char>(img.byte(off));
                if (c >= 0x20 && c < 0x7F) {
                    text.push_back(static_cast<char>(c));
                } else {
                    // Bytes outside printable ASCII are escaped, so a zero byte reads as \x00 in
                    // the text.
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02X", c);
                    text += buf;
                }
            }
            return "\"" + text + "\"";
        }
    }
    return {};
}

// Points count from 0 in the table and from 1 in the names: ST element 5 is "Mod2 point 3", QTDQT
// element 9 is "DQT point 3".
std::string pointName(const EditorSpec& row, int element, bool zh) {
    const std::string point = std::to_string(EditorPoint(row, element) + 1);
    const std::string p = zh ? "频点 " + point : "point " + point;
    switch (row.layout) {
        case EditorLayout::PerPoint:
            return p;
        case EditorLayout::TwoPerPoint:
            return std::string(element % 2 == 0 ? "Mod1 " : "Mod2 ") + p;
        case EditorLayout::TwoColumns:
            return std::string(element < kPoints ? "QT " : "DQT ") + p;
        case EditorLayout::TwoRows:
            return element == 0 ? (zh ? "发射" : "TX") : (zh ? "接收" : "RX");
        case EditorLayout::Single:
            return zh ? "发射功率值" : "TX Power Value";
    }
    return p;
}

// Every named value of an image, in catalogue order.
std::vector<Item> items() {
    std::vector<Item> out;
    for (const ParameterGroup& g : Groups()) {
        const std::string code(g.code);
        const EditorSpec& row = g.editor;
        for (int e = 0; e < row.elements; ++e) {
            const auto off = static_cast<std::size_t>(EditorValueOffset(row, e));
            Item item{code, pointName(row, e, false), pointName(row, e, true), {off}};
            if (row.width == ValueWidth::WordLE) {
                // The high byte is listed too, so that a change in it alone counts and it is not
                // reported again as a bare byte; valueText reads the word from the first offset.
                item.offsets.push_back(off + 1);
                item.form = Item::Form::WordLE;
            }
            out.push_back(item);
        }
        if (row.selectorOffset >= 0) {
            out.push_back({code, "point selector", "频点选择",
                           {static_cast<std::size_t>(row.selectorOffset)}, Item::Form::Byte, true});
        }
        // The SF offset word lies outside the group's editor array, so the loop over the elements
        // misses it.
        if (g.code == "SF") {
            out.push_back({code, "Offset", "偏移量", {74, 75}, Item::Form::WordBE});
        }
        if (g.sendSignalChoice) {
            out.push_back({code, "Send Signal Selection", "发送信号选择",
                           {static_cast<std::size_t>(kSendSignalOffset)}});
        }
        for (const ValueBoxSpec* box : ValueBoxesOf(g.code)) {
            out.push_back({code, std::string(box->captionEn), std::string(box->captionEn),
                           {static_cast<std::size_t>(box->offset)}});
        }
        if (g.panelKind == PanelKind::Volume) {
            for (const VolumeListSpec& list : kVolumeLists) {
                out.push_back({code, std::string(list.captionEn), std::string(list.captionZh),
                               {static_cast<std::size_t>(list.offset)}});
            }
        }
        if (g.panelKind == PanelKind::Band) {
            out.push_back({code, "Min (MHz)", "下限 (MHz)", {149, 150}, Item::Form::WordBE});
            out.push_back({code, "Max (MHz)", "上限 (MHz)", {151, 152}, Item::Form::WordBE});
            out.push_back({code, "Knob Type", "旋钮类型", {173}});
            out.push_back({code, "Model", "机型", {174, 175, 176, 177}, Item::Form::Text});
        }
    }
    return out;
}

}  // namespace

// Both ends of the range are included; with first above last the result is empty.
std::vector<ValueDifference> DifferingValues(const TuningImage& a, const TuningImage& b,
                                             std::size_t first, std::size_t last) {
    std::vector<ValueDifference> out;
    std::set<std::size_t> named;
    static GroupTableCache<std::vector<Item>> cache;
    for (const Item& item : cache.get(items)) {
        bool inside = false;
        bool differs = false;
        for (std::size_t off : item.offsets) {
            named.insert(off);
            // Only bytes within the range decide whether an item is reported, but its text is
            // built from all its bytes, even those outside.
            if (off < first || off > last) continue;
            inside = true;
            if (a.byte(off) != b.byte(off)) differs = true;
        }
        if (!inside || !differs) continue;
        std::string before = valueText(a, item);
        std::string after = valueText(b, item);
        if (item.group == "FreqSet" && item.form == Item::Form::WordBE) {
            // A band limit: the high pair in tens of MHz, the low pair in tenths.
            const auto mhz = [&](const TuningImage& img) {
                // Bytes 40 and 5 give 40 * 100 + 5 = 4005 tenths, shown as "400.5"; the plain
                // big-endian reading would be 10245.
                const int tenths = img.byte(item.offsets[0]) * 100 + img.byte(item.offsets[1]);
                return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
            };
            before = mhz(a);
            after = mhz(b);
        }
        out.push_back({item.group, item.en, item.zh, before, after, item.pointSelector});
    }
    // Stops at the end of the image even if last lies beyond it. Bytes 121 and 122, zeroed by a
    // change of the send signal, belong to no item of kGroups and so turn up here.
    for (std::size_t off = first; off <= last && off < TuningImage::kSize; ++off) {
        if (named.count(off) || a.byte(off) == b.byte(off)) continue;
        out.push_back({{}, "byte " + std::to_string(off), "字节 " + std::to_string(off),
                       std::to_string(a.byte(off)), std::to_string(b.byte(off))});
    }
    return out;
}

}  // namespace corvane
