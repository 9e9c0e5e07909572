// tarvola-convert: the window's four conversions for scripts and pipes. Files
// are converted exactly as the window converts them, byte for byte.
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "convert/report_text.h"
#include "cli/stop_signals.h"
#include "convert/batch.h"
#include "convert/point.h"

namespace {

using namespace tarvola;

constexpr int kWritten = 0, kFailed = 1, kUsage = 2, kFindings = 3;
constexpr std::size_t kListedFindings = 10;
// Marks an argument that starts like a negative number ("-3", "-16-22-10")
// so that the parser takes it as a value; removed again after parsing.
constexpr char kValueMark = '\x1F';

std::vector<std::string> MarkNegativeValues(int argc, char** argv) {
  std::vector<std::string> args;
  bool options = true;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (i > 0 && options && a == "--") {
      options = false;  // the rest are values, marked so; the parser never sees "--"
      continue;
    }
    const bool negative = a.size() >= 2 && a[0] == '-' && ((a[1] >= '0' && a[1] <= '9') || a[1] == '.');
    if (i > 0 && (negative || (!options && !a.empty() && a != "-"))) a.insert(a.begin(), kValueMark);
    // "--zone=" gives the option an empty value.
    if (i > 0 && options && a.size() > 3 && a.rfind("--", 0) == 0 && a.back() == '=') {
      a.pop_back();
      args.push_back(a);
      a = std::string(1, kValueMark);
    }
    args.push_back(a);
  }
  return args;
}

void Unmark(std::string& s) {
  if (!s.empty() && s[0] == kValueMark) s.erase(0, 1);
}

struct FileRun {
  std::vector<std::string> files;
  bool header = false, lead = false, swapped = false, dms = false, south = false;
  std::string zone;
  std::string output;
  unsigned threads = 0;
  bool report = false, quiet = false;
};

// The files' single-byte code page (the degree sign 0xB0) as UTF-8.
std::string CodePageToUtf8(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// A one-line progress display on a terminal, for runs longer than a second.
class ProgressLine {
 public:
  explicit ProgressLine(bool enabled) : enabled_(enabled), start_(Clock::now()), last_(start_) {}
  void Show(std::uint64_t done, std::uint64_t total, std::uint64_t records) {
    if (!enabled_) return;
    const auto now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    if (elapsed < 1.0 || now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    const double rate = static_cast<double>(records) / elapsed;
    char line[160];
    if (total > 0) {
      const double share = std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
      const double left = share > 0 ? elapsed * (1.0 - share) / share : 0.0;
      std::snprintf(line, sizeof line, "\r\033[K%3.0f%%  %.2f M points/s  %.0f s left", share * 100.0, rate / 1e6,
                    left);
    } else {
      std::snprintf(line, sizeof line, "\r\033[K%.2f M points/s", rate / 1e6);
    }
    std::fputs(line, stderr);
    shown_ = true;
  }
  void Clear() {
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    shown_ = false;
  }

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  Clock::time_point start_, last_;
  bool shown_ = false;
};

int RunFiles(const FileRun& run, bool toUtm) {
  bool failed = false, flagged = false;
  for (const std::string& name : run.files) {
    const bool stdinInput = name == "-";
    convert::BatchSettings settings;
    settings.threads = run.threads;
    if (stdinInput) settings.inputFd = 0;
    if (!run.output.empty()) {
      settings.outputPath = run.output;
    } else if (stdinInput) {
      settings.outputFd = 1;
    }
    ProgressLine progress(::isatty(2) == 1 && !run.quiet);
    settings.progress = [&progress](std::uint64_t done, std::uint64_t total, std::uint64_t records) {
      progress.Show(done, total, records);
      return cli::StopSignal() == 0;
    };
    std::uint64_t listed = 0;
    if (!run.quiet) {
      if (!run.report) settings.findingLimit = kListedFindings;
      settings.findings = [&](const convert::Finding& f) {
        ++listed;
        progress.Clear();
        std::fprintf(stderr, "%s\n", convert::ReportLine(name, f).c_str());
      };
    }
    const std::string inputPath = stdinInput ? "standard input" : name;
    convert::BatchResult r = [&] {
      if (toUtm) {
        convert::GeoToUTMFileOptions o;
        o.ignoreFirstRow = run.header;
        o.skipLead = run.lead;
        o.latFirst = run.swapped;
        o.dms = run.dms;
        return convert::ConvertFileGeoToUTM(inputPath, o, settings);
      }
      convert::UTMToGeoFileOptions o;
      o.ignoreFirstRow = run.header;
      o.skipLead = run.lead;
      o.northFirst = run.swapped;
      o.dms = run.dms;
      o.south = run.south;
      o.zoneText = run.zone;
      o.decimalSeparator = ".";
      return convert::ConvertFileUTMToGeo(inputPath, o, settings);
    }();
    progress.Clear();
    if (const int sig = cli::StopSignal()) cli::EndBySignal(sig);
    if (!r) {
      convert::BatchFailure f = r.error();
      if (f.path.empty()) f.path = settings.outputFd >= 0 ? "standard output" : name;
      std::fprintf(stderr, "tarvola-convert: %s\n", convert::DescribeFailure(f).c_str());
      failed = true;
      continue;
    }
    if (!r->report.clean()) flagged = true;
    if (run.quiet) continue;
    std::uint64_t findings = 0;
    for (std::uint64_t n : r->report.byKind) findings += n;
    if (findings > listed) {
      std::fprintf(stderr, "%s\n",
                   ("\u2026and " + std::to_string(findings - listed) + " more (--report lists all)").c_str());
    }
    std::fprintf(stderr, "Summary for %s. %s\n", name.c_str(), convert::ReportSummary(r->report).c_str());
  }
  return failed ? kFailed : flagged ? kFindings : kWritten;
}

// zoneTyped: the point's zone was given (to-geo), not taken from its longitude.
int PrintFindings(const std::vector<convert::Finding>& findings, bool zoneTyped) {
  for (const convert::Finding& f : findings) {
    std::fprintf(stderr, "%s: %s\n", std::string(convert::KindWord(f.kind)).c_str(),
                 convert::ExplainFinding(f, zoneTyped).c_str());
  }
  return findings.empty() ? kWritten : kFindings;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Converts coordinates between WGS84 longitude/latitude and the UTM grid, exactly as the Tarvola window does.\n"
      "Files are converted beside themselves under the derived name (pts.csv gives pts_UTM.csv or pts_GEO.csv),\n"
      "atomically: the earlier output is replaced only when the whole file has been converted.\n"
      "Unlike the window, every box starts cleared: give --header and --lead for a header line and point numbers.\n"
      "Numbers on the command line use '.' as the decimal point whatever the locale.\n"
      "Exit status: 0 all written, no finding; 3 all written, some lines need a look; 1 a file failed (the others\n"
      "are still converted); 2 a usage error. SIGINT, SIGTERM and SIGHUP cancel the run, keeping the earlier output.",
      "tarvola-convert"};
  app.set_version_flag("--version", std::string("tarvola-convert ") + TARVOLA_VERSION);
  app.set_help_all_flag("--help-all", "Print the help of every command and exit");
  app.require_subcommand(1, 1);
  app.footer("Run 'tarvola-convert COMMAND --help' for a command's options.");

  FileRun utm, geo;
  auto addFileOptions = [](CLI::App* c, FileRun& run, const char* swappedName, const char* swappedHelp) {
    c->add_option("FILE", run.files, "Files to convert; '-' reads standard input and writes standard output")
        ->required();
    c->add_flag("--header", run.header, "The first line is a header, copied (\"Ignor 1st Row\")");
    c->add_flag("--lead", run.lead, "Each record starts with a point number or other field (\"Ignor 1st Field\")");
    c->add_flag(swappedName, run.swapped, swappedHelp);
    c->add_flag("--dms", run.dms, "Degree-minute-second texts (DD-MM-SS.SSSS) instead of decimal degrees");
    c->add_option("-o,--output", run.output, "Write the output here instead (one FILE only; also atomically)");
    c->add_option("--threads", run.threads, "Threads to convert on (default: one per core for large inputs)");
    c->add_flag("--report", run.report, "List every finding of the run report (default: the first 10)");
    c->add_flag("-q,--quiet", run.quiet, "Print only failures");
  };
  CLI::App* toUtm = app.add_subcommand("to-utm", "Convert longitude/latitude files to UTM zone, easting, northing");
  addFileOptions(toUtm, utm, "--lat-first", "Latitude comes before longitude (\"NE_(Lat Long)\")");
  CLI::App* toGeo = app.add_subcommand("to-geo", "Convert UTM easting/northing files to longitude/latitude");
  addFileOptions(toGeo, geo, "--north-first", "Northing comes before easting (\"NE_(Lat Long)\")");
  toGeo->add_option("--zone", geo.zone, "The points' UTM zone, as the window's zone box reads it")->required();
  toGeo->add_flag("--south", geo.south, "Northings carry the southern false northing");

  CLI::App* point = app.add_subcommand("point", "Convert one point and print it on standard output");
  point->require_subcommand(1, 1);
  std::string lon, lat, easting, northing, pointZone;
  bool pointDms = false, pointSouth = false;
  CLI::App* pointUtm = point->add_subcommand("to-utm", "Print zone,easting,northing,hemisphere");
  pointUtm->add_option("LONGITUDE", lon, "Decimal degrees, or DMS text with --dms; a hemisphere letter counts")
      ->required();
  pointUtm->add_option("LATITUDE", lat, "Decimal degrees, or DMS text with --dms")->required();
  pointUtm->add_flag("--dms", pointDms, "Degree-minute-second texts");
  CLI::App* pointGeo = point->add_subcommand("to-geo", "Print longitude,latitude");
  pointGeo->add_option("EASTING", easting, "Metres")->required();
  pointGeo->add_option("NORTHING", northing, "Metres")->required();
  pointGeo->add_option("--zone", pointZone, "The UTM zone")->required();
  pointGeo->add_flag("--south", pointSouth, "Southern hemisphere");
  pointGeo->add_flag("--dms", pointDms, "Print degree-minute-second texts");

  std::vector<std::string> args = MarkNegativeValues(argc, argv);
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "tarvola-convert: %s\nRun 'tarvola-convert --help' for the commands and options.\n",
                 e.what());
    return kUsage;
  }
  for (FileRun* run : {&utm, &geo}) {
    for (std::string& f : run->files) Unmark(f);
    Unmark(run->zone);
    Unmark(run->output);
  }
  for (std::string* s : {&lon, &lat, &easting, &northing, &pointZone}) Unmark(*s);

  if (*pointUtm) {
    const convert::GeoToUTMPoint r = convert::ConvertPointGeoToUTM(lon, lat, pointDms, ".");
    std::printf("%s,%s,%s,%s\n", r.zoneText.c_str(), r.eastingText.c_str(), r.northingText.c_str(),
                r.hemisphere == convert::Hemisphere::South ? "South" : "North");
    return PrintFindings(r.findings, false);
  }
  if (*pointGeo) {
    const auto r = convert::ConvertPointUTMToGeo(easting, northing, pointZone, pointSouth, pointDms, ".");
    if (!r) {
      const char* names[] = {"easting", "northing", "zone"};
      const std::string& given = r.error() == convert::PointField::Easting    ? easting
                                 : r.error() == convert::PointField::Northing ? northing
                                                                              : pointZone;
      std::fprintf(stderr, "tarvola-convert: the %s \"%s\" is not a number\n", names[static_cast<int>(r.error())],
                   given.c_str());
      return kFailed;
    }
    std::printf("%s,%s\n", CodePageToUtf8(r->longitudeText).c_str(), CodePageToUtf8(r->latitudeText).c_str());
    return PrintFindings(r->findings, true);
  }
  FileRun& run = *toUtm ? utm : geo;
  if (!run.output.empty() && run.files.size() != 1) {
    std::fprintf(stderr, "tarvola-convert: -o takes one FILE\nRun 'tarvola-convert --help' for the options.\n");
    return kUsage;
  }
  cli::CatchStopSignals();
  return RunFiles(run, toUtm->parsed());
}
