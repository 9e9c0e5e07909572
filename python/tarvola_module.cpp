// The compiled half of the tarvola Python package: the engine's doubles over
// numpy arrays (the GIL released, on several threads for large arrays), and
// the file conversion of bytes and files with tarvola-convert's own options.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/file_options.h"
#include "convert/batch.h"
#include "convert/line_check.h"
#include "convert/report_text.h"
#include "convert/wording.h"
#include "geodesy/geodesy.h"

namespace py = pybind11;

namespace {

using namespace tarvola;

// Runs body(begin, end) over [0, n) on up to threads threads (0: one per core
// for large arrays).
template <typename Body>
void Parallel(std::size_t n, unsigned threads, Body body) {
  if (threads == 0) threads = n >= (std::size_t{1} << 16) ? std::max(1u, std::thread::hardware_concurrency()) : 1;
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(1, n / 4096)));
  if (threads <= 1) {
    body(0, n);
    return;
  }
  std::vector<std::thread> pool;
  const std::size_t chunk = (n + threads - 1) / threads;
  for (unsigned t = 0; t < threads; ++t) {
    const std::size_t b = t * chunk, e = std::min(n, b + chunk);
    if (b < e) pool.emplace_back([=] { body(b, e); });
  }
  for (auto& t : pool) t.join();
}

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;

py::tuple GeoToUtm(Doubles lon, Doubles lat, int zone, bool exceptions, unsigned threads) {
  const std::size_t n = static_cast<std::size_t>(lon.size());
  if (static_cast<std::size_t>(lat.size()) != n) throw py::value_error("lon and lat differ in size");
  py::array_t<std::int16_t> zones(n);
  Doubles easting(n), northing(n);
  py::array_t<bool> south(n);
  const double* lo = lon.data();
  const double* la = lat.data();
  std::int16_t* z = zones.mutable_data();
  double* x = easting.mutable_data();
  double* y = northing.mutable_data();
  bool* s = south.mutable_data();
  {
    py::gil_scoped_release release;
    Parallel(n, threads, [&](std::size_t b, std::size_t e) {
      for (std::size_t i = b; i < e; ++i) {
        if (!std::isfinite(lo[i]) || !std::isfinite(la[i])) {
          z[i] = 0;
          x[i] = y[i] = std::nan("");
          s[i] = false;
          continue;
        }
        const double zn = zone > 0 ? zone
                          : exceptions ? geodesy::UTMZoneWithExceptions(la[i], lo[i])
                                       : geodesy::UTMZoneOfLongitude(lo[i]);
        const geodesy::UTMXY u = geodesy::LatLonToUTMXY(geodesy::DegToRad(la[i]), geodesy::DegToRad(lo[i]), zn);
        z[i] = static_cast<std::int16_t>(zn);
        x[i] = u.xxx;
        y[i] = u.yyy;
        s[i] = la[i] < 0;
      }
    });
  }
  return py::make_tuple(zones, easting, northing, south);
}

py::tuple UtmToGeo(Doubles easting, Doubles northing, Doubles zone, py::array_t<bool, py::array::c_style | py::array::forcecast> south,
                   unsigned threads) {
  const std::size_t n = static_cast<std::size_t>(easting.size());
  Doubles lon(n), lat(n);
  const double* x = easting.data();
  const double* y = northing.data();
  const double* z = zone.data();
  const bool* s = south.data();
  double* lo = lon.mutable_data();
  double* la = lat.mutable_data();
  {
    py::gil_scoped_release release;
    Parallel(n, threads, [&](std::size_t b, std::size_t e) {
      for (std::size_t i = b; i < e; ++i) {
        const geodesy::LatLon g = geodesy::UTMXYToLatLon(x[i], y[i], z[i], s[i]);
        lo[i] = geodesy::RadToDeg(g.lon);
        la[i] = geodesy::RadToDeg(g.lat);
      }
    });
  }
  return py::make_tuple(lon, lat);
}

// Finding bit masks per point, bit k for FINDING_KINDS[k].
py::array_t<std::uint8_t> CheckGeo(Doubles lon, Doubles lat) {
  const std::size_t n = static_cast<std::size_t>(lon.size());
  py::array_t<std::uint8_t> out(n);
  const double* lo = lon.data();
  const double* la = lat.data();
  std::uint8_t* m = out.mutable_data();
  py::gil_scoped_release release;
  for (std::size_t i = 0; i < n; ++i) {
    convert::GeoFieldRead a, b;
    a.value = lo[i];
    b.value = la[i];
    m[i] = convert::CheckGeoPair(a, b, false, convert::FindingKind::NotANumber).check.kinds;
  }
  return out;
}

py::array_t<std::uint8_t> CheckUtm(Doubles easting, Doubles northing, Doubles zone,
                                   py::array_t<bool, py::array::c_style | py::array::forcecast> south) {
  const std::size_t n = static_cast<std::size_t>(easting.size());
  py::array_t<std::uint8_t> out(n);
  const double* x = easting.data();
  const double* y = northing.data();
  const double* z = zone.data();
  const bool* s = south.data();
  std::uint8_t* m = out.mutable_data();
  py::gil_scoped_release release;
  for (std::size_t i = 0; i < n; ++i) {
    const geodesy::LatLon g = geodesy::UTMXYToLatLon(x[i], y[i], z[i], s[i]);
    convert::LineCheck c;
    if (!convert::IsGridZone(z[i])) c.add(convert::FindingKind::OutsideUtm, convert::FindingSubject::Zone, z[i]);
    convert::CheckUtmValues(c, x[i], y[i], z[i], geodesy::RadToDeg(g.lat), geodesy::RadToDeg(g.lon));
    m[i] = c.kinds;
  }
  return out;
}

// tarvola-convert's options from Python's keywords: the long option without
// "--", "-" as "_"; True a flag, anything else its value.
cli::FileRunOptions OptionsOf(const std::string& direction, const py::dict& options, const std::string& file) {
  if (direction != "to-utm" && direction != "to-geo") throw py::value_error("direction is \"to-utm\" or \"to-geo\"");
  const bool toUtm = direction == "to-utm";
  std::vector<std::string> args = {"tarvola", direction};
  for (const auto& [key, value] : options) {
    std::string name = py::str(key);
    std::replace(name.begin(), name.end(), '_', '-');
    if (py::isinstance<py::bool_>(value)) {
      if (value.cast<bool>()) args.push_back("--" + name);
      continue;
    }
    if (value.is_none()) continue;
    args.push_back("--" + name);
    args.push_back(py::str(value));
  }
  args.push_back(file);
  CLI::App app;
  cli::FileRunOptions run;
  CLI::App* command = app.add_subcommand(direction);
  cli::AddFileOptions(*command, run, toUtm ? cli::Direction::ToUtm : cli::Direction::ToGeo);
  std::vector<char*> raw;
  for (std::string& a : args) raw.push_back(a.data());
  std::vector<std::string> marked = cli::MarkNegativeValues(static_cast<int>(raw.size()), raw.data());
  std::vector<char*> pointers;
  for (std::string& a : marked) pointers.push_back(a.data());
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& e) {
    throw py::value_error(std::string("tarvola options: ") + e.what());
  }
  cli::UnmarkAll(run);
  if (const auto wrong = cli::CheckFileOptions(run)) throw py::value_error("tarvola options: " + *wrong);
  return run;
}

struct Run {
  convert::BatchResult result;
  std::vector<py::tuple> findings;
};

py::list FindingList(const std::vector<convert::Finding>& fs) {
  py::list out;
  for (const convert::Finding& f : fs) {
    out.append(py::make_tuple(f.line, std::string(convert::KindWord(f.kind)), convert::ExplainFinding(f)));
  }
  return out;
}

convert::BatchResult RunFile(const cli::FileRunOptions& run, const std::string& input, convert::BatchSettings s,
                             std::vector<convert::Finding>& findings) {
  s.threads = *cli::ThreadCount(run.threads);
  s.findings = [&findings](const convert::Finding& f) { findings.push_back(f); };
  const bool toUtm = run.direction == cli::Direction::ToUtm;
  return toUtm ? convert::ConvertFileGeoToUTM(input, cli::GeoToUtmOptions(run), s)
               : convert::ConvertFileUTMToGeo(input, cli::UtmToGeoOptions(run), s);
}

[[noreturn]] void Raise(const convert::BatchFailure& f) {
  throw std::runtime_error(convert::DescribeFailure(f));
}

// The bytes of a whole file in, the converted bytes and the findings out:
// the input and output are anonymous files in memory.
py::tuple ConvertBytes(py::bytes data, const std::string& direction, py::kwargs options) {
  const cli::FileRunOptions run = OptionsOf(direction, options, "-");
  const std::string input = data;
  const int in = ::memfd_create("tarvola-in", MFD_CLOEXEC);
  const int out = ::memfd_create("tarvola-out", MFD_CLOEXEC);
  if (in < 0 || out < 0) throw std::runtime_error("no memory for the conversion");
  std::vector<convert::Finding> findings;
  convert::BatchResult r = convert::Fail(convert::BatchFailure{});
  {
    py::gil_scoped_release release;
    for (std::size_t at = 0; at < input.size();) {
      const ssize_t n = ::write(in, input.data() + at, input.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::lseek(in, 0, SEEK_SET);
    convert::BatchSettings s;
    s.inputFd = in;
    s.outputFd = out;
    r = RunFile(run, "bytes", s, findings);
  }
  std::string written;
  if (r) {
    const off_t size = ::lseek(out, 0, SEEK_END);
    written.resize(static_cast<std::size_t>(std::max<off_t>(0, size)));
    ::pread(out, written.data(), written.size(), 0);
  }
  ::close(in);
  ::close(out);
  if (!r) Raise(r.error());
  return py::make_tuple(py::bytes(written), FindingList(findings));
}

// A byte range of a file (whole records) converted into its own output file,
// the bytes moved by the kernel rather than through Python: Dask's blocks.
py::list ConvertRange(const std::string& path, std::uint64_t start, std::uint64_t end, const std::string& output,
                      const std::string& direction, py::kwargs options) {
  const cli::FileRunOptions run = OptionsOf(direction, options, "-");
  std::vector<convert::Finding> findings;
  convert::BatchResult r = convert::Fail(convert::BatchFailure{});
  {
    py::gil_scoped_release release;
    const int src = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int in = ::memfd_create("tarvola-block", MFD_CLOEXEC);
    if (src < 0 || in < 0) {
      if (src >= 0) ::close(src);
      if (in >= 0) ::close(in);
      throw std::runtime_error("cannot read " + path);
    }
    loff_t at = static_cast<loff_t>(start);
    while (static_cast<std::uint64_t>(at) < end) {
      const ssize_t n = ::copy_file_range(src, &at, in, nullptr, static_cast<std::size_t>(end - static_cast<std::uint64_t>(at)), 0);
      if (n <= 0) break;
    }
    // Where the kernel cannot copy between these files, through a buffer.
    std::vector<char> buf;
    while (static_cast<std::uint64_t>(at) < end) {
      buf.resize(std::min<std::uint64_t>(end - static_cast<std::uint64_t>(at), std::uint64_t{1} << 20));
      const ssize_t n = ::pread(src, buf.data(), buf.size(), at);
      if (n <= 0) break;
      for (ssize_t w = 0; w < n;) {
        const ssize_t k = ::write(in, buf.data() + w, static_cast<std::size_t>(n - w));
        if (k <= 0) break;
        w += k;
      }
      at += n;
    }
    ::close(src);
    ::lseek(in, 0, SEEK_SET);
    convert::BatchSettings s;
    s.inputFd = in;
    s.outputPath = output;
    r = RunFile(run, path, s, findings);
    ::close(in);
  }
  if (!r) Raise(r.error());
  return FindingList(findings);
}

py::dict ConvertFile(const std::string& path, const std::string& direction, std::optional<std::string> output,
                     py::kwargs options) {
  cli::FileRunOptions run = OptionsOf(direction, options, path);
  convert::BatchSettings s;
  if (output) s.outputPath = *output;
  std::vector<convert::Finding> findings;
  convert::BatchResult r = convert::Fail(convert::BatchFailure{});
  {
    py::gil_scoped_release release;
    r = RunFile(run, path, s, findings);
  }
  if (!r) Raise(r.error());
  py::dict summary;
  summary["output"] = r->outputPath;
  summary["records"] = r->records;
  summary["lines"] = r->report.lines;
  summary["threads"] = r->threads;
  summary["summary"] = convert::ReportSummary(r->report);
  summary["findings"] = FindingList(findings);
  return summary;
}

// For each offset, the first record start at or after it, and the lines of
// the file before that start: one pass over the file, with the quote state
// when quotes are on (a line end inside a quoted field starts no record).
std::vector<std::pair<std::uint64_t, std::uint64_t>> RecordStarts(const std::string& path,
                                                                 std::vector<std::uint64_t> offsets, bool quotes,
                                                                 const std::string& delimiter) {
  std::sort(offsets.begin(), offsets.end());
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot read " + path);
  py::gil_scoped_release release;
  const char delim = delimiter == "tab" ? '\t' : delimiter == "blank" ? ' ' : delimiter.empty() ? ',' : delimiter[0];
  auto separates = [delim](char c) { return delim == ' ' ? (c == ' ' || c == '\t') : c == delim; };
  std::vector<char> buf(1 << 20);
  std::uint64_t pos = 0, lines = 0;
  std::size_t k = 0;
  bool inQuote = false, maybeClose = false, fieldStart = true, afterCr = false, recordStart = true;
  char prev = 0;
  for (std::size_t n; k < offsets.size() && (n = std::fread(buf.data(), 1, buf.size(), f)) > 0;) {
    for (std::size_t i = 0; i < n; ++i, ++pos) {
      const char c = buf[i];
      // A CR LF is one line end: the record starts after its LF.
      if (afterCr && c == '\n') {
        afterCr = false;
        prev = c;
        continue;
      }
      afterCr = false;
      if (recordStart) {
        while (k < offsets.size() && offsets[k] <= pos) {
          out.emplace_back(pos, lines);
          ++k;
        }
        recordStart = false;
      }
      if (inQuote) {
        if (maybeClose && c != '"') {
          inQuote = false;  // the quote before closed the field
        } else if (c == '"') {
          maybeClose = !maybeClose;
          prev = c;
          continue;
        }
        if (inQuote) {
          if (c == '\n' || c == '\r') {
            ++lines;
            afterCr = c == '\r';
          }
          prev = c;
          continue;
        }
      }
      maybeClose = false;
      if (c == '\n' || c == '\r') {
        ++lines;
        afterCr = c == '\r';
        recordStart = true;
        fieldStart = true;
      } else if (quotes && c == '"' && fieldStart) {
        inQuote = true;
        fieldStart = false;
      } else {
        fieldStart = separates(c) || (delim == ' ' && fieldStart && c == '\t');
      }
      prev = c;
    }
  }
  (void)prev;
  std::fclose(f);
  // Offsets past the last record start: the file's end.
  while (k < offsets.size()) {
    out.emplace_back(UINT64_MAX, lines);
    ++k;
  }
  return out;
}

}  // namespace

PYBIND11_MODULE(_tarvola, m) {
  m.doc() = "The Tarvola engine: WGS84 longitude/latitude to and from UTM, bit for bit.";
  m.def("_geo_to_utm", &GeoToUtm, py::arg("lon"), py::arg("lat"), py::arg("zone"), py::arg("exceptions"),
        py::arg("threads"));
  m.def("_utm_to_geo", &UtmToGeo, py::arg("easting"), py::arg("northing"), py::arg("zone"), py::arg("south"),
        py::arg("threads"));
  m.def("_check_geo", &CheckGeo);
  m.def("_check_utm", &CheckUtm);
  m.def("convert_bytes", &ConvertBytes, py::arg("data"), py::arg("direction"),
        "The bytes of a whole file converted as tarvola-convert converts it; returns (bytes, findings).");
  m.def("convert_file", &ConvertFile, py::arg("path"), py::arg("direction"), py::arg("output") = py::none(),
        "Converts a file atomically as tarvola-convert does; returns the summary.");
  m.def("_convert_range", &ConvertRange, py::arg("path"), py::arg("start"), py::arg("end"), py::arg("output"),
        py::arg("direction"));
  m.def("_record_starts", &RecordStarts, py::arg("path"), py::arg("offsets"), py::arg("quotes"),
        py::arg("delimiter"));
  py::list kinds;
  for (std::size_t k = 0; k < convert::kFindingKinds; ++k) {
    kinds.append(std::string(convert::KindWord(static_cast<convert::FindingKind>(k))));
  }
  m.attr("FINDING_KINDS") = py::tuple(kinds);
}
