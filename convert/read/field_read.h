// How the batch and point conversions read a longitude or latitude field:
// the blanks around it, hemisphere letters, decimal or degree-minute-second.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/model/file_format.h"

namespace tarvola::convert {

// The blanks around a field (spaces and tabs) removed at both ends.
std::string_view TrimFieldBlanks(std::string_view text);
// The same, and the UTF-8 zero-width no-break space (U+FEFF) and zero-width
// space (U+200B) that exports leave around numbers: blanks to the file
// formats (the original layout reads its fields as the rules say).
std::string_view TrimFormBlanks(std::string_view text);

// ASCII letters in the other case; every other byte as it is (file texts are
// compared and lettered in ASCII only, whatever the locale).
inline char AsciiUpper(char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); }
inline char AsciiLower(char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

// The letters N, S, E and W, either case.
inline bool IsHemisphereLetter(char c) {
  switch (c) {
    case 'N': case 'S': case 'E': case 'W': case 'n': case 's': case 'e': case 'w':
      return true;
    default:
      return false;
  }
}

enum class Axis : std::uint8_t { Longitude, Latitude };

struct GeoFieldRead {
  double value = 0;          // what the conversion uses
  bool badLetter = false;    // a letter of the other axis, or a letter with a sign
  bool malformed = false;    // not a plain number (decimal) or not DMS text
};

// A longitude or latitude field: a hemisphere letter of its own axis (first or
// last character once trimmed) is removed and gives the sign of a non-zero
// value; otherwise the field is read as it stands.
GeoFieldRead ReadGeoField(std::string_view field, Axis axis, bool dms);

// A longitude or latitude field in a file's number form. With decimalComma
// the field's "," and "." trade places first (so "13,405" reads 13.405 and
// "52.52" reads 52, not a number). The new forms (not Decimal or Dms) also
// take "O" (oeste, ouest) for west, and read a field they do not fit as its
// leading decimal number, flagged malformed.
// readableEnd: how far past the field its bytes may be read (the end of its
// record), for the fast look at a plain number; none: the field's own end.
GeoFieldRead ReadFormField(std::string_view field, Axis axis, NumberForm form, bool decimalComma,
                           const char* readableEnd = nullptr);
// Degrees, minutes and seconds in three fields (NumberForm::DmsFields): the
// sign is the degrees' own, or a letter before the degrees or after the
// seconds.
GeoFieldRead ReadDmsFields(std::string_view degrees, std::string_view minutes, std::string_view seconds, Axis axis,
                           bool decimalComma);

// A decimal-comma field that is, traded, a plain number of at most 16
// bytes: its value (readableEnd as for ReadFormField). False for any other
// field, which the general reading takes.
bool ReadDecimalCommaPlain(std::string_view field, const char* readableEnd, double& value);

// The field's "," and "." traded, into scratch.
std::string_view TradeDecimalMarks(std::string_view field, std::string& scratch);

}  // namespace tarvola::convert
