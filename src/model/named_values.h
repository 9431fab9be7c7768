#pragma once

// The one list of the image's named values: every value a technician can name,
// with the bytes it is held in, how they are read, its names in both languages
// and its range. The list is made from the group rows (their editors, value
// boxes, volume lists, send-signal choice, SF offset and band), so a new row
// brings its values with it; the compare, the write check, the exchange files,
// `corvane-dat` and the printed report all take their values from here.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/catalogue.h"
#include "model/tuning_image.h"

namespace corvane {

class TuningDocument;

// Image offsets of the band and model bytes.
inline constexpr std::size_t kBandLowHighPair = 149;
inline constexpr std::size_t kBandLowLowPair = 150;
inline constexpr std::size_t kBandHighHighPair = 151;
inline constexpr std::size_t kBandHighLowPair = 152;
inline constexpr std::size_t kKnobTypeOffset = 173;
inline constexpr std::size_t kModelOffset = 174;  // four characters, 174..177
inline constexpr std::size_t kModelLength = 4;

// What a named value is to the technician.
enum class ValueRole {
    Identity,           // one of the radio's identity texts (kInfoFields)
    BandLower,          // the band's limits, in MHz
    BandUpper,
    KnobType,
    Model,              // the four model characters
    Editor,             // an element of a group's editor array
    Selector,           // the point a panel stood on when it was left
    SfOffset,           // the SF offset box
    SendSignal,         // the send-signal choice
    SendSignalCleared,  // the two bytes a change of the send-signal choice zeroes
    ValueBox,
    VolumeList,
};

// How a value's bytes are read.
enum class ValueForm {
    Byte,
    WordLE,      // low byte first
    WordBE,      // high byte first
    DigitPairs,  // a band limit: tenths of MHz as two pairs of decimal digits
    Text,        // one character a byte
};

struct NamedValue {
    const ParameterGroup* group = nullptr;  // nullptr for an identity text
    ValueRole role = ValueRole::Editor;
    ValueForm form = ValueForm::Byte;
    int first = 0;   // its first image byte
    int length = 1;  // how many bytes follow from there
    std::string itemEn;  // its name within its group: "point 3", "Mod2 point 2", "TX"
    std::string itemZh;  // empty for an identity text: the text tables name those
    std::string_view unit;  // "MHz" for the band limits; empty where a value has none
    int minimum = 0;  // what its editor takes; both 0 for values no editor sets
    int maximum = 0;
    int element = -1;  // the editor element; the index in kInfoFields for an identity text
    int point = -1;    // 0..6 for a point of a group labelled by frequency; -1 otherwise
    int series = 0;    // its column on a panel with two values a point (Mod2, DQT: 1)
    const ValueBoxSpec* box = nullptr;
    const VolumeListSpec* list = nullptr;
    const InfoField* info = nullptr;

    bool holds(int offset) const { return offset >= first && offset < first + length; }
    int last() const { return first + length - 1; }
};

// Every named value of images laid out by `groups`: the identity texts first,
// then each group in row order with its editor elements, point selector, SF
// offset, send-signal choice and the bytes it zeroes, value boxes, volume
// lists and band values.
std::vector<NamedValue> NamedValues(std::span<const ParameterGroup> groups = Groups());
// NamedValues() of the catalogue's groups, made once.
const std::vector<NamedValue>& ImageValues();

// The names of the values whose panel label says them, in both languages;
// the panels' captions take them from here.
struct ValueName {
    std::string_view zh;
    std::string_view en;
};
inline constexpr ValueName kSfOffsetName{"偏移量", "Offset"};
inline constexpr ValueName kSendSignalName{"发送信号选择", "Send Signal Selection"};
inline constexpr ValueName kKnobTypeName{"旋钮类型", "Knob Type"};
inline constexpr ValueName kModelName{"机型", "Model"};

// Image bytes that no value names: the radio carries them and the files keep
// them, but no panel shows them.
inline constexpr std::array<ByteRange, 13> kUnnamedBytes{{
    {0, 8},  // before the radio's block
    {14, 14}, {20, 20}, {28, 28}, {36, 36}, {41, 42}, {51, 67},  // around the identity texts
    {124, 140},
    {164, 164}, {172, 172},  // the last bytes of the voice deviation frames
    {184, 189},
    {197, 198},
    {206, 208},  // the block's last byte and the two after it
}};

// The number a value of form Byte, WordLE or WordBE holds; the tenths of MHz
// of a band limit.
int StoredNumber(const TuningImage& image, const NamedValue& value);

// The value element `element` of an editor array holds, and its store (the
// element's bytes only).
int EditorStoredValue(const TuningImage& image, const EditorSpec& row, int element);
void StoreEditorValue(TuningImage& image, const EditorSpec& row, int element, int value);

// The SF pair's receive value stays this far above its transmit value: a
// change of the transmit row moves the receive row with it.
inline constexpr int kSfReceiveAboveTransmit = 10;

// One change of an editor element's value as its slider makes it, with or
// without a panel on show: the selector byte (when the group has one) names
// the element, its value bytes take `value`, and the transmit row of a
// TwoRows pair moves the receive row kSfReceiveAboveTransmit above it (within
// that row's bounds). One edit of the document; the changes of one element
// merge ("<group>_<element>"). True when a byte changed.
bool EditEditorValue(TuningDocument& document, const ParameterGroup& group, int element, int value);

// The band's limits as the image holds them.
enum class BandEdge { Lower, Upper };
int BandLimitTenths(const TuningImage& image, BandEdge edge);
// Written the shortest way, as the band panel shows it: "400", "403.5".
std::string BandLimitText(const TuningImage& image, BandEdge edge);
double BandLimitMhz(const TuningImage& image, BandEdge edge);
double ImageBandLowerMhz(const TuningImage& image);
double ImageBandUpperMhz(const TuningImage& image);

// Bytes as UTF-8 text: each byte one Latin-1 character, control characters
// as \xNN.
std::string PrintableText(std::string_view raw);
// A radio identity text (kInfoFields) that way.
std::string InfoFieldText(const TuningImage& image, const InfoField& field);
// An identity text as a window shows it: UTF-8 with '?' for each control
// character.
std::string InfoFieldDisplayText(const TuningImage& image, const InfoField& field);

}  // namespace corvane
