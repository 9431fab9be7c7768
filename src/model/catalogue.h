#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <span>
#include <string_view>
#include <vector>

namespace corvane {

// Codes of the link operations (CommandKind). None marks a group whose changes
// only write the image and travel with the next whole-image write. A group's
// row gives its own code; the names here are for the codes the program itself
// refers to, and a new group needs none.
enum class CommandKind : std::int16_t {
    None = 0,
    TuneSF = 2,
    TuneGGL = 3,
    TuneDGL = 4,
    TuneST = 5,
    TuneSQ0K = 12,
    TuneSQ9K = 14,
    TuneSQ9G = 15,
    CalibrateCPU = 16,
    WholeImage = 17,
    // The link's LastSentKind while a run's request has not been sent yet;
    // never the kind of a run.
    NotYetSent = 1800,
};

// The codes as the code spells them: kind::TuneGGL.
namespace kind {
using enum CommandKind;
}  // namespace kind

// Codes of the panel on show (CurrentPanel). As with the kinds, a group's row
// gives its own code; a new group needs no name here.
namespace panel {
inline constexpr std::uint16_t None = 0;
inline constexpr std::uint16_t SF = 1;
inline constexpr std::uint16_t GGL = 2;
inline constexpr std::uint16_t DGL = 3;
inline constexpr std::uint16_t ST = 4;
inline constexpr std::uint16_t VO = 12;
inline constexpr std::uint16_t SQ0K = 13;
inline constexpr std::uint16_t SQ9K = 15;
inline constexpr std::uint16_t SQ9G = 16;
inline constexpr std::uint16_t QTDQT = 17;
inline constexpr std::uint16_t P1846 = 18;
inline constexpr std::uint16_t FreqSet = 22;
}  // namespace panel

struct ByteRange {
    int first = -1;
    int last = -1;
    bool empty() const { return first < 0; }
    int size() const { return empty() ? 0 : last - first + 1; }
};

// How the elements of an editor array map to points and image bytes.
enum class EditorLayout {
    PerPoint,      // element i is point i (GGL, DGL, SQ0K, SQ9K, SQ9G)
    TwoPerPoint,   // ST: element i is point i / 2, byte first + i
    TwoColumns,    // QTDQT: elements 0..6 first column, 7..13 second column
    TwoRows,       // SF: element 0 transmit, element 1 receive
    Single,        // 1846: one value, no marker, no selector
};

enum class ValueWidth { Byte, WordLE };

// The numbers that configure one PointEditor array. `code` is the group's
// code (filled in from the group row); `elements` 0 means the group has no
// editor array.
struct EditorSpec {
    std::string_view code;
    EditorLayout layout = EditorLayout::PerPoint;
    int elements = 0;
    int selectorOffset = -1;     // -1: no selector byte
    int firstValueOffset = -1;   // value byte (or low byte) of element 0
    int secondValueOffset = -1;  // TwoColumns / TwoRows: value byte of the second column or row
    ValueWidth width = ValueWidth::Byte;
    int minimum = 0;
    int maximum = 0;
    int secondMinimum = 0;  // TwoRows: bounds of element 1
    int secondMaximum = 0;
    int digits = 0;  // most digits the text box takes
};

// What follows the image bytes in a request frame's body.
enum class FrameTrailer {
    None,
    Flag,            // the single byte 0x01
    FlagAndBandLow,  // 0x01, then the band's lower limit pair as captured for the run
};

// The request a change of the group sends at once. kind::None: a change only
// writes the image and travels with the next whole-image write.
struct LiveFrame {
    CommandKind kind = kind::None;
    std::string_view kindName;  // "TuneGGL"
    std::uint8_t commandByte = 0;
    ByteRange block;            // the run of the image the frame carries; empty: none
    FrameTrailer trailer = FrameTrailer::None;
    int lengthByte = -1;        // -1: the body length; otherwise what the radio expects there
};

// What a measuring instrument reads off the radio while a group is tuned;
// None for a group no instrument can judge.
enum class Measurement {
    None,
    Power,           // transmit power, in W
    FrequencyError,  // transmit frequency error, in Hz
    Deviation,       // FM deviation, in kHz
};

// A measured quantity: the unit the tool keeps its readings in and the
// readings a UHF hand-held radio can give at all, whatever its tuning. A
// reading outside them (an instrument set to another range, a profile with
// the wrong unit) is a bad reading, never a value to tune by.
struct Quantity {
    Measurement measurement = Measurement::None;
    std::string_view unit;  // "W", "Hz", "kHz"
    double lowest = 0.0;
    double highest = 0.0;
    int decimals = 3;  // decimals a reading is shown with
};

// Power: hand-helds give at most about 10 W; a meter's zero may sit a little
// below 0. Frequency error: the SF value pulls the carrier a few kHz; 50 kHz
// off is another carrier. Deviation: 5 kHz at most for wide FM, 25 kHz is far
// past any radio's limiter.
inline constexpr std::array<Quantity, 3> kQuantities{{
    {Measurement::Power, "W", -0.1, 50.0, 3},
    {Measurement::FrequencyError, "Hz", -50000.0, 50000.0, 1},
    {Measurement::Deviation, "kHz", -0.1, 25.0, 3},
}};

// The row of a measurement; nullptr for None.
const Quantity* FindQuantity(Measurement m);
// The unit the tool shows a measurement in: "W", "Hz", "kHz"; empty for None.
std::string_view MeasurementUnit(Measurement m);
// A finite reading, in the tool's unit, within its quantity's range.
bool PlausibleReading(Measurement m, double value);
// The decimals a reading of a measurement is shown with (3 for None).
int MeasurementDecimals(Measurement m);
// The same for a reading stored with its unit ("W", "Hz", "kHz"); 3 for any other.
int UnitDecimals(std::string_view unit);

// What a measured group is tuned to unless the targets file says otherwise:
// the target and the limits a reading passes within, in the unit of the
// group's measurement, and the first step away from a point's start value,
// in the value's own units.
struct TargetDefaults {
    double target = 0.0;
    double lower = 0.0;
    double upper = 0.0;
    int probeStep = 1;
};

// How the virtual instrument's radio answers a measurement of the group. The
// reading follows the curve of the group's quantity in the value the group
// tunes at the point: output power saturating, frequency error linear about
// the radio's zero, deviation linear. Each radio scales the curve by a number
// of its own drawn from scaleLow..scaleHigh: W at saturation for power, Hz
// per step for frequency error, kHz per step for deviation.
struct MeterModel {
    double scaleLow = 0.0;
    double scaleHigh = 0.0;
    // The radio transmits with this group's values when no other group of its
    // quantity was live-tuned last (high power, wide voice); one per quantity.
    bool standing = false;
};

// Which panel class shows a group.
enum class PanelKind {
    Band,         // the band and model panel of the window
    Calibration,  // the SF pair with its option buttons
    Points,       // one row per point
    Volume,       // the five volume lists
    Single,       // one editor and its value boxes
};

// One family of tuning values: its tree node, panel, title, editors and live
// tuning. Everything the tree, the panels, the frames and the virtual radio
// know of a group comes from its row.
struct ParameterGroup {
    std::string_view code;       // stem of the control names: "GGL" -> PicGGL, TxtGGL ...
    std::string_view treeKey;    // node key in the function tree
    std::string_view parentKey;  // the folder node it sits in
    int treeIcon = 1;            // icon index of its node
    std::uint16_t panelCode = panel::None;  // CurrentPanel while the panel is on show
    PanelKind panelKind = PanelKind::Points;
    std::string_view titleZh;
    std::string_view titleEn;
    bool pointLabels = false;      // rows labelled with the point frequencies
    bool sendSignalChoice = false;  // the panel also holds the send-signal choice
    // Headers of the two value columns of a point with two values, the same
    // in both languages.
    std::array<std::string_view, 2> columnHeaders{};
    LiveFrame live;
    EditorSpec editor;
    // What an instrument measures to judge the group's values (the transmit
    // value of the calibration pair, the first value of a point with two),
    // what the auto-tune aims at by default, and how the virtual instrument
    // answers for the group.
    Measurement measurement = Measurement::None;
    TargetDefaults targets;
    MeterModel meter;
};

// The group row with its editor's code filled in.
constexpr ParameterGroup Group(ParameterGroup row) {
    if (row.editor.elements > 0) row.editor.code = row.code;
    return row;
}

// In the order the window switches its panels; within each tree folder the
// groups appear in this order too. A row names only what differs from the
// defaults of its members; g++ 12 warns of every member a designated
// initializer leaves to its default, which is the point here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
inline constexpr std::array<ParameterGroup, 11> kGroups{{
    Group({.code = "SF", .treeKey = "A1", .parentKey = "FS", .treeIcon = 5,
           .panelCode = panel::SF, .panelKind = PanelKind::Calibration,
           .titleZh = "收发频偏校准", .titleEn = "Freq Deviation Calibration",
           .live = {.kind = kind::TuneSF, .kindName = "TuneSF", .commandByte = 0x10,
                    .block = {69, 75}, .trailer = FrameTrailer::FlagAndBandLow},
           .editor = {.layout = EditorLayout::TwoRows, .elements = 2, .selectorOffset = 69,
                      .firstValueOffset = 70, .secondValueOffset = 72,
                      .width = ValueWidth::WordLE, .minimum = 0, .maximum = 4095,
                      .secondMinimum = 10, .secondMaximum = 4105, .digits = 4},
           .measurement = Measurement::FrequencyError,
           .targets = {.target = 0.0, .lower = -100.0, .upper = 100.0, .probeStep = 20},
           .meter = {.scaleLow = 2.0, .scaleHigh = 3.0, .standing = true}}),
    Group({.code = "GGL", .treeKey = "A2", .parentKey = "FS", .treeIcon = 7,
           .panelCode = panel::GGL, .titleZh = "高功率", .titleEn = "High Power",
           .pointLabels = true,
           .live = {.kind = kind::TuneGGL, .kindName = "TuneGGL", .commandByte = 0x11,
                    .block = {76, 90}, .trailer = FrameTrailer::FlagAndBandLow},
           .editor = {.elements = 7, .selectorOffset = 76, .firstValueOffset = 77,
                      .width = ValueWidth::WordLE, .maximum = 4095, .digits = 4},
           .measurement = Measurement::Power,
           .targets = {.target = 4.0, .lower = 3.8, .upper = 4.2, .probeStep = 150},
           .meter = {.scaleLow = 5.2, .scaleHigh = 6.0, .standing = true}}),
    Group({.code = "DGL", .treeKey = "A3", .parentKey = "FS", .treeIcon = 6,
           .panelCode = panel::DGL, .titleZh = "低功率", .titleEn = "Low Power",
           .pointLabels = true,
           .live = {.kind = kind::TuneDGL, .kindName = "TuneDGL", .commandByte = 0x12,
                    .block = {91, 105}, .trailer = FrameTrailer::FlagAndBandLow},
           .editor = {.elements = 7, .selectorOffset = 91, .firstValueOffset = 92,
                      .width = ValueWidth::WordLE, .maximum = 4095, .digits = 4},
           .measurement = Measurement::Power,
           .targets = {.target = 1.0, .lower = 0.9, .upper = 1.1, .probeStep = 100},
           .meter = {.scaleLow = 1.6, .scaleHigh = 2.0}}),
    Group({.code = "ST", .treeKey = "A4", .parentKey = "FS", .treeIcon = 8,
           .panelCode = panel::ST, .titleZh = "数字调制频偏", .titleEn = "Digital Deviation",
           .pointLabels = true, .sendSignalChoice = true, .columnHeaders = {"Mod1", "Mod2"},
           .live = {.kind = kind::TuneST, .kindName = "TuneST", .commandByte = 0x13,
                    .block = {106, 123}, .trailer = FrameTrailer::FlagAndBandLow},
           .editor = {.layout = EditorLayout::TwoPerPoint, .elements = 14,
                      .selectorOffset = 106, .firstValueOffset = 107, .maximum = 255,
                      .digits = 3},
           .measurement = Measurement::Deviation,
           .targets = {.target = 1.944, .lower = 1.85, .upper = 2.04, .probeStep = 6},
           .meter = {.scaleLow = 0.013, .scaleHigh = 0.017}}),
    Group({.code = "VO", .treeKey = "B2", .parentKey = "JS", .panelCode = panel::VO,
           .panelKind = PanelKind::Volume, .titleZh = "音量", .titleEn = "Volume"}),
    Group({.code = "SQ0K", .treeKey = "B3", .parentKey = "JS", .panelCode = panel::SQ0K,
           .titleZh = "SQ开启门限", .titleEn = "SQ Threshold", .pointLabels = true,
           .live = {.kind = kind::TuneSQ0K, .kindName = "TuneSQ0K", .commandByte = 0x24,
                    .block = {141, 148}, .trailer = FrameTrailer::FlagAndBandLow},
           .editor = {.elements = 7, .selectorOffset = 141, .firstValueOffset = 142,
                      .maximum = 127, .digits = 3}}),
    Group({.code = "SQ9K", .treeKey = "B5", .parentKey = "FS", .panelCode = panel::SQ9K,
           .titleZh = "话音频偏(宽带)", .titleEn = "VoiceSwing(Wide)", .pointLabels = true,
           .live = {.kind = kind::TuneSQ9K, .kindName = "TuneSQ9K", .commandByte = 0x26,
                    .block = {157, 164}, .trailer = FrameTrailer::Flag},
           .editor = {.elements = 7, .firstValueOffset = 157, .maximum = 255, .digits = 3},
           .measurement = Measurement::Deviation,
           .targets = {.target = 3.0, .lower = 2.85, .upper = 3.15, .probeStep = 6},
           .meter = {.scaleLow = 0.020, .scaleHigh = 0.026, .standing = true}}),
    Group({.code = "SQ9G", .treeKey = "B6", .parentKey = "FS", .panelCode = panel::SQ9G,
           .titleZh = "话音频偏(窄带)", .titleEn = "VoiceSwing(Narrow)", .pointLabels = true,
           .live = {.kind = kind::TuneSQ9G, .kindName = "TuneSQ9G", .commandByte = 0x27,
                    .block = {165, 172}, .trailer = FrameTrailer::Flag},
           .editor = {.elements = 7, .firstValueOffset = 165, .maximum = 255, .digits = 3},
           .measurement = Measurement::Deviation,
           .targets = {.target = 1.5, .lower = 1.42, .upper = 1.58, .probeStep = 6},
           .meter = {.scaleLow = 0.010, .scaleHigh = 0.013}}),
    // The calibration request's body is the single flag byte, and the radio
    // expects the length byte 3 there.
    Group({.code = "FreqSet", .treeKey = "Freq", .parentKey = "Root", .treeIcon = 4,
           .panelCode = panel::FreqSet, .panelKind = PanelKind::Band, .titleZh = "频段选择",
           .titleEn = "FreqSet",
           .live = {.kind = kind::CalibrateCPU, .kindName = "CalibrateCPU", .commandByte = 0x28,
                    .trailer = FrameTrailer::Flag, .lengthByte = 0x03}}),
    Group({.code = "QTDQT", .treeKey = "B7", .parentKey = "FS", .panelCode = panel::QTDQT,
           .titleZh = "QT/DQT频偏", .titleEn = "QT/DQT Deviation", .pointLabels = true,
           .columnHeaders = {"QT", "DQT"},
           .editor = {.layout = EditorLayout::TwoColumns, .elements = 14,
                      .firstValueOffset = 190, .secondValueOffset = 199, .maximum = 255,
                      .digits = 3}}),
    Group({.code = "1846", .treeKey = "B8", .parentKey = "FS", .treeIcon = 7,
           .panelCode = panel::P1846, .panelKind = PanelKind::Single,
           .titleZh = "1846发射功率和数字回音", .titleEn = "1846 Power & Digital Echo",
           .editor = {.layout = EditorLayout::Single, .elements = 1, .firstValueOffset = 178,
                      .maximum = 15, .digits = 2}}),
}};
#pragma GCC diagnostic pop

// The group rows the program works with: kGroups, unless a test has put a
// table of its own in their place for a while (ScopedGroups in
// model/scoped_groups.h). Every part that goes through the groups reads them
// here, so a new row reaches all of them.
std::span<const ParameterGroup> Groups();

const ParameterGroup* FindGroup(std::string_view code);
// A group an instrument measures and the auto-tune can tune: it has a
// measurement and an editor whose values it sets.
bool IsMeasured(const ParameterGroup& group);
// The codes of the measured groups, in table order: "SF, GGL, DGL, ...".
std::string MeasuredGroupCodes();
const ParameterGroup* FindGroupByPanel(std::uint16_t panelCode);
const ParameterGroup* FindGroupByTreeKey(std::string_view treeKey);
// The group whose changes start live-tuning runs of `commandKind`.
const ParameterGroup* FindGroupByLiveKind(CommandKind commandKind);
// Panel object name of a group: "PicGGL"; the band panel is "PicCPU".
std::string PanelName(const ParameterGroup& group);

// The tree's folder nodes; the groups hang in them by their parentKey.
struct TreeFolder {
    std::string_view key;
    std::string_view parentKey;  // empty: the root
    int icon;
};
inline constexpr std::array<TreeFolder, 3> kTreeFolders{{
    {"Root", "", 2},
    {"FS", "Root", 4},
    {"JS", "Root", 4},
}};

// One node of the function tree, in the order the nodes are created: every
// parent before its children; under each node its groups (in table order)
// come before its folders.
struct TreeNode {
    std::string_view key;
    std::string_view parentKey;
    int icon;
    const ParameterGroup* group;  // nullptr for a folder
};
std::vector<TreeNode> TreeNodes(std::span<const ParameterGroup> groups = Groups());

// The editor array of a group code; nullptr when the group has none.
const EditorSpec* FindEditor(std::string_view code);

// Image offset of element `element`'s value (its low byte for words).
int EditorValueOffset(const EditorSpec& row, int element);
// Point (0..6) of an element: the marker it shows and the row it sits in.
// TwoRows: the row (0 transmit, 1 receive). Single: 0.
int EditorPoint(const EditorSpec& row, int element);
// Value written into the selector byte for a change of `element`.
std::uint8_t EditorSelectorValue(const EditorSpec& row, int element);
int EditorMinimum(const EditorSpec& row, int element);
int EditorMaximum(const EditorSpec& row, int element);
// How far the element's value can move: its maximum less its minimum.
int EditorRange(const EditorSpec& row, int element);
// The value the panel shows for a stored value: above the maximum shows as the maximum.
int EditorDisplayValue(const EditorSpec& row, int element, int stored);

// The SF offset box: big-endian word at 74..75, 0..9999, never shown.
inline constexpr int kSfOffsetMaximum = 9999;
inline constexpr int kSfOffsetDigits = 4;

// A single value box (Text3, Text4, Text5) with its caption label: 0..255,
// three characters. The panel of `group` holds it, in table order.
struct ValueBoxSpec {
    std::string_view group;
    std::string_view name;  // control array name
    int element;
    int offset;
    std::string_view captionLabel;  // object name of the label beside it
    std::string_view captionEn;
    std::string_view captionZh;
};
inline constexpr std::array<ValueBoxSpec, 5> kValueBoxes{{
    {"SQ0K", "Text3", 0, 179, "Label5_0", "Nosize(Wide)", "Nosize(宽带)"},
    {"SQ0K", "Text4", 0, 180, "Label6_0", "PK(Wide)", "PK(宽带)"},
    {"SQ0K", "Text3", 1, 181, "Label5_1", "Nosize(Narrow)", "Nosize(窄带)"},
    {"SQ0K", "Text4", 1, 182, "Label6_1", "PK(Narrow)", "PK(窄带)"},
    {"1846", "Text5", 0, 183, "Label5_2", "Digital Echo", "数字回音"},
}};
inline constexpr int kValueBoxMaximum = 255;
inline constexpr int kValueBoxDigits = 3;
// The value boxes of a group, in table order.
std::vector<const ValueBoxSpec*> ValueBoxesOf(std::string_view group);
// The value box row of an image byte; nullptr when no box stores it.
const ValueBoxSpec* FindValueBox(int offset);

// The lists of the main window: entry i reads first + i, the same in both languages.
struct ListSpec {
    std::string_view name;
    int first;
    int count;
};
inline constexpr std::array<ListSpec, 6> kLists{{
    {"Combo1", 0, 23},
    {"Combo2", 0, 23},
    {"Combo4", 0, 23},
    {"Combo5", 1, 15},
    {"Combo6", 1, 15},
    {"Combo3", 1, 10},
}};
const ListSpec* FindList(std::string_view name);

// The five volume lists of the volume panel, top to bottom.
enum class VolumeListKind {
    Code,      // entries "0".."22", byte from the volume code table
    Position,  // entries "1".."15", byte = position + 1
};
struct VolumeListSpec {
    std::string_view name;
    std::string_view captionZh;
    std::string_view captionEn;
    int offset;
    VolumeListKind listKind;
    int captionLabel;  // the LabVO element beside the list
};
inline constexpr std::array<VolumeListSpec, 5> kVolumeLists{{
    {"Combo1", "数字", "Digital", 155, VolumeListKind::Code, 3},
    {"Combo2", "模拟(宽带)", "Analog(Wide)", 156, VolumeListKind::Code, 4},
    {"Combo4", "模拟(窄带)", "Analog(Narrow)", 154, VolumeListKind::Code, 5},
    {"Combo6", "模拟1846(宽带)", "Analog 1846(Wide)", 68, VolumeListKind::Position, 7},
    {"Combo5", "模拟1846(窄带)", "Analog 1846(Narrow)", 153, VolumeListKind::Position, 6},
}};
// Byte stored for list item `index` of a list.
std::uint8_t VolumeListByte(const VolumeListSpec& row, int index);
// Item a list shows for a stored byte (with the fallbacks of the image rules).
int VolumeListDisplayIndex(const VolumeListSpec& row, std::uint8_t value);
int VolumeListCount(const VolumeListSpec& row);

// Send-signal choice of the digital deviation panel (byte 123 = choice + 1);
// a change of it also zeroes the two bytes before it.
inline constexpr int kSendSignalOffset = 123;
inline constexpr std::array<int, 2> kSendSignalClearedBytes{121, 122};
inline constexpr std::array<std::string_view, 4> kSendSignalEn{"+3", "-3", "±3", "Random"};
inline constexpr std::array<std::string_view, 4> kSendSignalZh{"+3", "-3", "±3", "随机数"};

// ---- Point labels ----

inline constexpr int kPoints = 7;

// Rounds to the nearest integer, halves to the even neighbour.
double RoundHalfEven(double value);
// Formats with three integer digits (zero-padded) and six decimals: 400.225000.
std::string FormatFrequency(double mhz);
// Label of point p: lower + 0.225 + 10 p.
double PointLabelValue(double lowerMhz, int point);
std::string PointLabel(double lowerMhz, int point);
// A point is shown when round(label) div 10 <= round(upper) div 10.
bool PointShown(double lowerMhz, double upperMhz, int point);
// The SF centre frequency: (int(upper) + int(lower)) / 2.
std::string SfCentreFrequency(double lowerMhz, double upperMhz);

// The leading decimal number of a text: leading blanks skipped, an optional
// sign, digits with '.' as the decimal point; the number ends at the first
// other character. A text that does not begin with a number gives 0.
double LeadingNumber(std::string_view text);

}  // namespace corvane
