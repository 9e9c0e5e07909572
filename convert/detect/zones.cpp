// The zone of a grid file: the one its lines before the records or its
// comments state ("WGS84 UTM 54N", "+proj=utm +zone=22 +south",
// "EPSG:32733"), or a field of zones (and one of hemispheres) among its
// records, by name or by values such as Tarvola's own output has.
#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "convert/detect/table.h"
#include "geodesy/constants.h"
#include "textformat/number_text.h"

namespace tarvola::convert::detection {
namespace {

// The largest northing of a northern point of the grid (84 degrees north).
constexpr double kNorthernNorthings = 9330000.0;

}  // namespace

Statement StatedZone(std::string_view text) {
  const std::string t = Lower(text);
  auto digitsAt = [&t](std::size_t i, std::size_t most) {
    std::size_t n = 0;
    while (i + n < t.size() && n < most && t[i + n] >= '0' && t[i + n] <= '9') ++n;
    return n;
  };
  auto zoneOf = [&t](std::size_t i, std::size_t n) { return n ? std::stoi(t.substr(i, n)) : 0; };
  auto valid = [](int z) { return z >= geodesy::FirstZone && z <= geodesy::LastZone; };
  Statement s;
  auto stated = [&s, &text](int z, bool south) {
    s.zone = z;
    s.south = south;
    s.text = std::string(TrimFieldBlanks(text));
    return s;
  };
  auto none = [&s, &text] {
    s.noZone = true;
    s.text = std::string(TrimFieldBlanks(text));
  };
  // EPSG codes: WGS 84 / UTM (326zz north, 327zz south) and ETRS89 / UTM
  // (258zz, zones 28 to 38), five digits with none glued after them.
  for (std::size_t at = t.find("epsg"); at != std::string::npos; at = t.find("epsg", at + 1)) {
    std::size_t i = at + 4;
    while (i < t.size() && (t[i] == ':' || t[i] == ' ')) ++i;
    if (digitsAt(i, 6) != 5) continue;
    const int code = std::stoi(t.substr(i, 5));
    if (code / 100 == 326 || code / 100 == 327) {
      if (valid(code % 100)) return stated(code % 100, code / 100 == 327);
      none();
    } else if (code >= 25828 && code <= 25838) {
      s.etrs89 = true;
      return stated(code % 100, false);
    }
  }
  if (t.find("+proj=utm") != std::string::npos) {
    const std::size_t at = t.find("+zone=");
    if (at != std::string::npos) {
      const std::size_t n = digitsAt(at + 6, 3);
      const int z = n <= 2 ? zoneOf(at + 6, n) : 0;
      if (valid(z)) return stated(z, t.find("+south") != std::string::npos);
      none();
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
      if (valid(z)) return stated(z, south);
      none();
    }
  }
  if (s.noZone) return s;
  return Statement{};
}

int LeadingZone(std::string_view t, std::string_view* rest) {
  t = TrimFieldBlanks(t);
  std::size_t digits = 0;
  while (digits < t.size() && digits < 3 && t[digits] >= '0' && t[digits] <= '9') ++digits;
  if (digits == 0 || digits > 2) return 0;
  if (rest) *rest = TrimFieldBlanks(t.substr(digits));
  const int z = std::stoi(std::string(t.substr(0, digits)));
  return z >= geodesy::FirstZone && z <= geodesy::LastZone ? z : 0;
}

bool FindZones(const Table& table, std::size_t east, std::size_t north, DetectedFormat& g, std::string& why) {
  const std::vector<Row>& data = table.data;
  const std::size_t width = table.width, enough = table.enough;
  const bool decimalComma = table.decimalComma();
  const std::vector<std::string>& names = table.names;
  // A zone column by its name, else by its values (whole zones 1 to 60, a
  // hemisphere or band letter after them), as Tarvola's own output has it.
  auto zoneValue = [](std::string_view t) {
    std::string_view rest;
    const int z = LeadingZone(t, &rest);
    if (rest.size() > 1 || (rest.size() == 1 && !std::isalpha(static_cast<unsigned char>(rest[0])))) return 0;
    return z;
  };
  std::optional<std::size_t> zoneByName = table.findName(ZoneName);
  if (!zoneByName && !g.statedZone) {
    for (std::size_t c = 0; c < width && !zoneByName; ++c) {
      // A named field that is not called a zone is none; nor is a running
      // number, nor zones far apart (a point number would pass otherwise).
      if (c == east || c == north || (table.header() && !names[c].empty())) continue;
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
    g.format.zoneColumn = table.columnOf(*zone);
    std::set<int> zones;
    for (const Row& r : data) {
      if (*zone >= r.size()) continue;
      if (const int z = LeadingZone(r[*zone])) zones.insert(z);
    }
    g.zones.assign(zones.begin(), zones.end());
  }
  std::optional<std::size_t> hemi = table.findName(HemisphereName);
  if (!hemi && g.format.zoneColumn.set()) {
    // A field of N and S only, as to-utm --hemisphere writes it.
    for (std::size_t c = 0; c < width && !hemi; ++c) {
      const std::size_t n = LetterFields(data, c, "NS");
      if (n == data.size() && n >= enough) hemi = c;
    }
  }
  if (hemi) g.format.hemisphereColumn = table.columnOf(*hemi);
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
      if (north < r.size()) {
        std::string scratch;
        const std::string_view t = decimalComma ? TradeDecimalMarks(r[north], scratch) : std::string_view(r[north]);
        beyondNorth = beyondNorth || (textformat::IsPlainNumber(t) && textformat::ParseLeadingNumber(t) > kNorthernNorthings);
      }
    }
    if (!lettered && beyondNorth) {
      why = "northings beyond the northern hemisphere's range, and nothing in the file says which points are "
            "southern: give --south or --hemisphere-column";
      return false;
    }
    if (!lettered) g.unsure.push_back("the points are taken as northern: nothing in the file says which are southern");
  }
  // No zone column: a zone the lines before the records, or the comments,
  // state. Two that differ leave the file's zone untold; one that names no
  // UTM zone is said where the zone is asked for.
  if (!g.format.zoneColumn.set()) {
    const std::size_t dataStart = table.dataStart();
    std::optional<Statement> first;
    for (std::size_t k = 0; k < table.records.size(); ++k) {
      if (k >= dataStart && !IsCommentRecord(table.records[k], table.base.format.comment)) continue;
      const Statement st = StatedZone(table.records[k]);
      if (st.noZone && g.statedNoZone.empty()) g.statedNoZone = st.text;
      if (!st.zone) continue;
      if (!first) {
        first = st;
      } else if (st.zone != first->zone || st.south != first->south) {
        auto said = [](const Statement& x) {
          return "\"" + x.text + "\" (zone " + std::to_string(x.zone) + (x.south ? " south" : " north") + ")";
        };
        why = "the file states two zones, " + said(*first) + " and " + said(st) +
              ": give --zone for one part of it, or a zone column";
        return false;
      }
    }
    if (first) {
      g.statedZone = first->zone;
      g.statedSouth = first->south;
      if (first->etrs89) {
        g.unsure.push_back("\"" + first->text + "\" is ETRS89, read as WGS84 (they differ by well under a metre)");
      }
    }
  }
  return true;
}

}  // namespace tarvola::convert::detection
