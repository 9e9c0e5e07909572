/*
 * Reads a binned coastline file through netCDF and turns its arrays into polylines in degrees.
 * LoadCoastArrays obtains the library's function table, opens the file, fills a CoastArrays and
 * accepts it only if CoastLines can work with it. LoadCoastline goes through the same steps and
 * keeps the lines. Failures are reported as a false return with a sentence saying why. The
 * function table is shared by the whole process and must be seen as loaded before any pointer in
 * it is called.
 */
#include "coast/coastline.h"

#include <dlfcn.h>
#include <netcdf.h>

#include <cstdint>
#include <type_traits>

namespace tarvola::coast {
namespace {

// The netCDF library, loaded when a map first needs it: linked in, it and
// the HDF5 and network libraries behind it would be loaded by every run of
// the programs (some 45 libraries, about 10 ms at each start), for a map that
// most runs never draw.
struct NetCdf {
  // decltype takes each signature from netcdf.h without evaluating the name, so these members
  // create no link-time reference to the library.
  decltype(&nc_open) open = nullptr;
  decltype(&nc_close) close = nullptr;
  decltype(&nc_strerror) strerror = nullptr;
  decltype(&nc_inq_varid) inqVarid = nullptr;
  decltype(&nc_inq_varndims) inqVarndims = nullptr;
  decltype(&nc_inq_vardimid) inqVardimid = nullptr;
  decltype(&nc_inq_dimlen) inqDimlen = nullptr;
  decltype(&nc_get_var_int) getVarInt = nullptr;
  decltype(&nc_get_var_short) getVarShort = nullptr;
  decltype(&nc_get_var_schar) getVarSchar = nullptr;
  // True only when every pointer above was found.
  bool loaded = false;

  // The static local runs Load once, even with several threads asking at the same time. A failed
  // load is remembered too, so it is not tried again in this process.
  static const NetCdf& Get() {
    static const NetCdf lib = Load();
    return lib;
  }

 private:
  static NetCdf Load() {
    NetCdf n;
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call. The handle is not
    // closed, because the pointers taken from it must stay valid until the process ends.
    void* handle = ::dlopen(TARVOLA_NETCDF_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return n;
    auto get = [handle](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(handle, name));
      return fn != nullptr;
    };
    // The chain stops at the first missing name and leaves the later pointers null.
    n.loaded = get(n.open, "nc_open") && get(n.close, "nc_close") && get(n.strerror, "nc_strerror") &&
               get(n.inqVarid, "nc_inq_varid") && get(n.inqVarndims, "nc_inq_varndims") &&
               get(n.inqVardimid, "nc_inq_vardimid") && get(n.inqDimlen, "nc_inq_dimlen") &&
               get(n.getVarInt, "nc_get_var_int") && get(n.getVarShort, "nc_get_var_short") &&
               get(n.getVarSchar, "nc_get_var_schar");
    return n;
  }
};

// Closes the file on every way out.
class NcFile {
 public:
  NcFile(const NetCdf& nc, const std::string& path) : nc_(nc) { status_ = nc_.open(path.c_str(), NC_NOWRITE, &id_); }
  ~NcFile() {
    // A failed open gives no id to close.
    if (status_ == NC_NOERR) nc_.close(id_);
  }
  // A copy would close the same id a second time.
  NcFile(const NcFile&) = delete;
  NcFile& operator=(const NcFile&) = delete;
  int status() const { return status_; }

  bool Int(const char* name, int& value) const {
    int var;
    return nc_.inqVarid(id_, name, &var) == NC_NOERR && nc_.getVarInt(id_, var, &value) == NC_NOERR;
  }
  // The whole variable, which must hold exactly count values.
  template <typename T>
  bool Values(const char* name, std::size_t count, std::vector<T>& out) const {
    // The dimension count is checked first because nc_inq_vardimid writes one id per dimension,
    // and dim has room for one.
    int var, dims;
    if (nc_.inqVarid(id_, name, &var) != NC_NOERR || nc_.inqVarndims(id_, var, &dims) != NC_NOERR || dims != 1) {
      return false;
    }
    int dim;
    std::size_t length;
    if (nc_.inqVardimid(id_, var, &dim) != NC_NOERR || nc_.inqDimlen(id_, dim, &length) != NC_NOERR ||
        length != count) {
      return false;
    }
    // The library writes as many values as the variable holds; the length was matched to count
    // above, so they fit.
    out.resize(count);
    if (count == 0) return true;
    // The getter is chosen by element size. Unsigned 16-bit elements are filled through the short
    // getter, which keeps the bits: a stored -1 becomes 65535.
    if constexpr (sizeof(T) == 1) {
      return nc_.getVarSchar(id_, var, reinterpret_cast<signed char*>(out.data())) == NC_NOERR;
    } else if constexpr (sizeof(T) == 2) {
      return nc_.getVarShort(id_, var, reinterpret_cast<short*>(out.data())) == NC_NOERR;
    } else {
      return nc_.getVarInt(id_, var, out.data()) == NC_NOERR;
    }
  }

 private:
  const NetCdf& nc_;
  int id_ = -1;
  int status_ = NC_NOERR;
};

}  // namespace

bool LoadCoastArrays(const std::string& path, CoastArrays& a, std::string& why) {
  const NetCdf& nc = NetCdf::Get();
  if (!nc.loaded) {
    why = "no coastline data (the netCDF library " TARVOLA_NETCDF_SONAME " cannot be loaded)";
    return false;
  }
  const NcFile file(nc, path);
  if (file.status() != NC_NOERR) {
    why = "no coastline data (" + path + ": " + nc.strerror(file.status()) + ")";
    return false;
  }
  // The order matters: the counts are read and their signs checked before they are cast to
  // std::size_t as the expected array lengths.
  const bool read =
      file.Int("Bin_size_in_minutes", a.binMinutes) && file.Int("N_bins_in_360_longitude_range", a.perRow) &&
      file.Int("N_bins_in_180_degree_latitude_range", a.rows) && file.Int("N_bins_in_file", a.bins) &&
      file.Int("N_segments_in_file", a.segments) && file.Int("N_points_in_file", a.points) && a.bins > 0 &&
      a.segments >= 0 && a.points >= 0 &&
      file.Values("Id_of_first_segment_in_a_bin", static_cast<std::size_t>(a.bins), a.firstSegment) &&
      file.Values("N_segments_in_a_bin", static_cast<std::size_t>(a.bins), a.segmentsInBin) &&
      file.Values("Embedded_node_levels_in_a_bin", static_cast<std::size_t>(a.bins), a.nodeLevels) &&
      file.Values("Embedded_npts_levels_exit_entry_for_a_segment", static_cast<std::size_t>(a.segments), a.segmentInfo) &&
      file.Values("Id_of_first_point_in_a_segment", static_cast<std::size_t>(a.segments), a.firstPoint) &&
      file.Values("Embedded_ANT_flag", static_cast<std::size_t>(a.segments), a.antarctic) &&
      file.Values("Relative_longitude_from_SW_corner_of_bin", static_cast<std::size_t>(a.points), a.dx) &&
      file.Values("Relative_latitude_from_SW_corner_of_bin", static_cast<std::size_t>(a.points), a.dy);
  Coastline checked;
  // The lines built here are thrown away; the call serves as the consistency check that callers
  // using the arrays directly depend on.
  if (!read || !CoastLines(a, checked)) {
    why = "no coastline data (" + path + " is not a GSHHG bin file)";
    return false;
  }
  return true;
}

Coastline LoadCoastline(const std::string& path) {
  Coastline coast;
  CoastArrays a;
  if (!LoadCoastArrays(path, a, coast.missing) || !CoastLines(a, coast)) {
    // The reason is copied out first, since resetting coast clears it.
    const std::string why = coast.missing;
    coast = Coastline{};
    coast.missing = why;
  }
  return coast;
}

bool CoastLines(const CoastArrays& a, Coastline& coast) {
  using I = std::int64_t;
  // Signed 64-bit lengths compare directly with the int counts, and the perRow * rows product is
  // widened likewise so that it cannot overflow.
  const auto length = [](const auto& v) { return static_cast<I>(v.size()); };
  // The declared counts, against each other and the arrays.
  if (a.binMinutes <= 0 || a.binMinutes > 180 * 60 || a.perRow <= 0 || a.rows <= 0 || a.bins <= 0 ||
      static_cast<I>(a.perRow) * a.rows != a.bins || length(a.firstSegment) != a.bins || length(a.segmentsInBin) != a.bins ||
      a.segments < 0 || length(a.segmentInfo) != a.segments || length(a.firstPoint) != a.segments || a.points < 0 ||
      length(a.dx) != a.points || length(a.dy) != a.points ||
      (!a.nodeLevels.empty() && length(a.nodeLevels) != a.bins) ||
      (!a.antarctic.empty() && length(a.antarctic) != a.segments)) {
    // Nothing in coast has been touched yet. Empty nodeLevels or antarctic arrays pass, as the
    // lines do not need them.
    return false;
  }
  coast.bins = a.bins;
  coast.segments = a.segments;
  coast.points = a.points;
  const double size = a.binMinutes / 60.0;
  for (I bin = 0; bin < a.bins; ++bin) {
    const std::size_t b = static_cast<std::size_t>(bin);
    // Bins east of 180 degrees are shifted whole, so that none of their lines
    // jumps across the map.
    double west = static_cast<double>(bin % a.perRow) * size;
    if (west >= 180.0) west -= 360.0;
    // Rows count down from the north pole: with 20-degree bins, 18 to a row, bin 20 is in row 1
    // and column 2, so west is 40 and south is 90 - 2 * 20 = 50.
    const double south = 90.0 - static_cast<double>(bin / a.perRow + 1) * size;
    const I n = static_cast<std::uint16_t>(a.segmentsInBin[b]);
    const I firstSegment = a.firstSegment[b];
    // A negative first segment ends the loop at once, and a range running past the last segment is
    // cut short there.
    for (I s = firstSegment; s >= 0 && s < firstSegment + n && s < a.segments; ++s) {
      // The point count sits above the segment's level, exit and entry bits.
      const I count = static_cast<I>(static_cast<std::uint32_t>(a.segmentInfo[static_cast<std::size_t>(s)]) >> 9);
      const I first = a.firstPoint[static_cast<std::size_t>(s)];
      // A segment that is too short or points outside the arrays is skipped alone; the rest still
      // load. With first 10 and count 3, a.points must be at least 13.
      if (first < 0 || count < 2 || first + count > a.points) continue;
      std::vector<LonLat> line;
      line.reserve(static_cast<std::size_t>(count));
      for (I k = first; k < first + count; ++k) {
        const std::size_t at = static_cast<std::size_t>(k);
        // Offset 0 is the bin's west or south side and 65535 the opposite one; in a 20-degree bin,
        // 13107 is 4 degrees.
        line.push_back({west + a.dx[at] * size / 65535.0, south + a.dy[at] * size / 65535.0});
      }
      coast.lines.push_back(std::move(line));
    }
  }
  return true;
}

}  // namespace tarvola::coast
