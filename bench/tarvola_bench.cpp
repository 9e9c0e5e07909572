// tarvola-bench: makes synthetic point files and runs the window's batch
// conversions on them from the command line, for speed measurements and for
// checking whole files.
//
//   tarvola-bench generate geo|utm N FILE [--seed S] [--zone Z]
//   tarvola-bench convert geo-to-utm|utm-to-geo FILE [--ignore-first-row]
//       [--ignore-first-field] [--lat-first] [--dms] [--zone TEXT] [--south]
//       [--threads N] [--block-size B] [--report] [--no-checks]
#include <signal.h>
#include <sys/resource.h>

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "convert/report_text.h"
#include "cli/stop_signals.h"
#include "convert/batch.h"
#include "geodesy/geodesy.h"

namespace {

int Usage() {
  std::fputs(
      "usage:\n"
      "  tarvola-bench generate geo|utm N FILE [--seed S] [--zone Z]\n"
      "  tarvola-bench convert geo-to-utm|utm-to-geo FILE [--ignore-first-row] [--ignore-first-field]\n"
      "      [--lat-first] [--dms] [--zone TEXT] [--south] [--threads N] [--block-size B] [--report]\n"
      "      [--no-checks]\n",
      stderr);
  return 2;
}

// splitmix64: fast, and the same file for the same seed everywhere.
struct Random {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform integer in [lo, hi].
  std::int64_t Between(std::int64_t lo, std::int64_t hi) {
    return lo + static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
};

// value / 10^decimals as fixed text, e.g. -1234567 with 3 decimals is -1234.567.
void AppendScaled(std::string& out, std::int64_t value, int decimals) {
  if (value < 0) {
    out.push_back('-');
    value = -value;
  }
  std::int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value / scale);
  out.append(buf, r.ptr);
  out.push_back('.');
  r = std::to_chars(buf, buf + sizeof buf, value % scale);
  const std::size_t len = static_cast<std::size_t>(r.ptr - buf);
  out.append(static_cast<std::size_t>(decimals) - len, '0');
  out.append(buf, len);
}

int Generate(int argc, char** argv) {
  if (argc < 5) return Usage();
  const std::string kind = argv[2];
  const unsigned long long count = std::strtoull(argv[3], nullptr, 10);
  const char* path = argv[4];
  std::uint64_t seed = 1;
  int zone = 33;
  for (int i = 5; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoull(argv[i + 1], nullptr, 10);
    else if (std::strcmp(argv[i], "--zone") == 0) zone = std::atoi(argv[i + 1]);
    else return Usage();
  }
  if (kind != "geo" && kind != "utm") return Usage();
  std::FILE* f = std::fopen(path, "wb");
  if (!f) {
    std::perror(path);
    return 1;
  }
  Random rng{seed};
  std::string out;
  out.reserve(1 << 21);
  for (unsigned long long i = 1; i <= count; ++i) {
    char num[24];
    out.append(num, std::to_chars(num, num + sizeof num, i).ptr);
    out.push_back(',');
    if (kind == "geo") {
      AppendScaled(out, rng.Between(-1800000000, 1799999999), 7);  // longitude, all zones
      out.push_back(',');
      AppendScaled(out, rng.Between(-800000000, 840000000), 7);  // latitude
    } else {
      // Grid values of northern points inside the zone (a clean file: the
      // run report has nothing to say about it), rounded to millimetres.
      const double lonDeg = -183.0 + 6.0 * zone + static_cast<double>(rng.Between(-2999999, 2999999)) / 1e6;
      const double latDeg = static_cast<double>(rng.Between(0, 83999999)) / 1e6;
      const tarvola::geodesy::UTMXY u = tarvola::geodesy::LatLonToUTMXY(
          tarvola::geodesy::DegToRad(latDeg), tarvola::geodesy::DegToRad(lonDeg), zone);
      AppendScaled(out, static_cast<std::int64_t>(u.xxx * 1000.0), 3);  // easting
      out.push_back(',');
      AppendScaled(out, static_cast<std::int64_t>(u.yyy * 1000.0), 3);  // northing
    }
    out.append(",12.345,CODE\r\n");
    if (out.size() > (1 << 20)) {
      std::fwrite(out.data(), 1, out.size(), f);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), f);
  if (std::fclose(f) != 0) {
    std::perror(path);
    return 1;
  }
  return 0;
}

int Convert(int argc, char** argv) {
  if (argc < 4) return Usage();
  const std::string direction = argv[2];
  const std::string path = argv[3];
  tarvola::convert::GeoToUTMFileOptions geo;
  tarvola::convert::UTMToGeoFileOptions utm;
  tarvola::convert::BatchSettings settings;
  bool report = false;
  for (int i = 4; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--ignore-first-row") geo.ignoreFirstRow = utm.ignoreFirstRow = true;
    else if (a == "--ignore-first-field") geo.skipLead = utm.skipLead = true;
    else if (a == "--lat-first") geo.latFirst = utm.northFirst = true;
    else if (a == "--dms") geo.dms = utm.dms = true;
    else if (a == "--south") utm.south = true;
    else if (a == "--zone" && i + 1 < argc) utm.zoneText = argv[++i];
    else if (a == "--threads" && i + 1 < argc) settings.threads = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (a == "--block-size" && i + 1 < argc) settings.blockSize = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--report") report = true;
    else if (a == "--no-checks") settings.checkLines = false;
    else return Usage();
  }
  // Every finding on stderr as it comes (input order), the path as given.
  if (report) {
    settings.findings = [&path](const tarvola::convert::Finding& f) {
      std::fprintf(stderr, "%s\n", tarvola::convert::ReportLine(path, f).c_str());
    };
  }
  utm.decimalSeparator = ".";
  tarvola::cli::CatchStopSignals();
  settings.progress = [](std::uint64_t, std::uint64_t, std::uint64_t) { return tarvola::cli::StopSignal() == 0; };
  const auto start = std::chrono::steady_clock::now();
  if (direction != "geo-to-utm" && direction != "utm-to-geo") return Usage();
  const tarvola::convert::BatchResult r = direction == "geo-to-utm"
                                              ? tarvola::convert::ConvertFileGeoToUTM(path, geo, settings)
                                              : tarvola::convert::ConvertFileUTMToGeo(path, utm, settings);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!r) {
    std::fprintf(stderr, "%s\n", tarvola::convert::DescribeFailure(r.error()).c_str());
    if (const int sig = tarvola::cli::StopSignal()) tarvola::cli::EndBySignal(sig);
    return 1;
  }
  if (report) std::fprintf(stderr, "%s\n", tarvola::convert::ReportSummary(r->report).c_str());
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("%llu records in %.3f s (%.0f records/s), %u threads, peak RSS %.1f MB\n",
              static_cast<unsigned long long>(r->records), seconds,
              seconds > 0 ? static_cast<double>(r->records) / seconds : 0.0, r->threads,
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string_view command = argv[1];
  if (command == "generate") return Generate(argc, argv);
  if (command == "convert") return Convert(argc, argv);
  return Usage();
}
