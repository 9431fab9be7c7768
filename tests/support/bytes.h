/*
 * Converts between hex text, byte vectors and QByteArray, copying the bytes each time, so no
 * result depends on its argument's lifetime.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

// Test helpers: byte arrays from hex text and back, for readable tables.
namespace testbytes {

// Upper and lower case digits both work: "0A ff" gives the two bytes 10 and 255.
inline std::vector<std::uint8_t> fromHex(const char* hex) {
    const QByteArray raw = QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
    return std::vector<std::uint8_t>(raw.begin(), raw.end());
}

inline QByteArray toQ(const std::vector<std::uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

inline std::vector<std::uint8_t> fromQ(const QByteArray& q) {
    return std::vector<std::uint8_t>(q.begin(), q.end());
}

// Bytes 10 and 255 give "0A FF".
inline QString hex(const std::vector<std::uint8_t>& v) {
    return QString::fromLatin1(toQ(v).toHex(' ').toUpper());
}

}  // namespace testbytes
