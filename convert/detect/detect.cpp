#include "convert/detect/detect.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "convert/read/field_read.h"
#include "convert/point/formatted_line.h"
#include "convert/read/record_syntax.h"
#include "geodesy/constants.h"
#include "geodesy/mgrs.h"
#include "textformat/angle_forms.h"
#include "textformat/number_text.h"

namespace tarvola::convert {
namespace {

// Every record of the start decides (64 KiB hold a few thousand).
constexpr std::size_t kRecords = 100000;
using Row = std::vector<std::string>;

std::string Lower(std::string_view t) {
  std::string out(t);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// A header name as the lists have it: lower case, without quotes, blanks
// and a unit in brackets ("Lat [deg]", "Lon (dec deg)").
std::string NameKey(std::string_view name) {
  std::string out;
  int depth = 0;
  for (const char c : Lower(name)) {
    if (c == '[' || c == '(') ++depth;
    if (depth == 0 && c != ' ' && c != '\t' && c != '"' && c != '\r' && c != '\n') out.push_back(c);
    if ((c == ']' || c == ')') && depth > 0) --depth;
  }
  return out;
}

bool In(std::string_view key, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), key) != names.end();
}

// Whether a header key names one of words: as it stands, or once the
// separators are gone and a prefix or suffix that exports add is taken off
// ("WGS84_LAT", "decimalLatitude", "location-long", "POINT_X", "lat_deg",
// "LATDEC", "geoLaenge"). Umlauts and Greek letters match as UTF-8 or
// Latin-1 bytes, as the word lists hold them.
bool NamedAs(std::string_view key, std::initializer_list<std::string_view> words) {
  if (In(key, words)) return true;
  std::string bare;
  for (const char c : key) {
    if (c != '_' && c != '-' && c != '.' && c != '/' && c != ':') bare.push_back(c);
  }
  static constexpr std::string_view kPrefixes[] = {"wgs84", "etrs89", "vl", "point", "geo", "decimal", "location",
                                                   "gps", "utm", "stop", "dec"};
  static constexpr std::string_view kSuffixes[] = {"dd", "deg", "dec", "decimal", "wgs84", "utm", "etrs89"};
  auto strip = [](std::string_view k, std::string_view part, bool front) -> std::optional<std::string_view> {
    if (k.size() <= part.size()) return std::nullopt;
    if (front ? k.substr(0, part.size()) != part : k.substr(k.size() - part.size()) != part) return std::nullopt;
    return front ? k.substr(part.size()) : k.substr(0, k.size() - part.size());
  };
  std::vector<std::string_view> keys = {bare};
  for (const std::string_view p : kPrefixes) {
    if (const auto k = strip(bare, p, true)) keys.push_back(*k);
  }
  for (std::size_t i = 0, n = keys.size(); i < n; ++i) {
    for (const std::string_view sfx : kSuffixes) {
      if (const auto k = strip(keys[i], sfx, false)) keys.push_back(*k);
    }
  }
  return std::any_of(keys.begin(), keys.end(), [&](std::string_view k) { return In(k, words); });
}
bool LonName(std::string_view k) {
  return NamedAs(k, {"lon", "long", "longitude", "lng", "laenge", "l\xC3\xA4nge", "l\xE4nge", "laengengrad",
                     "l\xC3\xA4ngengrad", "l\xE4ngengrad", "longitud", "longitudine", "\xCE\xBB", "x"});
}
bool LatName(std::string_view k) {
  return NamedAs(k, {"lat", "latitude", "breite", "breitengrad", "latitud", "latitudine", "\xCF\x86", "y"});
}
bool EastName(std::string_view k) {
  return NamedAs(k, {"e", "east", "easting", "x", "ostwert", "rechtswert", "este", "est", "xutm", "utmx"});
}
bool NorthName(std::string_view k) {
  return NamedAs(k, {"n", "north", "northing", "y", "nordwert", "hochwert", "norte", "nord", "yutm", "utmy"});
}
bool ZoneName(std::string_view k) { return NamedAs(k, {"zone", "utmzone", "zona", "huso", "fuseau"}); }
bool HemisphereName(std::string_view k) { return NamedAs(k, {"hemisphere", "hemi", "ns", "hemisferio"}); }
// X and Y say which is which, but not that a file is geographic or a grid.
bool XOrY(std::string_view k) { return NamedAs(k, {"x", "y"}); }

// The degrees field of three ("LatD", "Lon_deg").
bool DegreesOf(std::string_view k, bool (*axis)(std::string_view)) {
  for (std::string_view suffix : {"_deg", "deg", "_d", "d"}) {
    if (k.size() > suffix.size() && k.substr(k.size() - suffix.size()) == suffix &&
        axis(k.substr(0, k.size() - suffix.size()))) {
      return true;
    }
  }
  return false;
}

// A UTM zone that a line of text states, and whether it is southern:
// "EPSG:32633" / "EPSG:32722", "+proj=utm +zone=22 +south", "UTM zone 32N",
// "WGS84 UTM 54N", "zone 33 south". 0 when the text states none.
std::pair<int, bool> StatedZone(std::string_view text) {
  const std::string t = Lower(text);
  auto digitsAt = [&t](std::size_t i, std::size_t most) {
    std::size_t n = 0;
    while (i + n < t.size() && n < most && t[i + n] >= '0' && t[i + n] <= '9') ++n;
    return n;
  };
  auto zoneOf = [&t](std::size_t i, std::size_t n) { return n ? std::stoi(t.substr(i, n)) : 0; };
  auto valid = [](int z) { return z >= geodesy::FirstZone && z <= geodesy::LastZone; };
  for (std::size_t at = t.find("epsg"); at != std::string::npos; at = t.find("epsg", at + 1)) {
    std::size_t i = at + 4;
    while (i < t.size() && (t[i] == ':' || t[i] == ' ')) ++i;
    if (digitsAt(i, 5) == 5 && t.compare(i, 2, "32") == 0 && (t[i + 2] == '6' || t[i + 2] == '7')) {
      const int z = zoneOf(i + 3, 2);
      if (valid(z)) return {z, t[i + 2] == '7'};
    }
  }
  if (t.find("+proj=utm") != std::string::npos) {
    const std::size_t at = t.find("+zone=");
    if (at != std::string::npos) {
      const int z = zoneOf(at + 6, digitsAt(at + 6, 2));
      if (valid(z)) return {z, t.find("+south") != std::string::npos};
    }
  }
  for (const std::string_view word : {"utm", "zone"}) {
    for (std::size_t at = t.find(word); at != std::string::npos; at = t.find(word, at + 1)) {
      std::size_t i = at + word.size();
      while (i < t.size() && (t[i] == ' ' || t[i] == '_' || t[i] == '-' || t[i] == ':')) ++i;
      if (word == "utm" && t.compare(i, 4, "zone") == 0) {
        i += 4;
        while (i < t.size() && (t[i] == ' ' || t[i] == '_' || t[i] == ':')) ++i;
      }
      const std::size_t n = digitsAt(i, 3);
      if (n == 0 || n > 2) continue;
      const int z = zoneOf(i, n);
      std::size_t j = i + n;
      while (j < t.size() && t[j] == ' ') ++j;
      const std::string_view rest = std::string_view(t).substr(j);
      // A letter or word after the number says the hemisphere.
      const bool south = rest.substr(0, 5) == "south" || rest.substr(0, 3) == "sur" || rest.substr(0, 3) == "sud" ||
                         (!rest.empty() && rest[0] == 's' && (rest.size() == 1 || !std::isalpha(static_cast<unsigned char>(rest[1]))));
      if (valid(z)) return {z, south};
    }
  }
  return {0, false};
}

// The zone a zone field's text starts with (one or two digits, 1 to 60, its
// blanks trimmed), and what follows it in rest; 0 when it starts with none.
int LeadingZone(std::string_view t, std::string_view* rest = nullptr) {
  t = TrimFieldBlanks(t);
  std::size_t digits = 0;
  while (digits < t.size() && digits < 3 && t[digits] >= '0' && t[digits] <= '9') ++digits;
  if (digits == 0 || digits > 2) return 0;
  if (rest) *rest = TrimFieldBlanks(t.substr(digits));
  const int z = std::stoi(std::string(t.substr(0, digits)));
  return z >= geodesy::FirstZone && z <= geodesy::LastZone ? z : 0;
}

// The largest northing of a northern point of the grid (84 degrees north).
constexpr double kNorthernNorthings = 9330000.0;

char Delims(int i) { return std::array<char, 5>{',', ';', '\t', '|', ' '}[static_cast<std::size_t>(i)]; }

struct Split {
  RecordSyntax syntax;
  std::vector<Row> rows;         // every non-comment record, its fields unquoted and trimmed
  std::vector<std::size_t> raw;  // the record each row comes from
};

Split SplitAll(const std::vector<std::string_view>& records, const std::vector<bool>& comment, RecordSyntax s) {
  Split out{s, {}, {}};
  std::vector<Field> fields;
  for (std::size_t i = 0; i < records.size() && out.rows.size() < kRecords + 1; ++i) {
    if (comment[i] || records[i].empty()) continue;
    SplitFields(records[i], s, fields);
    Row row;
    for (const Field& f : fields) {
      std::string scratch;
      row.emplace_back(TrimFieldBlanks(FieldText(records[i], f, scratch)));
    }
    out.rows.push_back(std::move(row));
    out.raw.push_back(i);
  }
  return out;
}

// The field count most records have, and how many have it.
std::pair<std::size_t, std::size_t> Modal(const Split& s) {
  std::map<std::size_t, std::size_t> counts;
  for (const Row& r : s.rows) ++counts[r.size()];
  std::pair<std::size_t, std::size_t> best{0, 0};
  for (const auto& [n, c] : counts) {
    if (c > best.second || (c == best.second && n > best.first)) best = {n, c};
  }
  return best;
}

const NumberForm kForms[] = {NumberForm::Decimal, NumberForm::Dms, NumberForm::DmsAny, NumberForm::Ddmm,
                             NumberForm::Ddmmss};

// A field holds a number when any form reads it.
bool AnyNumber(const std::string& t, bool decimalComma) {
  if (t.empty()) return false;
  for (const NumberForm f : kForms) {
    for (const Axis a : {Axis::Longitude, Axis::Latitude}) {
      const GeoFieldRead r = ReadFormField(t, a, f, decimalComma);
      if (!r.malformed && !r.badLetter) return true;
    }
  }
  return false;
}

struct ColumnFit {
  NumberForm form = NumberForm::Decimal;
  std::size_t lat = 0, lon = 0;  // values read in range as a latitude, a longitude
  std::size_t overLat = 0;       // values read beyond 90: the column is no latitude
};

// How well each form reads a column as a latitude and as a longitude.
std::array<ColumnFit, 5> FitAngles(const std::vector<Row>& data, std::size_t col, bool decimalComma) {
  std::array<ColumnFit, 5> fits;
  for (std::size_t k = 0; k < 5; ++k) {
    fits[k].form = kForms[k];
    for (const Row& r : data) {
      if (col >= r.size()) continue;
      const GeoFieldRead lat = ReadFormField(r[col], Axis::Latitude, kForms[k], decimalComma);
      const GeoFieldRead lon = ReadFormField(r[col], Axis::Longitude, kForms[k], decimalComma);
      if (!lat.malformed && !lat.badLetter && std::fabs(lat.value) <= 90.0) ++fits[k].lat;
      if (!lat.malformed && !lat.badLetter && std::fabs(lat.value) > 90.0) ++fits[k].overLat;
      if (!lon.malformed && !lon.badLetter && std::fabs(lon.value) <= 180.0) ++fits[k].lon;
    }
  }
  return fits;
}

std::size_t GridFit(const std::vector<Row>& data, std::size_t col, bool decimalComma, double lo, double hi) {
  std::size_t n = 0;
  for (const Row& r : data) {
    if (col >= r.size()) continue;
    std::string scratch;
    const std::string_view t = decimalComma ? TradeDecimalMarks(r[col], scratch) : std::string_view(r[col]);
    if (!textformat::IsPlainNumber(t)) continue;
    const double v = textformat::ParseLeadingNumber(t);
    if (v >= lo && v <= hi) ++n;
  }
  return n;
}

// Values of a column with a hemisphere letter of the given set at either end.
// Values of a column that are one letter of the given set and nothing else
// (a hemisphere field: "N", "S").
std::size_t LetterFields(const std::vector<Row>& data, std::size_t col, std::string_view letters) {
  std::size_t n = 0;
  for (const Row& r : data) {
    const std::string_view t = col < r.size() ? TrimFieldBlanks(r[col]) : std::string_view();
    n += t.size() == 1 && letters.find(AsciiUpper(t[0])) != std::string_view::npos;
  }
  return n;
}

std::size_t OwnLetters(const std::vector<Row>& data, std::size_t col, std::string_view letters) {
  std::size_t n = 0;
  for (const Row& r : data) {
    if (col >= r.size()) continue;
    const std::string_view t = TrimFieldBlanks(r[col]);
    if (t.empty()) continue;
    auto own = [letters](char c) { return letters.find(AsciiUpper(c)) != std::string_view::npos; };
    n += own(t.front()) || own(t.back());
  }
  return n;
}

// Values of a column that are not whole numbers: a fraction, minutes or
// seconds, a letter.
std::size_t Fractions(const std::vector<Row>& data, std::size_t col) {
  std::size_t n = 0;
  for (const Row& r : data) {
    if (col >= r.size()) continue;
    const std::string_view t = TrimFieldBlanks(r[col]);
    n += !t.empty() && t.find_first_not_of("+-0123456789") != std::string_view::npos;
  }
  return n;
}

bool DmsTriple(const std::vector<Row>& data, std::size_t col) {
  std::size_t n = 0;
  for (const Row& r : data) {
    if (col + 2 < r.size() && textformat::ReadDmsParts(r[col], r[col + 1], r[col + 2])) ++n;
  }
  return !data.empty() && n * 10 >= data.size() * 9;
}

}  // namespace

InputStart ReadInputStart(int fd, const std::function<bool()>& stopRequested) {
  InputStart s;
  s.bytes.resize(kDetectBytes);
  std::size_t got = 0;
  for (;;) {
    const ssize_t n = ::read(fd, s.bytes.data() + got, s.bytes.size() - got);
    if (n < 0 && errno == EINTR && !(stopRequested && stopRequested())) continue;
    if (n < 0 && errno == EAGAIN && stopRequested) {
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, 100);
      if (stopRequested()) break;
      continue;
    }
    if (n <= 0) {
      s.complete = n == 0;
      break;
    }
    got += static_cast<std::size_t>(n);
    if (got == s.bytes.size()) break;
  }
  s.bytes.resize(got);
  return s;
}

Detection DetectFileFormat(std::string_view head, bool complete, std::optional<Direction> direction,
                           const DetectGiven& given) {
  Detection d;
  if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
  // Records with quotes honoured (a quote only opens a field), the last one
  // left out when the head cuts it.
  auto records = [&](RecordSyntax s) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    RecordEnd end;
    while (at < head.size()) {
      const bool found = FindRecordEnd(head, at, s, complete, end);
      if (!found && !complete) break;
      out.push_back(head.substr(at, end.textEnd - at));
      at = end.next;
    }
    return out;
  };

  // The lines as they stand (no quotes, no delimiter yet): what NMEA,
  // comment marks and underlines are told by.
  const std::vector<std::string_view> lines = records(RecordSyntax{});

  // An NMEA 0183 log ("$GPGGA,..."): one sentence type holds the positions
  // (GGA, else RMC, else GLL), its DDMM fields each followed by a hemisphere
  // field; the other sentences are comments, one mark each.
  {
    std::size_t sentences = 0, all = 0;
    std::vector<std::string> types;  // "$GPGGA", in order of appearance
    for (std::string_view r : lines) {
      const std::string_view t = TrimFieldBlanks(r);
      if (t.empty()) continue;
      ++all;
      const bool sentence = t.size() > 6 && t[0] == '$' &&
                            std::all_of(t.begin() + 1, t.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
      if (!sentence) continue;
      ++sentences;
      const std::string type(t.substr(0, t.find(',')));
      if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    }
    if (sentences > 0 && sentences * 2 >= all) {
      auto has = [&types](std::string_view kind) {
        return std::any_of(types.begin(), types.end(),
                           [kind](const std::string& t) { return t.size() == 6 && t.substr(3) == kind; });
      };
      const char* kind = has("GGA") ? "GGA" : has("RMC") ? "RMC" : has("GLL") ? "GLL" : nullptr;
      if (!kind || given.delimiter || (direction && *direction != Direction::ToUtm)) {
        d.why = "an NMEA 0183 log without GGA, RMC or GLL sentences";
        return d;
      }
      // The latitude's field (from 1) in each sentence type.
      const std::size_t lat = std::string_view(kind) == "GGA" ? 3 : std::string_view(kind) == "RMC" ? 4 : 2;
      DetectedFormat g;
      g.direction = Direction::ToUtm;
      g.format.form = NumberForm::Ddmm;
      g.format.second.number = lat;
      g.format.latHemisphereColumn.number = lat + 1;
      g.format.first.number = lat + 2;
      g.format.lonHemisphereColumn.number = lat + 3;
      // Sentences without a fix have empty positions.
      g.format.badLines = BadLines::Empty;
      std::string marks;
      for (const std::string& t : types) {
        if (t.size() == 6 && t.substr(3) == kind) continue;
        marks += (marks.empty() ? "" : "\n") + t;
      }
      g.format.comment = marks;
      g.unsure.push_back(std::string("an NMEA log: the positions of its ") + kind +
                         " sentences, the other sentences copied as comments");
      d.best = g;
      return d;
    }
  }

  // Comment lines: the mark most of them start with.
  std::string comment = given.comment.value_or("");
  if (!given.comment) {
    std::map<std::string, std::size_t> marks;
    for (std::string_view r : lines) {
      for (std::string_view m : {"#", "%", "//"}) {
        if (IsCommentRecord(r, m)) ++marks[std::string(m)];
      }
    }
    std::size_t most = 0;
    for (const auto& [m, n] : marks) {
      if (n > most) {
        most = n;
        comment = m;
      }
    }
    // Without other comments, an underline of dashes or equals signs under a
    // header ("-----,-----") is one.
    if (comment.empty()) {
      for (std::string_view r : lines) {
        const std::string_view t = TrimFieldBlanks(r);
        if (t.size() >= 2 && (t.substr(0, 2) == "--" || t.substr(0, 2) == "==") &&
            t.find_first_not_of("-= \t,;|") == std::string_view::npos) {
          comment = std::string(t.substr(0, 2));
          break;
        }
      }
    }
  }

  // Quotes are honoured for a delimiter when some field starts with one:
  // a quote inside a field (a seconds mark) is an ordinary character anyway,
  // and so is one in a comment record.
  auto quotesFor = [head, &comment](char delimiter) {
    const RecordSyntax s{delimiter, false, {}};
    for (std::size_t p = head.find('"'); p != std::string_view::npos; p = head.find('"', p + 1)) {
      const std::size_t line = LineStartOf(head, p, 0);
      if (IsCommentRecord(head.substr(line, p - line + 1 + comment.size()), comment)) continue;
      if (s.opensField(head, p, line)) return true;
    }
    return false;
  };

  // The delimiter that gives most records the same field count (2 or more);
  // of two that do as well, the one whose fields read as numbers, those with
  // a fraction (by either decimal mark) counting double: "50,94;6,96" is two
  // numbers with decimal commas, not three cut at the commas.
  Split best;
  std::vector<std::string_view> bestRecords;
  std::pair<std::size_t, std::size_t> bestModal{0, 0};
  std::size_t bestNumbers = 0;
  auto numbersIn = [](const Split& split) {
    std::size_t n = 0;
    for (const Row& r : split.rows) {
      for (const std::string& v : r) {
        std::string dotted = v;
        std::replace(dotted.begin(), dotted.end(), ',', '.');
        if (textformat::IsPlainNumber(dotted)) n += dotted.find('.') != std::string::npos ? 2 : 1;
      }
    }
    return n;
  };
  for (int i = 0; i < 5; ++i) {
    if (given.delimiter && *given.delimiter != Delims(i)) continue;
    const RecordSyntax s{Delims(i), given.quotes || quotesFor(Delims(i)), comment};
    const std::vector<std::string_view> recs = records(s);
    std::vector<bool> isComment(recs.size());
    for (std::size_t k = 0; k < recs.size(); ++k) {
      isComment[k] = IsCommentRecord(recs[k], comment);
    }
    Split split = SplitAll(recs, isComment, s);
    const auto modal = Modal(split);
    const std::size_t numbers = numbersIn(split);
    if (modal.first >= 2 && (modal.second > bestModal.second ||
                             (modal.second == bestModal.second && numbers > bestNumbers))) {
      best = std::move(split);
      bestRecords = recs;
      bestModal = modal;
      bestNumbers = numbers;
    }
  }
  if (bestModal.first < 2) {
    d.why = given.delimiter ? "the delimiter given does not give the records two fields or more"
                            : "no delimiter gives the records two fields or more";
    return d;
  }
  DetectedFormat f;
  f.format.delimiter = best.syntax.delimiter;
  f.format.quotes = best.syntax.quotes;
  f.format.comment = comment;
  // Records before the first with the common field count are skipped. A
  // header one field short of records that end with a delimiter (an empty
  // last field), or one field long ending with one itself, is no skipped
  // record.
  std::size_t endEmpty = 0;
  for (const Row& r : best.rows) endEmpty += r.size() == bestModal.first && r.back().empty();
  const bool recordsEndEmpty = endEmpty * 2 > bestModal.second;
  auto fitsCount = [&](const Row& r) {
    return r.size() == bestModal.first || (recordsEndEmpty && r.size() + 1 == bestModal.first) ||
           (r.size() == bestModal.first + 1 && r.back().empty());
  };
  std::size_t first = 0;
  while (first < best.rows.size() && !fitsCount(best.rows[first])) ++first;
  // The engine counts every record before the header, comments too.
  f.format.skip = first > 0 && first < best.raw.size() ? best.raw[first] : 0;
  if (given.skip) {
    // The rows after the records given as skipped.
    f.format.skip = *given.skip;
    first = 0;
    while (first < best.raw.size() && best.raw[first] < *given.skip) ++first;
  }
  std::vector<Row> rows(best.rows.begin() + static_cast<std::ptrdiff_t>(first), best.rows.end());
  if (rows.empty()) {
    d.why = "no records";
    return d;
  }
  const std::size_t width = bestModal.first;
  // Decimal commas: a delimiter other than ',' and numbers like 13,405.
  bool decimalComma = false;
  if (f.format.delimiter != ',') {
    std::size_t comma = 0, dot = 0;
    for (std::size_t r = rows.size() > 1 ? 1 : 0; r < rows.size(); ++r) {
      for (const std::string& v : rows[r]) {
        if (const std::size_t at = v.find(','); at != std::string::npos) {
          std::string dotted = Lower(v);
          dotted[at] = '.';
          if (textformat::IsPlainNumber(dotted)) {
            ++comma;
          } else if (!ReadFormField(v, Axis::Latitude, NumberForm::DmsAny, true).malformed &&
                     ReadFormField(v, Axis::Latitude, NumberForm::DmsAny, false).malformed) {
            ++comma;  // seconds with a decimal comma: 50°56'28,6"N reads only so
          }
        }
        if (v.find('.') != std::string::npos && textformat::IsPlainNumber(v)) ++dot;
      }
    }
    decimalComma = comma > dot;
  }
  decimalComma = decimalComma || given.decimalComma;
  f.format.decimalComma = decimalComma;
  // A header: the first record has non-numbers where the later ones have numbers.
  f.header = given.header;
  if (rows.size() > 1 && !given.header) {
    for (std::size_t c = 0; c < width && !f.header; ++c) {
      if (c >= rows[0].size() || AnyNumber(rows[0][c], decimalComma)) continue;
      std::size_t numbers = 0;
      for (std::size_t r = 1; r < rows.size(); ++r) numbers += c < rows[r].size() && AnyNumber(rows[r][c], decimalComma);
      f.header = numbers * 2 > rows.size() - 1;
    }
  }
  const std::vector<Row> data(rows.begin() + (f.header ? 1 : 0), rows.end());
  // Most values must fit: a few bad ones are what the report is for.
  const std::size_t enough = std::max<std::size_t>(1, (data.size() * 6 + 9) / 10);
  std::vector<std::string> names(width);
  if (f.header) {
    for (std::size_t c = 0; c < width && c < rows[0].size(); ++c) names[c] = NameKey(rows[0][c]);
  }
  auto columnOf = [&](std::size_t c) {
    Column col;
    // By its name where the name reads plainly on a command line.
    const bool plain = std::all_of(rows[0][c].begin(), rows[0][c].end(),
                                   [](char ch) { return ch > ' ' && ch < 0x7F && ch != '"' && ch != '\''; });
    if (f.header && !rows[0][c].empty() && plain) {
      col.name = rows[0][c];
    } else {
      col.number = c + 1;
    }
    return col;
  };
  auto findName = [&](bool (*match)(std::string_view)) -> std::optional<std::size_t> {
    for (std::size_t c = 0; c < width; ++c) {
      if (match(names[c])) return c;
    }
    return std::nullopt;
  };

  // Fields the user gave: by number, or by a header name as a run resolves it.
  auto givenField = [&](const Column& c) -> std::optional<std::size_t> {
    if (c.number) return c.number - 1;
    if (!f.header || c.name.empty()) return std::nullopt;
    for (std::size_t k = 0; k < rows[0].size(); ++k) {
      if (Lower(TrimFieldBlanks(rows[0][k])) == Lower(TrimFieldBlanks(c.name))) return k;
    }
    return std::nullopt;
  };
  const std::optional<std::size_t> givenFirst = givenField(given.first), givenSecond = givenField(given.second);
  const bool fieldsGiven = given.first.set() && given.second.set();
  if (fieldsGiven && (!givenFirst || !givenSecond)) {
    d.why = "the header has no field of the names given";
    return d;
  }

  // Geographic fields: by name, then three-field DMS, then by values.
  auto geo = [&]() -> std::optional<DetectedFormat> {
    DetectedFormat g = f;
    g.direction = Direction::ToUtm;
    if (fieldsGiven) {
      // Only the form is left to find (dms-fields only when given).
      g.format.first = given.first;
      g.format.second = given.second;
      if (given.form) {
        g.format.form = *given.form;
        return g;
      }
      const auto lonFits = FitAngles(data, *givenFirst, decimalComma), latFits = FitAngles(data, *givenSecond, decimalComma);
      std::size_t bestScore = 0;
      for (std::size_t k = 0; k < 5; ++k) {
        if (lonFits[k].lon + latFits[k].lat > bestScore) {
          bestScore = lonFits[k].lon + latFits[k].lat;
          g.format.form = kForms[k];
        }
      }
      return g;
    }
    auto lonDeg = findName([](std::string_view k) { return DegreesOf(k, LonName); });
    auto latDeg = findName([](std::string_view k) { return DegreesOf(k, LatName); });
    if (lonDeg && latDeg && DmsTriple(data, *lonDeg) && DmsTriple(data, *latDeg)) {
      g.format.form = NumberForm::DmsFields;
      g.format.first = columnOf(*lonDeg);
      g.format.second = columnOf(*latDeg);
      return g;
    }
    std::optional<std::size_t> lon = findName(LonName), lat = findName(LatName);
    // The form that reads both fields best, within their ranges.
    auto chooseForm = [&](std::size_t lo, std::size_t la) -> std::optional<NumberForm> {
      const auto lonFits = FitAngles(data, lo, decimalComma), latFits = FitAngles(data, la, decimalComma);
      std::size_t bestScore = 0;
      std::optional<NumberForm> form;
      for (std::size_t k = 0; k < 5; ++k) {
        if (given.form && kForms[k] != *given.form) continue;
        const std::size_t score = lonFits[k].lon + latFits[k].lat;
        if (score > bestScore) {
          bestScore = score;
          form = kForms[k];
        }
      }
      if (bestScore < enough) return std::nullopt;
      return form;
    };
    if (lon && lat) {
      if (const auto form = chooseForm(*lon, *lat)) {
        g.format.form = *form;
        g.format.first = columnOf(*lon);
        g.format.second = columnOf(*lat);
        return g;
      }
    }
    // Hemisphere letters in fields of their own, each after its coordinate
    // (4003.9062,N,10512.5757,W): the letters say which is which.
    auto lettersOnly = [&](std::size_t col, std::string_view letters) {
      return LetterFields(data, col, letters) >= enough;
    };
    for (std::size_t ns = 1; ns < width; ++ns) {
      if (!lettersOnly(ns, "NS")) continue;
      for (std::size_t ew = 1; ew < width; ++ew) {
        if (ew == ns || !lettersOnly(ew, "EWO")) continue;
        if (const auto form = chooseForm(ew - 1, ns - 1)) {
          g.format.form = *form;
          g.format.first = columnOf(ew - 1);
          g.format.second = columnOf(ns - 1);
          g.format.lonHemisphereColumn = columnOf(ew);
          g.format.latHemisphereColumn = columnOf(ns);
          return g;
        }
      }
    }
    // By values: adjacent fields a longitude and a latitude; hemisphere
    // letters and values beyond 90 tell which is which. Of several such
    // pairs, the one with most letters of their own axes, then the one with
    // most fractions (a running number is a whole number), then the first.
    struct Pair {
      std::size_t lo, la, letters, fractions;
    };
    std::vector<Pair> pairs;
    // A field named as a grid coordinate is none of these (X and Y may be either).
    auto gridNamed = [&](std::size_t c) { return !XOrY(names[c]) && (EastName(names[c]) || NorthName(names[c])); };
    for (std::size_t c = 0; c + 1 < width; ++c) {
      if (gridNamed(c) || gridNamed(c + 1)) continue;
      for (const auto& [lo, la] : {std::pair{c, c + 1}, std::pair{c + 1, c}}) {
        const auto lonFits = FitAngles(data, lo, decimalComma), latFits = FitAngles(data, la, decimalComma);
        bool fits = false;
        // A field that holds any value beyond 90 is never the latitude, however
        // many of its values fit.
        for (std::size_t k = 0; k < 5; ++k) {
          fits = fits || (lonFits[k].lon >= enough && latFits[k].lat >= enough && latFits[k].overLat == 0);
        }
        if (fits) {
          pairs.push_back({lo, la, OwnLetters(data, lo, "EWO") + OwnLetters(data, la, "NS"),
                           Fractions(data, lo) + Fractions(data, la)});
        }
      }
    }
    if (pairs.empty()) {
      // Both coordinates in one field ("40.070985, -74.933689", 38.9 N 77.0 W).
      for (std::size_t c = 0; c < width; ++c) {
        for (const bool lonFirst : {false, true}) {
          std::size_t fit = 0;
          for (const Row& r : data) {
            std::string_view one, two;
            if (c >= r.size() || !SplitPair(r[c], decimalComma, one, two)) continue;
            const GeoFieldRead lat = ReadFormField(lonFirst ? two : one, Axis::Latitude, NumberForm::DmsAny, decimalComma);
            const GeoFieldRead lon = ReadFormField(lonFirst ? one : two, Axis::Longitude, NumberForm::DmsAny, decimalComma);
            fit += !lat.malformed && !lon.malformed && !lat.badLetter && !lon.badLetter &&
                   std::fabs(lat.value) <= 90.0 && std::fabs(lon.value) <= 180.0;
          }
          if (fit >= enough && fit > 0) {
            g.format.pairColumn = columnOf(c);
            g.format.pairLonFirst = lonFirst;
            // Plain numbers need no other form.
            bool plain = true;
            for (const Row& r : data) {
              std::string_view one, two;
              if (c < r.size() && SplitPair(r[c], decimalComma, one, two)) {
                std::string s1, s2;
                plain = plain && textformat::IsPlainNumber(decimalComma ? TradeDecimalMarks(one, s1) : one) &&
                        textformat::IsPlainNumber(decimalComma ? TradeDecimalMarks(two, s2) : two);
              }
            }
            g.format.form = plain ? NumberForm::Decimal : NumberForm::DmsAny;
            if (!lonFirst) {
              g.unsure.push_back("both coordinates are in field " + std::to_string(c + 1) + ", latitude first");
            }
            return g;
          }
        }
      }
      return std::nullopt;
    }
    const Pair chosen = *std::max_element(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
      return std::tie(a.letters, a.fractions) < std::tie(b.letters, b.fractions);
    });
    const std::size_t lo = chosen.lo, la = chosen.la;
    // The same two fields the other way round read as well: say so.
    const bool twoWays = std::any_of(pairs.begin(), pairs.end(), [&](const Pair& p) {
      return p.lo == la && p.la == lo && p.letters == chosen.letters;
    });
    g.format.form = *chooseForm(lo, la);
    g.format.first = columnOf(lo);
    g.format.second = columnOf(la);
    g.unsure.push_back("the coordinates are taken by their values: longitude in field " + std::to_string(lo + 1) +
                       ", latitude in field " + std::to_string(la + 1));
    if (twoWays) {
      DetectedFormat swapped = g;
      std::swap(swapped.format.first, swapped.format.second);
      d.other = swapped;
    }
    return g;
  };
  // Grid fields: by name (x and y by their values), then by values.
  bool northernRefused = false;
  auto grid = [&]() -> std::optional<DetectedFormat> {
    DetectedFormat g = f;
    g.direction = Direction::ToGeo;
    if (given.form) g.format.form = *given.form;
    auto east = findName(EastName), north = findName(NorthName);
    if (fieldsGiven) {
      east = givenFirst;
      north = givenSecond;
    }
    const bool named = east && north && GridFit(data, *east, decimalComma, geodesy::MinEasting, geodesy::MaxEasting) >= enough &&
                       GridFit(data, *north, decimalComma, geodesy::MinNorthing, geodesy::MaxNorthing) >= enough;
    if (!named && !fieldsGiven) {
      east.reset();
      north.reset();
      // A field named as a longitude or latitude is no grid coordinate.
      auto angleNamed = [&](std::size_t c) { return !XOrY(names[c]) && (LonName(names[c]) || LatName(names[c])); };
      for (std::size_t c = 0; c + 1 < width && !east; ++c) {
        if (angleNamed(c) || angleNamed(c + 1)) continue;
        if (GridFit(data, c, decimalComma, geodesy::MinEasting, geodesy::MaxEasting) >= enough &&
            GridFit(data, c + 1, decimalComma, geodesy::MinNorthing, geodesy::MaxNorthing) >= enough) {
          east = c;
          north = c + 1;
        }
      }
      if (!east) return std::nullopt;
      g.unsure.push_back("the coordinates are taken by their values: easting in field " + std::to_string(*east + 1) +
                         ", northing in field " + std::to_string(*north + 1));
    }
    g.format.first = fieldsGiven ? given.first : columnOf(*east);
    g.format.second = fieldsGiven ? given.second : columnOf(*north);
    // A zone column by its name, else by its values (whole zones 1 to 60, a
    // hemisphere or band letter after them), as Tarvola's own output has it.
    auto zoneValue = [](std::string_view t) {
      std::string_view rest;
      const int z = LeadingZone(t, &rest);
      if (rest.size() > 1 || (rest.size() == 1 && !std::isalpha(static_cast<unsigned char>(rest[0])))) return 0;
      return z;
    };
    std::optional<std::size_t> zoneByName = findName(ZoneName);
    if (!zoneByName && !g.statedZone) {
      for (std::size_t c = 0; c < width && !zoneByName; ++c) {
        // A named field that is not called a zone is none; nor is a running
        // number, nor zones far apart (a point number would pass otherwise).
        if (c == *east || c == *north || (f.header && !names[c].empty())) continue;
        std::size_t n = 0, hemispheres = 0;
        int lowest = 99, highest = 0, previous = 0;
        bool running = data.size() > 1;
        std::set<int> distinct;
        for (const Row& r : data) {
          const int z = c < r.size() ? zoneValue(r[c]) : 0;
          n += z != 0;
          lowest = std::min(lowest, z);
          highest = std::max(highest, z);
          running = running && (previous == 0 || z == previous + 1);
          previous = z;
          distinct.insert(z);
          const std::string_view next = c + 1 < r.size() ? TrimFieldBlanks(r[c + 1]) : std::string_view();
          hemispheres += next == "N" || next == "S";
        }
        // Zones repeat where point numbers do not; an N/S field after them
        // (to-utm --hemisphere) or zones side by side say so too.
        const bool repeats = distinct.size() * 4 <= data.size() || distinct.size() <= 1;
        const bool zoneLike = hemispheres == data.size() || highest - lowest <= 2 || repeats;
        if (n == data.size() && n >= enough && !running && zoneLike) {
          zoneByName = c;
          g.unsure.push_back("the zones are taken from field " + std::to_string(c + 1) + " by their values");
        }
      }
    }
    if (const auto zone = zoneByName) {
      g.format.zoneColumn = columnOf(*zone);
      std::set<int> zones;
      for (const Row& r : data) {
        if (*zone >= r.size()) continue;
        if (const int z = LeadingZone(r[*zone])) zones.insert(z);
      }
      g.zones.assign(zones.begin(), zones.end());
    }
    std::optional<std::size_t> hemi = findName(HemisphereName);
    if (!hemi && g.format.zoneColumn.set()) {
      // A field of N and S only, as to-utm --hemisphere writes it.
      for (std::size_t c = 0; c < width && !hemi; ++c) {
        const std::size_t n = LetterFields(data, c, "NS");
        if (n == data.size() && n >= enough) hemi = c;
      }
    }
    if (hemi) g.format.hemisphereColumn = columnOf(*hemi);
    // Zones with no hemisphere anywhere: northern, unless the northings say
    // otherwise (beyond the north's range: the file does not say).
    if (g.format.zoneColumn.set() && !hemi) {
      bool lettered = false, beyondNorth = false;
      for (const Row& r : data) {
        const std::size_t zc = g.format.zoneColumn.number ? g.format.zoneColumn.number - 1 : *zoneByName;
        if (zc < r.size()) {
          const std::string_view t = TrimFieldBlanks(r[zc]);
          lettered = lettered || (!t.empty() && std::isalpha(static_cast<unsigned char>(t.back())));
        }
        if (*north < r.size()) {
          std::string scratch;
          const std::string_view t = decimalComma ? TradeDecimalMarks(r[*north], scratch) : std::string_view(r[*north]);
          beyondNorth = beyondNorth || (textformat::IsPlainNumber(t) && textformat::ParseLeadingNumber(t) > kNorthernNorthings);
        }
      }
      if (!lettered && beyondNorth) {
        northernRefused = true;
        return std::nullopt;
      }
      if (!lettered) g.unsure.push_back("the points are taken as northern: nothing in the file says which are southern");
    }
    // No zone column: a zone the lines before the records, or the comments, state.
    if (!g.format.zoneColumn.set()) {
      const std::size_t dataStart = first < best.raw.size() ? best.raw[first] : bestRecords.size();
      for (std::size_t k = 0; k < bestRecords.size() && !g.statedZone; ++k) {
        if (k >= dataStart && !IsCommentRecord(bestRecords[k], comment)) continue;
        const auto [zone, south] = StatedZone(bestRecords[k]);
        g.statedZone = zone;
        g.statedSouth = south;
      }
    }
    return g;
  };
  // A field of MGRS references (by its values; a header named mgrs, utmref
  // or grid ref first): read to geographic, the zone each reference's own.
  auto mgrsField = [&]() -> std::optional<DetectedFormat> {
    if (fieldsGiven) return std::nullopt;
    auto fit = [&](std::size_t c) {
      std::size_t n = 0;
      for (const Row& r : data) n += c < r.size() && geodesy::ReadMgrs(r[c], false).has_value();
      return n;
    };
    std::optional<std::size_t> col = findName([](std::string_view n) {
      return n == "mgrs" || n == "utmref" || n == "gridref" || n == "grid_ref" || n == "mgrs_ref";
    });
    if (col && fit(*col) < enough) col.reset();
    for (std::size_t c = 0; c < width && !col; ++c) {
      if (fit(c) >= enough) col = c;
    }
    if (!col) return std::nullopt;
    DetectedFormat g = f;
    g.direction = Direction::ToGeo;
    g.format.mgrsColumn = columnOf(*col);
    return g;
  };
  std::optional<DetectedFormat> found;
  if (!direction || *direction == Direction::ToUtm) found = geo();
  if (!found && (!direction || *direction == Direction::ToGeo)) {
    d.other.reset();
    found = grid();
  }
  if (!found && (!direction || *direction == Direction::ToGeo)) found = mgrsField();
  if (!found) {
    d.why = northernRefused ? "northings beyond the northern hemisphere's range, and nothing in the file says which "
                              "points are southern: give --south or --hemisphere-column"
                            : "no two fields read as coordinates";
    return d;
  }
  // Records whose coordinates hold no number, or lie beyond the globe: the
  // run leaves their results empty rather than writing a point at 0, 0 or
  // a zone beyond 60, and says so.
  auto indexOf = [&](const Column& c) -> std::optional<std::size_t> {
    if (c.number) return c.number - 1;
    for (std::size_t k = 0; f.header && k < rows[0].size(); ++k) {
      if (rows[0][k] == c.name) return k;
    }
    return std::nullopt;
  };
  auto propose = [&](DetectedFormat& g) {
    const auto a = indexOf(g.format.first), b = indexOf(g.format.second);
    if (!a || !b || g.format.form == NumberForm::DmsFields) return;
    const bool toUtm = g.direction == Direction::ToUtm;
    const auto zone = toUtm ? std::nullopt : indexOf(g.format.zoneColumn);
    std::size_t unreadable = 0, beyond = 0;
    for (const Row& r : data) {
      for (const std::size_t k : {*a, *b}) {
        const std::string_view t = k < r.size() ? std::string_view(r[k]) : std::string_view();
        if (toUtm) {
          const GeoFieldRead v = ReadFormField(t, k == *a ? Axis::Longitude : Axis::Latitude, g.format.form, decimalComma);
          if (t.empty() || v.malformed || !std::isfinite(v.value)) {
            ++unreadable;
          } else if (std::fabs(v.value) > (k == *a ? 180.0 : 90.0)) {
            ++beyond;
          }
        } else {
          std::string scratch;
          const std::string_view n = decimalComma ? TradeDecimalMarks(t, scratch) : t;
          if (!textformat::IsPlainNumber(n)) ++unreadable;
        }
      }
      if (zone && *zone < r.size() && LeadingZone(r[*zone]) == 0) ++beyond;
    }
    if (unreadable) {
      g.format.badLines = BadLines::Empty;
      g.unsure.push_back("some records hold no number where a coordinate should be: --bad-lines empty leaves "
                         "their results empty");
    }
    if (beyond) {
      g.format.outOfRange = BadLines::Empty;
      g.unsure.push_back(toUtm ? "some records hold coordinates beyond 180 or 90 degrees: --out-of-range empty "
                                 "leaves their results empty"
                               : "some records hold no UTM zone in the zone field: --out-of-range empty leaves their "
                                 "results empty");
    }
  };
  // A header only where its coordinate fields do not read as coordinates: a
  // first record with a text field elsewhere ("P1,13.4,52.5") is a record.
  auto dropHeaderThatIsData = [&](DetectedFormat& g) {
    if (!g.header || given.header || g.direction != Direction::ToUtm || g.format.pairColumn.set() ||
        g.format.form == NumberForm::DmsFields) {
      return;
    }
    const auto a = indexOf(g.format.first), b = indexOf(g.format.second);
    if (!a || !b || *a >= rows[0].size() || *b >= rows[0].size()) return;
    const GeoFieldRead lon = ReadFormField(rows[0][*a], Axis::Longitude, g.format.form, decimalComma);
    const GeoFieldRead lat = ReadFormField(rows[0][*b], Axis::Latitude, g.format.form, decimalComma);
    if (lon.malformed || lat.malformed || std::fabs(lon.value) > 180.0 || std::fabs(lat.value) > 90.0) return;
    g.header = false;
    for (Column* c : {&g.format.first, &g.format.second, &g.format.latHemisphereColumn, &g.format.lonHemisphereColumn}) {
      if (!c->set() || c->number) continue;
      if (const auto k = indexOf(*c)) *c = Column{*k + 1, {}};
    }
  };
  dropHeaderThatIsData(*found);
  if (d.other) dropHeaderThatIsData(*d.other);
  propose(*found);
  if (d.other) propose(*d.other);
  d.best = found;
  return d;
}

std::string OptionsLine(const DetectedFormat& dt) {
  const FileFormat& f = dt.format;
  const bool toUtm = dt.direction == Direction::ToUtm;
  std::string out = toUtm ? "to-utm" : "to-geo";
  auto quoted = [](const std::string& v) {
    std::string q = "'";
    for (const char c : v) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  };
  if (f.delimiter != ',') {
    out += " --delimiter ";
    out += f.delimiter == '\t' || f.delimiter == ' ' ? DelimiterName(f.delimiter) : quoted(DelimiterName(f.delimiter));
  }
  if (f.quotes) out += " --quotes";
  if (f.decimalComma) out += " --decimal-comma";
  for (std::size_t at = 0; at < f.comment.size();) {
    const std::size_t end = std::min(f.comment.find('\n', at), f.comment.size());
    out += " --comment " + quoted(f.comment.substr(at, end - at));
    at = end + 1;
  }
  if (f.badLines != BadLines::Convert) out += " --bad-lines " + std::string(BadLinesName(f.badLines));
  if (f.outOfRange != BadLines::Convert) out += " --out-of-range " + std::string(BadLinesName(f.outOfRange));
  if (f.skip) out += " --skip " + std::to_string(f.skip);
  if (dt.header) out += " --header";
  auto column = [&](const char* option, const Column& c) {
    if (!c.set()) return;
    out += std::string(" ") + option + " ";
    out += c.number ? std::to_string(c.number) : quoted(c.name);
  };
  column(toUtm ? "--lon" : "--easting", f.first);
  column(toUtm ? "--lat" : "--northing", f.second);
  column("--zone-column", f.zoneColumn);
  column("--lat-hemisphere-column", f.latHemisphereColumn);
  column("--lon-hemisphere-column", f.lonHemisphereColumn);
  column("--pair-column", f.pairColumn);
  column("--mgrs-column", f.mgrsColumn);
  if (f.pairLonFirst) out += " --pair-order lon-lat";
  if (dt.statedZone) out += " --zone " + std::to_string(dt.statedZone) + (dt.statedSouth ? " --south" : "");
  column("--hemisphere-column", f.hemisphereColumn);
  if (toUtm && f.form != NumberForm::Decimal) {
    out += " --form " + std::string(FormName(f.form));
  }
  return out;
}

}  // namespace tarvola::convert
