// How the batch and point conversions read a longitude or latitude field:
// the blanks around it, hemisphere letters, decimal or degree-minute-second.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvola::convert {

// The blanks around a field (spaces and tabs) removed at both ends.
std::string_view TrimFieldBlanks(std::string_view text);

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

}  // namespace tarvola::convert
