// What header names say: the words for longitude, latitude, easting,
// northing, zone and hemisphere in the languages and exports point files
// come from, matched with the prefixes and suffixes exports add.
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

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

namespace {

// The word lists, one a kind of field.
const std::initializer_list<std::string_view> kLonWords = {
    "lon", "long", "longitude", "lng", "laenge", "l\xC3\xA4nge", "l\xE4nge", "laengengrad", "l\xC3\xA4ngengrad",
    "l\xE4ngengrad", "longitud", "longitudine", "\xCE\xBB", "lengtegraad", "l\xC3\xA4ngdgrad", "lengdegrad",
    "pituusaste"};
const std::initializer_list<std::string_view> kLatWords = {
    "lat", "latitude", "breite", "breitengrad", "latitud", "latitudine", "\xCF\x86", "breedtegraad", "breddgrad",
    "breddegrad", "leveysaste"};
const std::initializer_list<std::string_view> kEastWords = {
    "east", "easting", "ostwert", "rechtswert", "este", "est", "xutm", "utmx"};
const std::initializer_list<std::string_view> kNorthWords = {
    "north", "northing", "nordwert", "hochwert", "norte", "nord", "yutm", "utmy"};
const std::initializer_list<std::string_view> kZoneWords = {"zone", "utmzone", "zona", "huso", "fuseau"};
const std::initializer_list<std::string_view> kLetterWords = {"letter", "band", "hemisphere", "hemi", "ns"};
const std::initializer_list<std::string_view> kHemisphereWords = {"hemisphere", "hemi", "ns", "hemisferio"};

enum class Kind { None, Lon, Lat, East, North, X, Y, Zone, ZoneLetter, Hemisphere };

// A header field's words: split at '_', '-', '.', '/', ':', blanks,
// brackets and where a lower-case letter meets an upper-case one
// ("UTM_Zone_Number", "latitude(deg)", "PosLatitude"), in lower case.
std::vector<std::string> Words(std::string_view name) {
  std::vector<std::string> words;
  std::string w;
  auto flush = [&] {
    if (!w.empty()) words.push_back(Lower(w));
    w.clear();
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (std::string_view("_-./: \t\"()[]{},;").find(c) != std::string_view::npos) {
      flush();
      continue;
    }
    if (i > 0 && c >= 'A' && c <= 'Z' && name[i - 1] >= 'a' && name[i - 1] <= 'z') flush();
    w.push_back(c);
  }
  flush();
  return words;
}

// What a header name says, by its words: a coordinate word beats a
// one-letter word ("LAT (N)" is a latitude); a zone word beside a letter,
// band or hemisphere word is the zone's letter field ("UTM_Zone_Letter");
// else as the whole name reads with an export's prefix or suffix off
// ("WGS84_LAT", "LATDEC", "geoLaenge").
Kind KindOf(std::string_view name) {
  const std::vector<std::string> words = Words(name);
  auto any = [&words](std::initializer_list<std::string_view> list) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return In(w, list); });
  };
  const bool zone = any(kZoneWords) || (words.size() >= 2 && std::adjacent_find(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
                                                                return a == "utm" && b == "zone";
                                                              }) != words.end());
  if (zone) return any(kLetterWords) ? Kind::ZoneLetter : Kind::Zone;
  const int kinds = any(kLonWords) + any(kLatWords) + any(kEastWords) + any(kNorthWords);
  if (kinds == 1) {
    return any(kLonWords) ? Kind::Lon : any(kLatWords) ? Kind::Lat : any(kEastWords) ? Kind::East : Kind::North;
  }
  if (kinds == 0 && any(kHemisphereWords)) return Kind::Hemisphere;
  if (kinds == 0) {
    // One-letter words: x, y, e, n.
    const int letters = any({"x"}) + any({"y"}) + any({"e"}) + any({"n"});
    if (letters == 1) return any({"x"}) ? Kind::X : any({"y"}) ? Kind::Y : any({"e"}) ? Kind::East : Kind::North;
  }
  // The whole name, with an export's prefix or suffix off.
  const std::string key = NameKey(name);
  if (NamedAs(key, {"x"})) return Kind::X;
  if (NamedAs(key, {"y"})) return Kind::Y;
  if (NamedAs(key, kZoneWords)) return Kind::Zone;
  if (NamedAs(key, kLonWords)) return Kind::Lon;
  if (NamedAs(key, kLatWords)) return Kind::Lat;
  if (NamedAs(key, {"e"}) || NamedAs(key, kEastWords)) return Kind::East;
  if (NamedAs(key, {"n"}) || NamedAs(key, kNorthWords)) return Kind::North;
  if (NamedAs(key, kHemisphereWords)) return Kind::Hemisphere;
  return Kind::None;
}

}  // namespace

bool LonName(std::string_view k) { const Kind x = KindOf(k); return x == Kind::Lon || x == Kind::X; }
bool LatName(std::string_view k) { const Kind x = KindOf(k); return x == Kind::Lat || x == Kind::Y; }
bool EastName(std::string_view k) { const Kind x = KindOf(k); return x == Kind::East || x == Kind::X; }
bool NorthName(std::string_view k) { const Kind x = KindOf(k); return x == Kind::North || x == Kind::Y; }
bool ZoneName(std::string_view k) { return KindOf(k) == Kind::Zone; }
bool HemisphereName(std::string_view k) {
  const Kind x = KindOf(k);
  return x == Kind::Hemisphere || x == Kind::ZoneLetter;
}
// X and Y say which is which, but not that a file is geographic or a grid.
bool XOrY(std::string_view k) { const Kind x = KindOf(k); return x == Kind::X || x == Kind::Y; }
bool MgrsName(std::string_view name) {
  const std::string k = NameKey(name);
  return k == "mgrs" || k == "utmref" || k == "gridref" || k == "grid_ref" || k == "mgrs_ref";
}

bool DegreesOf(std::string_view name, bool (*axis)(std::string_view)) {
  const std::string key = NameKey(name);
  const std::string_view k = key;
  for (std::string_view suffix : {"_deg", "deg", "_d", "d"}) {
    if (k.size() > suffix.size() && k.substr(k.size() - suffix.size()) == suffix &&
        axis(k.substr(0, k.size() - suffix.size()))) {
      return true;
    }
  }
  return false;
}

}  // namespace tarvola::convert::detection
