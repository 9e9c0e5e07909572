// The compiled half of the tarvola Python package: the engine's doubles over
// numpy arrays (the GIL released, on several threads for large arrays), and
// the file conversion of bytes and files with tarvola-convert's own options.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <mutex>
#include <system_error>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "convert/run/cores.h"
#include "convert/run/batch.h"
#include "convert/options/run_options.h"
#include "convert/point/formatted_line.h"
#include "convert/read/line_scan.h"
#include "convert/read/record_syntax.h"
#include "convert/read/line_check.h"
#include "convert/report/report_text.h"
#include "convert/report/wording.h"
#include "geodesy/constants.h"
#include "geodesy/geodesy.h"
#include "geodesy/grid_factors.h"
#include "geodesy/mgrs.h"
#include "convert/point/point.h"
#include "textformat/number_text.h"

namespace py = pybind11;

namespace {

using namespace tarvola;

// Ctrl-C while the engine runs without the GIL: for the time a watch
// lives, SIGINT is noted here and passed on to the handler it had (Python's,
// which then raises KeyboardInterrupt as soon as the thread asks for
// signals). Watches may overlap; the first installs, the last restores.
class InterruptWatch {
 public:
  InterruptWatch() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (watches_++ == 0) {
      struct sigaction ours {};
      ours.sa_sigaction = Note;
      ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
      sigemptyset(&ours.sa_mask);
      installed_ = ::sigaction(SIGINT, nullptr, &previous_) == 0 && previous_.sa_handler != SIG_IGN &&
                   previous_.sa_handler != SIG_DFL && ::sigaction(SIGINT, &ours, nullptr) == 0;
    }
    start_ = signals_.load();
  }
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
  ~InterruptWatch() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--watches_ == 0 && installed_) ::sigaction(SIGINT, &previous_, nullptr);
  }
  bool interrupted() const { return signals_.load(std::memory_order_relaxed) != start_; }
  // With the GIL: the KeyboardInterrupt (or whatever Python's handler
  // raises) for a stop that a signal asked.
  [[noreturn]] static void Raise() {
    if (PyErr_CheckSignals() == 0) PyErr_SetNone(PyExc_KeyboardInterrupt);  // a thread that is not the main one
    throw py::error_already_set();
  }

 private:
  static void Note(int sig, siginfo_t* info, void* context) {
    signals_.fetch_add(1);
    if (previous_.sa_flags & SA_SIGINFO) {
      previous_.sa_sigaction(sig, info, context);
    } else if (previous_.sa_handler != SIG_DFL && previous_.sa_handler != SIG_IGN) {
      previous_.sa_handler(sig);
    }
  }

  static inline std::mutex mutex_;
  static inline int watches_ = 0;
  static inline bool installed_ = false;
  static inline struct sigaction previous_ {};
  static inline std::atomic<unsigned> signals_{0};
  unsigned start_ = 0;
};

// Runs body(begin, end) over [0, n) in pieces on up to threads threads (0:
// one per core for large arrays), the calling thread among them. False when
// Ctrl-C stopped it (then not every piece ran).
template <typename Body>
bool Parallel(std::size_t n, unsigned threads, Body body) {
  if (threads == 0) threads = n >= (std::size_t{1} << 16) ? convert::UsableCores() : 1;
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(1, n / 4096)));
  constexpr std::size_t kPiece = std::size_t{1} << 15;
  const InterruptWatch watch;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t b; !watch.interrupted() && (b = next.fetch_add(kPiece)) < n;) body(b, std::min(n, b + kPiece));
  };
  std::vector<std::thread> pool;
  try {
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: those that started do it.
  }
  work();
  for (auto& t : pool) t.join();
  return !watch.interrupted();
}

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;
using Bools = py::array_t<bool, py::array::c_style | py::array::forcecast>;
// Inputs read where they lie: one-dimensional float64 (or bool) arrays of any
// stride, a broadcast scalar's stride 0 included, so nothing is copied.
using InDoubles = py::array_t<double, 0>;
using InBools = py::array_t<bool, 0>;

// A point's zone by the arrays' rule: the one given (1 to 60), the
// exception zones, or its longitude's own.
double ZoneOf(int zone, bool exceptions, double latDeg, double lonDeg) {
  return zone > 0 ? zone : exceptions ? geodesy::UTMZoneWithExceptions(latDeg, lonDeg) : geodesy::UTMZoneOfLongitude(lonDeg);
}

template <typename T>
class Strided {
 public:
  explicit Strided(const py::array_t<T, 0>& a)
      : data_(a.data()), step_(a.ndim() == 1 ? a.strides(0) / static_cast<py::ssize_t>(sizeof(T)) : 1) {
    if (a.ndim() > 1) throw py::value_error("the engine takes one-dimensional arrays");
    if (a.ndim() == 1 && a.strides(0) % static_cast<py::ssize_t>(sizeof(T)) != 0) {
      throw py::value_error("arrays of unaligned strides are not taken");
    }
  }
  T operator[](std::size_t i) const { return data_[static_cast<py::ssize_t>(i) * step_]; }

 private:
  const T* data_;
  py::ssize_t step_;
};

void SameSizes(std::initializer_list<std::pair<const char*, py::ssize_t>> sizes) {
  const auto& [first, n] = *sizes.begin();
  for (const auto& [name, size] : sizes) {
    if (size != n) {
      throw py::value_error(std::string(name) + " holds " + std::to_string(size) + " values, " + first + " " +
                            std::to_string(n));
    }
  }
}

py::tuple GeoToUtm(InDoubles lon, InDoubles lat, int zone, bool exceptions, unsigned threads) {
  SameSizes({{"lon", lon.size()}, {"lat", lat.size()}});
  if (zone != 0 && (zone < geodesy::FirstZone || zone > geodesy::LastZone)) {
    throw py::value_error("zone is a whole number from 1 to 60");
  }
  const std::size_t n = static_cast<std::size_t>(lon.size());
  py::array_t<std::int16_t> zones(n);
  Doubles easting(n), northing(n);
  py::array_t<bool> south(n);
  const Strided<double> lo(lon);
  const Strided<double> la(lat);
  std::int16_t* z = zones.mutable_data();
  double* x = easting.mutable_data();
  double* y = northing.mutable_data();
  bool* s = south.mutable_data();
  bool done = false;
  {
    py::gil_scoped_release release;
    done = Parallel(n, threads, [&](std::size_t b, std::size_t e) {
      for (std::size_t i = b; i < e; ++i) {
        // Beyond the globe (and NaN): no zone, no coordinates; check_geo
        // flags them. 180 itself has the zone of the rules (61).
        if (!(std::fabs(lo[i]) <= 180.0) || !(std::fabs(la[i]) <= 90.0)) {
          z[i] = 0;
          x[i] = y[i] = std::nan("");
          s[i] = false;
          continue;
        }
        const double zn = ZoneOf(zone, exceptions, la[i], lo[i]);
        const geodesy::UTMXY u = geodesy::LatLonToUTMXY(geodesy::DegToRad(la[i]), geodesy::DegToRad(geodesy::LongitudeFromMeridian(lo[i], zn)), zn);
        z[i] = static_cast<std::int16_t>(zn);
        x[i] = u.xxx;
        y[i] = u.yyy;
        s[i] = la[i] < 0;
      }
    });
  }
  if (!done) InterruptWatch::Raise();
  return py::make_tuple(zones, easting, northing, south);
}

py::tuple UtmToGeo(InDoubles easting, InDoubles northing, InDoubles zone, InBools south, unsigned threads) {
  SameSizes({{"easting", easting.size()}, {"northing", northing.size()}, {"zone", zone.size()},
             {"south", south.size()}});
  const std::size_t n = static_cast<std::size_t>(easting.size());
  Doubles lon(n), lat(n);
  const Strided<double> x(easting);
  const Strided<double> y(northing);
  const Strided<double> z(zone);
  const Strided<bool> s(south);
  double* lo = lon.mutable_data();
  double* la = lat.mutable_data();
  // A zone is a whole number from 1 to 60, or NaN or 0 (no zone, as
  // geo_to_utm gives an off-globe point: NaN results, so that a round trip
  // keeps every row).
  auto none = [](double zone) { return std::isnan(zone) || zone == 0; };
  for (std::size_t i = 0; i < n; ++i) {
    if (!none(z[i]) && !convert::IsGridZone(z[i])) {
      throw py::value_error("zone " + std::to_string(z[i]) + " (at " + std::to_string(i) +
                            ") is not a whole number from 1 to 60");
    }
  }
  bool done = false;
  {
    py::gil_scoped_release release;
    done = Parallel(n, threads, [&](std::size_t b, std::size_t e) {
      for (std::size_t i = b; i < e; ++i) {
        if (none(z[i])) {
          lo[i] = la[i] = std::nan("");
          continue;
        }
        const geodesy::LatLon g = geodesy::UTMXYToLatLon(x[i], y[i], z[i], s[i]);
        lo[i] = convert::WrittenLongitude(geodesy::RadToDeg(g.lon), x[i], y[i], z[i]);
        la[i] = geodesy::RadToDeg(g.lat);
      }
    });
  }
  if (!done) InterruptWatch::Raise();
  return py::make_tuple(lon, lat);
}

// Finding bit masks per point, bit k for FINDING_KINDS[k].
py::array_t<std::uint8_t> CheckGeo(InDoubles lon, InDoubles lat, unsigned threads) {
  SameSizes({{"lon", lon.size()}, {"lat", lat.size()}});
  const std::size_t n = static_cast<std::size_t>(lon.size());
  py::array_t<std::uint8_t> out(n);
  const Strided<double> lo(lon);
  const Strided<double> la(lat);
  std::uint8_t* m = out.mutable_data();
  bool done = false;
  {
    py::gil_scoped_release release;
    done = Parallel(n, threads, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        convert::GeoFieldRead a, b;
        a.value = lo[i];
        b.value = la[i];
        m[i] = convert::CheckGeoPair(a, b, false, convert::FindingKind::NotANumber).check.kinds;
      }
    });
  }
  if (!done) InterruptWatch::Raise();
  return out;
}

py::array_t<std::uint8_t> CheckUtm(InDoubles easting, InDoubles northing, InDoubles zone, InBools south, unsigned threads) {
  SameSizes({{"easting", easting.size()}, {"northing", northing.size()}, {"zone", zone.size()},
             {"south", south.size()}});
  const std::size_t n = static_cast<std::size_t>(easting.size());
  py::array_t<std::uint8_t> out(n);
  const Strided<double> x(easting);
  const Strided<double> y(northing);
  const Strided<double> z(zone);
  const Strided<bool> s(south);
  std::uint8_t* m = out.mutable_data();
  bool done = false;
  {
    py::gil_scoped_release release;
    done = Parallel(n, threads, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        const geodesy::LatLon g = geodesy::UTMXYToLatLon(x[i], y[i], z[i], s[i]);
        convert::LineCheck c;
        if (!convert::IsGridZone(z[i])) c.add(convert::FindingKind::OutsideUtm, convert::FindingSubject::Zone, z[i]);
        convert::CheckUtmValues(c, x[i], y[i], z[i], geodesy::RadToDeg(g.lat), geodesy::RadToDeg(g.lon));
        m[i] = c.kinds;
      }
    });
  }
  if (!done) InterruptWatch::Raise();
  return out;
}

// A message in the command line's words in Python's: "--decimal-comma" is
// "decimal_comma=".
std::string PythonSpelling(std::string_view m) {
  std::string out;
  for (std::size_t i = 0; i < m.size();) {
    if (m.compare(i, 2, "--") == 0 && i + 2 < m.size() && m[i + 2] >= 'a' && m[i + 2] <= 'z') {
      std::size_t j = i + 2;
      for (; j < m.size() && ((m[j] >= 'a' && m[j] <= 'z') || m[j] == '-' || (m[j] >= '0' && m[j] <= '9')); ++j) {
        out.push_back(m[j] == '-' ? '_' : m[j]);
      }
      out.push_back('=');
      i = j;
    } else {
      out.push_back(m[i++]);
    }
  }
  return out;
}

[[noreturn]] void BadOptions(const std::string& why) { throw py::value_error("tarvola options: " + PythonSpelling(why)); }

// MGRS references of points, in each point's zone (forced, exception or
// own), from its easting and northing as a file writes them; "" outside the
// UTM band or beyond the globe.
py::list ToMgrs(InDoubles lon, InDoubles lat, int digits, int zone, bool exceptions) {
  SameSizes({{"lon", lon.size()}, {"lat", lat.size()}});
  if (digits < 1 || digits > 5) throw py::value_error("digits is 1 to 5");
  py::list out;
  const Strided<double> lo(lon);
  const Strided<double> la(lat);
  for (py::ssize_t i = 0; i < lon.size(); ++i) {
    std::string ref;
    if (std::fabs(lo[i]) <= 180.0 && convert::InUtmBand(la[i])) {
      const double z = ZoneOf(zone, exceptions, la[i], lo[i]);
      const geodesy::UTMXY u = geodesy::LatLonToUTMXY(geodesy::DegToRad(la[i]), geodesy::DegToRad(geodesy::LongitudeFromMeridian(lo[i], z)), z);
      ref = convert::MgrsAsWritten(z, la[i], u.xxx, u.yyy, digits);
    }
    out.append(ref);
  }
  return out;
}

// The points of references (NaN for a text that is no reference).
py::tuple FromMgrs(const std::vector<std::string>& refs, bool centre) {
  const std::size_t n = refs.size();
  Doubles lon(n), lat(n);
  double* lo = lon.mutable_data();
  double* la = lat.mutable_data();
  for (std::size_t i = 0; i < n; ++i) {
    const auto p = geodesy::ReadMgrs(refs[i], centre);
    if (!p) {
      lo[i] = la[i] = std::nan("");
      continue;
    }
    const geodesy::LatLon g = geodesy::UTMXYToLatLon(p->easting, p->northing, p->zone, p->south);
    lo[i] = convert::WrittenLongitude(geodesy::RadToDeg(g.lon), p->easting, p->northing, p->zone);
    la[i] = geodesy::RadToDeg(g.lat);
  }
  return py::make_tuple(lon, lat);
}

// Grid convergence (degrees) and point scale of points in their zones.
py::tuple GridFactorsOf(InDoubles lon, InDoubles lat, int zone, bool exceptions) {
  SameSizes({{"lon", lon.size()}, {"lat", lat.size()}});
  const std::size_t n = static_cast<std::size_t>(lon.size());
  Doubles convergence(n), scale(n);
  const Strided<double> lo(lon);
  const Strided<double> la(lat);
  double* c = convergence.mutable_data();
  double* k = scale.mutable_data();
  for (std::size_t i = 0; i < n; ++i) {
    if (!(std::fabs(lo[i]) <= 180.0) || !(std::fabs(la[i]) <= 90.0)) {
      c[i] = k[i] = std::nan("");
      continue;
    }
    const double z = ZoneOf(zone, exceptions, la[i], lo[i]);
    const geodesy::GridFactors f = geodesy::GridFactorsAt(geodesy::DegToRad(la[i]), geodesy::DegToRad(lo[i]),
                                                          geodesy::UTMCentralMeridian(std::min(z, 60.0)));
    c[i] = f.convergenceDeg;
    k[i] = f.scale;
  }
  return py::make_tuple(convergence, scale);
}

// tarvola-convert's options from Python's keywords: the long option without
// "--", "-" as "_"; True a flag, anything else its value.
convert::RunOptions OptionsOf(const std::string& direction, const py::dict& options, const std::string& file) {
  if (direction != "to-utm" && direction != "to-geo") throw py::value_error("direction is \"to-utm\" or \"to-geo\"");
  convert::RunOptions run;
  run.direction = direction == "to-utm" ? convert::Direction::ToUtm : convert::Direction::ToGeo;
  run.files = {file};
  for (const auto& [key, value] : options) {
    if (value.is_none()) continue;
    const std::string name = py::str(key);
    // comment= takes a list of marks, as --comment given several times.
    if ((py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) && name == "comment") {
      for (const py::handle mark : value) {
        if (const auto wrong = convert::SetRunOption(run, name, py::str(mark).cast<std::string>())) BadOptions(*wrong);
      }
      continue;
    }
    std::string dashed = name;
    std::replace(dashed.begin(), dashed.end(), '_', '-');
    const convert::RunOption* option = convert::FindRunOption(run.direction, dashed);
    // The map is a file the command line writes beside its output; Python
    // callers draw the points they get back.
    if (option == nullptr || dashed.size() == 1 || option->name == "map") {
      std::string names;
      for (const convert::RunOption& o : convert::RunOptionTable(run.direction)) {
        if (o.name == "output" || o.name == "map") continue;  // an argument of its own; the command line's
        std::string keyword(o.name);
        std::replace(keyword.begin(), keyword.end(), '-', '_');
        names += (names.empty() ? "" : ", ") + keyword + "=";
      }
      throw py::type_error("there is no keyword " + name + "= for " + direction + "; the keywords are " + names);
    }
    if (option->flag != nullptr && !py::isinstance<py::bool_>(value)) {
      throw py::type_error(name + "= takes True or False, not " + std::string(py::repr(value)));
    }
    if (option->text != nullptr && py::isinstance<py::bool_>(value)) {
      throw py::type_error(name + "= takes a value, not " + std::string(py::repr(value)));
    }
    std::optional<std::string> text;
    if (py::isinstance<py::bool_>(value)) {
      text = value.cast<bool>() ? "true" : "false";
    } else {
      text = py::str(value).cast<std::string>();
    }
    if (const auto wrong = convert::SetRunOption(run, name, text)) BadOptions(*wrong);
  }
  if (const auto wrong = convert::CheckRunOptions(run)) BadOptions(*wrong);
  return run;
}

// The failure kinds by name, for a program that tells them apart.
const char* FailureKindName(convert::BatchError k) {
  using E = convert::BatchError;
  switch (k) {
    case E::NoFileSelected: return "no-file";
    case E::InputNotRegular: return "input-not-regular";
    case E::InputUnreadable: return "input-unreadable";
    case E::EmptyInput: return "empty-input";
    case E::ZoneNotANumber: return "zone-not-a-number";
    case E::OutputFailed: return "output-failed";
    case E::Cancelled: return "cancelled";
    case E::LineTooLong: return "line-too-long";
    case E::InputChanged: return "input-changed";
    case E::OutOfMemory: return "out-of-memory";
    case E::SameFile: return "same-file";
    case E::OutputReadOnly: return "output-read-only";
    case E::OutputNotRegular: return "output-not-regular";
    case E::ColumnNotInHeader: return "column-not-in-header";
    case E::FieldNamedTwice: return "field-named-twice";
    case E::UnreadableRecord: return "unreadable-record";
    case E::OutOfRangeRecord: return "out-of-range-record";
  }
  return "failed";
}

// A failed run, thrown anywhere (also where the GIL is released) and raised
// as tarvola.TarvolaError, or the class of it that is also the OSError of
// errno, with its kind, path, line and errno (by the translator below).
struct RunFailure {
  std::string message;
  const char* kind;
  std::string path;
  std::uint64_t line;
  int systemError;
};

[[noreturn]] void RaiseFailure(const std::string& message, const char* kind, const std::string& path = {},
                               std::uint64_t line = 0, int systemError = 0) {
  throw RunFailure{message, kind, path, line, systemError};
}

void TranslateRunFailures() {
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const RunFailure& f) {
      py::object make = py::module_::import("tarvola._errors").attr("failure");
      py::object path = py::reinterpret_steal<py::object>(
          PyUnicode_DecodeFSDefaultAndSize(f.path.data(), static_cast<Py_ssize_t>(f.path.size())));
      py::object e = make(f.message, f.kind, path, f.line, f.systemError);
      PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(e.ptr())), e.ptr());
    }
  });
}

// detect=True: the options with what detection finds in the start of fd,
// which is read from its start and left there.
convert::RunOptions WithDetected(const convert::RunOptions& run, int fd, const std::string& name) {
  if (!run.detect) return run;
  convert::Expected<convert::RunOptions, convert::DetectRefusal> detected = run;
  {
    py::gil_scoped_release release;
    ::lseek(fd, 0, SEEK_SET);
    const convert::InputStart head = convert::ReadInputStart(fd);
    ::lseek(fd, 0, SEEK_SET);
    detected = convert::WithDetected(run, name, head);
  }
  if (!detected && detected.error().usage) BadOptions(detected.error().why);
  if (!detected) RaiseFailure(detected.error().why, "no-format", name);
  return *detected;
}

py::list FindingList(const std::vector<convert::Finding>& fs) {
  py::list out;
  for (const convert::Finding& f : fs) {
    out.append(py::make_tuple(f.line, std::string(convert::KindWord(f.kind)), convert::ExplainFinding(f)));
  }
  return out;
}

convert::BatchResult RunFile(const convert::RunOptions& run, const std::string& input, convert::BatchSettings s,
                             std::vector<convert::Finding>& findings) {
  s.threads = *convert::ThreadCount(run.threads);
  s.findings = [&findings](const convert::Finding& f) { findings.push_back(f); };
  // Ctrl-C stops the run as tarvola-convert's does: the earlier output kept,
  // no temporary file left; Raise then gives the KeyboardInterrupt.
  const InterruptWatch watch;
  s.progress = [&watch](std::uint64_t, std::uint64_t, std::uint64_t) { return !watch.interrupted(); };
  s.stopRequested = [&watch] { return watch.interrupted(); };
  const bool toUtm = run.direction == convert::Direction::ToUtm;
  return toUtm ? convert::ConvertFileGeoToUTM(input, convert::GeoToUtmOptions(run), s)
               : convert::ConvertFileUTMToGeo(input, convert::UtmToGeoOptions(run), s);
}

[[noreturn]] void Raise(const convert::BatchFailure& f) {
  // Only an interrupt cancels a run here.
  if (f.kind == convert::BatchError::Cancelled) InterruptWatch::Raise();
  RaiseFailure(convert::DescribeFailure(f), FailureKindName(f.kind), f.path, f.line, f.systemError);
}

// A path with a NUL byte would name another file than it says.
const std::string& CheckedPath(const std::string& path) {
  if (path.find('\0') != std::string::npos) throw py::value_error("embedded null byte in the path");
  return path;
}

// A descriptor that is closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Close(); }
  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// The bytes of a Python object fed to a socket by a thread of its own, so that
// a run reads them as it reads a pipe: nothing is copied ahead of the run, and
// a run that stops early (a line past the limit) stops the copying too.
class BytesFeed {
 public:
  explicit BytesFeed(std::string_view bytes) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error(std::strerror(errno));
    read_ = fds[0];
    thread_ = std::thread([bytes, write = fds[1]] {
      for (const char* p = bytes.data(); p < bytes.data() + bytes.size();) {
        const ssize_t k = ::send(write, p, static_cast<std::size_t>(bytes.data() + bytes.size() - p), MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;  // the run stopped reading
        p += k;
      }
      ::close(write);
    });
  }
  BytesFeed(const BytesFeed&) = delete;
  BytesFeed& operator=(const BytesFeed&) = delete;
  ~BytesFeed() {
    ::close(read_);  // a writer still sending gets EPIPE
    thread_.join();
  }
  int fd() const { return read_; }

 private:
  int read_ = -1;
  std::thread thread_;
};

// What a memory file holds, as a bytes object; a short read raises.
py::bytes MemoryFileBytes(int fd) {
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size < 0) throw std::runtime_error(std::string("The converted bytes cannot be read: ") + std::strerror(errno));
  py::bytes out(nullptr, static_cast<std::size_t>(size));
  char* to = PyBytes_AS_STRING(out.ptr());
  py::gil_scoped_release release;
  for (off_t at = 0; at < size;) {
    const ssize_t n = ::pread(fd, to + at, static_cast<std::size_t>(size - at), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      py::gil_scoped_acquire acquire;
      throw std::runtime_error(std::string("The converted bytes cannot be read: ") +
                               std::strerror(n < 0 ? errno : EIO));
    }
    at += n;
  }
  return out;
}

// The bytes of a whole file in, the converted bytes and the findings out:
// the input read from the object's own buffer, the output an anonymous file
// in memory.
py::tuple ConvertBytes(py::bytes data, const std::string& direction, py::kwargs options) {
  if (options.contains("output")) throw py::value_error("convert_bytes returns its output: output is not an option");
  convert::RunOptions run = OptionsOf(direction, options, "-");
  char* bytes = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(data.ptr(), &bytes, &size) != 0) throw py::error_already_set();
  const std::string_view input(bytes, static_cast<std::size_t>(size));
  if (run.detect) {
    // What detection would read of a pipe: the first bytes, and whether they are all.
    const convert::InputStart head{std::string(input.substr(0, convert::kDetectBytes)),
                                   input.size() < convert::kDetectBytes};
    auto detected = convert::WithDetected(run, "<bytes>", head);
    if (!detected && detected.error().usage) BadOptions(detected.error().why);
    if (!detected) RaiseFailure(detected.error().why, "no-format");
    run = *detected;
  }
  const Descriptor out(::memfd_create("tarvola-out", MFD_CLOEXEC));
  if (out.get() < 0) {
    RaiseFailure(std::string("No memory for the conversion: ") + std::strerror(errno), "out-of-memory", {}, 0, errno);
  }
  std::vector<convert::Finding> findings;
  convert::BatchResult r = convert::Fail(convert::BatchFailure{});
  {
    py::gil_scoped_release release;
    const BytesFeed feed(input);
    convert::BatchSettings s;
    s.inputFd = feed.fd();
    s.outputFd = out.get();
    r = RunFile(run, "<bytes>", s, findings);
  }
  if (!r) {
    convert::BatchFailure f = r.error();
    if (f.path.empty()) f.path = "<output bytes>";
    Raise(f);
  }
  return py::make_tuple(MemoryFileBytes(out.get()), FindingList(findings));
}

// A byte range of a file (whole records) converted into its own output file,
// the bytes moved by the kernel rather than through Python: Dask's blocks.
// A file mapped read-only for one look over it; empty when it cannot be.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      void* map = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (map != MAP_FAILED) {
        data_ = static_cast<const char*>(map);
        size_ = static_cast<std::size_t>(st.st_size);
      }
    }
    opened_ = data_ != nullptr || st.st_size == 0;
    ::close(fd);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile() {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
  }
  bool opened() const { return opened_; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  bool opened_ = false;
};

// The lines of path before byte start (which begins a record).
std::uint64_t LinesBefore(const std::string& path, std::uint64_t start) {
  const MappedFile f(path);
  if (start > f.size()) return 0;
  return convert::CountLineEnds(std::string_view(f.data(), f.size()), 0, static_cast<std::size_t>(start));
}

// Converts bytes [start, end) of path, which begin and end at records, into
// output: the findings, numbered from the range's first line, and the lines
// the range holds.
py::tuple ConvertRange(const std::string& path, std::uint64_t start, std::uint64_t end, const std::string& output,
                       const std::string& direction, py::kwargs options) {
  CheckedPath(path);
  CheckedPath(output);
  const convert::RunOptions run = OptionsOf(direction, options, "-");
  std::vector<convert::Finding> findings;
  convert::BatchResult r = convert::Fail(convert::BatchFailure{});
  {
    py::gil_scoped_release release;
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0 || ::lseek(in, static_cast<off_t>(start), SEEK_SET) < 0) {
      const int err = errno;
      if (in >= 0) ::close(in);
      RaiseFailure("cannot read " + path + ": " + std::strerror(err), "input-unreadable", path, 0, err);
    }
    convert::BatchSettings s;
    s.inputFd = in;
    s.inputLength = end - start;
    s.outputPath = output;
    r = RunFile(run, path, s, findings);
    ::close(in);
  }
  if (!r) {
    // The failure names a line of the whole file, like tarvola-convert's.
    convert::BatchFailure f = r.error();
    if (f.line > 0 && start > 0) {
      py::gil_scoped_release release;
      f.line += LinesBefore(path, start);
    }
    Raise(f);
  }
  return py::make_tuple(FindingList(findings), r->report.lines, r->records, r->threads);
}

// The first record start at or after offset when no quotes are read: the
// first line start, or the end of the file.
std::uint64_t LineStartAt(const std::string& path, std::uint64_t offset) {
  CheckedPath(path);
  py::gil_scoped_release release;
  const MappedFile f(path);
  if (!f.opened()) RaiseFailure("cannot read " + path + ": " + std::strerror(errno), "input-unreadable", path, 0, errno);
  if (offset >= f.size()) return f.size();
  return convert::LineStartAt(std::string_view(f.data(), f.size()), static_cast<std::size_t>(offset));
}

// Where the records of path start for a run with options (the first
// block holds everything before), and the coordinate, zone and hemisphere
// fields that options name in the header, as numbers from 1 (keyword ->
// number), for the blocks after the header.
py::tuple RecordsStart(const std::string& path, const std::string& direction, py::kwargs options) {
  CheckedPath(path);
  const convert::RunOptions run = OptionsOf(direction, options, path);
  const bool toUtm = run.direction == convert::Direction::ToUtm;
  const convert::FileFormat format = *convert::FileFormatOf(run);
  convert::Expected<convert::RecordsStartAt, convert::BatchFailure> start = convert::RecordsStartAt{};
  {
    py::gil_scoped_release release;
    start = convert::RecordsStart(path, run.header, format);
  }
  if (!start) Raise(start.error());
  py::dict columns;
  if (run.header) {
    const convert::RecordSyntax syntax = convert::RecordSyntax::Of(format);
    for (const auto& [key, column] : {std::pair{toUtm ? "lon" : "easting", &format.first},
                                      std::pair{toUtm ? "lat" : "northing", &format.second},
                                      std::pair{"zone_column", &format.zoneColumn},
                                      std::pair{"hemisphere_column", &format.hemisphereColumn},
                                      std::pair{"lat_hemisphere_column", &format.latHemisphereColumn},
                                      std::pair{"lon_hemisphere_column", &format.lonHemisphereColumn}}) {
      std::size_t field = 0;
      // A name the header lacks is left for the first block's run to refuse.
      if (column->set() && convert::ResolveColumn(*column, start->header, syntax, field)) columns[key] = field + 1;
    }
  }
  return py::make_tuple(start->offset, columns);
}

// The output of a run split over byte ranges: refused as a run refuses it,
// created at once, the parts appended in order, committed at the end.
class JoinedOutput {
 public:
  JoinedOutput(const std::string& input, const std::string& output) {
    CheckedPath(input);
    CheckedPath(output);
    auto created = convert::CreateOutputFor(input, output);
    if (!created) Raise(created.error());
    file_ = std::move(*created);
    path_ = output;
  }
  void Append(const std::string& part) {
    convert::SystemStatus done;
    {
      py::gil_scoped_release release;
      const Descriptor fd(::open(part.c_str(), O_RDONLY | O_CLOEXEC));
      done = fd.get() < 0 ? convert::SystemStatus(convert::Fail(errno)) : Live().Append(fd.get());
    }
    if (!done) Fail(done.error());
  }
  void Commit() {
    convert::SystemStatus done;
    {
      py::gil_scoped_release release;
      done = Live().Commit();
    }
    file_.reset();
    if (!done) Fail(done.error());
  }
  void Discard() {
    if (file_) file_->Discard();
    file_.reset();
  }

 private:
  convert::OutputFile& Live() {
    if (!file_) throw std::runtime_error("the output is already committed or discarded");
    return *file_;
  }
  [[noreturn]] void Fail(int systemError) {
    Discard();
    Raise(convert::BatchFailure{.kind = convert::BatchError::OutputFailed, .path = path_, .outputPath = path_,
                                .systemError = systemError});
  }

  std::unique_ptr<convert::OutputFile> file_;
  std::string path_;
};

py::dict ConvertFile(const std::string& path, const std::string& direction, std::optional<std::string> output,
                     py::kwargs options) {
  CheckedPath(path);
  if (output) CheckedPath(*output);
  convert::RunOptions run = OptionsOf(direction, options, path);
  if (run.detect) {
    // A file that cannot be opened fails in the run, with the run's words.
    if (const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
      try {
        run = WithDetected(run, fd, convert::PrintableName(path));
      } catch (...) {
        ::close(fd);
        throw;
      }
      ::close(fd);
    }
  }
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

// For each offset, the first record start at or after it (UINT64_MAX:
// none), and the lines of the file before that start, as the core's record
// walk has them (quotes, comments and the delimiter of options).
std::vector<std::pair<std::uint64_t, std::uint64_t>> RecordStarts(const std::string& path,
                                                                 std::vector<std::uint64_t> offsets,
                                                                 const std::string& direction, py::kwargs options) {
  CheckedPath(path);
  std::sort(offsets.begin(), offsets.end());
  const convert::RunOptions run = OptionsOf(direction, options, path);
  const convert::FileFormat format = *convert::FileFormatOf(run);
  py::gil_scoped_release release;
  const MappedFile file(path);
  if (!file.opened()) {
    RaiseFailure("cannot read " + path + ": " + std::strerror(errno), "input-unreadable", path, 0, errno);
  }
  if (file.data()) ::madvise(const_cast<char*>(file.data()), file.size(), MADV_SEQUENTIAL);
  auto starts = convert::RecordStartsAt(std::string_view(file.data(), file.size()), offsets,
                                        convert::RecordSyntax::Of(format));
  for (auto& [start, lines] : starts) {
    if (start == file.size()) start = UINT64_MAX;
  }
  return starts;
}

}  // namespace

PYBIND11_MODULE(_tarvola, m) {
  TranslateRunFailures();
  m.attr("__version__") = TARVOLA_VERSION;
  m.doc() = "The Tarvola engine: WGS84 longitude/latitude to and from UTM, bit for bit.";
  m.def("_geo_to_utm", &GeoToUtm, py::arg("lon"), py::arg("lat"), py::arg("zone"), py::arg("exceptions"),
        py::arg("threads"));
  m.def("_utm_to_geo", &UtmToGeo, py::arg("easting"), py::arg("northing"), py::arg("zone"), py::arg("south"),
        py::arg("threads"));
  m.def("_to_mgrs", &ToMgrs, py::arg("lon"), py::arg("lat"), py::arg("digits"), py::arg("zone"), py::arg("exceptions"));
  m.def("_from_mgrs", &FromMgrs, py::arg("refs"), py::arg("centre"));
  m.def("_grid_factors", &GridFactorsOf, py::arg("lon"), py::arg("lat"), py::arg("zone"), py::arg("exceptions"));
  m.def("_check_geo", &CheckGeo, py::arg("lon"), py::arg("lat"), py::arg("threads"));
  m.def("_check_utm", &CheckUtm, py::arg("easting"), py::arg("northing"), py::arg("zone"), py::arg("south"),
        py::arg("threads"));
  m.def("convert_bytes", &ConvertBytes, py::arg("data"), py::arg("direction"),
        "The bytes of a whole file converted as tarvola-convert converts it; returns (bytes, findings).");
  m.def("convert_file", &ConvertFile, py::arg("path"), py::arg("direction"), py::arg("output") = py::none(),
        "Converts a file atomically as tarvola-convert does; returns the summary.");
  m.def("_convert_range", &ConvertRange, py::arg("path"), py::arg("start"), py::arg("end"), py::arg("output"),
        py::arg("direction"));
  m.def("_records_start", &RecordsStart, py::arg("path"), py::arg("direction"));
  py::class_<JoinedOutput>(m, "_JoinedOutput")
      .def(py::init<const std::string&, const std::string&>(), py::arg("input"), py::arg("output"))
      .def("append", &JoinedOutput::Append, py::arg("part"))
      .def("commit", &JoinedOutput::Commit)
      .def("discard", &JoinedOutput::Discard);
  m.def("_line_start_at", &LineStartAt, py::arg("path"), py::arg("offset"));
  m.def("_record_starts", &RecordStarts, py::arg("path"), py::arg("offsets"), py::arg("direction"));
  py::list kinds;
  for (std::size_t k = 0; k < convert::kFindingKinds; ++k) {
    kinds.append(std::string(convert::KindWord(static_cast<convert::FindingKind>(k))));
  }
  m.attr("FINDING_KINDS") = py::tuple(kinds);
}
