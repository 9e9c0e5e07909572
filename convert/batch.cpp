// The file walk shared by both directions: name the output, open the input,
// settle the byte order mark and the header, then stream the records through
// the block pipeline into an output that replaces the derived name only when
// everything has succeeded.
#include "convert/batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <thread>

#include "convert/input_file.h"
#include "convert/line_format.h"
#include "convert/line_scan.h"
#include "convert/pipeline.h"
#include "convert/record.h"
#include "textformat/number_text.h"

namespace tarvola::convert {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kDefaultBlockSize = std::size_t{1} << 19;
// Below this size the thread start-up costs more than it saves.
constexpr std::uint64_t kParallelThreshold = std::uint64_t{4} << 20;

struct RunPlan {
  std::string_view suffix;
  bool ignoreFirstRow;
  std::string_view headerPrefix;
};

// What is known of the input before any output exists.
struct InputStart {
  bool hasRecords;  // a line follows the header (or the input has one at all)
};

// How a run converts and checks its records.
struct RunFormat {
  BlockConverter convert;
  std::function<KindSet(std::string_view line)> check;  // the kinds of a record line
  std::function<void(std::string_view line, std::uint64_t number, const FindingSink&)> describe;
  std::optional<Finding> runFinding;  // about the run as a whole (line 0)
};

// makeConverter sees the start of the input and gives either the block
// converter or the failure that stops the run; every failure up to that point
// leaves the disk as it was.
template <typename MakeConverter>
BatchResult RunBatchOrThrow(const std::string& inputPath, const RunPlan& plan, const BatchSettings& settings,
                            MakeConverter makeConverter) {
  if (inputPath.empty()) return Fail(BatchFailure{BatchError::NoFileSelected, {}, {}, 0});
  const bool toStream = settings.outputFd >= 0;
  const std::string outputPath = toStream                      ? std::string()
                                 : settings.outputPath.empty() ? DerivedOutputPath(inputPath, plan.suffix)
                                                               : settings.outputPath;
  auto failed = [&outputPath](BatchFailure f) {
    f.outputPath = outputPath;
    return Fail(std::move(f));
  };

  InputFile input;
  if (auto opened = settings.inputFd >= 0 ? input.Adopt(settings.inputFd, inputPath) : input.Open(inputPath);
      !opened) {
    return failed(opened.error());
  }

  const std::size_t blockSize = settings.blockSize ? settings.blockSize : kDefaultBlockSize;
  std::string buf;
  bool eof = false;
  // Read until the byte order mark question and the header line are settled.
  auto readSome = [&]() { return input.ReadMore(buf, std::max<std::size_t>(blockSize, 4096), eof); };
  while (!eof && buf.size() < kByteOrderMark.size()) {
    if (auto r = readSome(); !r) return failed(r.error());
  }
  const bool bom = std::string_view(buf).substr(0, kByteOrderMark.size()) == kByteOrderMark;
  std::size_t start = bom ? kByteOrderMark.size() : 0;

  std::string header;
  if (plan.ignoreFirstRow) {
    const char* textEnd = nullptr;
    const char* next = nullptr;
    std::size_t scanned = start;  // buf[start, scanned) holds no line end
    for (;;) {
      const char* b = buf.data() + scanned;
      const char* e = buf.data() + buf.size();
      // A lone CR at the end of what was read may still be followed by an LF.
      const bool found = FindLineEnd(b, e, textEnd, next);
      if (found && !(next == e && next - textEnd == 1 && *textEnd == '\r' && !eof)) break;
      if (eof) {
        textEnd = next = e;
        break;
      }
      if (buf.size() - start > kMaxLineBytes) {
        return failed(BatchFailure{BatchError::LineTooLong, inputPath, {}, 0, 1});
      }
      scanned = found ? static_cast<std::size_t>(textEnd - buf.data()) : buf.size();
      if (auto r = readSome(); !r) return failed(r.error());
    }
    if (buf.size() == start) return failed(BatchFailure{BatchError::EmptyInput, inputPath, {}, 0});
    header.assign(static_cast<const char*>(buf.data()) + start, textEnd);
    start = static_cast<std::size_t>(next - buf.data());
  }
  while (!eof && buf.size() == start) {
    if (auto r = readSome(); !r) return failed(r.error());
  }

  auto made = makeConverter(InputStart{buf.size() > start});
  if (!made) return failed(made.error());
  const RunFormat format = std::move(*made);

  ReportCounts counts;
  // The caller's sink, up to its limit; past it only the counts are kept.
  std::uint64_t told = 0;
  const FindingSink limited = [&](const Finding& f) {
    if (told++ < settings.findingLimit) settings.findings(f);
  };
  const FindingSink& sink = settings.findings ? limited : settings.findings;
  auto count = [&counts](KindSet kinds) {
    for (std::size_t k = 0; k < kFindingKinds; ++k) counts.byKind[k] += (kinds >> k) & 1u;
  };
  if (format.runFinding) {
    count(Bit(format.runFinding->kind));
    if (sink) sink(*format.runFinding);
  }
  // A header that reads as a clean point is most likely a point.
  if (settings.checkLines && plan.ignoreFirstRow && !header.empty() && format.check(header) == 0) {
    count(Bit(FindingKind::HeaderIsData));
    ++counts.flaggedLines;
    if (sink) {
      Finding f;
      f.line = 1;
      f.kind = FindingKind::HeaderIsData;
      SetFindingText(f, header);
      sink(f);
    }
  }
  LineNumbering numbering;
  numbering.firstLine = plan.ignoreFirstRow ? 2 : 1;
  numbering.flagged = [&](std::string_view line, std::uint64_t number, KindSet kinds) {
    count(kinds);
    ++counts.flaggedLines;
    if (sink && told < settings.findingLimit) format.describe(line, number, sink);
  };

  // What stands under the output name: the input itself (through a link), or
  // an earlier output the user made read-only, is not replaced.
  struct stat earlier {};
  if (!toStream && ::stat(outputPath.c_str(), &earlier) == 0) {
    if (input.IsFile(earlier.st_dev, earlier.st_ino)) {
      return failed(BatchFailure{BatchError::SameFile, outputPath, {}, 0});
    }
    if (S_ISREG(earlier.st_mode) && (earlier.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      return failed(BatchFailure{BatchError::OutputReadOnly, outputPath, {}, 0});
    }
  }

  OutputFileSystem& files = settings.files ? *settings.files : DiskOutputFileSystem();
  auto outputFailed = [&](int systemError) {
    return failed(BatchFailure{BatchError::OutputFailed, outputPath, {}, systemError});
  };
  auto created = toStream ? StreamOutput(settings.outputFd) : files.Create(outputPath);
  if (!created) return outputFailed(created.error());
  OutputFile& output = **created;

  std::string head;
  if (bom) head.append(kByteOrderMark);
  if (plan.ignoreFirstRow) {
    head.append(plan.headerPrefix);
    head.append(header);
    head.append(kLineEnd);
  }
  if (!head.empty()) {
    if (auto w = output.Write(head); !w) {
      output.Discard();
      return outputFailed(w.error());
    }
  }
  buf.erase(0, start);

  unsigned threads = settings.threads;
  if (threads == 0) {
    // A pipe's size is not known: it may be large.
    const bool large = input.stream() || input.size() >= kParallelThreshold;
    threads = large ? std::max(1u, std::thread::hardware_concurrency()) : 1;
  }
  BlockReader reader(input, std::move(buf), eof, blockSize);
  auto records = RunBlocks(reader, format.convert, threads, output, settings.progress, input.size(), numbering,
                           settings.beforeThreadStart);
  if (!records) {
    output.Discard();
    BatchFailure f = records.error();
    // The pipeline says what stopped it; the paths are known here.
    const bool aboutInput = f.kind == BatchError::InputUnreadable || f.kind == BatchError::InputChanged ||
                            f.kind == BatchError::LineTooLong || f.kind == BatchError::OutOfMemory;
    f.path = aboutInput ? inputPath : outputPath;
    return failed(std::move(f));
  }
  if (auto committed = output.Commit(); !committed) return outputFailed(committed.error());
  counts.lines = records->records + (plan.ignoreFirstRow ? 1 : 0);
  return BatchSummary{outputPath, records->records, records->threads, counts};
}

// Memory running out anywhere is a failed run like any other: whatever was
// written so far is thrown away as the run unwinds.
template <typename MakeConverter>
BatchResult RunBatch(const std::string& inputPath, const RunPlan& plan, const BatchSettings& settings,
                     MakeConverter makeConverter) {
  try {
    return RunBatchOrThrow(inputPath, plan, settings, std::move(makeConverter));
  } catch (const std::bad_alloc&) {
    return Fail(BatchFailure{BatchError::OutOfMemory, inputPath, {}, ENOMEM});
  }
}

template <typename Format>
RunFormat RunFormatFor(Format format) {
  RunFormat r;
  r.convert = [format](Block& b) {
    b.out.clear();
    b.flags.clear();
    b.lines = ConvertBlock(format, b.in, b.out, b.flags);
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

}  // namespace

BatchResult ConvertFileGeoToUTM(const std::string& inputPath, const GeoToUTMFileOptions& options,
                                const BatchSettings& settings) {
  return RunBatch(inputPath, RunPlan{"_UTM", options.ignoreFirstRow, "zone,"}, settings,
                  [&](InputStart) -> Expected<RunFormat, BatchFailure> {
                    return RunFormatFor(GeoToUTMLine{options, settings.checkLines});
                  });
}

BatchResult ConvertFileUTMToGeo(const std::string& inputPath, const UTMToGeoFileOptions& options,
                                const BatchSettings& settings) {
  return RunBatch(inputPath, RunPlan{"_GEO", options.ignoreFirstRow, ""}, settings,
                  [&](InputStart start) -> Expected<RunFormat, BatchFailure> {
                    const auto zone =
                        textformat::ParseLocaleNumber(options.zoneText, options.decimalSeparator);
                    // A file holding only its header needs no zone.
                    if (!zone && start.hasRecords) return Fail(BatchFailure{BatchError::ZoneNotANumber, {}, {}, 0});
                    RunFormat r = RunFormatFor(UTMToGeoLine{options, zone.value_or(0.0), settings.checkLines});
                    if (settings.checkLines && zone && start.hasRecords && !IsGridZone(*zone)) {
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
