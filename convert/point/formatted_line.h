// The records of a file read with a FileFormat other than the original one:
// one record (its text, without the line end) to one output record, the
// report's kinds of it, and the output's header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/model/file_format.h"
#include "convert/read/line_check.h"
#include "convert/read/record_syntax.h"

namespace tarvola::convert {

struct FormattedLine {
  bool toUtm = true;
  FileFormat format;
  // Without coordinate-field options, the original positions: a lead field,
  // and the coordinates' order; with them, the fields (0-based) of longitude
  // and latitude (to-utm) or easting and northing (to-geo), the first of
  // three with DmsFields.
  bool skipLead = false;
  bool swapped = false;
  std::size_t firstField = 0, secondField = 1;
  // to-geo: the fields (0-based) of each record's zone and hemisphere, when
  // the format names them (zoneColumn, hemisphereColumn).
  std::size_t zoneField = 0, hemisphereField = 0;
  // to-utm: the fields of the latitude's and the longitude's hemisphere letters.
  std::size_t latHemisphereField = 0, lonHemisphereField = 0;
  std::size_t pairField = 0;  // to-utm: the field of both coordinates
  // to-geo: the zone and hemisphere, and the written form (Decimal or Dms).
  double zone = 0;
  bool south = false;
  bool dmsOut = false;
  bool check = true;

  RecordSyntax syntax() const { return RecordSyntax::Of(format); }
  // For splitting a record already found into fields: no comment mark to copy.
  RecordSyntax fieldSyntax() const { return RecordSyntax{format.delimiter, format.quotes, {}}; }
  std::string_view lineEnd() const { return format.lfLineEnds ? "\n" : "\r\n"; }
  bool isComment(std::string_view record) const;

  // Appends the output record and its line end; returns the record's kinds.
  KindSet operator()(std::string_view record, std::string& out) const;
  // The same, and the record's point (as MapPoint gives it) with read saying
  // whether there is one.
  KindSet operator()(std::string_view record, std::string& out, RunPoint& point, bool& read) const;
  void Describe(std::string_view record, std::uint64_t number, const FindingSink& sink) const;
  // Whether the record's coordinates lie beyond +-180/+-90 (to-geo: its zone
  // field holds no zone), which --out-of-range acts on.
  bool OutOfRange(std::string_view record) const;
  // The output's header line (with its line end) for the input's header.
  std::string Header(std::string_view header, bool rename = true) const;
  // What the record's coordinates read as, as the conversion reads them:
  // to-utm the longitude and latitude in degrees, to-geo the easting and
  // northing; false when the record lacks one of their fields.
  bool ReadCoordinates(std::string_view record, double& first, double& second) const;
  // The record's point as a run converting it would map it (to-utm as read,
  // to-geo as converted), with its kinds; false when its coordinates cannot
  // be read as numbers. point.line is left as it is.
  bool MapPoint(std::string_view record, RunPoint& point) const;
};

// The start of a file (bytes, complete when it is the whole file) as a run
// with format reads it: the header when header is set, then up to most
// records, the copied ones (skipped and comments) left out, and a record the
// start cuts off too.
struct StartRecords {
  std::optional<std::string_view> header;
  std::vector<std::string_view> records;
  // Every record read, in the file's order, with what the run makes of it
  // (for a preview that shows the copied ones too).
  enum class Role { Record, Skipped, Comment, Header };
  struct Line {
    std::string_view text;
    Role role;
  };
  std::vector<Line> lines;
};
StartRecords ReadStartRecords(std::string_view bytes, bool complete, const FileFormat& format, bool header,
                              std::size_t most);

// Resolves a Column against the header's fields (0-based); false when its
// name is not there. By number the header is not needed.
bool ResolveColumn(const Column& column, std::string_view header, const RecordSyntax& syntax, std::size_t& field);
// The two coordinates of one field (--pair-column), in the field's order:
// split at a semicolon, else a comma (not with decimal commas), else blanks.
bool SplitPair(std::string_view text, bool decimalComma, std::string_view& first, std::string_view& second);

// Resolves every column of line's format (the coordinates, the zone and
// hemisphere fields) against header into line's field numbers: the one
// reading of a header's names for the run, the previews and detection. The
// first column the header lacks, if any.
std::optional<Column> ResolveColumns(FormattedLine& line, std::string_view header);
// Two of a format's fields (coordinates, zone, hemisphere, pair or MGRS
// field) that are one field, as "--lon and --lat name one field (2)": by
// number or by one header name; with resolved, by the fields line's header
// resolved them to (a number and a name too).
std::optional<std::string> FieldNamedTwice(const FormattedLine& line, bool resolved);
// The header's field names, for a message: "Nr", "Name", ... joined by ", ".
std::string HeaderFieldNames(std::string_view header, const RecordSyntax& syntax);

// Converts every record of a block (cut at a record end or at the input's
// end), noting the flagged ones in flags; returns how many lines the block
// held (records that span lines count each of their lines). With points,
// each record whose coordinates were read adds its point there (its line
// counted from the block's first, 0).
std::uint64_t ConvertBlock(const FormattedLine& format, std::string_view block, std::string& out,
                           std::vector<LineFlag>& flags, std::vector<RunPoint>* points = nullptr);

}  // namespace tarvola::convert
