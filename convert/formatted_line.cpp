/*
 * Converts single records of a delimited file whose layout is set by options, in either direction.
 * Locate splits a record and finds the spans of its two coordinates, ReadGeo or ReadGrid turns
 * their texts into values and findings, and operator() writes the record with those spans replaced
 * and returns the finding kinds as bits. Describe locates and reads a record again to give the
 * findings in full, so the conversion itself need not build them. ConvertBlock runs all this over
 * a block and notes the offset of each flagged record.
 */
#include "convert/formatted_line.h"

#include <cmath>

#include "geodesy/geodesy.h"
#include "textformat/dms_text.h"
#include "textformat/number_text.h"

namespace tarvola::convert {
namespace {

using namespace tarvola::geodesy;
using namespace tarvola::textformat;

// The kinds that bring badLines Empty or Copy into play here. Records with other findings are
// still converted.
constexpr KindSet kUnreadable = Bit(FindingKind::NotANumber) | Bit(FindingKind::NotDms);

// Bytes outside A to Z pass unchanged, so column names in other scripts have to match byte for
// byte.
char AsciiLower(char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

// Blanks go both outside and inside the quotes, so a name given as " lon " with its quotes becomes
// lon. The size test keeps a lone quote from counting as both the opening and the closing one.
std::string_view TrimQuotesAndBlanks(std::string_view t) {
  t = TrimFieldBlanks(t);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = TrimFieldBlanks(t.substr(1, t.size() - 2));
  return t;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Where the two coordinates of a record are: A is the longitude (to-utm) or
// the easting (to-geo), B the latitude or the northing. Spans are what the
// result replaces (three fields for DmsFields); texts are read unquoted.
struct Coordinates {
  bool aPresent = false, bPresent = false;
  bool unclosed = false;
  // Byte offsets into the record, each end being one past the last byte.
  std::size_t aBegin = 0, aEnd = 0, bBegin = 0, bEnd = 0;
  std::string_view a[3], b[3];
  // One buffer for each possible field text, the first three for A and the last three for B, so
  // that unquoting one field cannot disturb the text of another.
  std::string scratch[6];
  bool aFirst = true;  // A comes before B in the record
};

class Reader {
 public:
  explicit Reader(const FormattedLine& f) : f_(f) {}

  // Finds the coordinate fields; false when the record lacks one (a short
  // record). An empty record has no fields at all.
  bool Locate(std::string_view record, Coordinates& c) {
    // Kept per thread so that its storage is reused from record to record. What the caller needs
    // is put into c before the return, so the next call may overwrite the fields.
    thread_local std::vector<Field> fields;
    SplitFields(record, f_.syntax(), fields);
    // An open quote in any field marks the whole record, not just one in a coordinate field.
    for (const Field& fl : fields) c.unclosed = c.unclosed || fl.unclosed;
    const bool columns = f_.format.columns();
    const std::size_t width = f_.format.form == NumberForm::DmsFields ? 3 : 1;
    std::size_t ia, ib;
    if (columns) {
      ia = f_.firstField;
      ib = f_.secondField;
    } else {
      // With a lead field, first is 1; if the order is also swapped, A is field 2 and B is field
      // 1, counted from 0.
      const std::size_t first = f_.skipLead ? 1 : 0;
      ia = f_.swapped ? first + 1 : first;
      ib = f_.swapped ? first : first + 1;
    }
    c.aFirst = ia < ib;
    auto take = [&](std::size_t index, bool& present, std::size_t& begin, std::size_t& end, std::string_view* texts,
                    std::string* scratch) {
      // With width 3 and five fields, index 2 fits (2 + 3 = 5) and index 3 does not. An absent
      // field gets an empty span at the record's end, which keeps the later substr calls in range,
      // and its texts stay empty.
      present = index + width <= fields.size();
      if (!present) {
        begin = end = record.size();
        return;
      }
      begin = fields[index].begin;
      end = fields[index + width - 1].end;
      for (std::size_t k = 0; k < width; ++k) texts[k] = FieldText(record, fields[index + k], scratch[k]);
    };
    take(ia, c.aPresent, c.aBegin, c.aEnd, c.a, c.scratch);
    take(ib, c.bPresent, c.bBegin, c.bEnd, c.b, c.scratch + 3);
    return c.aPresent && c.bPresent;
  }

  GeoFieldRead ReadAngle(const std::string_view* t, Axis axis) const {
    if (f_.format.form == NumberForm::DmsFields) return ReadDmsFields(t[0], t[1], t[2], axis, f_.format.decimalComma);
    return ReadFormField(t[0], axis, f_.format.form, f_.format.decimalComma);
  }

  // A grid field: a plain number (with the decimal mark traded).
  double ReadGrid(std::string_view t, bool& malformed) const {
    // After the trade t may view scratch, so the number has to be parsed before this function
    // returns.
    std::string scratch;
    if (f_.format.decimalComma) t = TradeDecimalMarks(t, scratch);
    malformed = !IsPlainNumber(TrimFieldBlanks(t));
    return ParseLeadingNumber(t);
  }

 private:
  const FormattedLine& f_;
};

GeoRecord ReadGeo(const FormattedLine& f, const Coordinates& c) {
  Reader reader(f);
  GeoFieldRead lon = reader.ReadAngle(c.a, Axis::Longitude);
  const GeoFieldRead lat = reader.ReadAngle(c.b, Axis::Latitude);
  // The wrap looks at the longitude as written, so it must come before westPositive turns the
  // sign: 270 becomes -90 and then 90. 180 itself stays as it is, and 360 becomes 0.
  if (f.format.wrapLongitude && lon.value > 180.0 && lon.value <= 360.0) lon.value = lon.value - 360.0;
  if (f.format.westPositive) lon.value = -lon.value;
  const FindingKind malformed = f.format.form == NumberForm::Decimal ? FindingKind::NotANumber : FindingKind::NotDms;
  // The two readings are passed in record order; the flag is true when the latitude comes first.
  return c.aFirst ? CheckGeoPair(lon, lat, false, malformed) : CheckGeoPair(lat, lon, true, malformed);
}

struct GridValues {
  double x = 0, y = 0, latDeg = 0, lonDeg = 0;
  LineCheck check;
};

// The values are converted even when a text is malformed, because operator() still needs numbers
// to write under BadLines::Convert.
GridValues ReadGrid(const FormattedLine& f, const Coordinates& c) {
  Reader reader(f);
  GridValues g;
  bool badX = false, badY = false;
  g.x = reader.ReadGrid(c.a[0], badX);
  g.y = reader.ReadGrid(c.b[0], badY);
  const LatLon ll = UTMXYToLatLon(g.x, g.y, f.zone, f.south);
  g.lonDeg = RadToDeg(ll.lon);
  g.latDeg = RadToDeg(ll.lat);
  using S = FindingSubject;
  // Findings on the texts are added in the order the fields stand in the record, and before those
  // on the values.
  if (c.aFirst) {
    if (badX) g.check.add(FindingKind::NotANumber, S::Easting, g.x);
    if (badY) g.check.add(FindingKind::NotANumber, S::Northing, g.y);
  } else {
    if (badY) g.check.add(FindingKind::NotANumber, S::Northing, g.y);
    if (badX) g.check.add(FindingKind::NotANumber, S::Easting, g.x);
  }
  CheckUtmValues(g.check, g.x, g.y, f.zone, g.latDeg, g.lonDeg);
  return g;
}

// The kinds of a record, with the field texts the findings quote.
struct RecordCheck {
  LineCheck check;
  bool shortRecord = false;
};

// Appends nothing itself: it trades the points written since from for commas, so bytes copied from
// the record earlier keep theirs.
void AppendDecimal(std::string& out, std::size_t from, bool decimalComma) {
  if (!decimalComma) return;
  for (std::size_t i = from; i < out.size(); ++i) {
    if (out[i] == '.') out[i] = ',';
  }
}

// Replaces A's span with a and B's with b, in the order they stand, keeping
// every other byte of the record.
template <typename WriteA, typename WriteB>
void WriteReplaced(std::string& out, std::string_view record, const Coordinates& c, WriteA writeA, WriteB writeB) {
  // The order is taken from the spans, which must not overlap, since secondBegin - firstEnd is
  // unsigned. For "P1;500000;4649776;x" the copied pieces are "P1;", ";" and ";x".
  const bool aFirst = c.aBegin < c.bBegin;
  const std::size_t firstBegin = aFirst ? c.aBegin : c.bBegin, firstEnd = aFirst ? c.aEnd : c.bEnd;
  const std::size_t secondBegin = aFirst ? c.bBegin : c.aBegin, secondEnd = aFirst ? c.bEnd : c.aEnd;
  out.append(record.substr(0, firstBegin));
  // The writers append to out themselves, so each has to run exactly between the copies around its
  // span.
  aFirst ? writeA() : writeB();
  out.append(record.substr(firstEnd, secondBegin - firstEnd));
  aFirst ? writeB() : writeA();
  out.append(record.substr(secondEnd));
}

}  // namespace

bool FormattedLine::isComment(std::string_view record) const {
  if (format.comment.empty()) return false;
  std::size_t i = 0;
  while (i < record.size() && (record[i] == ' ' || record[i] == '\t')) ++i;
  // For a record of blanks alone the substr is empty and cannot equal the comment mark, which is
  // not empty here.
  return record.substr(i, format.comment.size()) == format.comment;
}

// The early exits are ordered: an empty line first, then an unclosed quote, then a missing chosen
// column. Past them the coordinates are read, and badLines decides between converting, emptying
// and copying. Output is appended to out, and what is already there is kept.
KindSet FormattedLine::operator()(std::string_view record, std::string& out) const {
  const char d = format.delimiter;
  Coordinates c;
  const bool complete = Reader(*this).Locate(record, c);
  const bool columns = format.columns();
  // An empty line (with blanks as the delimiter, one of blanks only) holds no
  // record: it is written as it is.
  if (record.empty() || (syntax().blank() && record.find_first_not_of(" \t") == std::string_view::npos)) {
    out.append(record);
    out.append(lineEnd());
    return 0;
  }
  // Copied as read: a quote that never closes, a record that lacks a chosen
  // field, and with Copy a record whose fields cannot be read.
  auto copyAsRead = [&] {
    // The delimiter stands for an empty zone field, so the fields of a copied record stay in line
    // with those of converted ones.
    if (toUtm) out.push_back(d);
    out.append(record);
    out.append(lineEnd());
  };
  if (c.unclosed) {
    // The record runs to the end of the file, its last line end included:
    // copied as it is, nothing added.
    if (toUtm) out.push_back(d);
    out.append(record);
    return Bit(FindingKind::UnclosedQuote);
  }
  // Only chosen columns make a short record a copy. By position it goes on, and separators are
  // filled in for what it lacks.
  if (!complete && columns) {
    copyAsRead();
    return Bit(FindingKind::ShortLine);
  }
  if (toUtm) {
    const GeoRecord g = ReadGeo(*this, c);
    // A short record reports ShortLine alone, in place of the findings its empty texts would
    // cause. As that is not one of the unreadable kinds, badLines does not apply to it.
    KindSet kinds = complete ? g.check.kinds : Bit(FindingKind::ShortLine);
    // This has to come before the badLines tests: without check the kinds are 0, so neither Copy
    // nor Empty takes effect.
    if (!check) kinds = 0;
    if ((kinds & kUnreadable) && format.badLines == BadLines::Copy) {
      copyAsRead();
      return kinds;
    }
    const bool empty = (kinds & kUnreadable) && format.badLines == BadLines::Empty;
    const UTMXY u = LatLonToUTMXY(DegToRad(g.latDeg), DegToRad(g.lonDeg), g.zone);
    if (!empty) AppendSignedNumber(out, g.zone, false);
    // Written even when the zone is left empty, so that an emptied record keeps its field
    // positions.
    out.push_back(d);
    auto easting = [&] {
      // Marks where the number starts, so that the decimal mark is changed in it alone.
      const std::size_t at = out.size();
      if (!empty) AppendSignedRounded(out, u.xxx, FileGridDecimals, false);
      AppendDecimal(out, at, format.decimalComma);
    };
    auto northing = [&] {
      const std::size_t at = out.size();
      if (!empty) AppendSignedRounded(out, u.yyy, FileGridDecimals, false);
      AppendDecimal(out, at, format.decimalComma);
    };
    if (columns) {
      WriteReplaced(out, record, c, easting, northing);
    } else {
      // The original positions: a separator stands for each field the record
      // lacks, and one is always written before the tail.
      const bool aFirst = !swapped;
      // With a lead field and commas, "P1,12.5" lacks its second coordinate, whose span is then
      // empty at offset 7. The pieces written are "P1,", the easting, a comma, the northing and a
      // last comma.
      const std::size_t firstBegin = aFirst ? c.aBegin : c.bBegin, firstEnd = aFirst ? c.aEnd : c.bEnd;
      const std::size_t secondBegin = aFirst ? c.bBegin : c.aBegin, secondEnd = aFirst ? c.bEnd : c.aEnd;
      const bool firstPresent = aFirst ? c.aPresent : c.bPresent, secondPresent = aFirst ? c.bPresent : c.aPresent;
      out.append(record.substr(0, firstBegin));
      // A record that holds just its lead field, such as "P1", has no separator after it, so one
      // is added before the result.
      if (!firstPresent && skipLead) out.push_back(d);
      aFirst ? easting() : northing();
      if (secondPresent) {
        out.append(record.substr(firstEnd, secondBegin - firstEnd));
      } else {
        out.push_back(d);
      }
      aFirst ? northing() : easting();
      if (secondEnd < record.size()) {
        out.append(record.substr(secondEnd));
      } else {
        out.push_back(d);
      }
    }
    out.append(lineEnd());
    return kinds;
  }

  const GridValues g = ReadGrid(*this, c);
  KindSet kinds = complete ? g.check.kinds : Bit(FindingKind::ShortLine);
  if (!check) kinds = 0;
  if ((kinds & kUnreadable) && format.badLines == BadLines::Copy) {
    copyAsRead();
    return kinds;
  }
  const bool empty = (kinds & kUnreadable) && format.badLines == BadLines::Empty;
  auto angle = [&](double deg) {
    if (empty) return;
    const std::size_t at = out.size();
    if (dmsOut) {
      std::string text = DEGtoDMS(deg);
      // With chosen columns the result takes the place of a field and gets no leading blank; by
      // position the blank stays. The last argument for decimal text below follows the same
      // choice.
      if (columns && !text.empty() && text.front() == ' ') text.erase(0, 1);
      for (const char ch : text) {
        // kDegreeSign is a single char, so UTF-8 output needs the two bytes of U+00B0 in its
        // place; the other characters go out unchanged.
        if (ch == kDegreeSign && format.utf8Degree) {
          out.append("\xC2\xB0");
        } else {
          out.push_back(ch);
        }
      }
    } else {
      AppendSignedRounded(out, deg, GeoDecimals, !columns);
    }
    // This covers DMS text too, so a decimal point there also becomes a comma.
    AppendDecimal(out, at, format.decimalComma);
  };
  auto longitude = [&] { angle(g.lonDeg); };
  auto latitude = [&] { angle(g.latDeg); };
  if (columns) {
    WriteReplaced(out, record, c, longitude, latitude);
  } else {
    const bool aFirst = !swapped;
    const std::size_t firstBegin = aFirst ? c.aBegin : c.bBegin, firstEnd = aFirst ? c.aEnd : c.bEnd;
    const std::size_t secondBegin = aFirst ? c.bBegin : c.aBegin, secondEnd = aFirst ? c.bEnd : c.aEnd;
    const bool firstPresent = aFirst ? c.aPresent : c.bPresent, secondPresent = aFirst ? c.bPresent : c.aPresent;
    // The lead field and its separator are always written: empty without one.
    if (skipLead) {
      out.append(record.substr(0, firstBegin));
      if (!firstPresent) out.push_back(d);
    } else {
      // Without a lead field "500000,4649776" comes out as an empty field, the longitude, the
      // latitude and a closing comma.
      out.push_back(d);
      out.append(record.substr(0, firstBegin));
    }
    aFirst ? longitude() : latitude();
    if (secondPresent) {
      out.append(record.substr(firstEnd, secondBegin - firstEnd));
    } else {
      out.push_back(d);
    }
    aFirst ? latitude() : longitude();
    if (secondEnd < record.size()) {
      out.append(record.substr(secondEnd));
    } else {
      out.push_back(d);
    }
  }
  out.append(lineEnd());
  return kinds;
}

// Goes through the same Locate and reading as operator(), so the findings match the kinds returned
// with check on. An unclosed quote again wins over a missing field.
void FormattedLine::Describe(std::string_view record, std::uint64_t number, const FindingSink& sink) const {
  Coordinates c;
  const bool complete = Reader(*this).Locate(record, c);
  // With DmsFields a finding quotes the degrees field alone, the first of the three texts.
  auto aText = [&] { return c.a[0]; };
  auto bText = [&] { return c.b[0]; };
  if (c.unclosed || !complete) {
    LineCheck only;
    only.add(c.unclosed ? FindingKind::UnclosedQuote : FindingKind::ShortLine, FindingSubject::Line, 0);
    ForEachFinding(only, number, [&](FindingSubject) { return record; }, sink);
    return;
  }
  if (toUtm) {
    const GeoRecord g = ReadGeo(*this, c);
    ForEachFinding(
        g.check, number,
        [&](FindingSubject s) -> std::string_view {
          switch (s) {
            case FindingSubject::Longitude:
            // The zone follows from the longitude, so a finding about it quotes that field.
            case FindingSubject::Zone:
              return aText();
            case FindingSubject::Latitude:
              return bText();
            default:
              return record;
          }
        },
        sink);
    return;
  }
  const GridValues g = ReadGrid(*this, c);
  ForEachFinding(
      g.check, number,
      [&](FindingSubject s) -> std::string_view {
        switch (s) {
          case FindingSubject::Easting:
            return aText();
          case FindingSubject::Northing:
            return bText();
          default:
            return record;
        }
      },
      sink);
}

std::string FormattedLine::Header(std::string_view header) const {
  std::vector<Field> fields;
  SplitFields(header, syntax(), fields);
  // The added zone name is quoted if the header's first field is, while a replaced name follows
  // the field it replaces.
  const bool quoted = !fields.empty() && fields.front().quoted;
  auto name = [](std::string_view n, bool q) {
    std::string out;
    if (q) out.push_back('"');
    out.append(n);
    if (q) out.push_back('"');
    return out;
  };
  std::string out;
  if (toUtm) {
    out += name("zone", quoted);
    out.push_back(format.delimiter);
  }
  // By position the header's own names stay, with just the zone name put before them for to-utm.
  if (!format.columns()) {
    out.append(header);
    out.append(lineEnd());
    return out;
  }
  // The three names of a DmsFields coordinate give way to one, as its three values do in the
  // records.
  const std::size_t width = format.form == NumberForm::DmsFields ? 3 : 1;
  Coordinates c;
  auto span = [&](std::size_t index, bool& present, std::size_t& begin, std::size_t& end, bool& q) {
    present = index + width <= fields.size();
    begin = present ? fields[index].begin : header.size();
    end = present ? fields[index + width - 1].end : header.size();
    q = present && fields[index].quoted;
  };
  bool qa = false, qb = false;
  span(firstField, c.aPresent, c.aBegin, c.aEnd, qa);
  span(secondField, c.bPresent, c.bBegin, c.bEnd, qb);
  // If either column is missing the header is kept whole, rather than having one name replaced and
  // the other not.
  if (!c.aPresent || !c.bPresent) {
    out.append(header);
    out.append(lineEnd());
    return out;
  }
  // For to-utm with longitude in column 3 and latitude in column 2, "id;lat;lon" becomes
  // "zone;id;northing;easting".
  WriteReplaced(
      out, header, c, [&] { out += name(toUtm ? "easting" : "longitude", qa); },
      [&] { out += name(toUtm ? "northing" : "latitude", qb); });
  out.append(lineEnd());
  return out;
}

// A number wins over a name and is not compared with the header, so a column beyond it shows up
// later as short records. On false, field is left as it was.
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
    // Names are compared without regard to ASCII case, and the first match wins when a header
    // repeats a name.
    if (SameName(TrimFieldBlanks(FieldText(header, fields[i], scratch)), wanted)) {
      field = i;
      return true;
    }
  }
  return false;
}

std::string HeaderFieldNames(std::string_view header, const RecordSyntax& syntax) {
  std::vector<Field> fields;
  SplitFields(header, syntax, fields);
  std::string out;
  for (const Field& f : fields) {
    std::string scratch;
    // Even an empty name leaves its two quotes in out, so this test is false for the first field
    // alone.
    if (!out.empty()) out += ", ";
    out.push_back('"');
    out.append(TrimFieldBlanks(FieldText(header, f, scratch)));
    out.push_back('"');
  }
  return out;
}

std::uint64_t ConvertBlock(const FormattedLine& format, std::string_view block, std::string& out,
                           std::vector<LineFlag>& flags) {
  const RecordSyntax syntax = format.syntax();
  std::uint64_t lines = 0;
  std::size_t at = 0;
  RecordEnd end;
  while (at < block.size()) {
    FindRecordEnd(block, at, syntax, true, end);
    const std::string_view record = block.substr(at, end.textEnd - at);
    // Counts lines, not records: a record whose end.lines is 2 adds 3.
    lines += end.lines + 1;
    // Comment records are tested first, so they are counted but neither converted nor flagged.
    if (format.isComment(record)) {
      out.append(record);
      out.append(format.lineEnd());
    } else if (const KindSet kinds = format(record, out)) {
      // The offset sits above the low 8 bits, which hold the kinds: offset 300 with kinds 5 packs
      // to 300 * 256 + 5 = 76805. Kinds wider than 8 bits would spill into the offset.
      flags.push_back(LineFlag{(static_cast<std::uint64_t>(at) << 8) | kinds});
    }
    at = end.next;
  }
  return lines;
}

}  // namespace tarvola::convert
