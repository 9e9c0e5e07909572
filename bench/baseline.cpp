// tarvola-baseline: the cost of the arithmetic and the number texts alone.
//
//   tarvola-baseline geo-to-utm|utm-to-geo FILE [--zone Z] [--repeat R]
//
// Loads a file made by `tarvola-bench generate` (point number, two coordinates,
// tail) into memory and finds the two coordinate fields of every record before
// the clock starts; then, timed, reads the two numbers, runs the projection and
// formats the resulting numbers of each record into memory. No file I/O, no
// line splitting, no copying of the other fields: a floor for the batch loop.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "geodesy/geodesy.h"
#include "textformat/number_text.h"

namespace {

struct Fields {
  std::string_view first, second;
};

// Best of several runs, to keep scheduling noise out of the floor.
double BestSeconds(int repeat, const std::vector<Fields>& records, bool toUTM, double zone, std::size_t& bytes) {
  using namespace tarvola;
  double best = 1e300;
  std::string out;
  out.reserve(1 << 20);
  for (int r = 0; r < repeat; ++r) {
    bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const Fields& f : records) {
      const double a = textformat::ParseLeadingNumber(f.first);
      const double b = textformat::ParseLeadingNumber(f.second);
      if (toUTM) {
        const double z = geodesy::UTMZoneOfLongitude(a);
        const geodesy::UTMXY u = geodesy::LatLonToUTMXY(geodesy::DegToRad(b), geodesy::DegToRad(a), z);
        textformat::AppendSignedNumber(out, z);
        textformat::AppendSignedRounded(out, u.xxx, 3);
        textformat::AppendSignedRounded(out, u.yyy, 3);
      } else {
        const geodesy::LatLon g = geodesy::UTMXYToLatLon(a, b, zone, false);
        textformat::AppendSignedRounded(out, geodesy::RadToDeg(g.lon), 7);
        textformat::AppendSignedRounded(out, geodesy::RadToDeg(g.lat), 7);
      }
      if (out.size() > (1 << 20) - 256) {
        bytes += out.size();
        out.clear();
      }
    }
    bytes += out.size();
    out.clear();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: tarvola-baseline geo-to-utm|utm-to-geo FILE [--zone Z] [--repeat R]\n", stderr);
    return 2;
  }
  const std::string direction = argv[1];
  double zone = 33;
  int repeat = 3;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--zone") == 0) zone = std::atof(argv[i + 1]);
    if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::atoi(argv[i + 1]);
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::perror(argv[2]);
    return 1;
  }
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Fields> records;
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t end = data.find('\n', pos);
    if (end == std::string::npos) end = data.size();
    const std::string_view line(data.data() + pos, end - pos);
    const std::size_t c1 = line.find(',');
    const std::size_t c2 = line.find(',', c1 + 1);
    const std::size_t c3 = line.find(',', c2 + 1);
    if (c3 != std::string_view::npos) records.push_back({line.substr(c1 + 1, c2 - c1 - 1), line.substr(c2 + 1, c3 - c2 - 1)});
    pos = end + 1;
  }
  std::size_t bytes = 0;
  const double seconds = BestSeconds(repeat, records, direction == "geo-to-utm", zone, bytes);
  std::printf("%zu records in %.3f s (%.0f records/s), arithmetic and number texts only, %zu bytes formatted\n",
              records.size(), seconds, static_cast<double>(records.size()) / seconds, bytes);
  return 0;
}
