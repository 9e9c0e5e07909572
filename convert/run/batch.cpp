// The file walk shared by both directions: name the output, open the input,
// read its head (byte order mark and header), tally the report, check the
// output target, choose the threads, then stream the records through the
// block pipeline into an output that replaces the derived name only when
// everything has succeeded.
#include "convert/run/batch.h"
#include "convert/run/cores.h"
#include "coast/land.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <tuple>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "convert/point/formatted_line.h"
#include "convert/run/input_file.h"
#include "convert/run/pipeline.h"
#include "convert/read/record.h"
#include "convert/read/record_syntax.h"
#include "textformat/number_text.h"

namespace tarvola::convert {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kDefaultBlockSize = std::size_t{1} << 19;
// Below this size the thread start-up costs more than it saves.
constexpr std::uint64_t kParallelThreshold = std::uint64_t{4} << 20;

struct RunPlan {
  std::string_view suffix;
  bool ignoreFirstRow;
  const FileFormat& format;
};

// What is known of the input before any output exists.
struct InputStart {
  bool hasRecords;  // a line follows the header (or the input has one at all)
  std::string_view header;
};

// How a run converts and checks its records.
struct RunFormat {
  BlockConverter convert;
  std::function<KindSet(std::string_view line)> check;  // the kinds of a record line
  std::function<void(std::string_view line, std::uint64_t number, const FindingSink&)> describe;
  std::optional<Finding> runFinding;  // about the run as a whole (line 0)
  // With a format: the output's header line for the input's, and the kinds
  // that stop the run (BadLines::Stop).
  std::function<std::string(std::string_view header, bool rename)> header;
  KindSet stopKinds = 0;
  // With --out-of-range stop: whether a flagged record stops the run.
  std::function<bool(std::string_view record)> stopsOutOfRange;
  // With a format: the point of a record as the run maps it.
  std::function<bool(std::string_view record, RunPoint& point)> mapPoint;
};

// The input read up to its first record: the byte order mark and the header
// settled, buf[start, ...) the records read so far.
struct InputHead {
  std::string buf;
  bool eof = false;
  bool bom = false;
  std::size_t start = 0;
  std::string header;
  std::vector<std::string> copied;  // skipped and comment records before the header (formats)
  std::uint64_t lines = 0;          // the input lines these and the header take (formats)
  std::uint64_t headerLine = 1;     // the input line the header starts on
};

// Reads until a byte order mark can be told from the text, notes it, and
// starts the head after it.
template <typename ReadSome>
BatchStatus ReadByteOrderMark(InputHead& h, ReadSome& readSome) {
  while (!h.eof && h.buf.size() < kByteOrderMark.size()) {
    if (auto r = readSome(); !r) return r;
  }
  h.bom = std::string_view(h.buf).substr(0, kByteOrderMark.size()) == kByteOrderMark;
  h.start = h.bom ? kByteOrderMark.size() : 0;
  return {};
}

// The head of an input read with a format: the records to skip, the comment
// records before the header, and the header itself (a record, which may span
// lines with quotes).
Expected<InputHead, BatchFailure> ReadFormattedHead(InputFile& input, const std::string& inputPath,
                                                    bool ignoreFirstRow, const FileFormat& format,
                                                    std::size_t blockSize) {
  InputHead h;
  const RecordSyntax syntax = RecordSyntax::Of(format);
  auto readSome = [&]() { return input.ReadMore(h.buf, std::max<std::size_t>(blockSize, 4096), h.eof); };
  if (auto r = ReadByteOrderMark(h, readSome); !r) return Fail(r.error());
  // The next whole record from start, reading on as needed; false at the end.
  auto nextRecord = [&](RecordEnd& end) -> Expected<bool, BatchFailure> {
    for (;;) {
      if (h.start >= h.buf.size() && h.eof) return false;
      if (h.start < h.buf.size()) {
        const bool found = FindRecordEnd(h.buf, h.start, syntax, h.eof, end);
        // A CR at the end of what was read may still be followed by an LF.
        const bool openCr = found && end.next == h.buf.size() && h.buf.back() == '\r' && !h.eof;
        if ((found && !openCr) || h.eof) {
          if (end.textEnd - h.start > kMaxLineBytes) {
            return Fail(BatchFailure{.kind = BatchError::LineTooLong, .path = inputPath, .line = h.lines + 1});
          }
          return true;
        }
        if (h.buf.size() - h.start > kMaxLineBytes + 2) {
          return Fail(BatchFailure{.kind = BatchError::LineTooLong, .path = inputPath, .line = h.lines + 1});
        }
      }
      if (auto r = readSome(); !r) return Fail(r.error());
    }
  };
  RecordEnd end;
  bool headerRead = false;  // an empty first line is a header too
  for (std::size_t skipped = 0;;) {
    auto more = nextRecord(end);
    if (!more) return Fail(more.error());
    if (!*more) break;
    const std::string_view record(h.buf.data() + h.start, end.textEnd - h.start);
    const bool copy = skipped < format.skip || IsCommentRecord(record, format.comment);
    if (!copy && !ignoreFirstRow) break;
    if (!copy) h.headerLine = h.lines + 1;
    h.lines += RecordLines(end, record);
    if (copy) {
      ++skipped;
      h.copied.emplace_back(record);
    } else {
      h.header.assign(record);
      headerRead = true;
    }
    h.start = end.next;
    if (!copy) break;
  }
  if (ignoreFirstRow && !headerRead) {
    return Fail(BatchFailure{.kind = BatchError::EmptyInput, .path = inputPath});
  }
  while (!h.eof && h.buf.size() == h.start) {
    if (auto r = readSome(); !r) return Fail(r.error());
  }
  return h;
}

// The run report's counts, and the findings told to the caller's sink up to
// its limit (past it only the counts are kept).
class ReportTally {
 public:
  explicit ReportTally(const BatchSettings& settings) : settings_(settings) {
    if (settings.findings) {
      sink_ = [this](const Finding& f) {
        if (told_++ < settings_.findingLimit) settings_.findings(f);
      };
    }
  }
  ReportTally(const ReportTally&) = delete;
  ReportTally& operator=(const ReportTally&) = delete;

  void Run(const Finding& f) {
    if (f.subject == FindingSubject::Zone) {
      counts_.runZone = f.text;
    } else {
      Count(Bit(f.kind));
    }
    if (sink_) sink_(f);
  }
  void Header(const std::string& header, std::uint64_t line) {
    Count(Bit(FindingKind::HeaderIsData));
    ++counts_.flaggedLines;
    if (sink_) {
      Finding f;
      f.line = line;
      f.kind = FindingKind::HeaderIsData;
      SetFindingText(f, header);
      sink_(f);
    }
  }
  void Line(const RunFormat& format, std::string_view line, std::uint64_t number, KindSet kinds) {
    Count(kinds);
    ++counts_.flaggedLines;
    if (sink_ && told_ < settings_.findingLimit) format.describe(line, number, sink_);
  }
  ReportCounts counts(std::uint64_t lines, std::uint64_t records, std::uint64_t southern) const {
    ReportCounts c = counts_;
    c.lines = lines;
    c.southernUnrecorded = southern;
    if (!c.runZone.empty()) c.runZoneRecords = records;
    return c;
  }

 private:
  void Count(KindSet kinds) {
    for (std::size_t k = 0; k < kFindingKinds; ++k) counts_.byKind[k] += (kinds >> k) & 1u;
  }

  const BatchSettings& settings_;
  FindingSink sink_;
  std::uint64_t told_ = 0;
  ReportCounts counts_;
};

// What stands under the output name: the input itself (through a link), an
// earlier output the user made read-only, or anything but a regular file (a
// device or a FIFO would be renamed away and replaced) is not replaced.
std::optional<BatchFailure> CheckOutputTarget(const std::string& outputPath, const InputFile& input) {
  struct stat earlier {};
  if (::stat(outputPath.c_str(), &earlier) != 0) return std::nullopt;
  if (input.IsFile(earlier.st_dev, earlier.st_ino)) {
    return BatchFailure{.kind = BatchError::SameFile, .path = outputPath};
  }
  if (!S_ISREG(earlier.st_mode)) {
    return BatchFailure{
        .kind = BatchError::OutputNotRegular, .path = outputPath, .systemError = S_ISDIR(earlier.st_mode) ? EISDIR : 0};
  }
  if ((earlier.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return BatchFailure{.kind = BatchError::OutputReadOnly, .path = outputPath};
  }
  return std::nullopt;
}

// How many threads the address space leaves room for: unlimited, all of
// them. Under a limit (ulimit -v) each thread's stack counts, and the
// allocator is kept from giving every thread an arena of its own (64 MiB of
// address space each), which would fail the run for want of address space,
// not of memory.
unsigned ThreadsTheAddressSpaceHolds() {
  struct rlimit as {};
  if (::getrlimit(RLIMIT_AS, &as) != 0 || as.rlim_cur == RLIM_INFINITY) return UINT_MAX;
#if defined(__GLIBC__)
  ::mallopt(M_ARENA_MAX, 2);
#endif
  std::uint64_t usedPages = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    unsigned long long pages = 0;
    if (std::fscanf(f, "%llu", &pages) == 1) usedPages = pages;
    std::fclose(f);
  }
  const std::uint64_t used = usedPages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  struct rlimit stack {};
  const std::uint64_t stackBytes =
      ::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY ? stack.rlim_cur : 8u << 20;
  // Head room for the blocks in flight and the longest line.
  const std::uint64_t reserve = std::uint64_t{256} << 20;
  const std::uint64_t limit = as.rlim_cur;
  if (limit <= used + reserve) return 1;
  return static_cast<unsigned>(
      std::clamp<std::uint64_t>((limit - used - reserve) / (stackBytes + (std::uint64_t{16} << 20)), 1, UINT_MAX));
}

// One thread per core at most, and no more than the input has blocks (a
// pipe's size is not known: it may be large); fewer where the address space
// is limited, since every thread reserves its own stack and allocator arena.
unsigned ChooseThreads(const BatchSettings& settings, const InputFile& input, std::size_t blockSize) {
  const unsigned cores = UsableCores();
  unsigned threads = settings.threads;
  if (threads == 0) threads = input.stream() || input.size() >= kParallelThreshold ? cores : 1;
  threads = std::min(threads, cores);
  if (!input.stream()) threads = static_cast<unsigned>(std::min<std::uint64_t>(threads, input.size() / blockSize + 1));
  return std::min(threads, ThreadsTheAddressSpaceHolds());
}

// Blocks for a run on several threads: about 16 a thread, so that the last
// wave leaves little idle and the first ones start soon, within limits that
// keep the per-block costs small and the memory flat.
std::size_t BlockSizeFor(const BatchSettings& settings, const InputFile& input, unsigned threads) {
  if (settings.blockSize) return settings.blockSize;
  if (threads <= 1 || input.stream()) return kDefaultBlockSize;
  constexpr std::size_t kSmallest = std::size_t{64} << 10;
  const std::uint64_t perBlock = input.size() / (std::uint64_t{threads} * 16);
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(perBlock, kSmallest, kDefaultBlockSize));
}

// makeConverter sees the start of the input and gives either the block
// converter or the failure that stops the run; every failure up to that point
// leaves the disk as it was.
// An even sample of a file's records (at most kSampled, each read where an
// even step through the file lands: the line after that byte), mapped as
// the run maps them and looked up on the coastline: how many were looked
// at, and how many lie at sea. Clean points only (a record read as 0, 0 is
// no place). Runs beside the conversion, on its own descriptor reads.
constexpr std::size_t kSampled = 1000;
std::pair<std::uint64_t, std::uint64_t> SampleAtSea(int fd, std::uint64_t size,
                                                    const std::function<bool(std::string_view, RunPoint&)>& mapPoint) {
  std::uint64_t looked = 0, sea = 0;
  std::uint64_t lastLine = UINT64_MAX;
  std::string buf(4096, '\0');
  for (std::size_t i = 1; i <= kSampled; ++i) {
    const std::uint64_t at = size * i / (kSampled + 1);
    const ssize_t n = ::pread(fd, buf.data(), buf.size(), static_cast<off_t>(at));
    if (n <= 0) break;
    const std::string_view got(buf.data(), static_cast<std::size_t>(n));
    const std::size_t start = got.find('\n');
    if (start == std::string_view::npos) continue;
    const std::size_t end = got.find('\n', start + 1);
    if (end == std::string_view::npos || at + start == lastLine) continue;
    lastLine = at + start;
    std::string_view record = got.substr(start + 1, end - start - 1);
    if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
    RunPoint p;
    if (record.empty() || !mapPoint(record, p) || p.flagged()) continue;
    const coast::Surface s = coast::SurfaceAt(p.lon, p.lat);
    if (s == coast::Surface::Unknown) continue;
    ++looked;
    sea += s != coast::Surface::Land;
  }
  return {looked, sea};
}

template <typename MakeConverter>
BatchResult RunBatchOrThrow(const std::string& inputPath, const RunPlan& plan, const BatchSettings& settings,
                            MakeConverter makeConverter) {
  if (inputPath.empty()) return Fail(BatchFailure{.kind = BatchError::NoFileSelected});
  const bool toStream = settings.outputFd >= 0;
  const std::string outputPath = toStream                      ? std::string()
                                 : settings.outputPath.empty() ? DerivedOutputPath(inputPath, plan.suffix)
                                                               : settings.outputPath;
  auto failed = [&outputPath](BatchFailure f) {
    f.outputPath = outputPath;
    return Fail(std::move(f));
  };

  InputFile input;
  input.SetStopRequested(settings.stopRequested);
  if (auto opened = settings.inputFd >= 0 ? input.Adopt(settings.inputFd, inputPath, settings.inputLength)
                                              : input.Open(inputPath);
      !opened) {
    return failed(opened.error());
  }
  const std::size_t blockSize = settings.blockSize ? settings.blockSize : kDefaultBlockSize;
  auto head = ReadFormattedHead(input, inputPath, plan.ignoreFirstRow, plan.format, blockSize);
  if (!head) return failed(head.error());

  auto made = makeConverter(InputStart{head->buf.size() > head->start, head->header});
  if (!made) {
    // What the records lack is said of the input, whatever its name.
    BatchFailure f = made.error();
    if (f.path.empty()) f.path = inputPath;
    return failed(std::move(f));
  }
  const RunFormat format = std::move(*made);
  // Where the points lie, looked at beside the run.
  std::future<std::pair<std::uint64_t, std::uint64_t>> atSea;
  // (A run without its line checks has no summary to say it in.)
  // (The coastline is read on that thread too: without one it looks at none.)
  if (settings.checkLines && format.mapPoint && input.fileFd() >= 0 && input.size() > 0) {
    atSea = std::async(std::launch::async, SampleAtSea, input.fileFd(), input.size(), format.mapPoint);
  }

  ReportTally tally(settings);
  if (format.runFinding) tally.Run(*format.runFinding);
  // A header that reads as a clean point is most likely a point.
  const bool headerIsData = plan.ignoreFirstRow && !head->header.empty() && format.check(head->header) == 0;
  if (settings.checkLines && headerIsData) tally.Header(head->header, head->headerLine);
  LineNumbering numbering;
  const std::uint64_t headLines = head->lines;
  numbering.firstLine = headLines + 1;
  if (plan.format.quotes) numbering.records = RecordSyntax::Of(plan.format);
  numbering.flagged = [&](std::string_view line, std::uint64_t number, KindSet kinds) -> std::optional<BatchError> {
    tally.Line(format, line, number, kinds);
    if (kinds & format.stopKinds) return BatchError::UnreadableRecord;
    if (format.stopsOutOfRange && format.stopsOutOfRange(line)) return BatchError::OutOfRangeRecord;
    return std::nullopt;
  };

  if (!toStream) {
    if (auto refused = CheckOutputTarget(outputPath, input)) return failed(std::move(*refused));
  }
  OutputFileSystem& files = settings.files ? *settings.files : DiskOutputFileSystem();
  auto outputFailed = [&](int systemError) {
    return failed(BatchFailure{.kind = BatchError::OutputFailed, .path = outputPath, .systemError = systemError});
  };
  auto created = toStream ? StreamOutput(settings.outputFd, settings.stopRequested) : files.Create(outputPath);
  if (!created) return outputFailed(created.error());
  OutputFile& output = **created;

  std::string start;
  if (head->bom) start.append(kByteOrderMark);
  const std::string_view lineEnd = plan.format.lfLineEnds ? "\n" : "\r\n";
  for (const std::string& copied : head->copied) {
    start.append(copied);
    start.append(lineEnd);
  }
  // A header that reads as a point keeps its own words: renaming its
  // fields would overwrite what may be coordinates.
  if (plan.ignoreFirstRow) start.append(format.header(head->header, !headerIsData));
  if (!start.empty()) {
    if (auto w = output.Write(start); !w) {
      output.Discard();
      BatchFailure f{.kind = w.error() == ECANCELED ? BatchError::Cancelled : BatchError::OutputFailed,
                     .path = outputPath,
                     .systemError = w.error() == ECANCELED ? 0 : w.error()};
      if (toStream) f.streamed = output.bytesWritten();
      return failed(std::move(f));
    }
  }
  head->buf.erase(0, head->start);

  const unsigned threads = ChooseThreads(settings, input, blockSize);
  BlockReader reader(input, std::move(head->buf), head->eof, BlockSizeFor(settings, input, threads),
                     RecordSyntax::Of(plan.format));
  std::uint64_t southern = 0;
  const Pipeline pipeline{format.convert, output, settings.progress, input.size(), numbering,
                          settings.beforeThreadStart, &southern, settings.points};
  auto records = RunBlocks(reader, pipeline, threads);
  if (!records) {
    output.Discard();
    BatchFailure f = records.error();
    // The pipeline says what stopped it; the paths are known here.
    const bool aboutInput = f.kind == BatchError::InputUnreadable || f.kind == BatchError::InputChanged ||
                            f.kind == BatchError::LineTooLong || f.kind == BatchError::OutOfMemory ||
                            f.kind == BatchError::UnreadableRecord || f.kind == BatchError::OutOfRangeRecord;
    f.path = aboutInput ? inputPath : outputPath;
    if (toStream && !aboutInput) f.streamed = output.bytesWritten();
    return failed(std::move(f));
  }
  if (settings.converted) settings.converted();
  // The rename is the point of no return: a stop asked for during the last
  // sync (the longest wait of a run) still keeps the earlier output.
  if (!toStream && settings.stopRequested) {
    if (auto synced = output.Sync(); !synced) return outputFailed(synced.error());
    if (settings.stopRequested()) {
      output.Discard();
      return failed(BatchFailure{.kind = BatchError::Cancelled, .path = outputPath});
    }
  }
  if (auto committed = output.Commit(); !committed) return outputFailed(committed.error());
  BatchSummary summary{outputPath, records->records, records->threads,
                       tally.counts(records->records + headLines, records->records, southern)};
  if (atSea.valid()) std::tie(summary.report.sampledPoints, summary.report.sampledAtSea) = atSea.get();
  return summary;
}

// Memory running out anywhere is a failed run like any other: whatever was
// written so far is thrown away as the run unwinds.
template <typename MakeConverter>
BatchResult RunBatch(const std::string& inputPath, const RunPlan& plan, const BatchSettings& settings,
                     MakeConverter makeConverter) {
  try {
    return RunBatchOrThrow(inputPath, plan, settings, std::move(makeConverter));
  } catch (const std::bad_alloc&) {
    return Fail(BatchFailure{.kind = BatchError::OutOfMemory, .path = inputPath, .systemError = ENOMEM});
  }
}

template <typename Format>
RunFormat RunFormatFor(Format format) {
  RunFormat r;
  r.convert = [format](Block& b) {
    b.out.clear();
    b.flags.clear();
    tSouthernPoints = 0;
    b.points.clear();
    b.pointsFrom = b.pointsTo ? b.pointsTo->size() : 0;
    b.lines = ConvertBlock(format, b.in, b.out, b.flags, b.pointsTo);
    b.southern = tSouthernPoints;
  };
  r.check = [format](std::string_view line) {
    std::string unused;
    return format(line, unused);
  };
  r.describe = [format](std::string_view line, std::uint64_t number, const FindingSink& sink) {
    format.Describe(line, number, sink);
  };
  return r;
}

// The run of a file read with a format: the coordinate fields resolved
// against the header, which the output's header follows.
Expected<RunFormat, BatchFailure> FormattedRunFormat(FormattedLine line, const InputStart& start,
                                                     bool ignoreFirstRow) {
  const FileFormat& f = line.format;
  const std::string_view header = ignoreFirstRow ? start.header : std::string_view();
  if (const auto missing = ResolveColumns(line, header)) {
    return Fail(BatchFailure{.kind = BatchError::ColumnNotInHeader,
                             .detail = "\"" + missing->name + "\"; its header's fields are " +
                                       HeaderFieldNames(header, line.fieldSyntax())});
  }
  if (auto twice = FieldNamedTwice(line, true)) {
    return Fail(BatchFailure{.kind = BatchError::FieldNamedTwice, .detail = std::move(*twice)});
  }
  RunFormat r = RunFormatFor(line);
  r.mapPoint = [line](std::string_view record, RunPoint& point) { return line.MapPoint(record, point); };
  r.header = [line](std::string_view h, bool rename) { return line.Header(h, rename); };
  if (f.badLines == BadLines::Stop) {
    r.stopKinds = Bit(FindingKind::NotANumber) | Bit(FindingKind::NotDms) | Bit(FindingKind::NotMgrs) |
                  Bit(FindingKind::UnclosedQuote);
  }
  if (f.outOfRange == BadLines::Stop) {
    r.stopsOutOfRange = [line](std::string_view record) { return line.OutOfRange(record); };
  }
  return r;
}

}  // namespace

Expected<RecordsStartAt, BatchFailure> RecordsStart(const std::string& inputPath, bool ignoreFirstRow,
                                                    const FileFormat& format) {
  InputFile input;
  if (auto opened = input.Open(inputPath); !opened) return Fail(opened.error());
  auto head = ReadFormattedHead(input, inputPath, ignoreFirstRow, format, kDefaultBlockSize);
  if (!head) return Fail(head.error());
  return RecordsStartAt{head->start, head->header};
}

Expected<std::unique_ptr<OutputFile>, BatchFailure> CreateOutputFor(const std::string& inputPath,
                                                                    const std::string& outputPath) {
  if (outputPath.empty()) return Fail(BatchFailure{.kind = BatchError::NoFileSelected});
  InputFile input;
  if (auto opened = input.Open(inputPath); !opened) return Fail(opened.error());
  if (auto refused = CheckOutputTarget(outputPath, input)) {
    refused->outputPath = outputPath;
    return Fail(std::move(*refused));
  }
  auto created = DiskOutputFileSystem().Create(outputPath);
  if (!created) {
    return Fail(BatchFailure{.kind = BatchError::OutputFailed, .path = outputPath, .outputPath = outputPath,
                             .systemError = created.error()});
  }
  return std::move(*created);
}

BatchResult ConvertFileGeoToUTM(const std::string& inputPath, const GeoToUTMFileOptions& options,
                                const BatchSettings& settings) {
  FormattedLine line;
  line.toUtm = true;
  line.format = options.format;
  if (options.dms && line.format.form == NumberForm::Decimal) line.format.form = NumberForm::Dms;
  line.skipLead = options.skipLead;
  line.swapped = options.latFirst;
  line.check = settings.checkLines;
  return RunBatch(inputPath, RunPlan{"_UTM", options.ignoreFirstRow, options.format}, settings,
                  [&](InputStart start) { return FormattedRunFormat(line, start, options.ignoreFirstRow); });
}

BatchResult ConvertFileUTMToGeo(const std::string& inputPath, const UTMToGeoFileOptions& options,
                                const BatchSettings& settings) {
  return RunBatch(inputPath, RunPlan{"_GEO", options.ignoreFirstRow, options.format},
                  settings, [&](InputStart start) -> Expected<RunFormat, BatchFailure> {
                    // A zone column gives each record its own zone.
                    const auto zone = options.format.zoneColumn.set() || options.format.mgrsColumn.set()
                                          ? std::optional<double>(0.0)
                                          : textformat::ParseLocaleNumber(options.zoneText, options.decimalSeparator);
                    // A file holding only its header needs no zone.
                    if (!zone && start.hasRecords) return Fail(BatchFailure{.kind = BatchError::ZoneNotANumber});
                    FormattedLine line;
                    line.toUtm = false;
                    line.format = options.format;
                    line.skipLead = options.skipLead;
                    line.swapped = options.northFirst;
                    line.zone = zone.value_or(0.0);
                    line.south = options.south;
                    line.dmsOut = options.dms || options.format.form == NumberForm::Dms;
                    line.check = settings.checkLines;
                    auto made = FormattedRunFormat(line, start, options.ignoreFirstRow);
                    if (!made) return Fail(made.error());
                    RunFormat r = std::move(*made);
                    if (settings.checkLines && zone && start.hasRecords && !options.format.zoneColumn.set() &&
                        !options.format.mgrsColumn.set() &&
                        !IsGridZone(*zone)) {
                      Finding f;
                      f.kind = FindingKind::OutsideUtm;
                      f.subject = FindingSubject::Zone;
                      f.value = *zone;
                      SetFindingText(f, options.zoneText);
                      r.runFinding = f;
                    }
                    return r;
                  });
}

}  // namespace tarvola::convert
