// Byte strings between Qt and the core: a QByteArray seen as the core's byte span, and a
// span copied into a QByteArray.
#pragma once

#include <QByteArray>

#include "core/bytes.h"

namespace dl {

// A view of the array's bytes; valid while the array lives unchanged.
inline Bytes asBytes(const QByteArray& a) {
    return {reinterpret_cast<const std::uint8_t*>(a.constData()), static_cast<std::size_t>(a.size())};
}

inline QByteArray toQByteArray(Bytes b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

}  // namespace dl
