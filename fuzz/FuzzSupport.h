#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What every fuzz target shares: the input as bytes and as text, and a check that ends
// the run as a finding (libFuzzer keeps the input that caused it).
namespace Fuzz {

inline QByteArray Bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The input read as UTF-8; bytes that are not UTF-8 become replacement characters, as
// they do wherever the program reads text.
inline QString Text(const std::uint8_t* data, std::size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

[[noreturn]] inline void Fail(const char* what, const QString& detail = {}) {
    std::fprintf(stderr, "FUZZ FINDING: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

inline void Check(bool condition, const char* what, const QString& detail = {}) {
    if (!condition) {
        Fail(what, detail);
    }
}

}  // namespace Fuzz
