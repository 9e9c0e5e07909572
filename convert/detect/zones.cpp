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
  s.text = std::string(TrimFieldBlanks(text));
  auto stated = [&s](int z, bool south) {
    s.zone = z;
    s.south = south;
    return s;
  };
  auto none = [&s] { s.noZone = true; };
  auto refuse = [&s](std::string system) {
    s.refused = std::move(system);
    return s;
  };
  auto word = [&t](std::string_view w) {
    for (std::size_t at = t.find(w); at != std::string::npos; at = t.find(w, at + 1)) {
      const bool before = at == 0 || !std::isalnum(static_cast<unsigned char>(t[at - 1]));
      const std::size_t end = at + w.size();
      const bool after = end >= t.size() || !std::isalnum(static_cast<unsigned char>(t[end]));
      if (before && after) return true;
    }
    return false;
  };
  // Systems that are not WGS84 UTM nor read as it, by name.
  for (const auto& [name, shown] : {std::pair{"nad27", "NAD27"}, std::pair{"nad 27", "NAD27"},
                                    std::pair{"rt90", "RT90"}, std::pair{"sweref", "SWEREF 99"},
                                    std::pair{"ed50", "ED50"}, std::pair{"gauss-kr", "Gauss-Krüger"},
                                    std::pair{"gauss kr", "Gauss-Krüger"}}) {
    if (t.find(name) != std::string::npos) return refuse(shown);
  }
  // PROJ strings token by token, in any order; other tokens are left alone.
  if (t.find("+proj=") != std::string::npos) {
    std::string proj, zone, datum, ellps;
    bool south = false;
    for (std::size_t at = t.find('+'); at != std::string::npos; at = t.find('+', at + 1)) {
      std::size_t end = at + 1;
      while (end < t.size() && !std::isspace(static_cast<unsigned char>(t[end])) && t[end] != '+' && t[end] != '"' &&
             t[end] != ',' && t[end] != ';') {
        ++end;
      }
      const std::string token = t.substr(at + 1, end - at - 1);
      const std::size_t eq = token.find('=');
      const std::string key = token.substr(0, eq), value = eq == std::string::npos ? "" : token.substr(eq + 1);
      if (key == "proj") proj = value;
      if (key == "zone") zone = value;
      if (key == "datum") datum = value;
      if (key == "ellps") ellps = value;
      if (key == "south") south = true;
    }
    if (proj != "utm") return refuse("+proj=" + proj);
    if (!datum.empty() && datum != "wgs84" && datum != "nad83" && datum != "etrs89") return refuse("+datum=" + datum);
    if (datum.empty() && !ellps.empty() && ellps != "wgs84" && ellps != "grs80") return refuse("+ellps=" + ellps);
    s.otherDatum = datum == "nad83" ? "NAD83" : datum == "etrs89" || (datum.empty() && ellps == "grs80") ? "ETRS89" : "";
    const int z = zone.size() <= 2 && !zone.empty() && std::all_of(zone.begin(), zone.end(), ::isdigit) ? std::stoi(zone) : 0;
    if (valid(z)) return stated(z, south);
    none();
    return s;
  }
  // EPSG codes anywhere in a line ("EPSG:32737", "epsg 32637",
  // "urn:ogc:def:crs:EPSG::32637"), five digits with none glued after them:
  // WGS 84 / UTM (326zz north, 327zz south), and ETRS89 (258zz, zones 28 to
  // 38) and NAD83 (269zz, zones 1 to 23) read as it. A geographic code says
  // nothing of a grid; any other is a system this program does not convert.
  for (std::size_t at = t.find("epsg"); at != std::string::npos; at = t.find("epsg", at + 1)) {
    std::size_t i = at + 4;
    while (i < t.size() && (t[i] == ':' || t[i] == ' ')) ++i;
    const std::size_t n = digitsAt(i, 6);
    if (n == 0 || n > 5) continue;
    const int code = std::stoi(t.substr(i, n));
    if (n == 5 && (code / 100 == 326 || code / 100 == 327)) {
      if (valid(code % 100)) return stated(code % 100, code / 100 == 327);
      none();
    } else if (n == 5 && code >= 25828 && code <= 25838) {
      s.otherDatum = "ETRS89";
      return stated(code % 100, false);
    } else if (n == 5 && code >= 26901 && code <= 26923) {
      s.otherDatum = "NAD83";
      return stated(code % 100, false);
    } else if (code != 4326 && code != 4258 && code != 4269) {
      return refuse("EPSG:" + std::to_string(code));
    }
  }
  if (word("etrs89") || word("etrs 89")) s.otherDatum = "ETRS89";
  if (word("nad83") || word("nad 83")) s.otherDatum = "NAD83";
  for (const std::string_view word : {"utm", "zone", "zona", "huso", "fuseau"}) {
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
      // A word or a letter after the number says the hemisphere: S (and N)
      // as the hemisphere, as "UTM zone 37S" names it; another letter as the
      // latitude band ("UTM 56H"), C to M lying south of the equator.
      const bool letter = !rest.empty() && std::isalpha(static_cast<unsigned char>(rest[0])) &&
                          (rest.size() == 1 || !std::isalpha(static_cast<unsigned char>(rest[1])));
      const bool south = rest.substr(0, 5) == "south" || rest.substr(0, 3) == "sur" || rest.substr(0, 3) == "sud" ||
                         (letter && (rest[0] == 's' || (rest[0] >= 'c' && rest[0] <= 'm' && rest[0] != 'i')));
      if (valid(z)) return stated(z, south);
      none();
    }
  }
  if (s.noZone) return s;
  return Statement{};
}

std::vector<Statement> StatementsOf(const Table& table) {
  std::vector<Statement> out;
  const std::size_t dataStart = table.dataStart();
  for (std::size_t k = 0; k < table.records.size(); ++k) {
    if (k >= dataStart && !IsCommentRecord(table.records[k], table.base.format.comment)) continue;
    if (Statement st = StatedZone(table.records[k]); st.states()) {
      out.push_back(std::move(st));
    }
  }
  return out;
}

std::string NotConverted(const Statement& st) {
  return "the file states \"" + st.text + "\" (" + st.refused +
         "), a system this program does not convert: it converts WGS84 UTM";
}

bool StatesASystem(std::string_view text) {
  return StatedZone(text).states();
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
  // The zone the file states, in the lines before the records or in its
  // comments: first, since it wins over a column known by its values alone.
  // Two that differ leave the file's zone untold; one that names no UTM zone
  // is said where the zone is asked for; a system not converted is refused.
  std::optional<Statement> stated;
  for (const Statement& st : StatementsOf(table)) {
    if (!st.refused.empty()) {
      why = NotConverted(st);
      return false;
    }
    if (st.noZone && g.statedNoZone.empty()) g.statedNoZone = st.text;
    if (!st.zone) continue;
    if (!stated) {
      stated = st;
    } else if (st.zone != stated->zone || st.south != stated->south) {
      auto said = [](const Statement& x) {
        return "\"" + x.text + "\" (zone " + std::to_string(x.zone) + (x.south ? " south" : " north") + ")";
      };
      why = "the file states two zones, " + said(*stated) + " and " + said(st) +
            ": give --zone for one part of it, or a zone column";
      return false;
    }
  }
  auto zonesOf = [&](std::size_t c) {
    std::set<int> zones;
    for (const Row& r : data) {
      if (c < r.size()) {
        if (const int z = LeadingZone(r[c])) zones.insert(z);
      }
    }
    return zones;
  };
  // A zone column: one a header word calls the zone; else one whose values
  // are written as zones with a band or hemisphere letter ("17N", "33U",
  // "32 U"); else, where the file states no zone, whole zones 1 to 60 (one,
  // or several within 3 neighbouring zones) that put the converted points
  // on land.
  auto every = [&](std::size_t c, auto&& test) {
    std::size_t n = 0;
    for (const Row& r : data) n += c < r.size() && test(std::string_view(r[c]));
    return n == data.size() && n >= enough;
  };
  auto wholeZone = [](std::string_view v) {
    std::string_view rest;
    return LeadingZone(v, &rest) != 0 && rest.empty();
  };
  auto free = [&](std::size_t c) { return c != east && c != north && !(table.header() && !names[c].empty()); };
  std::optional<std::size_t> zone = table.findName(ZoneName);
  bool byValues = false;
  for (std::size_t c = 0; c < width && !zone; ++c) {
    const bool lettered = every(c, [](std::string_view v) {
      std::string_view rest;
      return LeadingZone(v, &rest) != 0 && rest.size() == 1 &&
             std::string_view("CDEFGHJKLMNPQRSTUVWX").find(AsciiUpper(rest[0])) != std::string_view::npos;
    });
    // Whole zones with a field of hemispheres after them (to-utm --hemisphere).
    const bool hemispheres = c + 1 < width && every(c, wholeZone) && LetterFields(data, c + 1, "NS") == data.size();
    if (free(c) && (lettered || hemispheres)) {
      zone = c;
      byValues = true;
    }
  }
  if (!zone && !stated) {
    for (std::size_t c = 0; c < width && !zone; ++c) {
      if (!free(c)) continue;
      if (!every(c, wholeZone)) continue;
      const std::set<int> zones = zonesOf(c);
      if (*zones.rbegin() - *zones.begin() > 2) continue;
      DetectedFormat candidate = g;
      candidate.format.zoneColumn = table.columnOf(c);
      if (Witness(table, candidate).onLand()) {
        zone = c;
        byValues = true;
      }
    }
  }
  if (zone) {
    const std::set<int> zones = zonesOf(*zone);
    if (stated && (zones.size() != 1 || *zones.begin() != stated->zone)) {
      why = "the file states \"" + stated->text + "\" (zone " + std::to_string(stated->zone) + ") and field " +
            std::to_string(*zone + 1) + " holds zone" + (zones.size() == 1 ? " " : "s ") +
            (zones.empty() ? std::string("none") : std::to_string(*zones.begin())) +
            (zones.size() > 1 ? "-" + std::to_string(*zones.rbegin()) : "") +
            ": give --zone-column or --zone";
      return false;
    }
    stated.reset();  // the column says it record by record
    g.format.zoneColumn = table.columnOf(*zone);
    g.zones.assign(zones.begin(), zones.end());
    if (byValues) g.unsure.push_back("the zones are taken from field " + std::to_string(*zone + 1) + " by their values");
  }
  if (stated) {
    g.statedZone = stated->zone;
    g.statedSouth = stated->south;
    if (!stated->otherDatum.empty()) {
      g.unsure.push_back("\"" + stated->text + "\" is " + stated->otherDatum + ", read as WGS84 UTM " +
                         std::to_string(stated->zone) + (stated->south ? "S" : "N") + ": they differ by 1-2 m");
    }
  }
  std::optional<std::size_t> hemi = table.findName(HemisphereName);
  // A zone's letter field of band letters says no hemisphere that a run
  // reads (band S is northern): only one of N and S (or the words) is one.
  if (hemi && !every(*hemi, [](std::string_view v) {
        const std::string w = Lower(TrimFieldBlanks(v));
        return w == "n" || w == "s" || w == "north" || w == "south";
      })) {
    hemi.reset();
  }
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
      if (*zone < r.size()) {
        const std::string_view t = TrimFieldBlanks(r[*zone]);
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
  return true;
}

}  // namespace tarvola::convert::detection
