/*
 * Finds the interface's texts in constant tables and catalogue rows, and composes those that take
 * values. The Find functions scan from the front and give null or nullopt on a miss; they return
 * both languages or a base number, and Pick or ResString settles the language later. TreeTexts and
 * PanelCaptions join fixed rows with catalogue rows on first use and do not change afterwards, so
 * pointers into them stay valid. FillText and MessageText share one routine for putting values
 * into a text.
 */
#include "text/texts.h"

#include "text/exchange_texts.h"

#include <span>

namespace corvane {

namespace {

// Numbers of the two language blocks of the string table.
constexpr int kBlock = 1000;
constexpr int kFirstBase = 1001;
constexpr int kLastBase = 1999;

const ResRow* findResRow(int base) {
    for (const auto& row : kResStrings) {
        if (row.base == base) return &row;
    }
    return nullptr;
}

template <typename Row, std::size_t N>
const TextPair* findByKey(const std::array<Row, N>& table, std::string_view key) {
    for (const auto& row : table) {
        if (row.key == key) return &row.text;
    }
    return nullptr;
}

// Both parts must match, since a control array repeats its name: OptST has rows 0 to 3.
template <std::size_t N>
const TextPair* findControl(const std::array<ControlCaption, N>& table, std::string_view control,
                            int element) {
    for (const auto& row : table) {
        if (row.control == control && row.element == element) return &row.text;
    }
    return nullptr;
}

}  // namespace

// Rows are kept once, under the English number, so a Chinese number loses 1000 before the search:
// 2331 finds row 1331 and gives its Chinese text. Numbers between or beyond the two ranges, such
// as 2000, find nothing.
std::optional<std::string_view> LoadResString(int number) {
    if (number >= kFirstBase && number <= kLastBase) {
        if (const ResRow* row = findResRow(number)) return row->text.en;
    } else if (number >= kFirstBase + kBlock && number <= kLastBase + kBlock) {
        if (const ResRow* row = findResRow(number - kBlock)) return row->text.zh;
    }
    return std::nullopt;
}

std::string_view ResString(int base, std::uint8_t languageId) {
    // Without this check a base of 2001 with language 0 would pass as a full number and return
    // Chinese text.
    if (base < kFirstBase || base > kLastBase) return {};
    // Base 1001 becomes 1001 for language 0 and 2001 for language 1. Language 2 asks for 3001,
    // which lies in neither range, so the next line falls back to English.
    if (auto text = LoadResString(languageId * kBlock + base)) return *text;
    if (auto text = LoadResString(base)) return *text;
    return {};
}

const std::vector<TreeText>& TreeTexts() {
    static const std::vector<TreeText> texts = [] {
        std::vector<TreeText> out;
        for (const TreeNode& node : TreeNodes()) {
            // The fixed text is tried first so that it overrides the group's title. A node with
            // neither gets no row, and FindTreeText then gives null for it.
            if (const TextPair* own = findByKey(kTreeTexts, node.key)) {
                out.push_back({node.key, *own});
            } else if (node.group != nullptr) {
                out.push_back({node.key, {node.group->titleZh, node.group->titleEn}});
            }
        }
        return out;
    }();
    return texts;
}

const TextPair* FindTreeText(std::string_view key) {
    for (const TreeText& row : TreeTexts()) {
        if (row.key == key) return &row.text;
    }
    return nullptr;
}

const TextPair* FindGridHeaderText(int row, int column) {
    for (const auto& cell : kGridHeaderTexts) {
        if (cell.row == row && cell.column == column) return &cell.text;
    }
    return nullptr;
}

std::optional<int> FindMenuCaption(std::string_view name) {
    for (const auto& menu : kMenuCaptions) {
        if (menu.name == name) return menu.base;
    }
    return std::nullopt;
}

// Sources are tried in a fixed order, and a name present in two of them takes the earlier caption.
// Only names from the string table go through ResString.
std::optional<std::string_view> MenuCaptionText(std::string_view name, std::uint8_t languageId) {
    if (name == kProgramMenuName) return Pick(kProgramMenuCaption, languageId);
    for (const auto& own : kOwnMenuCaptions) {
        if (own.name == name) return Pick(own.text, languageId);
    }
    for (const auto& own : kExchangeMenuCaptions) {
        if (own.name == name) return Pick(own.text, languageId);
    }
    if (auto base = FindMenuCaption(name)) return ResString(*base, languageId);
    return std::nullopt;
}

const TextPair* FindToolbarTooltip(std::string_view key) {
    return findByKey(kToolbarTooltips, key);
}

const std::vector<ControlCaption>& PanelCaptions() {
    static const std::vector<ControlCaption> captions = [] {
        std::vector<ControlCaption> out(kPanelCaptions.begin(), kPanelCaptions.end());
        for (const ValueBoxSpec& box : kValueBoxes) {
            // The label's object name is the control array's name and the element: "Label5_2".
            const std::size_t cut = box.captionLabel.rfind('_');
            // The label must have a number after its last underscore: "Label5_2" gives control
            // "Label5" and element 2. std::stoi throws when no number starts there, which would
            // surface at the first call to PanelCaptions.
            const int element = std::stoi(std::string(box.captionLabel.substr(cut + 1)));
            out.push_back({box.captionLabel.substr(0, cut), element, {box.captionZh, box.captionEn}});
        }
        for (const VolumeListSpec& list : kVolumeLists) {
            out.push_back({"LabVO", list.captionLabel, {list.captionZh, list.captionEn}});
        }
        return out;
    }();
    return captions;
}

const TextPair* FindPanelCaption(std::string_view control, int element) {
    for (const ControlCaption& row : PanelCaptions()) {
        if (row.control == control && row.element == element) return &row.text;
    }
    return nullptr;
}

const TextPair* FindOptionCaption(std::string_view control, int element) {
    return findControl(kOptionCaptions, control, element);
}

std::vector<std::string> ListEntries(std::string_view name) {
    std::vector<std::string> entries;
    if (const ListSpec* list = FindList(name)) {
        entries.reserve(static_cast<std::size_t>(list->count));
        // A list with first 5 and count 3 gives "5", "6", "7".
        for (int i = 0; i < list->count; ++i) entries.push_back(std::to_string(list->first + i));
    }
    return entries;
}

const TextPair* FindPortDialogCaption(std::string_view element) {
    for (const auto& row : kPortDialogCaptions) {
        if (row.element == element) return &row.text;
    }
    return nullptr;
}

namespace {

// One pass over the text, so a value that itself contains "%2" is copied as it is and not filled
// again. Values are chosen by number, not position, which lets each language order them
// differently. Only one digit is read: "%10" is the first value followed by "0".
std::string fillText(std::string_view text, std::span<const std::string_view> args) {
    std::string out;
    out.reserve(text.size() + 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const auto n = static_cast<std::size_t>(text[i + 1] - '1');
            if (n < args.size()) {
                out += args[n];
                // Steps onto the digit; the loop's own increment then passes it.
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace

std::string FillText(std::string_view text, std::initializer_list<std::string_view> args) {
    return fillText(text, std::span<const std::string_view>(args.begin(), args.size()));
}

std::string MessageText(const Message& message, std::uint8_t languageId) {
    if (message.text == nullptr) return {};
    // These views point into the message's own strings, which outlive the call below.
    const std::vector<std::string_view> args(message.args.begin(), message.args.end());
    return fillText(Pick(*message.text, languageId), args);
}

std::string AboutCaption(std::uint8_t languageId) {
    std::string caption(Pick(kAboutCaptionPrefix, languageId));
    caption += kProductName;
    return caption;
}

// Blanks between words come partly from the texts themselves, so trimming a pair changes the
// label. In English the middle line is "Version1.10", with two empty lines above it and one below.
std::string AboutLabel1(std::uint8_t languageId) {
    constexpr std::string_view kLineBreak = "\r\n";
    std::string text;
    text += kProductName;
    text += ' ';
    text += Pick(kAboutSoftware, languageId);
    for (int i = 0; i < 3; ++i) text += kLineBreak;
    text += Pick(kAboutVersion, languageId);
    text += kProductVersion;
    for (int i = 0; i < 2; ++i) text += kLineBreak;
    text += kProductName;
    text += ' ';
    text += Pick(kAboutUsedFor, languageId);
    text += kAboutMaker;
    text += Pick(kAboutModel, languageId);
    return text;
}

}  // namespace corvane
