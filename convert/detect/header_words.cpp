// What header names say: the words for longitude, latitude, easting,
// northing, zone and hemisphere in the languages and exports point files
// come from, matched with the prefixes and suffixes exports add.
#include <algorithm>
#include <initializer_list>
#include <optional>

#include "convert/detect/table.h"
#include "textformat/number_text.h"

namespace tarvola::convert::detection {
namespace {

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

}  // namespace

std::string Lower(std::string_view t) {
  std::string out(t);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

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
bool MgrsName(std::string_view k) {
  return k == "mgrs" || k == "utmref" || k == "gridref" || k == "grid_ref" || k == "mgrs_ref";
}

bool DegreesOf(std::string_view k, bool (*axis)(std::string_view)) {
  for (std::string_view suffix : {"_deg", "deg", "_d", "d"}) {
    if (k.size() > suffix.size() && k.substr(k.size() - suffix.size()) == suffix &&
        axis(k.substr(0, k.size() - suffix.size()))) {
      return true;
    }
  }
  return false;
}

}  // namespace tarvola::convert::detection
