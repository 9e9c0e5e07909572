// How a file's records are read and written: delimiter, quotes, decimal mark,
// which fields hold the coordinates and in what number form, lines that are
// not records, and the output's line ends and degree sign. Every setting is
// independent of the others; unset, each is the original reading (commas, no
// quotes, the coordinates by position, decimal degrees, CR LF, the one-byte
// degree sign).
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace tarvola::convert {

// Which way a file or a point is converted.
enum class Direction { ToUtm, ToGeo };

enum class NumberForm {
  Decimal,    // decimal degrees (the strict form of the report)
  Dms,        // D-M-S or D:M:S text (the window's "DMS")
  DmsAny,     // one to three numbers with blanks, ':' or '-' between them, or marks
  Ddmm,       // [D]DDMM[.mmm], as receivers write it
  Ddmmss,     // [D]DDMMSS[.ss]
  DmsFields,  // degrees, minutes and seconds in three consecutive fields
};

// What becomes of a record whose coordinate fields are not what the form
// reads (a not-a-number or not-dms finding).
enum class BadLines {
  Convert,  // converted as read
  Empty,    // written with the result fields (and the zone) empty
  Copy,     // written as read (to-utm: behind an empty zone field)
  Stop,     // the file fails at that record
};

// The names the options give the forms, the delimiters and the bad-line
// modes, each in one table for reading and writing them.
inline constexpr std::string_view kFormNames[] = {"decimal", "dms", "dms-any", "ddmm", "ddmmss", "dms-fields"};
inline constexpr std::string_view kBadLinesNames[] = {"convert", "empty", "copy", "stop"};
inline std::string_view FormName(NumberForm f) { return kFormNames[static_cast<int>(f)]; }
inline std::string_view BadLinesName(BadLines b) { return kBadLinesNames[static_cast<int>(b)]; }
// The form or mode a name gives; nothing for a name not in the table.
inline std::optional<NumberForm> FormNamed(std::string_view n) {
  for (std::size_t i = 0; i < std::size(kFormNames); ++i) {
    if (kFormNames[i] == n) return static_cast<NumberForm>(i);
  }
  return std::nullopt;
}
inline std::optional<BadLines> BadLinesNamed(std::string_view n) {
  for (std::size_t i = 0; i < std::size(kBadLinesNames); ++i) {
    if (kBadLinesNames[i] == n) return static_cast<BadLines>(i);
  }
  return std::nullopt;
}
// "tab", "blank", or the delimiter itself.
inline std::string DelimiterName(char d) {
  if (d == '\t') return "tab";
  if (d == ' ') return "blank";
  return std::string(1, d);
}
// The delimiter a name gives (",", ";", "|", "tab" or a tab, "blank"); 0 for none.
inline char DelimiterNamed(std::string_view n) {
  if (n == "," || n == ";" || n == "|") return n[0];
  if (n == "tab" || n == "\t") return '\t';
  return n == "blank" ? ' ' : '\0';
}

// A field chosen by its number (from 1) or by its header name.
struct Column {
  std::size_t number = 0;  // 0: by name
  std::string name;
  bool set() const { return number > 0 || !name.empty(); }
};

struct FileFormat {
  char delimiter = ',';          // ',' ';' '\t' '|', or ' ' for runs of blanks
  bool quotes = false;           // RFC 4180 quoted fields
  bool decimalComma = false;     // ',' is the decimal mark of coordinates and results
  // The coordinate fields: longitude/latitude (to-utm) or easting/northing
  // (to-geo); either both or neither.
  Column first, second;
  NumberForm form = NumberForm::Decimal;
  bool westPositive = false;     // longitudes count positive west
  bool wrapLongitude = false;    // 180 < longitude <= 360 is read less 360
  std::size_t skip = 0;          // leading records copied as they are
  std::string comment;           // records starting with this are copied as they are (several: one a line)
  BadLines badLines = BadLines::Convert;
  // What becomes of a record whose coordinates lie beyond +-180/+-90 (to-geo:
  // whose zone field holds no zone), as badLines for unreadable ones.
  BadLines outOfRange = BadLines::Convert;
  bool lfLineEnds = false;       // written lines end with LF instead of CR LF
  bool utf8Degree = false;       // the degree sign written as UTF-8
  // Zones (to-utm): every point in this zone (1 to 60; 0: the zone of its
  // longitude), or the Norway and Svalbard exceptions; an N/S field after
  // the zone.
  int zone = 0;
  bool exceptions = false;
  bool hemisphereField = false;
  // to-utm: an MGRS reference field after the zone (and hemisphere), with
  // mgrsDigits digits (1 to 5) each for easting and northing.
  bool mgrs = false;
  int mgrsDigits = 5;
  // Both directions: grid convergence (degrees) and point scale fields after
  // the written coordinates.
  bool convergence = false, scale = false;
  // to-geo: a field of MGRS references (replaced by longitude and latitude),
  // read to their squares' centres with mgrsCentre.
  Column mgrsColumn;
  bool mgrsCentre = false;
  // Hemispheres (to-utm) in fields of their own: N/S gives the latitude its
  // sign, E/W (O is west too) the longitude.
  Column latHemisphereColumn, lonHemisphereColumn;
  // Both coordinates in one field (to-utm), latitude first unless
  // pairLonFirst; the field is replaced by easting and northing.
  Column pairColumn;
  bool pairLonFirst = false;
  // Zones (to-geo): each record's zone (with an optional hemisphere or band
  // letter) and hemisphere in fields of their own.
  Column zoneColumn, hemisphereColumn;

  bool blankDelimited() const { return delimiter == ' '; }
  bool columns() const { return first.set() || pairColumn.set() || mgrsColumn.set(); }
};

}  // namespace tarvola::convert
