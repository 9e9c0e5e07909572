// Converting the records of a formatted file and writing each result in
// place: one body a direction, the output put together on the stack for the
// plain formats, a block's records walked line by line where no quote can
// join lines. Reading a record is record_read's; the header is
// header_columns'.
#include "convert/point/formatted_line.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>

#include "convert/point/in_place.h"
#include "convert/point/point.h"
#include "convert/point/record_read.h"
#include "convert/read/line_scan.h"
#include "geodesy/constants.h"
#include "geodesy/geodesy.h"
#include "geodesy/mgrs.h"
#include "textformat/dms_text.h"
#include "textformat/number_text.h"

namespace tarvola::convert {
namespace {

using namespace tarvola::geodesy;
using namespace tarvola::textformat;
using detail::BeyondRange;
using detail::Coordinates;
using detail::GridValues;
using detail::kUnreadable;
using detail::ReadGeo;
using detail::ReadGrid;
using detail::Reader;
using detail::WriteOriginalPositions;
using detail::WriteReplaced;

template <typename Sink>
void AppendDecimal(Sink& out, std::size_t from, bool decimalComma) {
  if (!decimalComma) return;
  for (char* p = out.data() + from, *e = out.data() + out.size();
       (p = static_cast<char*>(std::memchr(p, '.', static_cast<std::size_t>(e - p)))) != nullptr; ++p) {
    *p = ',';
  }
}

// Where a record's output is written: straight into the block's text, or
// into a line on the stack that goes into the text in one piece (one copy in
// place of one for every piece).
class TextSink {
 public:
  explicit TextSink(std::string& s) : s_(s) {}
  void append(std::string_view t) { s_.append(t); }
  void push_back(char c) { s_.push_back(c); }
  std::size_t size() const { return s_.size(); }
  char* data() { return s_.data(); }
  void rounded(double x, int n, bool blank) { AppendSignedRounded(s_, x, n, blank); }
  void number(double x, bool blank) { AppendSignedNumber(s_, x, blank); }
  std::string& text() { return s_; }

 private:
  std::string& s_;
};

class LineSink {
 public:
  // Room for the record's own bytes up to kMostRecord and what a plain
  // format adds: the zone, two numbers, delimiters and a line end.
  static constexpr std::size_t kMostRecord = 512;
  void append(std::string_view t) {
    Copy(p_, t.data(), t.size());
    p_ += t.size();
  }
  void push_back(char c) { *p_++ = c; }
  std::size_t size() const { return static_cast<std::size_t>(p_ - line_); }
  char* data() { return line_; }
  void rounded(double x, int n, bool blank) { p_ = WriteSignedRounded(p_, x, n, blank); }
  void number(double x, bool blank) { p_ = WriteSignedNumber(p_, x, blank); }
  std::string_view line() const { return std::string_view(line_, size()); }

 private:
  // Most pieces are a few bytes: two overlapping words, no call, and no byte
  // read or written outside the piece.
  static void Copy(char* to, const char* from, std::size_t n) {
    if (n >= 8 && n <= 16) {
      std::uint64_t a, b;
      std::memcpy(&a, from, 8);
      std::memcpy(&b, from + n - 8, 8);
      std::memcpy(to, &a, 8);
      std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4 && n < 8) {
      std::uint32_t a, b;
      std::memcpy(&a, from, 4);
      std::memcpy(&b, from + n - 4, 4);
      std::memcpy(to, &a, 4);
      std::memcpy(to + n - 4, &b, 4);
    } else if (n > 0 && n < 4) {
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    } else if (n > 16) {
      std::memcpy(to, from, n);
    }
  }
  char line_[kMostRecord + 4 * (kMaxSignedNumberText + 8)];
  char* p_ = line_;
};

// One record through the reader of its format (made once a block).
// Where ConvertRecord puts the point it read, while a block's points are
// collected (nullptr otherwise): a pointer per thread keeps the record's
// signature, and its cost, as it is when no map is asked for.
thread_local RunPoint* tPoint = nullptr;

// Points tPoint at p for a scope. A point whose coordinates are not read
// keeps the NaN it starts with.
class Collecting {
 public:
  explicit Collecting(RunPoint* p) { tPoint = p; }
  ~Collecting() { tPoint = nullptr; }
  Collecting(const Collecting&) = delete;
  Collecting& operator=(const Collecting&) = delete;
};

constexpr double kNotRead = std::numeric_limits<double>::quiet_NaN();
bool Read(const RunPoint& p) { return std::isfinite(p.lon) && std::isfinite(p.lat); }

// One body for each direction: the other direction's branches fold away.
// Flattened, so that the record's reading (record_read.h) and its writing
// compile into that one body, as they did when they shared a file.
template <bool toUtm>
[[gnu::flatten]] KindSet ConvertRecordTo(const Reader& reader, std::string_view record, std::string& out) {
  const FormattedLine& line = reader.line();
  const FileFormat& format = line.format;
  const bool check = line.check, swapped = line.swapped, skipLead = line.skipLead;
  const bool dmsOut = line.dmsOut;
  auto lineEnd = [&line] { return line.lineEnd(); };
  const char d = format.delimiter;
  Coordinates c;
  const bool complete = reader.Locate(record, c);
  const bool columns = reader.uses().columns;
  // An empty line (with blanks as the delimiter, one of blanks only) holds no
  // record: it is written as it is.
  if (record.empty() || (format.blankDelimited() && record.find_first_not_of(" \t") == std::string_view::npos)) {
    out.append(record);
    out.append(lineEnd());
    return 0;
  }
  // Copied as read: a quote that never closes, a record that lacks a chosen
  // field, and with Copy a record whose fields cannot be read.
  // The fields to-utm adds, left empty.
  auto emptyAdded = [&] {
    if (!toUtm) return;
    out.push_back(d);
    if (format.hemisphereField) out.push_back(d);
    if (format.mgrs) out.push_back(d);
  };
  auto copyAsRead = [&] {
    emptyAdded();
    out.append(record);
    out.append(lineEnd());
  };
  if (c.unclosed) {
    // The record runs to the end of the file, its last line end included:
    // copied as it is, nothing added.
    emptyAdded();
    out.append(record);
    return Bit(FindingKind::UnclosedQuote);
  }
  if (!complete && columns) {
    copyAsRead();
    return Bit(FindingKind::ShortLine);
  }
  // The values and their kinds; what the bad-lines setting makes of a record
  // whose fields cannot be read: Copy copies it, Empty leaves its results empty.
  const GeoRecord geo = toUtm ? ReadGeo(reader, c) : GeoRecord{};
  const GridValues grid = toUtm ? GridValues{} : ReadGrid(reader, c);
  // A damaged NMEA sentence: its results are left empty, whatever its
  // fields read as (copied with --bad-lines copy).
  std::string_view statedSum;
  unsigned computedSum = 0;
  const bool damaged = record[0] == '$' && detail::NmeaChecksumWrong(record, statedSum, computedSum);
  const KindSet kinds = (!check ? 0 : !complete ? Bit(FindingKind::ShortLine) : (toUtm ? geo.check : grid.check).kinds) |
                        (check && damaged ? Bit(FindingKind::BadChecksum) : 0);
  if (RunPoint* const p = tPoint) {
    p->lon = damaged ? kNotRead : toUtm ? geo.lonDeg : grid.lonDeg;
    p->lat = damaged ? kNotRead : toUtm ? geo.latDeg : grid.latDeg;
    p->kinds = kinds;
  }
  const bool unreadable = (kinds & kUnreadable) || damaged;
  const bool beyond = check && format.outOfRange != BadLines::Convert && BeyondRange(toUtm ? geo.check : grid.check, toUtm);
  if ((unreadable && format.badLines == BadLines::Copy) || (beyond && format.outOfRange == BadLines::Copy)) {
    copyAsRead();
    return kinds;
  }
  const bool empty = (unreadable && format.badLines == BadLines::Empty) || (beyond && format.outOfRange == BadLines::Empty) ||
                     damaged;
  auto write = [&](auto& out) {
    // Grid convergence and point scale, after the coordinate written last.
    // The record's place of A (longitude or easting) among the two written:
    // the one written last takes the factors after it.
    const bool aLast = !c.pair && (columns ? c.aBegin > c.bBegin : swapped);
    auto factors = [&](double latDeg, double lonDeg, double zone) {
      if constexpr (std::is_same_v<std::decay_t<decltype(out)>, TextSink>) {
        if (!format.convergence && !format.scale) return;
        AppendGridFactors(out.text(), empty ? std::nan("") : latDeg, lonDeg, zone, format.convergence, format.scale, d,
                          format.decimalComma);
      }
    };
    if (toUtm) {
      const GeoRecord& g = geo;
      const UTMXY u = LatLonToUTMXY(DegToRad(g.latDeg), DegToRad(LongitudeFromMeridian(g.lonDeg, g.zone)), g.zone);
      if (!empty && !format.hemisphereField && g.latDeg < 0) ++tSouthernPoints;
      if (!empty) out.number(g.zone, false);
      out.push_back(d);
      if (format.hemisphereField) {
        if (!empty) out.push_back(g.latDeg < 0 ? 'S' : 'N');
        out.push_back(d);
      }
      if (format.mgrs) {
        // From the zone, easting and northing as written beside it.
        if (!empty) out.append(MgrsAsWritten(g.zone, g.latDeg, u.xxx, u.yyy, format.mgrsDigits));
        out.push_back(d);
      }
      auto metres = [&](double v) {
        const std::size_t at = out.size();
        if (!empty) out.rounded(v, FileGridDecimals, false);
        AppendDecimal(out, at, format.decimalComma);
      };
      auto easting = [&] {
        metres(u.xxx);
        if (aLast) factors(g.latDeg, g.lonDeg, g.zone);
      };
      auto northing = [&] {
        metres(u.yyy);
        if (!aLast) factors(g.latDeg, g.lonDeg, g.zone);
      };
      if (c.pair) {
        // Easting and northing in the field of both: the run's delimiter between
        // them inside its quotes, a blank without.
        const bool quoted = c.aBegin > 0 && record[c.aBegin - 1] == '"';
        WriteReplaced(out, record, c, [&] { easting(); out.push_back(quoted ? d : ' '); }, northing);
      } else if (columns) {
        WriteReplaced(out, record, c, easting, northing);
      } else {
        WriteOriginalPositions(out, record, c, !swapped, skipLead, false, d, easting, northing);
      }
      out.append(lineEnd());
      return;
    }

    const GridValues& g = grid;
    auto angle = [&](double deg) {
      if (empty) return;
      const std::size_t at = out.size();
      if (dmsOut) {
        std::string text = DEGtoDMS(deg);
        if (columns && !text.empty() && text.front() == ' ') text.erase(0, 1);
        for (const char ch : text) {
          if (ch == kDegreeSign && format.utf8Degree) {
            out.append("\xC2\xB0");
          } else {
            out.push_back(ch);
          }
        }
      } else {
        out.rounded(deg, GeoDecimals, !columns);
      }
      AppendDecimal(out, at, format.decimalComma);
    };
    auto longitude = [&] {
      angle(g.lonDeg);
      if (aLast) factors(g.latDeg, g.lonDeg, g.zone);
    };
    auto latitude = [&] {
      angle(g.latDeg);
      if (!aLast) factors(g.latDeg, g.lonDeg, g.zone);
    };
    if (c.mgrs) {
      WriteReplaced(out, record, c, [&] { longitude(); out.push_back(d); }, latitude);
    } else if (columns) {
      WriteReplaced(out, record, c, longitude, latitude);
    } else {
      // The lead field and its separator are always written: empty without one.
      WriteOriginalPositions(out, record, c, !swapped, skipLead, !skipLead, d, longitude, latitude);
    }
    out.append(lineEnd());
  };
  // What a plain format writes fits the line on the stack; the options that
  // add more (factors, MGRS, DMS, the hemisphere) write into the text.
  if (record.size() <= LineSink::kMostRecord && !format.convergence && !format.scale && !format.mgrs &&
      !format.hemisphereField && !dmsOut) {
    LineSink sink;
    write(sink);
    out.append(sink.line());
  } else {
    TextSink sink(out);
    write(sink);
  }
  return kinds;
}

KindSet ConvertRecord(const Reader& reader, std::string_view record, std::string& out) {
  return reader.line().toUtm ? ConvertRecordTo<true>(reader, record, out) : ConvertRecordTo<false>(reader, record, out);
}


}  // namespace

KindSet FormattedLine::operator()(std::string_view record, std::string& out) const {
  return ConvertRecord(Reader(*this), record, out);
}

bool FormattedLine::OutOfRange(std::string_view record) const {
  Coordinates c;
  const Reader reader(*this);
  if (!reader.Locate(record, c) || c.unclosed) return false;
  return BeyondRange(toUtm ? ReadGeo(reader, c).check : ReadGrid(reader, c).check, toUtm);
}

KindSet FormattedLine::operator()(std::string_view record, std::string& out, RunPoint& point, bool& read) const {
  RunPoint p{.lon = kNotRead, .lat = kNotRead};
  KindSet kinds;
  {
    const Collecting collecting(&p);
    kinds = ConvertRecord(Reader(*this), record, out);
  }
  read = Read(p);
  if (read) {
    p.line = point.line;
    point = p;
  }
  return kinds;
}

bool FormattedLine::MapPoint(std::string_view record, RunPoint& point) const {
  std::string unused;
  bool read = false;
  (*this)(record, unused, point, read);
  return read;
}

bool FormattedLine::ReadCoordinates(std::string_view record, double& first, double& second) const {
  Coordinates c;
  const Reader reader(*this);
  if (!reader.Locate(record, c)) return false;
  if (toUtm) {
    const GeoRecord g = ReadGeo(reader, c);
    first = g.lonDeg;
    second = g.latDeg;
  } else {
    const GridValues g = ReadGrid(reader, c);
    first = g.x;
    second = g.y;
  }
  return true;
}

void FormattedLine::Describe(std::string_view record, std::uint64_t number, const FindingSink& given) const {
  // A not-dms finding says which text its form expects.
  const auto sink = [&given, form = static_cast<std::uint8_t>(format.form)](Finding f) {
    if (f.kind == FindingKind::NotDms) f.form = form;
    given(f);
  };
  Coordinates c;
  const Reader reader(*this);
  const bool complete = reader.Locate(record, c);
  auto aText = [&] { return c.a[0]; };
  auto bText = [&] { return c.b[0]; };
  // A damaged NMEA sentence, after the record's other findings.
  std::string_view statedSum;
  unsigned computedSum = 0;
  const bool damaged = !record.empty() && record[0] == '$' && detail::NmeaChecksumWrong(record, statedSum, computedSum);
  auto checksum = [&] {
    if (!damaged) return;
    Finding f;
    f.line = number;
    f.kind = FindingKind::BadChecksum;
    f.subject = FindingSubject::Line;
    f.value = computedSum;
    SetFindingText(f, statedSum);
    sink(f);
  };
  if (c.unclosed || !complete) {
    LineCheck only;
    only.add(c.unclosed ? FindingKind::UnclosedQuote : FindingKind::ShortLine, FindingSubject::Line, 0);
    // With chosen fields, the first one the line lacks, named.
    std::uint8_t missing = 0;
    std::size_t field = 0;
    if (!c.unclosed && format.columns()) {
      std::vector<Field> fields;
      SplitFields(record, fieldSyntax(), fields);
      const std::size_t width = format.form == NumberForm::DmsFields ? 3 : 1;
      const struct {
        bool used;
        std::size_t index, width;
        std::uint8_t role;
      } roles[] = {
          {format.mgrsColumn.set(), pairField, 1, 2},      {format.pairColumn.set(), pairField, 1, 3},
          {!format.mgrsColumn.set() && !format.pairColumn.set(), std::min(firstField, secondField), width, 1},
          {!format.mgrsColumn.set() && !format.pairColumn.set(), std::max(firstField, secondField), width, 1},
          {format.zoneColumn.set(), zoneField, 1, 4},       {format.hemisphereColumn.set(), hemisphereField, 1, 5},
          {format.latHemisphereColumn.set(), latHemisphereField, 1, 5},
          {format.lonHemisphereColumn.set(), lonHemisphereField, 1, 5},
      };
      for (const auto& r : roles) {
        if (r.used && r.index + r.width > fields.size() && (missing == 0 || r.index < field - 1)) {
          missing = r.role;
          field = std::max(r.index, fields.size()) + 1;
        }
      }
      if (missing) only.value[static_cast<std::size_t>(FindingKind::ShortLine)] = static_cast<double>(field);
    }
    ForEachFinding(only, number, [&](FindingSubject) { return record; }, [&](Finding f) {
      f.missing = missing;
      sink(f);
    });
    return;
  }
  if (toUtm) {
    const GeoRecord g = ReadGeo(reader, c);
    ForEachFinding(
        g.check, number,
        [&](FindingSubject s) -> std::string_view {
          switch (s) {
            case FindingSubject::Longitude:
            case FindingSubject::Zone:
            case FindingSubject::MgrsReference:
              return aText();
            case FindingSubject::HemisphereField: {
              // The field whose letter is none.
              const std::string_view lat = detail::TrimQuotesAndBlanks(c.latHemisphere);
              return reader.uses().latHemisphere && lat.size() == 1 && !IsHemisphereLetter(lat[0])
                         ? std::string_view(c.latHemisphere)
                         : std::string_view(c.lonHemisphere);
            }
            case FindingSubject::Latitude:
              return bText();
            default:
              return record;
          }
        },
        sink);
    checksum();
    return;
  }
  const GridValues g = ReadGrid(reader, c);
  ForEachFinding(
      g.check, number,
      [&](FindingSubject s) -> std::string_view {
        switch (s) {
          case FindingSubject::Easting:
          case FindingSubject::EastingAndNorthing:
          case FindingSubject::MgrsReference:
            return aText();
          case FindingSubject::Northing:
            return bText();
          case FindingSubject::ZoneField:
          case FindingSubject::LatitudeBand:
            return c.zone;
          case FindingSubject::HemisphereField:
            return c.hemisphere;
          default:
            return record;
        }
      },
      sink);
  checksum();
}

std::uint64_t ConvertBlock(const FormattedLine& format, std::string_view block, std::string& out,
                           std::vector<LineFlag>& flags, std::vector<RunPoint>* points) {
  const RecordSyntax syntax = format.syntax();
  // The record's point, kept when its coordinates were read as numbers.
  RunPoint point;
  const Collecting collecting(points ? &point : nullptr);
  auto convert = [&](const Reader& reader, std::string_view record, std::uint64_t line) {
    point.lon = point.lat = kNotRead;
    const KindSet kinds = ConvertRecord(reader, record, out);
    if (points && Read(point)) {
      point.line = line;
      points->push_back(point);
    }
    return kinds;
  };
  if (!syntax.quotes || std::memchr(block.data(), '"', block.size()) == nullptr) {
    // Without quotes a record is a line. A block that holds no quote reads
    // the same with quotes as without, so most quoted-format blocks take the
    // line walk too (the block cut has already kept quoted records whole).
    std::optional<FormattedLine> unquoted;
    if (syntax.quotes) {
      unquoted.emplace(format);
      unquoted->format.quotes = false;
    }
    const FormattedLine& lines = unquoted ? *unquoted : format;
    const Reader reader(lines);
    const bool comments = !syntax.comment.empty();
    std::uint64_t line = 0;
    return ForEachLine(block, [&](std::string_view record) {
      if (comments && lines.isComment(record)) {
        out.append(record);
        out.append(lines.lineEnd());
      } else if (const KindSet kinds = convert(reader, record, line)) {
        flags.push_back(LineFlag{(static_cast<std::uint64_t>(record.data() - block.data()) << 16) | kinds});
      }
      ++line;
    });
  }
  const Reader reader(format);
  std::uint64_t lines = 0;
  std::size_t at = 0;
  RecordEnd end;
  while (at < block.size()) {
    FindRecordEnd(block, at, syntax, true, end);
    const std::string_view record = block.substr(at, end.textEnd - at);
    if (format.isComment(record)) {
      out.append(record);
      out.append(format.lineEnd());
    } else if (const KindSet kinds = convert(reader, record, lines)) {
      flags.push_back(LineFlag{(static_cast<std::uint64_t>(at) << 16) | kinds});
    }
    lines += RecordLines(end, record);
    at = end.next;
  }
  return lines;
}

}  // namespace tarvola::convert
