#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// Codes of the link operations (CommandKind). None marks a group whose changes
// only write the image and travel with the next whole-image write.
namespace kind {
inline constexpr std::int16_t None = 0;
inline constexpr std::int16_t TuneSF = 2;
inline constexpr std::int16_t TuneGGL = 3;
inline constexpr std::int16_t TuneDGL = 4;
inline constexpr std::int16_t TuneST = 5;
inline constexpr std::int16_t TuneSQ0K = 12;
inline constexpr std::int16_t TuneSQ9K = 14;
inline constexpr std::int16_t TuneSQ9G = 15;
inline constexpr std::int16_t CalibrateCPU = 16;
inline constexpr std::int16_t WholeImage = 17;
}  // namespace kind

// Codes of the panel on show (CurrentPanel).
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
    int first;
    int last;
};

// One family of tuning values: its panel, tree node, title, bytes and live tuning.
struct ParameterGroup {
    std::string_view code;       // stem of the control names: "GGL" -> PicGGL, TxtGGL ...
    std::string_view treeKey;    // node key in the function tree
    std::string_view parentKey;  // parent node key
    std::string_view panelName;  // "PicGGL"
    std::uint16_t panelCode;     // CurrentPanel while the panel is on show
    std::string_view titleZh;
    std::string_view titleEn;
    ByteRange block;             // run of the image its live-tuning frame carries; -1..-1: none
    bool pointLabels;            // rows labelled with the point frequencies
    std::int16_t liveKind;       // kind::None when a change is not sent at once
};

inline constexpr std::array<ParameterGroup, 11> kGroups{{
    {"FreqSet", "Freq", "Root", "PicCPU", panel::FreqSet, "频段选择", "FreqSet", {-1, -1}, false,
     kind::CalibrateCPU},
    {"SF", "A1", "FS", "PicSF", panel::SF, "收发频偏校准", "Freq Deviation Calibration", {69, 75},
     false, kind::TuneSF},
    {"GGL", "A2", "FS", "PicGGL", panel::GGL, "高功率", "High Power", {76, 90}, true,
     kind::TuneGGL},
    {"DGL", "A3", "FS", "PicDGL", panel::DGL, "低功率", "Low Power", {91, 105}, true,
     kind::TuneDGL},
    {"ST", "A4", "FS", "PicST", panel::ST, "数字调制频偏", "Digital Deviation", {106, 123}, true,
     kind::TuneST},
    {"SQ9K", "B5", "FS", "PicSQ9K", panel::SQ9K, "话音频偏(宽带)", "VoiceSwing(Wide)", {157, 164},
     true, kind::TuneSQ9K},
    {"SQ9G", "B6", "FS", "PicSQ9G", panel::SQ9G, "话音频偏(窄带)", "VoiceSwing(Narrow)",
     {165, 172}, true, kind::TuneSQ9G},
    {"QTDQT", "B7", "FS", "PicQTDQT", panel::QTDQT, "QT/DQT频偏", "QT/DQT Deviation", {-1, -1},
     true, kind::None},
    {"1846", "B8", "FS", "Pic1846", panel::P1846, "1846发射功率和数字回音",
     "1846 Power & Digital Echo", {-1, -1}, false, kind::None},
    {"VO", "B2", "JS", "PicVO", panel::VO, "音量", "Volume", {-1, -1}, false, kind::None},
    {"SQ0K", "B3", "JS", "PicSQ0K", panel::SQ0K, "SQ开启门限", "SQ Threshold", {141, 148}, true,
     kind::TuneSQ0K},
}};

const ParameterGroup* FindGroup(std::string_view code);
const ParameterGroup* FindGroupByPanel(std::uint16_t panelCode);
const ParameterGroup* FindGroupByTreeKey(std::string_view treeKey);

// How the elements of an editor array map to points and image bytes.
enum class EditorLayout {
    PerPoint,      // element i is point i (GGL, DGL, SQ0K, SQ9K, SQ9G)
    TwoPerPoint,   // ST: element i is point i / 2, byte first + i
    TwoColumns,    // QTDQT: elements 0..6 first column, 7..13 second column
    TwoRows,       // SF: element 0 transmit, element 1 receive
    Single,        // 1846: one value, no marker, no selector
};

enum class ValueWidth { Byte, WordLE };

// The numbers that configure one PointEditor array: one row per group.
struct EditorSpec {
    std::string_view code;
    EditorLayout layout;
    int elements;
    int selectorOffset;      // -1: no selector byte
    int firstValueOffset;    // value byte (or low byte) of element 0
    int secondValueOffset;   // TwoColumns / TwoRows: value byte of the second column or row
    ValueWidth width;
    int minimum;
    int maximum;
    int secondMinimum;       // TwoRows: bounds of element 1
    int secondMaximum;
    int digits;              // most digits the text box takes
    std::int16_t liveKind;   // kind::None: a change only writes the image
};

inline constexpr std::array<EditorSpec, 9> kEditors{{
    {"GGL", EditorLayout::PerPoint, 7, 76, 77, -1, ValueWidth::WordLE, 0, 4095, 0, 0, 4,
     kind::TuneGGL},
    {"DGL", EditorLayout::PerPoint, 7, 91, 92, -1, ValueWidth::WordLE, 0, 4095, 0, 0, 4,
     kind::TuneDGL},
    {"ST", EditorLayout::TwoPerPoint, 14, 106, 107, -1, ValueWidth::Byte, 0, 255, 0, 0, 3,
     kind::TuneST},
    {"SQ0K", EditorLayout::PerPoint, 7, 141, 142, -1, ValueWidth::Byte, 0, 127, 0, 0, 3,
     kind::TuneSQ0K},
    {"SQ9K", EditorLayout::PerPoint, 7, -1, 157, -1, ValueWidth::Byte, 0, 255, 0, 0, 3,
     kind::TuneSQ9K},
    {"SQ9G", EditorLayout::PerPoint, 7, -1, 165, -1, ValueWidth::Byte, 0, 255, 0, 0, 3,
     kind::TuneSQ9G},
    {"QTDQT", EditorLayout::TwoColumns, 14, -1, 190, 199, ValueWidth::Byte, 0, 255, 0, 0, 3,
     kind::None},
    {"SF", EditorLayout::TwoRows, 2, 69, 70, 72, ValueWidth::WordLE, 0, 4095, 10, 4105, 4,
     kind::TuneSF},
    {"1846", EditorLayout::Single, 1, -1, 178, -1, ValueWidth::Byte, 0, 15, 0, 0, 2, kind::None},
}};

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
// The value the panel shows for a stored value: above the maximum shows as the maximum.
int EditorDisplayValue(const EditorSpec& row, int element, int stored);

// The SF offset box: big-endian word at 74..75, 0..9999, never shown.
inline constexpr int kSfOffsetMaximum = 9999;
inline constexpr int kSfOffsetDigits = 4;

// A single value box (Text3, Text4, Text5): 0..255, three characters.
struct ValueBoxSpec {
    std::string_view name;   // control array name
    int element;
    int offset;
    std::string_view captionEn;
};
inline constexpr std::array<ValueBoxSpec, 5> kValueBoxes{{
    {"Text3", 0, 179, "Nosize(Wide)"},
    {"Text4", 0, 180, "PK(Wide)"},
    {"Text3", 1, 181, "Nosize(Narrow)"},
    {"Text4", 1, 182, "PK(Narrow)"},
    {"Text5", 0, 183, "Digital Echo"},
}};
inline constexpr int kValueBoxMaximum = 255;
inline constexpr int kValueBoxDigits = 3;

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
};
inline constexpr std::array<VolumeListSpec, 5> kVolumeLists{{
    {"Combo1", "数字", "Digital", 155, VolumeListKind::Code},
    {"Combo2", "模拟(宽带)", "Analog(Wide)", 156, VolumeListKind::Code},
    {"Combo4", "模拟(窄带)", "Analog(Narrow)", 154, VolumeListKind::Code},
    {"Combo6", "模拟1846(宽带)", "Analog 1846(Wide)", 68, VolumeListKind::Position},
    {"Combo5", "模拟1846(窄带)", "Analog 1846(Narrow)", 153, VolumeListKind::Position},
}};
// Byte stored for list item `index` of a list.
std::uint8_t VolumeListByte(const VolumeListSpec& row, int index);
// Item a list shows for a stored byte (with the fallbacks of the image rules).
int VolumeListDisplayIndex(const VolumeListSpec& row, std::uint8_t value);
int VolumeListCount(const VolumeListSpec& row);

// Send-signal choice of the digital deviation panel (byte 123 = choice + 1).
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
