/*
 * Holds the tuning values in one fixed byte array and gives several views of it: single bytes,
 * words in both byte orders, the radio block and text fields. The methods that take an offset or a
 * span check it before they write, so a rejected call leaves the image as it was. The free
 * functions at the end translate between stored codes and list positions and keep no state.
 */
#include "model/tuning_image.h"

#include <stdexcept>

namespace corvane {

void TuningImage::checkOffset(std::size_t offset) {
    if (offset >= kSize) {
        throw std::out_of_range("tuning image offset " + std::to_string(offset) +
                                " is outside 0..208");
    }
}

std::uint8_t TuningImage::byte(std::size_t offset) const {
    checkOffset(offset);
    return m_bytes[offset];
}

void TuningImage::setByte(std::size_t offset, std::uint8_t value) {
    checkOffset(offset);
    m_bytes[offset] = value;
}

std::uint16_t TuningImage::wordLE(std::size_t lowOffset) const {
    // The high byte has the larger offset, so it is the one checked: 207 passes, 208 throws.
    checkOffset(lowOffset + 1);
    return static_cast<std::uint16_t>(m_bytes[lowOffset + 1] * 256 + m_bytes[lowOffset]);
}

void TuningImage::setWordLE(std::size_t lowOffset, std::uint16_t value) {
    checkOffset(lowOffset + 1);
    m_bytes[lowOffset] = static_cast<std::uint8_t>(value % 256);
    m_bytes[lowOffset + 1] = static_cast<std::uint8_t>(value / 256);
}

std::uint16_t TuningImage::sfOffset() const {
    // Bytes 1 and 2 at 74 and 75 give 258; wordLE(74) would read the same two bytes as 513.
    return static_cast<std::uint16_t>(m_bytes[kSfOffsetHigh] * 256 + m_bytes[kSfOffsetHigh + 1]);
}

void TuningImage::setSfOffset(std::uint16_t value) {
    m_bytes[kSfOffsetHigh] = static_cast<std::uint8_t>(value / 256);
    m_bytes[kSfOffsetHigh + 1] = static_cast<std::uint8_t>(value % 256);
}

TuningImage::Block TuningImage::block() const {
    Block out{};
    for (std::size_t i = 0; i < kBlockSize; ++i) out[i] = m_bytes[kBlockFirst + i];
    return out;
}

void TuningImage::setBlock(std::span<const std::uint8_t> block) {
    if (block.size() != kBlockSize) {
        throw std::invalid_argument("radio block must be 198 bytes, got " +
                                    std::to_string(block.size()));
    }
    // Image bytes 0..8, 207 and 208 lie outside the block and keep their values.
    for (std::size_t i = 0; i < kBlockSize; ++i) m_bytes[kBlockFirst + i] = block[i];
}

void TuningImage::setBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kSize) {
        throw std::invalid_argument("tuning image must be 209 bytes, got " +
                                    std::to_string(bytes.size()));
    }
    for (std::size_t i = 0; i < kSize; ++i) m_bytes[i] = bytes[i];
}

std::string TuningImage::textField(std::size_t offset, std::size_t length) const {
    if (length == 0) return {};
    checkOffset(offset + length - 1);
    std::string out;
    for (std::size_t i = 0; i < length && m_bytes[offset + i] != 0; ++i) {
        out.push_back(static_cast<char>(m_bytes[offset + i]));
    }
    return out;
}

bool TuningImage::setTextField(std::size_t offset, std::size_t length, std::string_view text) {
    if (text.size() > length) return false;
    if (length == 0) return true;
    checkOffset(offset + length - 1);
    // Runs over the whole field so that no tail of a longer old text stays: "AB" in a field of 5
    // stores A, B, 0, 0, 0.
    for (std::size_t i = 0; i < length; ++i) {
        m_bytes[offset + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
    }
    return true;
}

void ClearImage(TuningImage& image) { image.setBytes(TuningImage::Bytes{}); }

std::uint8_t VolumeCodeForEntry(int entry) {
    if (entry < 0 || entry > 22) throw std::out_of_range("volume entry outside 0..22");
    // Entries 0..7 give the even codes 0x90..0x9E; from entry 9 on the codes have no gaps, 9
    // giving 0xC2 and 22 giving 0xCF.
    if (entry <= 7) return static_cast<std::uint8_t>(0x90 + 2 * entry);
    if (entry == 8) return 0xC0;
    return static_cast<std::uint8_t>(entry + 185);
}

int VolumeEntryForCode(std::uint8_t code) {
    // Searches through the forward mapping, so the two directions cannot disagree; the codes all
    // differ, so at most one entry matches.
    for (int n = 0; n <= 22; ++n) {
        if (VolumeCodeForEntry(n) == code) return n;
    }
    return -1;
}

int VolumeDisplayEntry(std::size_t offset, std::uint8_t code) {
    const int entry = VolumeEntryForCode(code);
    if (entry >= 0) return entry;
    return offset == 155 ? 19 : 9;
}

int PositionListDisplayIndex(std::uint8_t value) {
    if (value == 0) return 0;
    // 1..15 become 0..14; 0 and values from 16 up are held at the two ends.
    if (value >= 16) return 14;
    return value - 1;
}

int SendSignalDisplayIndex(std::uint8_t value) {
    return (value >= 1 && value <= 4) ? value - 1 : 0;
}

}  // namespace corvane
