// The coordinate fields of a table: by their header names, else by what
// their values read as (longitudes and latitudes in some angle form, eastings
// and northings within the grid, MGRS references), with every guess said.
#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "convert/detect/table.h"
#include "convert/point/formatted_line.h"
#include "geodesy/constants.h"
#include "geodesy/mgrs.h"
#include "textformat/angle_forms.h"
#include "textformat/number_text.h"

namespace tarvola::convert::detection {
namespace {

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

// Values of a column with a hemisphere letter of the given set at either end.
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

// Geographic fields: by name, then three-field DMS, then by values.
std::optional<DetectedFormat> FindGeoFields(const Table& t, const DetectGiven& given,
                                            std::optional<DetectedFormat>& other) {
  const std::vector<Row>& data = t.data;
  const std::size_t width = t.width, enough = t.enough;
  const bool decimalComma = t.decimalComma();
  const std::vector<std::string>& names = t.names;
  const bool fieldsGiven = t.fieldsGiven;
  auto columnOf = [&t](std::size_t c) { return t.columnOf(c); };
  auto findName = [&t](bool (*match)(std::string_view)) { return t.findName(match); };
  DetectedFormat g = t.base;
  g.direction = Direction::ToUtm;
  if (fieldsGiven) {
    // Only the form is left to find (dms-fields only when given).
    g.format.first = given.first;
    g.format.second = given.second;
    if (given.form) {
      g.format.form = *given.form;
      return g;
    }
    const auto lonFits = FitAngles(data, t.givenFirst, decimalComma), latFits = FitAngles(data, t.givenSecond, decimalComma);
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
      // Hemisphere letters in the field after each (lat,ns,lon,ew): without
      // them a W or an S would be lost.
      if (*lon + 1 < width && LetterFields(data, *lon + 1, "EWO") >= enough) g.format.lonHemisphereColumn = columnOf(*lon + 1);
      if (*lat + 1 < width && LetterFields(data, *lat + 1, "NS") >= enough) g.format.latHemisphereColumn = columnOf(*lat + 1);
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
  // Whole numbers (counts, codes, fare zones, years) are no coordinates by
  // their values: at least half of a field's values have decimals, minutes
  // or letters.
  auto fractional = [&](std::size_t c) { return Fractions(data, c) * 2 >= data.size(); };
  for (std::size_t c = 0; c + 1 < width; ++c) {
    if (gridNamed(c) || gridNamed(c + 1) || !fractional(c) || !fractional(c + 1)) continue;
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
    other = swapped;
  }
  return g;
}

// Grid fields: by name (x and y by their values), then by values; then
// their zones.
std::optional<DetectedFormat> FindGridFields(const Table& t, const DetectGiven& given, std::string& why) {
  const std::vector<Row>& data = t.data;
  const std::size_t width = t.width, enough = t.enough;
  const bool decimalComma = t.decimalComma();
  const std::vector<std::string>& names = t.names;
  DetectedFormat g = t.base;
  g.direction = Direction::ToGeo;
  if (given.form) g.format.form = *given.form;
  auto fitsEast = [&](std::size_t c) { return GridFit(data, c, decimalComma, geodesy::MinEasting, geodesy::MaxEasting) >= enough; };
  auto fitsNorth = [&](std::size_t c) {
    return GridFit(data, c, decimalComma, geodesy::MinNorthing, geodesy::MaxNorthing) >= enough;
  };
  std::optional<std::size_t> east = t.findName(EastName), north = t.findName(NorthName);
  if (t.fieldsGiven) {
    east = t.givenFirst;
    north = t.givenSecond;
  } else if (!(east && north && fitsEast(*east) && fitsNorth(*north))) {
    // Two pairs of grid words (X, Y beside N, E): the pair whose values fit
    // the UTM grid; the other is copied.
    for (std::size_t e = 0; e < width && !(east && north && fitsEast(*east) && fitsNorth(*north)); ++e) {
      if (!EastName(names[e]) || !fitsEast(e)) continue;
      for (std::size_t n = 0; n < width; ++n) {
        if (n != e && NorthName(names[n]) && fitsNorth(n) && XOrY(names[e]) == XOrY(names[n])) {
          east = e;
          north = n;
          break;
        }
      }
    }
  }
  const bool named = east && north && fitsEast(*east) && fitsNorth(*north);
  if (!named && !t.fieldsGiven) {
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
  g.format.first = t.fieldsGiven ? given.first : t.columnOf(*east);
  g.format.second = t.fieldsGiven ? given.second : t.columnOf(*north);
  if (!FindZones(t, *east, *north, g, why)) return std::nullopt;
  return g;
}

// A field of MGRS references (by its values; a header named mgrs, utmref
// or grid ref first): read to geographic, the zone each reference's own.
std::optional<DetectedFormat> FindMgrsField(const Table& t, const DetectGiven& given) {
  if (given.first.set() && given.second.set()) return std::nullopt;
  const std::vector<Row>& data = t.data;
  const std::size_t width = t.width, enough = t.enough;
  auto columnOf = [&t](std::size_t c) { return t.columnOf(c); };
  auto findName = [&t](bool (*match)(std::string_view)) { return t.findName(match); };
  auto fit = [&](std::size_t c) {
    std::size_t n = 0;
    for (const Row& r : data) n += c < r.size() && geodesy::ReadMgrs(r[c], false).has_value();
    return n;
  };
  std::optional<std::size_t> col = findName(MgrsName);
  if (col && fit(*col) < enough) col.reset();
  for (std::size_t c = 0; c < width && !col; ++c) {
    if (fit(c) >= enough) col = c;
  }
  if (!col) return std::nullopt;
  DetectedFormat g = t.base;
  g.direction = Direction::ToGeo;
  g.format.mgrsColumn = columnOf(*col);
  return g;
}

}  // namespace tarvola::convert::detection
