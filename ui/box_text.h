// The window's texts at the core's boundary. Texts that may hold degree marks
// (longitudes, latitudes, file fields) are the files' single-byte code page,
// where the degree sign is the byte 0xB0; numbers in the locale form (eastings,
// northings, zones, separators) are UTF-8.
#pragma once

#include <QString>

#include <string>

#include "textformat/number_text.h"

namespace tarvola::ui {

inline std::string ToCodePage(const QString& text) { return text.toLatin1().toStdString(); }
inline std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }
inline QString FromCodePage(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
inline QString FromUtf8(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A longitude or latitude box's text as the core reads it: a whole decimal
// number in the user's locale form (13,4 where the decimal separator is a
// comma) in the "." form, everything else (a DMS text, a doubtful text) as it
// stands, for the core to read and flag as it always does.
inline QString GeoBoxText(const QString& text, bool dms, const QString& decimalSeparator) {
  if (dms || decimalSeparator == "." || !text.contains(decimalSeparator)) return text;
  if (!textformat::ParseLocaleNumber(ToUtf8(text), ToUtf8(decimalSeparator))) return text;
  QString dotted = text;
  return dotted.replace(decimalSeparator, ".");
}

}  // namespace tarvola::ui
