// The header and the columns of a formatted file: the output's header line
// (the coordinates' names replaced, the added fields named), columns given
// by name or number resolved against the input's header, and the start of a
// file read as a run reads its head (for previews and detection).
#include <algorithm>
#include <vector>

#include "convert/point/formatted_line.h"
#include "convert/point/in_place.h"
#include "convert/read/line_scan.h"
#include "textformat/number_text.h"

namespace tarvola::convert {
namespace {

using namespace tarvola::textformat;
using detail::TrimQuotesAndBlanks;

// Folds case byte by byte through AsciiLower, so "LON" matches "lon". The sizes are compared
// first, which keeps b[i] in range. Blanks and quotes count as differences, so callers trim both
// sides beforehand.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool FormattedLine::isComment(std::string_view record) const { return IsCommentRecord(record, format.comment); }

// The header, the records and the lines are views into bytes, so the caller must keep that buffer
// alive as long as the result. Reading stops as soon as most records are collected; with most at 0
// not even the header is read.
StartRecords ReadStartRecords(std::string_view bytes, bool complete, const FileFormat& format, bool header,
                              std::size_t most) {
  // A UTF-8 byte order mark would otherwise stick to the first field, and a column named after
  // that field would not match.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const RecordSyntax syntax = RecordSyntax::Of(format);
  StartRecords out;
  std::size_t at = 0, copied = 0;
  RecordEnd end;
  while (at < bytes.size() && out.records.size() < most) {
    const bool found = FindRecordEnd(bytes, at, syntax, complete, end);
    // Only a start that is not the whole file drops its last piece. In a complete file a last
    // record without a line end is kept.
    if (!found && !complete && end.next >= bytes.size()) break;  // cut by the start's end
    const std::string_view record = bytes.substr(at, end.textEnd - at);
    at = end.next;
    // As a run reads its head: the first skip records, comments among them,
    // are copied; a comment anywhere is copied; the header is the first
    // record after them.
    using Role = StartRecords::Role;
    // This test comes before the comment test because a comment among the first records uses up
    // the count too. With skip 2, the records "# a", "x", "Nr;E;N" make the third one the header.
    if (copied < format.skip) {
      ++copied;
      out.lines.push_back({record, Role::Skipped});
      continue;
    }
    if (IsCommentRecord(record, format.comment)) {
      out.lines.push_back({record, Role::Comment});
      continue;
    }
    if (header && !out.header) {
      out.header = record;
      out.lines.push_back({record, Role::Header});
      continue;
    }
    out.records.push_back(record);
    out.lines.push_back({record, Role::Record});
  }
  return out;
}

std::string FormattedLine::Header(std::string_view given, bool rename) const {
  std::vector<Field> fields;
  SplitFields(given, fieldSyntax(), fields);
  // The added names follow the quoting of the header's first field; a header without fields gets
  // them unquoted.
  const bool quoted = !fields.empty() && fields.front().quoted;
  auto name = [](std::string_view n, bool q) {
    std::string out;
    if (q) out.push_back('"');
    out.append(n);
    if (q) out.push_back('"');
    return out;
  };
  // The factors' names after the field of the coordinate written last, as
  // in the records.
  std::string withFactors;
  std::string_view header = given;
  if (format.convergence || format.scale) {
    std::size_t last;
    if (format.pairColumn.set()) {
      last = pairField;
    } else if (format.columns()) {
      // DmsFields spreads a coordinate over three fields, so the last one lies two further on:
      // fields 1 and 4 give 6.
      last = std::max(firstField, secondField) + (format.form == NumberForm::DmsFields ? 2 : 0);
    } else {
      last = skipLead ? 2 : 1;
    }
    const std::size_t at = last < fields.size() ? fields[last].end : given.size();
    withFactors.assign(given.substr(0, at));
    // A header too short to reach the field is filled up with delimiters, so that the factor names
    // land in their place. With one field "a", last at 2 and ';', the result is "a;;" before
    // ";convergence" follows. An empty header gets no filling.
    for (std::size_t i = fields.size(); i <= last && !given.empty(); ++i) withFactors.push_back(format.delimiter);
    if (format.convergence) withFactors += format.delimiter + name("convergence", quoted);
    if (format.scale) withFactors += format.delimiter + name("scale", quoted);
    withFactors.append(given.substr(at));
    header = withFactors;
    // From here on header is a view of withFactors, so the field offsets must be taken anew from
    // it. withFactors is declared outside this block because the view is used until the end of the
    // method.
    SplitFields(header, fieldSyntax(), fields);
  }
  std::string out;
  if (toUtm) {
    out += name("zone", quoted);
    out.push_back(format.delimiter);
    if (format.hemisphereField) {
      out += name("hemisphere", quoted);
      out.push_back(format.delimiter);
    }
    if (format.mgrs) {
      out += name("mgrs", quoted);
      out.push_back(format.delimiter);
    }
  }
  if (format.mgrsColumn.set() && rename && pairField < fields.size()) {
    // The references' field becomes the longitude and the latitude.
    const Field& m = fields[pairField];
    out.append(header.substr(0, m.begin));
    out += name("longitude", m.quoted);
    out.push_back(format.delimiter);
    out += name("latitude", m.quoted);
    out.append(header.substr(m.end));
    out.append(lineEnd());
    return out;
  }
  // The coordinate names stay as they are when no column options say where they stand, when
  // renaming is off, or when one field holds both values. The fields put in front and the factor
  // names are still written.
  if (!format.columns() || !rename || format.pairColumn.set() || format.mgrsColumn.set()) {
    out.append(header);
    out.append(lineEnd());
    return out;
  }
  const std::size_t width = format.form == NumberForm::DmsFields ? 3 : 1;
  detail::Coordinates c;
  // A coordinate counts as present only if all its fields are there: index 3 with width 3 needs
  // six fields. A missing one gets an empty span at the header's end.
  auto span = [&](std::size_t index, bool& present, std::size_t& begin, std::size_t& end, bool& q) {
    present = index + width <= fields.size();
    begin = present ? fields[index].begin : header.size();
    end = present ? fields[index + width - 1].end : header.size();
    q = present && fields[index].quoted;
  };
  bool qa = false, qb = false;
  span(firstField, c.aPresent, c.aBegin, c.aEnd, qa);
  span(secondField, c.bPresent, c.bBegin, c.bEnd, qb);
  // Both names are replaced or neither, so a short header is never half renamed.
  if (!c.aPresent || !c.bPresent) {
    out.append(header);
    out.append(lineEnd());
    return out;
  }
  detail::WriteReplaced(
      out, header, c, [&] { out += name(toUtm ? "easting" : "longitude", qa); },
      [&] { out += name(toUtm ? "northing" : "latitude", qb); });
  out.append(lineEnd());
  return out;
}

// A number wins over a name and goes from 1-based to 0-based, 3 to 2, without a check that the
// header has such a field. Among equal names the first field is taken. On false, field is left
// untouched.
bool ResolveColumn(const Column& column, std::string_view header, const RecordSyntax& syntax, std::size_t& field) {
  if (column.number > 0) {
    field = column.number - 1;
    return true;
  }
  std::vector<Field> fields;
  SplitFields(header, syntax, fields);
  const std::string_view wanted = TrimQuotesAndBlanks(column.name);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::string scratch;
    if (SameName(TrimFieldBlanks(FieldText(header, fields[i], scratch)), wanted)) {
      field = i;
      return true;
    }
  }
  return false;
}

std::optional<Column> ResolveColumns(FormattedLine& line, std::string_view header) {
  const FileFormat& f = line.format;
  if (!f.columns()) return std::nullopt;
  const RecordSyntax syntax = line.fieldSyntax();
  // The order here decides which missing column is reported. Fields resolved before that one are
  // already written to line, and columns that are not set leave their field number alone. The pair
  // and the MGRS column share pairField.
  for (const auto& [column, field] :
       {std::pair{&f.first, &line.firstField}, std::pair{&f.second, &line.secondField},
        std::pair{&f.zoneColumn, &line.zoneField}, std::pair{&f.hemisphereColumn, &line.hemisphereField},
        std::pair{&f.latHemisphereColumn, &line.latHemisphereField},
        std::pair{&f.lonHemisphereColumn, &line.lonHemisphereField}, std::pair{&f.pairColumn, &line.pairField},
        std::pair{&f.mgrsColumn, &line.pairField}}) {
    if (column->set() && !ResolveColumn(*column, header, syntax, *field)) return *column;
  }
  return std::nullopt;
}

// With resolved, ResolveColumns must have filled line's field numbers first, or their defaults
// would be compared. Only the first clash in the order of roles is told.
std::optional<std::string> FieldNamedTwice(const FormattedLine& line, bool resolved) {
  const FileFormat& f = line.format;
  const bool toUtm = line.toUtm;
  const std::size_t width = f.form == NumberForm::DmsFields ? 3 : 1;
  struct Role {
    const char* option;
    const Column* column;
    std::size_t field, width;
  };
  const Role roles[] = {
      {toUtm ? "--lon" : "--easting", &f.first, line.firstField, width},
      {toUtm ? "--lat" : "--northing", &f.second, line.secondField, width},
      {"--zone-column", &f.zoneColumn, line.zoneField, 1},
      {"--hemisphere-column", &f.hemisphereColumn, line.hemisphereField, 1},
      {"--lat-hemisphere-column", &f.latHemisphereColumn, line.latHemisphereField, 1},
      {"--lon-hemisphere-column", &f.lonHemisphereColumn, line.lonHemisphereField, 1},
      {toUtm ? "--pair-column" : "--mgrs-column", toUtm ? &f.pairColumn : &f.mgrsColumn, line.pairField, 1},
  };
  for (std::size_t i = 0; i < std::size(roles); ++i) {
    for (std::size_t j = i + 1; j < std::size(roles); ++j) {
      const Role& a = roles[i];
      const Role& b = roles[j];
      if (!a.column->set() || !b.column->set()) continue;
      std::size_t from = 0, to = 0;  // a's fields, 0-based
      std::size_t bFrom = 0;
      if (resolved) {
        from = a.field;
        bFrom = b.field;
      } else if (a.column->number && b.column->number) {
        from = a.column->number - 1;
        bFrom = b.column->number - 1;
      } else if (!a.column->number && !b.column->number) {
        // Without the header only equal names can be recognised. Different names whose DmsFields
        // triples overlap show up only in the resolved call.
        if (!SameName(TrimQuotesAndBlanks(a.column->name), TrimQuotesAndBlanks(b.column->name))) continue;
        return std::string(a.option) + " and " + b.option + " name one field (\"" +
               std::string(TrimQuotesAndBlanks(a.column->name)) + "\")";
      } else {
        continue;  // a number and a name: told once the header is read
      }
      to = from + a.width;
      // Two half-open ranges overlap when each begins before the other ends. With DmsFields, --lon
      // 2 and --lat 4 cover 1 to 3 and 3 to 5 (0-based), so the message names the first shared
      // field, 4 as the user counts.
      if (bFrom < to && from < bFrom + b.width) {
        return std::string(a.option) + " and " + b.option + " name one field (" +
               std::to_string(std::max(from, bFrom) + 1) + ")";
      }
    }
  }
  return std::nullopt;
}

std::string HeaderFieldNames(std::string_view header, const RecordSyntax& syntax) {
  std::vector<Field> fields;
  SplitFields(header, syntax, fields);
  std::string out;
  for (const Field& f : fields) {
    std::string scratch;
    // An empty field name still adds its two quotes, so out is empty only before the first field
    // and no separator gets lost.
    if (!out.empty()) out += ", ";
    out.push_back('"');
    out.append(TrimFieldBlanks(FieldText(header, f, scratch)));
    out.push_back('"');
  }
  return out;
}

}  // namespace tarvola::convert
