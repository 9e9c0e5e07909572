// tarvola-bench: makes synthetic point files and runs the window's batch
// conversions on them from the command line, for speed measurements and for
// checking whole files.
//
//   tarvola-bench generate geo|utm N FILE [--seed S] [--zone Z]
//   tarvola-bench convert geo-to-utm|utm-to-geo FILE [the options of
//       tarvola-convert to-utm / to-geo] [--block-size B] [--no-checks]
//   (--ignore-first-row and --ignore-first-field are older names of --header
//   and --lead)
#include <signal.h>
#include <sys/resource.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "map/run_map.h"
#include "convert/run/batch.h"
#include "convert/report/report_text.h"
#include "convert/options/run_options.h"
#include "support/stop_signals.h"
#include "geodesy/geodesy.h"

namespace {

int Usage() {
  std::fputs(
      "usage:\n"
      "  tarvola-bench generate geo|utm N FILE [--seed S] [--zone Z]\n"
      "  tarvola-bench convert geo-to-utm|utm-to-geo FILE [tarvola-convert's options] [--block-size B]\n"
      "      [--no-checks]   (tarvola-bench convert geo-to-utm --help lists them)\n"
      "  tarvola-bench map N   (the coastline read, and N points drawn and written as SVG, on one thread)\n",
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

// A whole number from lo to hi, all of the text.
bool ReadCount(const char* text, unsigned long long lo, unsigned long long hi, unsigned long long& value) {
  const std::string_view t = text;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
  return r.ec == std::errc() && r.ptr == t.data() + t.size() && value >= lo && value <= hi;
}

int Generate(int argc, char** argv) {
  if (argc < 5) return Usage();
  const std::string kind = argv[2];
  unsigned long long count = 0;
  if (!ReadCount(argv[3], 1, ~0ULL, count)) {
    std::fprintf(stderr, "tarvola-bench: the count \"%s\" is not a positive whole number\n", argv[3]);
    return Usage();
  }
  const char* path = argv[4];
  unsigned long long seed = 1, zone = 33;
  for (int i = 5; i < argc; i += 2) {
    const bool known = i + 1 < argc && (std::strcmp(argv[i], "--seed") == 0 ? ReadCount(argv[i + 1], 0, ~0ULL, seed)
                                        : std::strcmp(argv[i], "--zone") == 0 ? ReadCount(argv[i + 1], 1, 60, zone)
                                                                              : false);
    if (!known) return Usage();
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
      if (std::fwrite(out.data(), 1, out.size(), f) != out.size()) break;
      out.clear();
    }
  }
  // A short write (a full disk) is a failed run, not a shorter file.
  const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  const int err = errno;
  if (std::fclose(f) != 0 || !written) {
    std::fprintf(stderr, "tarvola-bench: %s could not be written: %s\n", path, std::strerror(written ? errno : err));
    return 1;
  }
  return 0;
}

int Convert(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string direction = argv[2];
  if (direction != "geo-to-utm" && direction != "utm-to-geo") return Usage();
  const bool toUtm = direction == "geo-to-utm";
  // The file run's options are tarvola-convert's own, from the core's table;
  // a value is the argument after its option, whatever it looks like.
  namespace convert = tarvola::convert;
  convert::RunOptions run;
  run.direction = toUtm ? convert::Direction::ToUtm : convert::Direction::ToGeo;
  std::size_t blockSize = 0;
  bool noChecks = false;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (a.size() < 2 || a[0] != '-' || (a[1] != '-' && !std::isalpha(static_cast<unsigned char>(a[1])))) {
      run.files.push_back(a);  // a file, "-", or a negative number where a value is not expected
      continue;
    }
    std::optional<std::string> value;
    std::string name = a.substr(a[1] == '-' ? 2 : 1);
    if (const std::size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    // Older names, and the bench's own settings.
    if (name == "ignore-first-row") name = "header";
    if (name == "ignore-first-field") name = "lead";
    if (name == "no-checks") {
      noChecks = true;
      continue;
    }
    const convert::RunOption* option = FindRunOption(run.direction, name);
    const bool takesValue = name == "block-size" || (option && !option->flag);
    if (takesValue && !value) {
      if (i + 1 == argc) {
        std::fprintf(stderr, "tarvola-bench: --%s needs a value\n", name.c_str());
        return Usage();
      }
      value = argv[++i];
    }
    if (name == "block-size") {
      const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), blockSize);
      if (ec != std::errc() || end != value->data() + value->size()) return Usage();
      continue;
    }
    if (!option) {
      std::fprintf(stderr, "tarvola-bench: there is no option %s\n", a.c_str());
      return Usage();
    }
    if (const auto wrong = convert::SetRunOption(run, option->name, value)) {
      std::fprintf(stderr, "tarvola-bench: %s\n", wrong->c_str());
      return Usage();
    }
  }
  if (const auto wrong = convert::CheckRunOptions(run); wrong || run.files.size() != 1) {
    std::fprintf(stderr, "tarvola-bench: %s\n", wrong ? wrong->c_str() : "convert takes one FILE");
    return Usage();
  }
  const std::string path = run.files.front();
  tarvola::convert::BatchSettings settings;
  settings.threads = *tarvola::convert::ThreadCount(run.threads);
  settings.blockSize = blockSize;
  settings.checkLines = !noChecks;
  if (run.output && *run.output == "-") {
    settings.outputFd = 1;
  } else if (run.output) {
    settings.outputPath = *run.output;
  }
  const bool report = run.report;
  const tarvola::convert::GeoToUTMFileOptions geo = tarvola::convert::GeoToUtmOptions(run);
  const tarvola::convert::UTMToGeoFileOptions utm = tarvola::convert::UtmToGeoOptions(run);
  // Every finding on stderr as it comes (input order), the path as given.
  if (report) {
    settings.findings = [&path](const tarvola::convert::Finding& f) {
      std::fprintf(stderr, "%s\n", tarvola::convert::ReportLine(path, f).c_str());
    };
  }
  tarvola::support::CatchStopSignals();
  settings.progress = [](std::uint64_t, std::uint64_t, std::uint64_t) { return tarvola::support::StopSignal() == 0; };
  settings.stopRequested = [] { return tarvola::support::StopSignal() != 0; };
  // The map, as tarvola-convert writes it: timed with the run.
  std::optional<tarvola::map::RunMapFile> mapFile;
  const auto start = std::chrono::steady_clock::now();
  if (run.map) {
    auto started = tarvola::map::RunMapFile::Start(*run.map, path, settings.outputPath);
    if (!started) {
      std::fprintf(stderr, "%s\n", started.error().c_str());
      return 1;
    }
    mapFile.emplace(std::move(*started));
    mapFile->Attach(settings, run.exceptions);
  }
  const tarvola::convert::BatchResult r = toUtm
                                              ? tarvola::convert::ConvertFileGeoToUTM(path, geo, settings)
                                              : tarvola::convert::ConvertFileUTMToGeo(path, utm, settings);
  if (r && mapFile) {
    if (const auto wrong = mapFile->Finish(run.exceptions)) {
      std::fprintf(stderr, "%s\n", wrong->c_str());
      return 1;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!r) {
    std::fprintf(stderr, "%s\n", tarvola::convert::DescribeFailure(r.error()).c_str());
    if (const int sig = tarvola::support::StopSignal()) tarvola::support::EndBySignal(sig);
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

// The map's own costs, apart from a run: reading the coastline, and drawing
// N points (one in a thousand flagged) and writing their SVG, on one thread.
int Map(int argc, char** argv) {
  if (argc != 3) return Usage();
  const std::size_t n = std::strtoull(argv[2], nullptr, 10);
  std::vector<tarvola::map::MapPoint> points(n);
  Random random{42};
  for (std::size_t i = 0; i < n; ++i) {
    points[i].lon = 5 + static_cast<double>(random.Next() >> 11) * 0x1p-53 * 10;
    points[i].lat = 45 + static_cast<double>(random.Next() >> 11) * 0x1p-53 * 10;
    points[i].line = i + 1;
    points[i].kinds = i % 1000 == 0 ? 1 : 0;
  }
  auto ms = [](auto from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
  };
  auto start = std::chrono::steady_clock::now();
  const tarvola::map::Coastline coast = tarvola::map::LoadCoastline();
  const double load = ms(start);
  start = std::chrono::steady_clock::now();
  const tarvola::map::Drawing drawing = tarvola::map::RunDrawing(coast, points, false);
  const double draw = ms(start);
  start = std::chrono::steady_clock::now();
  const std::string svg = tarvola::map::ToSvg(drawing);
  const double write = ms(start);
  std::printf("coastline read in %.1f ms (%zu lines%s); %zu points drawn in %.1f ms, SVG (%.1f MB) in %.1f ms\n", load,
              coast.lines.size(), coast.missing.empty() ? "" : (", " + coast.missing).c_str(), n, draw,
              static_cast<double>(svg.size()) / 1e6, write);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  if (std::string_view(argv[1]) == "map") return Map(argc, argv);
  const std::string_view command = argv[1];
  if (command == "generate") return Generate(argc, argv);
  if (command == "convert") return Convert(argc, argv);
  return Usage();
}
