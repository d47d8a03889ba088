// Byte strings and text between Qt and the core: a QByteArray seen as the core's byte
// span, a span copied into a QByteArray, and the core's UTF-8 text as a QString.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>

#include "core/bytes.h"

namespace dl {

// A view of the array's bytes; valid while the array lives unchanged.
inline Bytes asBytes(const QByteArray& a) {
    return {reinterpret_cast<const std::uint8_t*>(a.constData()), static_cast<std::size_t>(a.size())};
}

inline QByteArray toQByteArray(Bytes b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

inline QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace dl
