// The start of a file as detection sees it once its dialect is known: the
// records cut into fields, the header's names, and what each finder of
// detect/ reads from them. Internal to detect/: detect.h is the face.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/detect/detect.h"
#include "convert/read/field_read.h"
#include "convert/read/record_syntax.h"

namespace tarvola::convert::detection {

// Every record of the start decides (64 KiB hold a few thousand).
inline constexpr std::size_t kRecords = 100000;
using Row = std::vector<std::string>;

// The records of head in syntax, the last one left out when the head cuts it.
std::vector<std::string_view> Records(std::string_view head, bool complete, const RecordSyntax& syntax);

struct Table {
  // The dialect found: delimiter, quotes, decimal mark, comment mark,
  // skipped records and whether a header leads.
  DetectedFormat base;
  std::vector<std::string_view> records;  // every record of the start
  std::vector<std::size_t> raw;           // the record each row below comes from
  std::size_t first = 0;                  // the row of raw that the rows start at
  std::vector<Row> rows;                  // from the header (if any) on, fields unquoted and trimmed
  std::vector<Row> data;                  // the records after the header
  std::size_t width = 0;                  // the field count most records have
  std::size_t enough = 1;                 // values that must fit: a few bad ones are the report's
  std::vector<std::string> names;         // the header's names as NameKey gives them (empty without)
  // The coordinate fields the user gave (DetectGiven::first, second),
  // resolved against the header: both or neither.
  bool fieldsGiven = false;
  std::size_t givenFirst = 0, givenSecond = 0;
  // Whether a reading was put to the coastline (Witness), so that a missing
  // one is said only where it would have decided something.
  mutable bool coastAsked = false;

  bool decimalComma() const { return base.format.decimalComma; }
  bool header() const { return base.header; }
  // Field c (0-based) as an option gives it: by its header name where the
  // name reads plainly on a command line, else by number.
  Column columnOf(std::size_t c) const;
  // The first field whose header name matches.
  std::optional<std::size_t> findName(bool (*match)(std::string_view)) const;
  // The field a column names (0-based), nothing for a name the header lacks.
  std::optional<std::size_t> indexOf(const Column& c) const;
  // The first row of the records in the file's records (the data's start).
  std::size_t dataStart() const { return first < raw.size() ? raw[first] : records.size(); }
};

// --- dialect.cpp: the delimiter and quotes, comments, skipped records,
// decimal commas and the header.
// The table of head, or nothing with why said.
std::optional<Table> ReadTable(std::string_view head, bool complete, const DetectGiven& given, std::string& why);

// --- nmea.cpp: an NMEA 0183 log. Nothing when lines are no log; a
// Detection (a format, or why not) when they are.
std::optional<Detection> DetectNmea(const std::vector<std::string_view>& lines, std::optional<Direction> direction,
                                    const DetectGiven& given);

// --- header_words.cpp: what header names say.
std::string Lower(std::string_view t);
// A header name as the word lists have it: lower case, without quotes,
// blanks and a unit in brackets ("Lat [deg]", "Lon (dec deg)").
std::string NameKey(std::string_view name);
bool LonName(std::string_view key);
bool LatName(std::string_view key);
bool EastName(std::string_view key);
bool NorthName(std::string_view key);
bool ZoneName(std::string_view key);
bool HemisphereName(std::string_view key);
bool MgrsName(std::string_view key);
// X and Y say which is which, but not that a file is geographic or a grid.
bool XOrY(std::string_view key);
// The degrees field of three ("LatD", "Lon_deg") of an axis.
bool DegreesOf(std::string_view key, bool (*axis)(std::string_view));

// --- zones.cpp: the zone a file states, and fields of zones.
// A UTM zone that a line of text states, and whether it is southern:
// "EPSG:32633" / "EPSG:32722" (and ETRS89's "EPSG:25832"), "+proj=utm
// +zone=22 +south", "UTM zone 32N", "WGS84 UTM 54N", "zone 33 south".
struct Statement {
  int zone = 0;          // 0: the text states none
  bool south = false;
  std::string otherDatum;  // "ETRS89" or "NAD83", read as WGS84 (and said so)
  std::string refused;     // a system this program does not convert ("NAD27", "EPSG:3006", "+proj=tmerc")
  bool noZone = false;   // a statement of a zone that UTM does not have ("zone 61", "EPSG:32661")
  std::string text;      // the line, trimmed
  bool states() const { return zone || noZone || !refused.empty(); }
};
Statement StatedZone(std::string_view text);
// Whether a line states a coordinate system at all (a zone, one UTM lacks,
// or another system): such a line is no header.
bool StatesASystem(std::string_view text);
// The statements of a table's lines before its records and of its comments
// (those that state a zone, one UTM lacks, or another system), in order.
std::vector<Statement> StatementsOf(const Table& table);
// Why a file stating a system not converted is refused.
std::string NotConverted(const Statement& statement);
// The zone a zone field's text starts with (one or two digits, 1 to 60, its
// blanks trimmed), and what follows it in rest; 0 when it starts with none.
int LeadingZone(std::string_view t, std::string_view* rest = nullptr);
// The zone column, hemisphere column and stated zone of grid, whose easting
// and northing are fields east and north; false when the zones cannot be
// told (northings of the south with nothing that says so), why said.
bool FindZones(const Table& t, std::size_t east, std::size_t north, DetectedFormat& grid, std::string& why);

// --- fields_by_value.cpp: the coordinate fields, by name, else by what
// their values read as.
inline constexpr std::array<NumberForm, 5> kForms = {NumberForm::Decimal, NumberForm::Dms, NumberForm::DmsAny,
                                                     NumberForm::Ddmm, NumberForm::Ddmmss};
// A field holds a number when any form reads it.
bool AnyNumber(const std::string& t, bool decimalComma);
// Values of a column that are one letter of letters and nothing else (a
// hemisphere field: "N", "S").
std::size_t LetterFields(const std::vector<Row>& data, std::size_t col, std::string_view letters);
// Values of column col that read as plain numbers within lo .. hi.
std::size_t GridFit(const std::vector<Row>& data, std::size_t col, bool decimalComma, double lo, double hi);
// The fields of the geographic reading; other is set when the same fields
// the other way round read as well.
std::optional<DetectedFormat> FindGeoFields(const Table& t, const DetectGiven& given,
                                            std::optional<DetectedFormat>& other);
// The fields of the grid reading, with its zones; why says what refused it.
std::optional<DetectedFormat> FindGridFields(const Table& t, const DetectGiven& given, std::string& why);
// A field of MGRS references.
std::optional<DetectedFormat> FindMgrsField(const Table& t, const DetectGiven& given);

// --- witness.cpp: the coastline as a witness.
// Where a reading puts the points it maps: at sea (more than 80 % in the sea
// or on Antarctica's ice), on land (more than 80 % on land elsewhere), or
// neither; nothing looked at without a coastline or a zone.
struct Verdict {
  std::size_t looked = 0, sea = 0, land = 0;
  bool atSea() const;
  bool onLand() const;
  std::string seaShare() const;  // "1544 of 1544 points"
};
Verdict Witness(const Table& t, const DetectedFormat& reading);

}  // namespace tarvola::convert::detection
