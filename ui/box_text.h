// The window's texts at the core's boundary. Texts that may hold degree marks
// (longitudes, latitudes, file fields) are the files' single-byte code page,
// where the degree sign is the byte 0xB0; numbers in the locale form (eastings,
// northings, zones, separators) are UTF-8.
#pragma once

#include <QString>

#include <string>

namespace tarvola::ui {

inline std::string ToCodePage(const QString& text) { return text.toLatin1().toStdString(); }
inline std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }
inline QString FromCodePage(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
inline QString FromUtf8(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace tarvola::ui
