// The two whole-file commands. Both stream the input in large blocks, convert
// the blocks (on a pool of threads for large inputs) and write the output in
// input order to a temporary file that replaces the derived output name only
// when the whole run has succeeded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/model/expected.h"
#include "convert/model/file_format.h"
#include "convert/run/output_file.h"
#include "convert/model/findings.h"

namespace tarvola::convert {

// Texts here are bytes as the files hold them (the single-byte code page);
// zoneText and decimalSeparator are UTF-8, as the window's boxes give them.
struct GeoToUTMFileOptions {
  bool ignoreFirstRow = false;  // the first line is a header, copied after "zone,"
  bool skipLead = false;        // each record starts with a lead field (point number)
  bool latFirst = false;        // latitude comes before longitude
  bool dms = false;             // coordinates are degree-minute-second texts
  FileFormat format;            // how the records are read and written
};

struct UTMToGeoFileOptions {
  bool ignoreFirstRow = false;
  bool skipLead = false;
  bool northFirst = false;   // northing comes before easting
  bool dms = false;          // write degree-minute-second texts
  std::string zoneText;      // the zone box, in the locale number form (UTF-8)
  std::string decimalSeparator = ".";  // UTF-8
  bool south = false;        // northings carry the southern false northing
  FileFormat format;         // how the records are read and written; form Dms: write DMS texts
};

// Called between blocks with the input bytes read so far, the input size (0
// when unknown: a pipe) and the records written so far; returning false stops
// the run as cancelled.
using Progress = std::function<bool(std::uint64_t done, std::uint64_t total, std::uint64_t records)>;

// How a run is carried out; the defaults are what the window uses.
struct BatchSettings {
  OutputFileSystem* files = nullptr;  // nullptr: the disk
  // 0: one per core for inputs of several MB. Never more than one per core,
  // nor more than the input has blocks.
  unsigned threads = 0;
  std::size_t blockSize = 0;          // bytes per block, 0: the default
  Progress progress;
  // Where the output goes instead of the derived name (still atomically).
  std::string outputPath;
  // A descriptor to read instead of opening the input path (standard input;
  // the path then only names it), and one to stream the output to, in input
  // order, instead of a file (nothing is replaced, no temporary file).
  int inputFd = -1;
  int outputFd = -1;
  // With inputFd: at most this many bytes are read from it (0: to its end),
  // so that a byte range of a file converts as a file of its own.
  std::uint64_t inputLength = 0;
  // Told of every finding of the run report in input order (line 0, the run's
  // zone, first); the counts come in the summary either way.
  FindingSink findings;
  // At most this many findings reach the sink (the counts stay exact).
  std::uint64_t findingLimit = UINT64_MAX;
  // Where each record's point goes, in input order, for a map of the run
  // (to-utm as read, to-geo as converted); nullptr: nowhere.
  std::vector<RunPoint>* points = nullptr;
  // Called once every record has been converted and written, before the
  // output is put in place (which waits on the disk): a map of the points
  // can be drawn meanwhile.
  std::function<void()> converted;
  // false: no report at all, not even counts; only for measuring its cost.
  bool checkLines = true;
  // Asked while the run waits on a pipe or a terminal (standard input, or an
  // output whose reader is slow), a few times a second: true stops the run
  // as cancelled. For a stop asked by a signal, which may not interrupt the
  // wait.
  std::function<bool()> stopRequested;
  // Tests: called before each thread is started; throwing std::system_error
  // stands for a system that refuses more threads.
  std::function<void()> beforeThreadStart;
};

// What stopped a run. The caller words it for its user.
enum class BatchError {
  NoFileSelected,   // the input path is empty
  InputNotRegular,  // a folder (systemError EISDIR), a device, a FIFO...
  InputUnreadable,  // cannot be opened or read (systemError)
  EmptyInput,       // empty while its first row is to be kept as the header
  ZoneNotANumber,   // the zone text is not a number and there are records
  OutputFailed,     // the output could not be written (systemError)
  Cancelled,        // the progress callback said stop
  LineTooLong,      // a line (line) longer than the run takes
  InputChanged,     // the input shrank while it was read
  OutOfMemory,      // the system had no memory left for the run
  SameFile,         // the output name leads to the input itself
  OutputReadOnly,   // the earlier output is read-only: the user keeps it so
  OutputNotRegular, // the output name holds a device, a FIFO or a folder: never replaced
  ColumnNotInHeader,// a coordinate field named by a name the header lacks (detail)
  FieldNamedTwice,  // one field named for two coordinates, or a coordinate and its zone (detail)
  UnreadableRecord, // a record that cannot be read, with BadLines::Stop (line)
  OutOfRangeRecord, // a record whose coordinates or zone are out of range, with --out-of-range stop (line)
};

struct BatchFailure {
  BatchError kind = BatchError::NoFileSelected;
  std::string path = {};        // the file concerned: the input, or the output for OutputFailed and Cancelled
  std::string outputPath = {};  // the derived output name, once known
  int systemError = 0;     // errno, where the system refused
  std::uint64_t line = 0;  // the line concerned (LineTooLong), from 1
  // An output streamed to a descriptor (OutputFailed, Cancelled): how many
  // bytes it had been given before the run stopped.
  std::optional<std::uint64_t> streamed = {};
  std::string detail = {};  // ColumnNotInHeader: the name and the header's fields; FieldNamedTwice: which
};

struct BatchSummary {
  std::string outputPath;    // the derived output name
  std::uint64_t records = 0; // output lines written after the header
  unsigned threads = 1;      // threads that converted
  ReportCounts report;       // the lines that need a look
};

using BatchResult = Expected<BatchSummary, BatchFailure>;

// Where a file's records start for a run that reads it with format: past
// the byte order mark, the skipped records, the comments before the header
// and the header (ignoreFirstRow), which it gives. A run split over byte
// ranges of a file starts its second range no earlier.
struct RecordsStartAt {
  std::uint64_t offset = 0;
  std::string header;
};
Expected<RecordsStartAt, BatchFailure> RecordsStart(const std::string& inputPath, bool ignoreFirstRow,
                                                    const FileFormat& format);

// The output of a run written outside the run (the parts of a run split
// over byte ranges, joined): refused as a run refuses it (the input itself,
// also through a link; a device, a pipe or a folder; a read-only file), else
// created as a run creates it, to be committed once complete.
Expected<std::unique_ptr<OutputFile>, BatchFailure> CreateOutputFor(const std::string& inputPath,
                                                                    const std::string& outputPath);

BatchResult ConvertFileGeoToUTM(const std::string& inputPath, const GeoToUTMFileOptions& options,
                                const BatchSettings& settings = {});
BatchResult ConvertFileUTMToGeo(const std::string& inputPath, const UTMToGeoFileOptions& options,
                                const BatchSettings& settings = {});

}  // namespace tarvola::convert
