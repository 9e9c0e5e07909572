// The run report: the lines of an input that were converted but need a look,
// because a field was not what its rules expect or a point lies outside the
// UTM grid. Findings never change what is written.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarvola::convert {

enum class FindingKind : std::uint8_t {
  ShortLine,         // the second coordinate field never begins
  HemisphereLetter,  // a letter of the other axis, or a letter with a sign
  NotANumber,        // a decimal field that is not exactly one number
  NotDms,            // a DMS field that is not D[-M[-S]] text
  OutOfRange,        // not finite, a latitude beyond 90 or a longitude beyond 180
  OutsideUtm,        // outside the grid's band, zones or ranges
  HeaderIsData,      // the header line reads as a clean record
  UnclosedQuote,     // a quoted field never closes: the record runs to the end of the file
  NotMgrs,           // a field of MGRS references holds one that does not exist
  BadChecksum,       // an NMEA sentence whose checksum does not match its bytes
};
inline constexpr std::size_t kFindingKinds = 10;

// The fixed word of a kind: "short-line", "not-a-number", ...
std::string_view KindWord(FindingKind kind);

// What a finding is about.
enum class FindingSubject : std::uint8_t {
  Line,               // the whole line (short-line, header-is-data)
  Longitude,
  Latitude,
  Easting,
  Northing,
  Zone,               // the run's zone (line 0), or the zone a longitude gives
  ComputedLatitude,   // the latitude a UTM record converts to
  ComputedLongitude,  // ... and its longitude
  ZoneField,          // a record's zone field (a zone column)
  HemisphereField,    // a record's hemisphere field
  LatitudeBand,       // the latitude a UTM record converts to, against its zone field's band letter
  MgrsReference,      // a record's MGRS reference field
  EastingAndNorthing, // both beyond the grid's ranges (the easting's text quoted)
};

struct Finding {
  std::uint64_t line = 0;  // from 1, the header included; 0 for the run itself
  FindingKind kind = FindingKind::ShortLine;
  FindingSubject subject = FindingSubject::Line;
  std::string text;        // the field's (or line's) bytes, cut to kFindingTextMax
  bool textCut = false;    // text was longer
  double value = 0;        // the value the conversion used
  // not-dms: the form the field was read in (a NumberForm; 0 the window's
  // D-M-S), so that the words say which text was expected.
  std::uint8_t form = 0;
  // short-line in a format with chosen fields: which field the line ends
  // before (value holds its number from 1): 1 a coordinate's, 2 the MGRS
  // field, 3 the field of both coordinates, 4 the zone's, 5 a hemisphere's.
  std::uint8_t missing = 0;
};
inline constexpr std::size_t kFindingTextMax = 40;

// A finding's text: the bytes cut to the report's length.
void SetFindingText(Finding& f, std::string_view text);

struct ReportCounts {
  std::array<std::uint64_t, kFindingKinds> byKind{};  // lines (and the run) with each kind
  std::uint64_t flaggedLines = 0;  // lines with at least one finding (not counting line 0)
  std::uint64_t lines = 0;         // lines of the input, the header included
  // The run's own zone when it is not a UTM zone (a finding on line 0), as
  // given, and the records converted with it: the summary says so apart
  // from the lines, which byKind and flaggedLines count alone.
  std::string runZone;
  std::uint64_t runZoneRecords = 0;
  // to-utm without a hemisphere field: the points south of the equator,
  // whose northings carry the false northing with nothing in the output to
  // say so. Not a finding; the summary says it.
  std::uint64_t southernUnrecorded = 0;
  // An even sample of the run's points looked up on the coastline, and how
  // many of them lie at sea (or on Antarctica's ice): not a finding; the
  // summary says so when nearly all do.
  std::uint64_t sampledPoints = 0, sampledAtSea = 0;
  bool mostlyAtSea() const { return sampledPoints >= 20 && sampledAtSea * 10 > sampledPoints * 9; }

  std::uint64_t of(FindingKind k) const { return byKind[static_cast<std::size_t>(k)]; }
  bool clean() const {
    if (!runZone.empty()) return false;
    for (std::uint64_t n : byKind) {
      if (n) return false;
    }
    return true;
  }
};

// Called for every finding in input order, from one thread at a time (not
// necessarily the caller's).
using FindingSink = std::function<void(const Finding&)>;

// Where a record's point lies, for a map of the run: to-utm as read, to-geo
// as converted.
struct RunPoint {
  double lon = 0;  // degrees
  double lat = 0;  // degrees
  // The line its record starts on, from 1, and the record's report kinds (a
  // bit per FindingKind; 0: clean), in one word: a run of millions of points
  // keeps them all.
  std::uint64_t line : 48 = 0;
  std::uint64_t kinds : 16 = 0;
  bool flagged() const { return kinds != 0; }
};

}  // namespace tarvola::convert
