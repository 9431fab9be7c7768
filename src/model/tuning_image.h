#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

// The one store of all tuning values: 209 bytes, offsets 0..208. Bytes 9..206
// travel to and from the radio as one block; the whole image goes into files.
// Every access checks its offset and throws std::out_of_range when it is outside
// the image, so a wrong offset is a loud programming error, never a silent write.
class TuningImage {
public:
    static constexpr std::size_t kSize = 209;
    static constexpr std::size_t kBlockFirst = 9;
    static constexpr std::size_t kBlockLast = 206;
    static constexpr std::size_t kBlockSize = kBlockLast - kBlockFirst + 1;  // 198
    // The only big-endian word: the SF offset, high byte at 74.
    static constexpr std::size_t kSfOffsetHigh = 74;

    using Bytes = std::array<std::uint8_t, kSize>;
    using Block = std::array<std::uint8_t, kBlockSize>;

    TuningImage() { m_bytes.fill(0); }

    std::uint8_t byte(std::size_t offset) const;
    void setByte(std::size_t offset, std::uint8_t value);

    // Little-endian word: low byte at `lowOffset`, high byte at `lowOffset + 1`.
    std::uint16_t wordLE(std::size_t lowOffset) const;
    void setWordLE(std::size_t lowOffset, std::uint16_t value);

    // The SF offset word at 74..75, high byte first.
    std::uint16_t sfOffset() const;
    void setSfOffset(std::uint16_t value);

    // Radio block, bytes 9..206 in order.
    Block block() const;
    void setBlock(std::span<const std::uint8_t> block);  // exactly 198 bytes

    // Whole image, bytes 0..208 in order.
    const Bytes& bytes() const { return m_bytes; }
    void setBytes(std::span<const std::uint8_t> bytes);  // exactly 209 bytes

    // A text field of `length` bytes at `offset`: ends at the first 0 byte or at
    // the field's last byte. Each byte is one character (returned as raw bytes).
    std::string textField(std::size_t offset, std::size_t length) const;
    // Writes `text` into that field, padded with 0 bytes; false (nothing
    // changed) when it is longer than the field.
    bool setTextField(std::size_t offset, std::size_t length, std::string_view text);

    friend bool operator==(const TuningImage&, const TuningImage&) = default;

private:
    static void checkOffset(std::size_t offset);
    Bytes m_bytes;
};

// Sets all 209 bytes to 0.
void ClearImage(TuningImage& image);

// The six basic-information texts the radio carries in its block; no panel shows them.
struct InfoField {
    const char* nameEn;
    std::size_t offset;
    std::size_t length;
};
inline constexpr std::array<InfoField, 6> kInfoFields{{
    {"Serial number", 9, 5},
    {"Model", 15, 5},
    {"Machine ID", 21, 7},
    {"Frequency range (MHz)", 29, 7},
    {"Software version", 37, 4},
    {"Software date", 43, 8},
}};

// ---- Display rules of the panel refresh ----

// A stored value above the editor's maximum shows as the maximum.
constexpr int DisplayClamp(int value, int maximum) { return value > maximum ? maximum : value; }

// Volume code table of bytes 154, 155, 156: list entry n (0..22) to its code.
std::uint8_t VolumeCodeForEntry(int entry);
// The list entry of a volume code, or -1 when the code has no entry.
int VolumeEntryForCode(std::uint8_t code);
// The entry the panel shows for the byte at `offset` (154, 155 or 156):
// its own entry, or the fallback (19 for 155, 9 for 154 and 156).
int VolumeDisplayEntry(std::size_t offset, std::uint8_t code);

// Bytes 68 and 153 hold a list position + 1 (1..15): the shown position.
int PositionListDisplayIndex(std::uint8_t value);

// Byte 123, the send-signal choice 1..4: the selected option 0..3; any
// other value shows the first choice.
int SendSignalDisplayIndex(std::uint8_t value);

}  // namespace corvane
