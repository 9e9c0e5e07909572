#include "geodesy/mgrs.h"

#include <cmath>
#include <vector>

#include "geodesy/constants.h"
#include "geodesy/geodesy.h"

namespace tarvola::geodesy {
namespace {

constexpr std::string_view kBands = "CDEFGHJKLMNPQRSTUVWX";
// The column letters of the three zone sets, and the rows' twenty letters.
constexpr std::string_view kColumns[3] = {"ABCDEFGH", "JKLMNPQR", "STUVWXYZ"};
constexpr std::string_view kRows = "ABCDEFGHJKLMNPQRSTUV";
constexpr double kSquare = 100000.0;
constexpr double kRowCycle = 2000000.0;  // twenty rows of 100 km

int RowOffset(int zone) { return zone % 2 == 0 ? 5 : 0; }

// The latitudes of a band: south edge and north edge (degrees).
void BandEdges(char band, double& south, double& north) {
  const auto i = static_cast<double>(kBands.find(band));
  south = UtmSouthLimitDeg + 8.0 * i;
  north = band == 'X' ? UtmNorthLimitDeg : south + 8.0;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

char BandLetter(double latDeg) {
  if (!(latDeg >= UtmSouthLimitDeg && latDeg <= UtmNorthLimitDeg)) return 0;
  const int i = static_cast<int>(std::floor((latDeg - UtmSouthLimitDeg) / 8.0));
  return kBands[static_cast<std::size_t>(std::min(i, 19))];
}

std::string MgrsReference(int zone, double latDeg, double easting, double northing, int digits) {
  const char band = BandLetter(latDeg);
  if (band == 0 || zone < FirstZone || zone > LastZone || digits < 1 || digits > 5) return {};
  if (!(easting >= kSquare && easting < 9.0 * kSquare) || !(northing >= 0.0 && northing < 10.0 * kRowCycle)) return {};
  // Whole metres within the squares, then truncated to the precision (never rounded).
  const auto e = static_cast<long long>(std::floor(easting));
  auto n = static_cast<long long>(std::floor(northing));
  // A southern point a hair south of the equator whose northing rounded to
  // the false northing itself: the last metre of band M's last row (V), as
  // the row of 10 000 km does not exist south of the equator.
  if (band < 'N' && n >= 10000000) n = 9999999;
  constexpr long long kUnits[] = {100000, 10000, 1000, 100, 10, 1};
  const long long unit = kUnits[digits];
  char out[24];
  int at = 0;
  if (zone >= 10) out[at++] = static_cast<char>('0' + zone / 10);
  out[at++] = static_cast<char>('0' + zone % 10);
  out[at++] = band;
  out[at++] = kColumns[(zone - 1) % 3][static_cast<std::size_t>(e / 100000 - 1)];
  out[at++] = kRows[static_cast<std::size_t>((n / 100000 + RowOffset(zone)) % 20)];
  for (const long long within : {e % 100000 / unit, n % 100000 / unit}) {
    long long v = within;
    for (int i = digits - 1; i >= 0; --i) {
      out[at + i] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    at += digits;
  }
  return std::string(out, static_cast<std::size_t>(at));
}

bool IsPolarMgrs(std::string_view text) {
  std::string t;
  for (const char c : text) {
    if (c != ' ' && c != '\t') t.push_back(Upper(c));
  }
  if (t.size() < 3 || std::string_view("ABYZ").find(t[0]) == std::string_view::npos) return false;
  if (!(t[1] >= 'A' && t[1] <= 'Z' && t[2] >= 'A' && t[2] <= 'Z')) return false;
  for (std::size_t k = 3; k < t.size(); ++k) {
    if (t[k] < '0' || t[k] > '9') return false;
  }
  return (t.size() - 3) % 2 == 0 && t.size() - 3 <= 10;
}

std::optional<MgrsPoint> ReadMgrs(std::string_view text, bool centre) {
  std::string t;
  std::vector<std::size_t> gaps;  // where blanks stood, as places in t
  for (const char c : text) {
    if (c != ' ' && c != '\t') {
      t.push_back(Upper(c));
    } else if (!t.empty() && (gaps.empty() || gaps.back() != t.size())) {
      gaps.push_back(t.size());
    }
  }
  if (!gaps.empty() && gaps.back() == t.size()) gaps.pop_back();  // trailing blanks
  std::size_t i = 0;
  while (i < t.size() && i < 2 && t[i] >= '0' && t[i] <= '9') ++i;
  if (i == 0 || t.size() < i + 3) return std::nullopt;
  // Blanks only between the parts: the zone with its band, the square, the
  // easting digits, the northing digits ("33U UU 91779 20072").
  for (const std::size_t g : gaps) {
    if (g != i + 1 && g != i + 3 && g != i + 3 + (t.size() - i - 3) / 2) return std::nullopt;
  }
  MgrsPoint p;
  p.zone = std::stoi(t.substr(0, i));
  if (p.zone < FirstZone || p.zone > LastZone) return std::nullopt;
  p.band = t[i];
  const std::size_t column = kColumns[(p.zone - 1) % 3].find(t[i + 1]);
  const std::size_t row = kRows.find(t[i + 2]);
  if (kBands.find(p.band) == std::string_view::npos || column == std::string_view::npos ||
      row == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view digits = std::string_view(t).substr(i + 3);
  if (digits.size() % 2 != 0 || digits.size() > 10) return std::nullopt;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  p.digits = static_cast<int>(digits.size() / 2);
  const double unit = std::pow(10.0, 5 - p.digits);
  const double e = p.digits ? std::stod(std::string(digits.substr(0, digits.size() / 2))) : 0.0;
  const double n = p.digits ? std::stod(std::string(digits.substr(digits.size() / 2))) : 0.0;
  const double half = centre ? unit / 2.0 : 0.0;
  p.easting = static_cast<double>(column + 1) * kSquare + e * unit + half;
  p.south = p.band < 'N';
  // The row gives the northing within a 2000 km cycle: the band says which cycle.
  const int rowIndex = (static_cast<int>(row) - RowOffset(p.zone) + 20) % 20;
  const double inCycle = static_cast<double>(rowIndex) * kSquare + n * unit + half;
  double south, north;
  BandEdges(p.band, south, north);
  // The square's corner may lie south of its band by up to the square's size.
  const double slack = unit / 100000.0 + 0.01;
  for (int cycle = 0; cycle < 5; ++cycle) {
    const double northing = inCycle + cycle * kRowCycle;
    const LatLon g = UTMXYToLatLon(p.easting, northing, p.zone, p.south);
    const double lat = RadToDeg(g.lat);
    if (lat >= south - slack && lat <= north + slack) {
      p.northing = northing;
      return p;
    }
  }
  return std::nullopt;
}

}  // namespace tarvola::geodesy
