// tarvola-convert: the window's four conversions for scripts and pipes. Files
// are converted exactly as the window converts them, byte for byte.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "convert/report/report_text.h"
#include "cli/file_options.h"
#include "support/stop_signals.h"
#include "convert/run/batch.h"
#include "convert/detect/detect.h"
#include "convert/point/formatted_line.h"
#include "convert/read/line_scan.h"
#include "convert/read/record.h"
#include "convert/read/record_syntax.h"
#include "textformat/number_text.h"
#include "convert/point/point.h"
#include "geodesy/mgrs.h"
#include "map/run_map.h"

namespace {

using namespace tarvola;

constexpr int kWritten = 0, kFailed = 1, kUsage = 2, kFindings = 3;
constexpr std::size_t kListedFindings = 10;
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
    std::fflush(stderr);  // no line end: shown only when flushed
    shown_ = true;
  }
  void Clear() {
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
  }

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  Clock::time_point start_, last_;
  bool shown_ = false;
};

// The first bytes of a file, or of standard input, that detection reads.
using FileHead = convert::InputStart;

std::optional<FileHead> ReadFileHead(const std::string& name, int fd) {
  const int in = fd >= 0 ? fd : ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return std::nullopt;
  FileHead h = convert::ReadInputStart(in, [] { return support::StopSignal() != 0; });
  if (fd < 0) ::close(in);
  return h;
}

// Standard input again for the run, its first bytes (read by detection)
// first: a socket that a thread fills with them and then the rest.
class Refeed {
 public:
  Refeed(std::string head, int from) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    read_ = fds[0];
    const int write = fds[1];
    thread_ = std::thread([head = std::move(head), from, write] {
      auto send = [write](const char* p, std::size_t n) {
        while (n > 0) {
          const ssize_t k = ::send(write, p, n, MSG_NOSIGNAL);
          if (k < 0 && errno == EINTR) continue;
          if (k <= 0) return false;
          p += k;
          n -= static_cast<std::size_t>(k);
        }
        return true;
      };
      if (send(head.data(), head.size())) {
        char buf[1 << 16];
        for (;;) {
          const ssize_t n = ::read(from, buf, sizeof buf);
          if (n < 0 && errno == EINTR && support::StopSignal() == 0) continue;
          if (n <= 0 || !send(buf, static_cast<std::size_t>(n))) break;
        }
      }
      ::close(write);
    });
  }
  ~Refeed() {
    if (read_ >= 0) ::close(read_);
    if (thread_.joinable()) thread_.join();
  }
  int fd() const { return read_; }

 private:
  int read_ = -1;
  std::thread thread_;
};

int RunFiles(const cli::FileRunOptions& given, bool toUtm) {
  bool failed = false, flagged = false, usage = false;
  for (const std::string& name : given.files) {
    // A signal held after an earlier file's rename: the files not yet
    // started are left as they are.
    if (support::StopSignal()) break;
    const bool stdinInput = name == "-";
    cli::FileRunOptions run = given;
    std::optional<Refeed> refeed;
    if (given.detect) {
      const auto head = ReadFileHead(name, stdinInput ? 0 : -1);
      if (!head) {
        std::fprintf(stderr, "tarvola-convert: The input file %s cannot be read: %s.\n",
                     convert::PrintableName(name).c_str(), std::strerror(errno));
        failed = true;
        continue;
      }
      if (stdinInput) refeed.emplace(head->bytes, 0);
      auto detected = convert::WithDetected(given, convert::PrintableName(name), *head);
      if (!detected) {
        std::fprintf(stderr, "tarvola-convert: %s\n", detected.error().why.c_str());
        if (detected.error().usage) {
          std::fprintf(stderr, "Run 'tarvola-convert --help' for the options.\n");
          usage = true;
        }
        failed = true;
        continue;
      }
      run = *detected;
    }
    convert::BatchSettings settings;
    settings.threads = *convert::ThreadCount(run.threads);
    if (stdinInput) settings.inputFd = refeed ? refeed->fd() : 0;
    if (run.output && *run.output == "-") {
      settings.outputFd = 1;
    } else if (run.output) {
      settings.outputPath = *run.output;
    } else if (stdinInput) {
      settings.outputFd = 1;
    }
    settings.stopRequested = [] { return support::StopSignal() != 0; };
    ProgressLine progress(::isatty(2) == 1 && !run.quiet);
    settings.progress = [&progress](std::uint64_t done, std::uint64_t total, std::uint64_t records) {
      progress.Show(done, total, records);
      return support::StopSignal() == 0;
    };
    std::uint64_t listed = 0;
    if (!run.quiet) {
      if (!run.report) settings.findingLimit = kListedFindings;
      settings.findings = [&, shown = convert::PrintableName(name)](const convert::Finding& f) {
        ++listed;
        progress.Clear();
        const std::string line = convert::ShownReportLine(shown, f);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
      };
    }
    // The map's file is started first: a name it cannot have fails the run
    // before anything is converted.
    std::optional<map::RunMapFile> mapFile;
    if (run.map) {
      // Neither the input nor the output may be replaced by the map.
      std::string outputPath;
      if (settings.outputFd < 0) {
        outputPath = run.output ? *run.output : convert::DerivedOutputPath(name, toUtm ? "_UTM" : "_GEO");
      }
      auto started = map::RunMapFile::Start(*run.map, stdinInput ? std::string() : name, outputPath, stdinInput ? 0 : -1);
      if (!started) {
        std::fprintf(stderr, "tarvola-convert: %s\n", started.error().c_str());
        failed = true;
        continue;
      }
      mapFile.emplace(std::move(*started));
      mapFile->Attach(settings, run.exceptions);
    }
    const std::string inputPath = stdinInput ? "standard input" : name;
    convert::BatchResult r = toUtm ? convert::ConvertFileGeoToUTM(inputPath, convert::GeoToUtmOptions(run), settings)
                                   : convert::ConvertFileUTMToGeo(inputPath, convert::UtmToGeoOptions(run), settings);
    progress.Clear();
    // Stopped before the output's rename: the earlier output is kept and the
    // program ends by the signal. After it, the signal is held until the
    // file's map and report are written, and the run ends as it went.
    if (const int sig = support::StopSignal(); sig && !r) support::EndBySignal(sig);
    if (!r) {
      convert::BatchFailure f = r.error();
      if (f.path.empty()) f.path = settings.outputFd >= 0 ? "standard output" : name;
      std::fprintf(stderr, "tarvola-convert: %s\n", convert::DescribeFailure(f).c_str());
      failed = true;
      continue;
    }
    if (mapFile) {
      if (const auto wrong = mapFile->Finish(run.exceptions)) {
        std::fprintf(stderr, "tarvola-convert: %s The output %s was written.\n", wrong->c_str(),
                     convert::PrintableName(r->outputPath).c_str());
        failed = true;
        continue;
      }
    }
    if (!r->report.clean()) flagged = true;
    if (run.quiet) continue;
    std::uint64_t findings = 0;
    for (std::uint64_t n : r->report.byKind) findings += n;
    if (findings > listed) {
      std::fprintf(stderr, "%s\n",
                   ("\u2026and " + std::to_string(findings - listed) + " more (--report lists all)").c_str());
    }
    std::fprintf(stderr, "Summary for %s. %s\n", convert::PrintableName(name).c_str(),
                 convert::ReportSummary(r->report).c_str());
  }
  return usage ? kUsage : failed ? kFailed : flagged ? kFindings : kWritten;
}

// Whether what was printed on standard output reached it: a full disk or a
// closed descriptor fails the program rather than losing the result.
bool StandardOutputWritten() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  std::fprintf(stderr, "tarvola-convert: standard output could not be written: %s\n", std::strerror(errno));
  return false;
}

// The first word that should name a command and does not: "unknown command
// frob; the commands are ...". Empty when the words name commands (or the
// parser will say what is missing).
std::string UnknownCommand(const CLI::App& app, const std::vector<std::string>& args) {
  const CLI::App* at = &app;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.empty() || a[0] == '-') return {};  // an option: the parser's to judge
    const auto commands = at->get_subcommands([](const CLI::App*) { return true; });
    if (commands.empty()) return {};
    std::string names;
    for (const CLI::App* c : commands) {
      if (c->get_name() == a) {
        at = c;
        names.clear();
        break;
      }
      names += (names.empty() ? "" : ", ") + c->get_name();
    }
    if (at->get_name() != a) {
      return "unknown command " + convert::PrintableName(a) + "; the commands are " + names;
    }
  }
  return {};
}

// The records detect shows; blank ones are left out, so more are looked at.
constexpr std::size_t kPreviewRecords = 5, kPreviewScan = 50;

// detect's words: its files, and the options of a run in run's direction;
// what is wrong otherwise.
std::optional<std::string> ReadDetectWords(const std::vector<std::string>& words, convert::RunOptions& run,
                                           std::vector<std::string>& files) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "-" || w.empty() || w[0] != '-') {
      files.push_back(w);
      continue;
    }
    std::string name = w.substr(w.rfind("--", 0) == 0 ? 2 : 1);
    std::optional<std::string> value;
    if (const std::size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.erase(eq);
    }
    const convert::RunOption* o = convert::FindRunOption(run.direction, name);
    if (!o) return "detect takes no option " + w;
    if (!o->flag && !value) {
      if (i + 1 >= words.size()) return w + " needs a value";
      value = words[++i];
    }
    if (const auto bad = convert::SetRunOption(run, o->name, value)) return *bad;
  }
  return std::nullopt;
}

// tarvola-convert detect: per file the options line, the guesses, and the
// first records as the format reads them.
int DetectFiles(const std::vector<std::string>& files, const std::string& direction, const std::string& mapPath,
                bool exceptions, const std::vector<convert::RunOptions>& runs, const std::vector<std::string>& words) {
  // Options given beside the files narrow detection, and the line printed
  // is the run they make with what it finds (as --detect would convert).
  const bool given = std::any_of(words.begin(), words.end(), [](const std::string& w) { return w.size() > 1 && w[0] == '-'; });
  bool failed = false;
  std::optional<map::RunMapFile> mapFile;
  if (!mapPath.empty()) {
    if (files.size() > 1) {
      std::fprintf(stderr, "tarvola-convert: --map takes one FILE\n");
      return kUsage;
    }
    auto started = map::RunMapFile::Start(mapPath, files.front() == "-" ? std::string() : files.front(), {},
                                          files.front() == "-" ? 0 : -1);
    if (!started) {
      std::fprintf(stderr, "tarvola-convert: %s\n", started.error().c_str());
      return kFailed;
    }
    mapFile.emplace(std::move(*started));
  }
  for (const std::string& name : files) {
    const auto head = ReadFileHead(name, name == "-" ? 0 : -1);
    const std::string shown = convert::PrintableName(name);
    if (!head) {
      std::printf("%s: cannot be read: %s\n", shown.c_str(), std::strerror(errno));
      failed = true;
      continue;
    }
    std::optional<convert::Direction> dir;
    if (direction == "to-utm") dir = convert::Direction::ToUtm;
    if (direction == "to-geo") dir = convert::Direction::ToGeo;
    if (runs.size() == 1) dir = runs.front().direction;
    const convert::DetectGiven narrowed = convert::GivenOf(runs.front());
    convert::Detection d = convert::DetectFileFormat(head->bytes, head->complete, dir, narrowed);
    if (!d.best) {
      std::printf("%s: no format found: %s\n", shown.c_str(), d.why.c_str());
      failed = true;
      continue;
    }
    convert::FileFormat f = d.best->format;
    bool header = d.best->header;
    convert::Direction found = d.best->direction;
    if (given && !d.other) {
      // The run of the options given with what detection found.
      const auto run = std::find_if(runs.begin(), runs.end(), [&](const convert::RunOptions& r) { return r.direction == found; });
      if (run == runs.end()) {
        std::printf("%s: no format found: the options given are %s options, the file reads %s\n", shown.c_str(),
                    runs.front().direction == convert::Direction::ToUtm ? "to-utm" : "to-geo",
                    found == convert::Direction::ToUtm ? "to-geo" : "to-utm");
        failed = true;
        continue;
      }
      const auto merged = convert::WithDetected(*run, shown, *head);
      if (!merged) {
        std::printf("%s: %s\n", shown.c_str(), merged.error().why.c_str());
        failed = true;
        continue;
      }
      const auto format = convert::FileFormatOf(*merged);
      if (!format) {
        std::printf("%s: %s\n", shown.c_str(), format.error().c_str());
        failed = true;
        continue;
      }
      f = *format;
      header = merged->header;
      std::printf("%s: %s\n", shown.c_str(), convert::RunOptionsLine(*merged).c_str());
    } else {
      std::printf("%s: %s\n", shown.c_str(), convert::OptionsLine(*d.best).c_str());
    }
    if (d.other) {
      std::printf("%s: %s\n  (it reads both ways: give the fields)\n", shown.c_str(),
                  convert::OptionsLine(*d.other).c_str());
      failed = true;
    }
    for (const std::string& u : d.best->unsure) std::printf("  guessed: %s\n", u.c_str());
    // The first records as the format reads them: their fields, then what
    // the coordinates read as.
    const convert::RecordSyntax syntax = convert::RecordSyntax::Of(f);
    const convert::StartRecords start = convert::ReadStartRecords(head->bytes, head->complete, f, header, kPreviewScan);
    convert::FormattedLine reading;
    reading.toUtm = found == convert::Direction::ToUtm;
    reading.format = f;
    // The header names the coordinate fields (a field number needs none).
    const bool located = !convert::ResolveColumns(reading, start.header.value_or(""));
    // The zones drawn are the ones the options found convert with.
    if (f.exceptions) exceptions = true;
    if (mapFile && located) {
      // Every record detection read, as the options found would convert it.
      const convert::StartRecords all = convert::ReadStartRecords(head->bytes, head->complete, f, header, SIZE_MAX);
      // Each record's line, by the run's line ends: the lines since the
      // record before it counted on.
      std::size_t counted = 0;
      std::uint64_t line = 1;
      for (const std::string_view record : all.records) {
        const std::size_t at = static_cast<std::size_t>(record.data() - head->bytes.data());
        line += convert::ForEachLine(std::string_view(head->bytes).substr(counted, at - counted), [](std::string_view) {});
        counted = at;
        convert::RunPoint point;
        point.line = line;
        if (!record.empty() && reading.MapPoint(record, point)) mapFile->points()->push_back(point);
      }
    }
    std::size_t shownRecords = 0, readRecords = 0;
    std::vector<convert::Field> fields;
    for (const std::string_view record : start.records) {
      if (record.empty()) continue;
      if (shownRecords++ == kPreviewRecords) break;
      convert::SplitFields(record, syntax, fields);
      std::string line = "  ";
      for (const convert::Field& fl : fields) {
        std::string scratch;
        line += (line.size() > 2 ? " | " : "") + convert::EscapedText(convert::FieldText(record, fl, scratch));
      }
      double first = 0, second = 0;
      if (located && reading.ReadCoordinates(record, first, second)) {
        readRecords += std::isfinite(first) && std::isfinite(second) &&
                       (!reading.toUtm || (std::fabs(first) <= 180.0 && std::fabs(second) <= 90.0));
        auto number = [](double v) { return textformat::FormatLocaleNumber(v, "."); };
        line += reading.toUtm ? "  ->  longitude " + number(first) + ", latitude " + number(second)
                              : "  ->  easting " + number(first) + ", northing " + number(second);
      }
      std::printf("%s\n", line.c_str());
    }
    // A proposal that does not read most of the records it shows is no format.
    if (shownRecords > 0 && readRecords * 2 < std::min(shownRecords, kPreviewRecords)) {
      std::fprintf(stderr, "tarvola-convert: %s: the options found do not read the coordinates of these records\n",
                   convert::PrintableName(name).c_str());
      failed = true;
    }
  }
  // A detection that fails leaves an earlier map as it was.
  if (mapFile && !failed) {
    if (const auto wrong = mapFile->Finish(exceptions)) {
      std::fprintf(stderr, "tarvola-convert: %s\n", wrong->c_str());
      return kFailed;
    }
  }
  return failed ? kFailed : kWritten;
}

// zoneTyped: the point's zone was given (to-geo), not taken from its longitude.
int PrintFindings(const std::vector<convert::Finding>& findings, bool zoneTyped) {
  for (const convert::Finding& f : findings) {
    std::fprintf(stderr, "%s: %s\n", std::string(convert::KindWord(f.kind)).c_str(),
                 convert::ExplainFinding(f, zoneTyped).c_str());
  }
  return findings.empty() ? kWritten : kFindings;
}

// --help-all with a heading line per command ("Command to-utm:"), its
// description, then its files and options together: the manual page is made
// from it, and help2man takes a line ending in a colon for a heading.
class AllCommandsFormatter : public CLI::Formatter {
 public:
  std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
    if (mode != CLI::AppFormatMode::All) return CLI::Formatter::make_subcommands(app, mode);
    std::string out;
    for (const CLI::App* sub : app->get_subcommands({})) out += "\n" + make_expanded(sub);
    return out;
  }
  std::string make_expanded(const CLI::App* sub) const override { return Expanded(sub, sub->get_display_name(true)); }

 private:
  std::string Expanded(const CLI::App* sub, const std::string& name) const {
    std::string out = "Command " + name + ":\n  " + sub->get_description() + "\n\n";
    std::vector<const CLI::Option*> options = sub->get_options([sub](const CLI::Option* o) {
      return !o->get_group().empty() && o != sub->get_help_ptr() && o != sub->get_help_all_ptr();
    });
    // The files first, as the usage line names them.
    std::stable_partition(options.begin(), options.end(), [](const CLI::Option* o) { return o->get_positional(); });
    for (const CLI::Option* o : options) out += make_option(o, o->get_positional());
    // A command's own commands ("point to-utm") each under their heading.
    for (const CLI::App* inner : sub->get_subcommands({})) {
      out += "\n" + Expanded(inner, name + " " + inner->get_display_name(true));
    }
    return out;
  }
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Converts coordinates between WGS84 longitude/latitude and the UTM grid, exactly as the Tarvola window does.\n"
      "Files are converted beside themselves under the derived name (pts.csv gives pts_UTM.csv or pts_GEO.csv),\n"
      "atomically: the earlier output is replaced only when the whole file has been converted.\n"
      "Unlike the window, every box starts cleared: give --header and --lead for a header line and point numbers.\n"
      "Numbers on the command line use '.' as the decimal point whatever the locale.\n"
      "Exit status: 0 all written, no finding; 3 all written, some lines need a look; 1 a file failed (the others\n"
      "are still converted); 2 a usage error. SIGINT, SIGTERM and SIGHUP cancel the run, keeping the earlier output; one that comes once a file's output is in place lets that file finish (its map and report) and starts no further file.",
      "tarvola-convert"};
  app.set_version_flag("--version", std::string("tarvola-convert ") + TARVOLA_VERSION);
  app.set_help_all_flag("--help-all", "Print the help of every command and exit");
  app.formatter(std::make_shared<AllCommandsFormatter>());
  app.require_subcommand(1, 1);
  app.footer("Run 'tarvola-convert COMMAND --help' for a command's options.");

  cli::FileRunOptions utm, geo;
  CLI::App* toUtm = app.add_subcommand("to-utm", "Convert longitude/latitude files to UTM zone, easting, northing");
  cli::AddFileOptions(*toUtm, utm, cli::Direction::ToUtm);
  CLI::App* toGeo = app.add_subcommand("to-geo", "Convert UTM easting/northing files to longitude/latitude");
  cli::AddFileOptions(*toGeo, geo, cli::Direction::ToGeo);

  CLI::App* detect = app.add_subcommand("detect", "Print the options each file's format needs, and a preview");
  std::vector<std::string> detectFiles;
  std::string detectDirection;
  // FILE and the reading options of to-utm and to-geo (--delimiter, --zone,
  // --lon ...) are read from the words left over, since which options there
  // are depends on the direction.
  detect->allow_extras();
  detect->footer("FILE...: the files to look at ('-' reads standard input). Every reading option of to-utm or\n"
                 "to-geo (--delimiter, --header, --lon/--lat, --zone, --zone-column ...) narrows detection as --detect\n"
                 "takes it, and the line printed is that run's.");
  detect->add_option("--direction", detectDirection, "to-utm or to-geo (default: what the fields say)");
  std::string detectMap;
  detect->add_option("--map", detectMap,
                     "Write a map of the records read (the file's first 64 KiB) as SVG here, as the options found "
                     "would convert them (one FILE only)");
  bool detectExceptions = false;
  detect->add_flag("--exceptions", detectExceptions, "Draw the Norway and Svalbard zone boundaries on the map");

  CLI::App* point = app.add_subcommand("point", "Convert one point and print it on standard output");
  point->require_subcommand(1, 1);
  std::string lon, lat, easting, northing, pointZone;
  bool pointDms = false, pointSouth = false;
  CLI::App* pointUtm = point->add_subcommand("to-utm", "Print zone,easting,northing,hemisphere");
  pointUtm->add_option("LONGITUDE", lon, "Decimal degrees, or DMS text with --dms; a hemisphere letter counts")
      ->required();
  pointUtm->add_option("LATITUDE", lat, "Decimal degrees, or DMS text with --dms")->required();
  pointUtm->add_flag("--dms", pointDms, "Degree-minute-second texts (= --form dms)");
  std::string pointForm;
  bool pointDecimalComma = false;
  pointUtm->add_option("--form", pointForm, "Number form: decimal, dms, dms-any, ddmm or ddmmss (as for files)");
  std::string pointForcedZone;
  bool pointExceptions = false;
  pointUtm->add_option("--zone", pointForcedZone, "Project the point in this zone (1 to 60) instead of its own");
  pointUtm->add_flag("--exceptions", pointExceptions, "The Norway and Svalbard exception zones");
  pointUtm->add_flag("--decimal-comma", pointDecimalComma,
                     "',' is the decimal mark, read and written (the printed fields are then separated by ';')");
  bool pointMgrs = false, pointConvergence = false, pointScale = false;
  std::string pointMgrsDigits = "5";
  pointUtm->add_flag("--mgrs", pointMgrs, "Print the MGRS reference after the fields (33UUU9177920072)");
  pointUtm->add_option("--mgrs-digits", pointMgrsDigits, "Digits of its easting and northing: 1 to 5 (the default)");
  pointUtm->add_flag("--convergence", pointConvergence, "Print the grid convergence (degrees) after the fields");
  pointUtm->add_flag("--scale", pointScale, "Print the point scale factor after the fields");
  CLI::App* pointGeo = point->add_subcommand("to-geo", "Print longitude,latitude");
  CLI::Option* const eastingGiven = pointGeo->add_option("EASTING", easting, "Metres (not with --mgrs)");
  CLI::Option* const northingGiven = pointGeo->add_option("NORTHING", northing, "Metres (not with --mgrs)");
  CLI::Option* const zoneGiven = pointGeo->add_option("--zone", pointZone, "The UTM zone (not with --mgrs)");
  std::string pointMgrsRef;
  bool pointMgrsCentre = false;
  pointGeo->add_option("--mgrs", pointMgrsRef,
                       "An MGRS reference (33UUU9177920072) instead of EASTING, NORTHING and --zone");
  pointGeo->add_flag("--mgrs-centre", pointMgrsCentre,
                     "A reference of fewer digits stands for its square's centre (default: its south-west corner)");
  pointGeo->add_flag("--south", pointSouth, "Southern hemisphere");
  pointGeo->add_flag("--dms", pointDms, "Print degree-minute-second texts");
  pointGeo->add_flag("--convergence", pointConvergence, "Print the grid convergence (degrees) after the fields");
  pointGeo->add_flag("--scale", pointScale, "Print the point scale factor after the fields");

  std::vector<std::string> args = cli::MarkNegativeValues(argc, argv, cli::ValueOptions(app, argc, argv));
  // A command the program does not have is named as such (the parser would
  // only say that a command is required).
  if (const std::string unknown = UnknownCommand(app, args); !unknown.empty()) {
    std::fprintf(stderr, "tarvola-convert: %s\nRun 'tarvola-convert --help' for the commands and options.\n",
                 unknown.c_str());
    return kUsage;
  }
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
  for (cli::FileRunOptions* run : {&utm, &geo}) cli::UnmarkAll(*run);
  for (std::string* s : {&lon, &lat, &easting, &northing, &pointZone, &pointForm, &pointForcedZone, &pointMgrsRef}) {
    cli::Unmark(*s);
  }

  if (*pointUtm) {
    const auto form = convert::PointForm(pointForm.empty() && pointDms ? "dms" : pointForm);
    if (!form || (pointDms && !pointForm.empty() && pointForm != "dms")) {
      std::fprintf(stderr, "tarvola-convert: --form takes decimal, dms, dms-any, ddmm or ddmmss\n"
                           "Run 'tarvola-convert point to-utm --help' for the options.\n");
      return kUsage;
    }
    const auto forced = pointForcedZone.empty() ? std::optional<int>(0) : convert::ForcedZone(pointForcedZone);
    if (!forced || (pointExceptions && *forced != 0)) {
      std::fprintf(stderr, "tarvola-convert: --zone takes a whole zone number from 1 to 60, and not with "
                           "--exceptions\nRun 'tarvola-convert point to-utm --help' for the options.\n");
      return kUsage;
    }
    const int zoneRule = *forced != 0 ? *forced : pointExceptions ? -1 : 0;
    // The original reading unless a file form, the decimal comma or a zone rule is asked.
    const bool original = !pointDecimalComma && zoneRule == 0 &&
                          (*form == convert::NumberForm::Decimal || *form == convert::NumberForm::Dms);
    convert::GeoToUTMPoint r =
        original ? convert::ConvertPointGeoToUTM(lon, lat, *form == convert::NumberForm::Dms, ".")
                 : convert::ConvertPointGeoToUTM(lon, lat, *form, pointDecimalComma, zoneRule);
    // With decimal commas the fields are separated by ';', as such files are.
    const char* sep = pointDecimalComma ? ";" : ",";
    if (pointMgrsDigits.size() != 1 || pointMgrsDigits[0] < '1' || pointMgrsDigits[0] > '5') {
      std::fprintf(stderr, "tarvola-convert: --mgrs-digits takes 1 to 5, not \"%s\"\n"
                           "Run 'tarvola-convert point to-utm --help' for the options.\n", pointMgrsDigits.c_str());
      return kUsage;
    }
    std::string extra;
    if (pointMgrs) extra += sep + convert::MgrsAsWritten(r.zone, r.latDeg, r.easting, r.northing, pointMgrsDigits[0] - '0');
    if (pointMgrs && zoneRule > 0) {
      convert::LineCheck mgrs;
      convert::CheckMgrsColumns(mgrs, r.latDeg, r.lonDeg, r.zone);
      convert::ForEachFinding(mgrs, 0, [&lon](convert::FindingSubject) { return std::string_view(lon); },
                              [&r](convert::Finding f) { r.findings.push_back(std::move(f)); });
    }
    convert::AppendGridFactors(extra, r.latDeg, r.lonDeg, r.zone, pointConvergence, pointScale, sep[0],
                               pointDecimalComma);
    std::printf("%s%s%s%s%s%s%s%s\n", r.zoneText.c_str(), sep, r.eastingText.c_str(), sep, r.northingText.c_str(), sep,
                r.hemisphere == convert::Hemisphere::South ? "South" : "North", extra.c_str());
    if (!StandardOutputWritten()) return kFailed;
    return PrintFindings(r.findings, false);
  }
  if (*pointGeo) {
    const bool byMgrs = pointGeo->count("--mgrs") > 0;
    // Given, even empty ("--zone ''" is a zone text that is no number).
    const bool grid = eastingGiven->count() > 0 || northingGiven->count() > 0 || zoneGiven->count() > 0;
    if (byMgrs ? grid || pointSouth
               : eastingGiven->count() == 0 || northingGiven->count() == 0 || zoneGiven->count() == 0) {
      std::fprintf(stderr, "tarvola-convert: point to-geo takes EASTING NORTHING --zone Z, or --mgrs REF alone\n"
                           "Run 'tarvola-convert point to-geo --help' for the options.\n");
      return kUsage;
    }
    if (byMgrs) {
      // The reference's own zone, hemisphere, easting and northing.
      const auto p = geodesy::ReadMgrs(pointMgrsRef, pointMgrsCentre);
      if (!p) {
        std::fprintf(stderr,
                     geodesy::IsPolarMgrs(pointMgrsRef)
                         ? "tarvola-convert: %s is a polar (UPS) reference: this program reads UTM references only\n"
                         : "tarvola-convert: %s is not an MGRS reference\n",
                     convert::PrintableName(pointMgrsRef).c_str());
        return kFailed;
      }
      easting = textformat::FormatLocaleNumber(p->easting, ".");
      northing = textformat::FormatLocaleNumber(p->northing, ".");
      pointZone = std::to_string(p->zone);
      pointSouth = p->south;
    }
    auto r = convert::ConvertPointUTMToGeo(easting, northing, pointZone, pointSouth, pointDms, ".");
    if (r && byMgrs) {
      // The reference's square reaches its band (ReadMgrs holds it to that):
      // its corner may lie a little beyond 80 S or 84 N.
      std::erase_if(r->findings, [](const convert::Finding& f) {
        return f.kind == convert::FindingKind::OutsideUtm && f.subject == convert::FindingSubject::ComputedLatitude;
      });
    }
    if (!r) {
      const char* names[] = {"easting", "northing", "zone"};
      const std::string& given = r.error() == convert::PointField::Easting    ? easting
                                 : r.error() == convert::PointField::Northing ? northing
                                                                              : pointZone;
      std::fprintf(stderr, "tarvola-convert: the %s \"%s\" is not a number\n", names[static_cast<int>(r.error())],
                   given.c_str());
      return kFailed;
    }
    std::string extra;
    convert::AppendGridFactors(extra, r->latDeg, r->lonDeg, textformat::ParseLeadingNumber(pointZone),
                               pointConvergence, pointScale, ',', false);
    // longitude,latitude as the help says: the window's leading blanks left out.
    auto unpadded = [](const std::string& t) { return CodePageToUtf8(t.substr(std::min(t.find_first_not_of(' '), t.size()))); };
    std::printf("%s,%s%s\n", unpadded(r->longitudeText).c_str(), unpadded(r->latitudeText).c_str(), extra.c_str());
    if (!StandardOutputWritten()) return kFailed;
    return PrintFindings(r->findings, true);
  }
  if (*detect) {
    std::vector<std::string> words = detect->remaining();
    for (std::string& w : words) cli::Unmark(w);
    if (!detectDirection.empty() && detectDirection != "to-utm" && detectDirection != "to-geo") {
      std::fprintf(stderr, "tarvola-convert: --direction takes to-utm or to-geo\n");
      return kUsage;
    }
    if (detect->count("--map") > 0 && detectMap.empty()) {
      std::fprintf(stderr, "tarvola-convert: --map needs a file name\n");
      return kUsage;
    }
    // The run the words give: under the direction asked, else under the one
    // whose options they all are (both: detection says which).
    std::vector<convert::RunOptions> runs;
    std::string wrong;
    for (const convert::Direction d : {convert::Direction::ToUtm, convert::Direction::ToGeo}) {
      if (!detectDirection.empty() && (detectDirection == "to-utm") != (d == convert::Direction::ToUtm)) continue;
      convert::RunOptions run;
      run.direction = d;
      std::vector<std::string> files;
      if (const auto bad = ReadDetectWords(words, run, files)) {
        if (wrong.empty()) wrong = *bad;
        continue;
      }
      detectFiles = files;
      runs.push_back(run);
    }
    if (runs.empty()) {
      std::fprintf(stderr, "tarvola-convert: %s\nRun 'tarvola-convert detect --help' for the options.\n", wrong.c_str());
      return kUsage;
    }
    if (detectFiles.empty()) {
      std::fprintf(stderr, "tarvola-convert: detect needs a FILE\nRun 'tarvola-convert detect --help' for the options.\n");
      return kUsage;
    }
    return DetectFiles(detectFiles, detectDirection, detectMap, detectExceptions, runs, words);
  }
  const cli::FileRunOptions& run = *toUtm ? utm : geo;
  if (const auto wrong = convert::CheckRunOptions(run)) {
    std::fprintf(stderr, "tarvola-convert: %s\nRun 'tarvola-convert --help' for the options.\n", wrong->c_str());
    return kUsage;
  }
  // Findings go out in large writes when stderr is a file or a pipe; a
  // terminal sees each line as it comes.
  static char errorBuffer[1 << 16];
  std::setvbuf(stderr, errorBuffer, ::isatty(2) == 1 ? _IOLBF : _IOFBF, sizeof errorBuffer);
  support::CatchStopSignals();
  return RunFiles(run, toUtm->parsed());
}
