// The two whole-file commands. Both stream the input in large blocks, convert
// the blocks (on a pool of threads for large inputs) and write the output in
// input order to a temporary file that replaces the derived output name only
// when the whole run has succeeded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "convert/output_file.h"

namespace tarvola::convert {

struct GeoToUTMFileOptions {
  bool ignoreFirstRow = false;  // the first line is a header, copied after "zone,"
  bool skipLead = false;        // each record starts with a lead field (point number)
  bool latFirst = false;        // latitude comes before longitude
  bool dms = false;             // coordinates are degree-minute-second texts
};

struct UTMToGeoFileOptions {
  bool ignoreFirstRow = false;
  bool skipLead = false;
  bool northFirst = false;   // northing comes before easting
  bool dms = false;          // write degree-minute-second texts
  std::string zoneText;      // the zone box, in the locale number form
  std::string decimalSeparator = ".";
  bool south = false;        // northings carry the southern false northing
};

// How a run is carried out; the defaults are what the window uses.
struct BatchSettings {
  OutputFileSystem* files = nullptr;  // nullptr: the disk
  unsigned threads = 0;               // 0: one per core for inputs of several MB
  std::size_t blockSize = 0;          // bytes per block, 0: the default
  // Called between blocks with the input bytes read so far and the input size;
  // returning false stops the run as cancelled.
  std::function<bool(std::uint64_t done, std::uint64_t total)> progress;
};

enum class BatchError {
  None,
  NoFileSelected,
  InputNotRegular,
  InputUnreadable,
  EmptyInput,
  ZoneNotANumber,
  OutputFailed,
  Cancelled,
};

struct BatchResult {
  BatchError error = BatchError::None;
  std::string message;         // for the user when error is set
  std::string outputPath;      // the derived output name (set once known)
  std::uint64_t records = 0;   // output lines written after the header
  unsigned threads = 1;        // threads that converted
  bool ok() const { return error == BatchError::None; }
};

BatchResult ConvertFileGeoToUTM(const std::string& inputPath, const GeoToUTMFileOptions& options,
                                const BatchSettings& settings = {});
BatchResult ConvertFileUTMToGeo(const std::string& inputPath, const UTMToGeoFileOptions& options,
                                const BatchSettings& settings = {});

}  // namespace tarvola::convert
