#include "convert/batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "convert/record.h"
#include "geodesy/geodesy.h"
#include "textformat/dms_text.h"
#include "textformat/number_text.h"

namespace tarvola::convert {
namespace {

using namespace tarvola::geodesy;
using namespace tarvola::textformat;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kDefaultBlockSize = std::size_t{1} << 19;
// Below this size the thread start-up costs more than it saves.
constexpr std::uint64_t kParallelThreshold = std::uint64_t{4} << 20;

// Zone, easting and northing are written as FormatSignedNumber writes them,
// less the blank before a non-negative value; a negative one keeps its "-".
struct GeoToUTMLine {
  GeoToUTMFileOptions o;

  void operator()(std::string_view line, std::string& out) const {
    if (!line.empty()) {
      const RecordFields f = SplitRecord(line, o.skipLead);
      const double a = o.dms ? DMStoDEG(f.first) : ParseLeadingNumber(f.first);
      const double b = o.dms ? DMStoDEG(f.second) : ParseLeadingNumber(f.second);
      const double latDeg = o.latFirst ? a : b;
      const double lonDeg = o.latFirst ? b : a;
      const double zone = UTMZoneOfLongitude(lonDeg);
      const UTMXY u = LatLonToUTMXY(DegToRad(latDeg), DegToRad(lonDeg), zone);
      AppendSignedNumber(out, zone, false);
      out.push_back(',');
      if (o.skipLead) {
        out.append(f.lead);
        out.push_back(',');
      }
      AppendSignedRounded(out, o.latFirst ? u.yyy : u.xxx, 3, false);
      out.push_back(',');
      AppendSignedRounded(out, o.latFirst ? u.xxx : u.yyy, 3, false);
      out.push_back(',');
      out.append(f.tail);
    }
    out.append(kLineEnd);
  }
};

struct UTMToGeoLine {
  UTMToGeoFileOptions o;
  double zone;

  void AppendAngle(std::string& out, double deg) const {
    if (o.dms) {
      out.append(DEGtoDMS(deg));
    } else {
      AppendSignedRounded(out, deg, 7);
    }
  }

  void operator()(std::string_view line, std::string& out) const {
    if (!line.empty()) {
      const RecordFields f = SplitRecord(line, o.skipLead);
      const double a = ParseLeadingNumber(f.first);
      const double b = ParseLeadingNumber(f.second);
      const double northing = o.northFirst ? a : b;
      const double easting = o.northFirst ? b : a;
      const LatLon g = UTMXYToLatLon(easting, northing, zone, o.south);
      const double lonDeg = RadToDeg(g.lon);
      const double latDeg = RadToDeg(g.lat);
      out.append(f.lead);
      out.push_back(',');
      AppendAngle(out, o.northFirst ? latDeg : lonDeg);
      out.push_back(',');
      AppendAngle(out, o.northFirst ? lonDeg : latDeg);
      out.push_back(',');
      out.append(f.tail);
    }
    out.append(kLineEnd);
  }
};

// Position just past the line end at or after p (CR LF, CR or LF), and the end
// of the line's own text; returns false when no line end is found before end.
bool FindLineEnd(const char* p, const char* end, const char*& textEnd, const char*& next) {
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time: flag the bytes equal to LF or CR. The lowest
    // flagged byte is always a true match (borrows only run upwards).
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    while (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      const std::uint64_t lf = w ^ (ones * '\n');
      const std::uint64_t cr = w ^ (ones * '\r');
      const std::uint64_t hit = ((lf - ones) & ~lf & highs) | ((cr - ones) & ~cr & highs);
      if (hit != 0) {
        p += std::countr_zero(hit) >> 3;
        break;
      }
      p += 8;
    }
  }
  for (; p != end; ++p) {
    const char c = *p;
    if (c == '\n' || c == '\r') {
      textEnd = p;
      next = (c == '\r' && p + 1 != end && p[1] == '\n') ? p + 2 : p + 1;
      return true;
    }
  }
  return false;
}

// Largest prefix of data that ends at a complete line end. A CR as the very
// last byte is complete only at the end of the input, since an LF may follow.
std::size_t FindCut(std::string_view data, bool eof) {
  if (eof) return data.size();
  std::size_t i = data.size();
  while (i > 0) {
    const char c = data[i - 1];
    if (c == '\n') return i;
    if (c == '\r' && i < data.size()) return i;
    --i;
  }
  return 0;
}

// Converts every line of a block that ends at a line end or at the input's end.
template <typename Converter>
std::uint64_t ConvertLines(const Converter& convert, std::string_view block, std::string& out) {
  std::uint64_t lines = 0;
  const char* p = block.data();
  const char* end = p + block.size();
  while (p != end) {
    const char* textEnd = end;
    const char* next = end;
    FindLineEnd(p, end, textEnd, next);
    convert(std::string_view(p, static_cast<std::size_t>(textEnd - p)), out);
    ++lines;
    p = next;
  }
  return lines;
}

// The input, opened without blocking so that a FIFO cannot hang the window,
// and accepted only when it is a regular file.
class InputFile {
 public:
  ~InputFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  std::optional<BatchResult> Open(const std::string& path) {
    path_ = path;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) return Failure(BatchError::InputUnreadable, "cannot be opened: " + std::string(std::strerror(errno)));
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
      return Failure(BatchError::InputUnreadable, "cannot be read: " + std::string(std::strerror(errno)));
    }
    if (!S_ISREG(st.st_mode)) {
      return Failure(BatchError::InputNotRegular,
                     S_ISDIR(st.st_mode) ? "is a folder, not a file." : "is not a regular file.");
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    return std::nullopt;
  }

  // Appends up to want bytes to buf; sets eof at the end of the input.
  std::optional<BatchResult> ReadMore(std::string& buf, std::size_t want, bool& eof) {
    const std::size_t old = buf.size();
    buf.resize(old + want);
    for (;;) {
      const ssize_t n = ::read(fd_, buf.data() + old, want);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        buf.resize(old);
        return Failure(BatchError::InputUnreadable, "cannot be read: " + std::string(std::strerror(errno)));
      }
      buf.resize(old + static_cast<std::size_t>(n));
      eof = n == 0;
      bytesRead_ += static_cast<std::uint64_t>(n);
      return std::nullopt;
    }
  }

  std::uint64_t size() const { return size_; }
  std::uint64_t bytesRead() const { return bytesRead_; }

  BatchResult Failure(BatchError error, const std::string& what) const {
    BatchResult r;
    r.error = error;
    r.message = "The input file " + path_ + " " + what;
    return r;
  }

 private:
  std::string path_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::uint64_t bytesRead_ = 0;
};

// A piece of the input cut at a line end, and its converted text.
struct Block {
  std::string in;
  std::string out;
  std::uint64_t lines = 0;
  std::uint64_t inputEnd = 0;  // input bytes read when this block was cut
  bool done = false;
};

// Why a run stopped early (the message comes with it).
struct Stop {
  BatchError error;
  std::string reason;
};

// Fills block with carry and further input up to blockSize bytes, then cuts it
// at its last complete line end and leaves the rest in carry.
std::optional<BatchResult> FillBlock(InputFile& input, std::string& carry, Block& block, std::size_t blockSize,
                                     bool& eof) {
  block.in.swap(carry);
  carry.clear();
  std::size_t cut = 0;
  for (;;) {
    if (!eof && block.in.size() < blockSize) {
      if (auto f = input.ReadMore(block.in, blockSize - block.in.size() + 1, eof)) return f;
      continue;
    }
    cut = FindCut(block.in, eof);
    if (cut > 0 || eof) break;
    // A single line longer than the block: read on until it ends.
    if (auto f = input.ReadMore(block.in, blockSize, eof)) return f;
  }
  carry.assign(block.in, cut, std::string::npos);
  block.in.resize(cut);
  block.inputEnd = input.bytesRead() - carry.size();
  return std::nullopt;
}

// Converts blocks on a pool of worker threads while a writer thread writes
// the finished ones in input order; the calling thread only reads. At most
// maxBlocks blocks exist at once, which bounds the memory.
template <typename Converter>
class ParallelRun {
 public:
  using Progress = std::function<bool(std::uint64_t, std::uint64_t)>;

  ParallelRun(const Converter& convert, unsigned threads, OutputFile& output, const Progress& progress,
              std::uint64_t total)
      : convert_(convert), output_(output), progress_(progress), total_(total), maxBlocks_(std::min<std::size_t>(2 * threads + 2, 48)) {
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
    writer_ = std::thread([this] { Write(); });
  }

  ~ParallelRun() { Finish(); }

  // An empty block for the reader; nullptr once the run has stopped.
  Block* TakeBlock() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return stop_ || !spare_.empty() || blocks_.size() < maxBlocks_; });
    if (stop_) return nullptr;
    if (!spare_.empty()) {
      Block* b = spare_.back();
      spare_.pop_back();
      return b;
    }
    blocks_.push_back(std::make_unique<Block>());
    return blocks_.back().get();
  }

  void Submit(Block* b) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      b->done = false;
      jobs_.push_back(b);
      order_.push_back(b);
    }
    changed_.notify_all();
  }

  void Abort(Stop why) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!stop_) stopReason_ = std::move(why);
      stop_ = true;
    }
    changed_.notify_all();
  }

  // Waits for everything to be written (or for the stop) and ends the threads.
  std::optional<Stop> Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      inputDone_ = true;
    }
    changed_.notify_all();
    if (writer_.joinable()) writer_.join();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      shutdown_ = true;
    }
    changed_.notify_all();
    for (auto& w : workers_) {
      if (w.joinable()) w.join();
    }
    return stopReason_;
  }

  std::uint64_t records() const { return records_; }

 private:
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return shutdown_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      Block* b = jobs_.front();
      jobs_.pop_front();
      const bool skip = stop_;
      lock.unlock();
      if (!skip) {
        b->out.clear();
        b->lines = ConvertLines(convert_, b->in, b->out);
      }
      lock.lock();
      b->done = true;
      changed_.notify_all();
    }
  }

  void Write() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] {
        return stop_ || (!order_.empty() && order_.front()->done) || (inputDone_ && order_.empty());
      });
      if (stop_ || order_.empty()) return;
      Block* b = order_.front();
      order_.pop_front();
      lock.unlock();
      std::string error;
      std::optional<Stop> failure;
      if (!output_.Write(b->out, error)) {
        failure = Stop{BatchError::OutputFailed, error};
      } else {
        records_ += b->lines;
        if (progress_ && !progress_(b->inputEnd, total_)) failure = Stop{BatchError::Cancelled, ""};
      }
      b->in.clear();
      b->out.clear();
      lock.lock();
      spare_.push_back(b);
      if (failure) {
        stopReason_ = std::move(failure);
        stop_ = true;
      }
      changed_.notify_all();
    }
  }

  const Converter& convert_;
  OutputFile& output_;
  const Progress& progress_;
  const std::uint64_t total_;
  const std::size_t maxBlocks_;
  std::vector<std::thread> workers_;
  std::thread writer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Block>> blocks_;
  std::vector<Block*> spare_;
  std::deque<Block*> jobs_;
  std::deque<Block*> order_;
  bool inputDone_ = false;
  bool stop_ = false;
  bool shutdown_ = false;
  std::optional<Stop> stopReason_;
  std::uint64_t records_ = 0;  // written by the writer thread only
};

struct RunPlan {
  std::string_view suffix;
  bool ignoreFirstRow;
  std::string_view headerPrefix;
};

// What is known of the input before any output exists.
struct InputStart {
  bool hasRecords;  // a line follows the header (or the input has one at all)
};

// The file walk shared by both directions. makeConverter sees the start of the
// input and either gives the line converter or the failure to report; every
// failure up to that point leaves the disk as it was.
template <typename MakeConverter>
BatchResult RunBatch(const std::string& inputPath, const RunPlan& plan, const BatchSettings& settings,
                     MakeConverter makeConverter) {
  if (inputPath.empty()) {
    BatchResult r;
    r.error = BatchError::NoFileSelected;
    r.message = "No input file is selected. Click a file in the file list first.";
    return r;
  }
  const std::string outputPath = DerivedOutputPath(inputPath, plan.suffix);
  auto withPath = [&outputPath](BatchResult r) {
    r.outputPath = outputPath;
    return r;
  };

  InputFile input;
  if (auto failure = input.Open(inputPath)) return withPath(*failure);

  const std::size_t blockSize = settings.blockSize ? settings.blockSize : kDefaultBlockSize;
  std::string buf;
  bool eof = false;
  // Read until the byte order mark question and the header line are settled.
  auto readSome = [&]() -> std::optional<BatchResult> {
    return input.ReadMore(buf, std::max<std::size_t>(blockSize, 4096), eof);
  };
  while (!eof && buf.size() < kByteOrderMark.size()) {
    if (auto failure = readSome()) return withPath(*failure);
  }
  const bool bom = std::string_view(buf).substr(0, kByteOrderMark.size()) == kByteOrderMark;
  std::size_t start = bom ? kByteOrderMark.size() : 0;

  std::string header;
  if (plan.ignoreFirstRow) {
    const char* textEnd = nullptr;
    const char* next = nullptr;
    for (;;) {
      const char* b = buf.data() + start;
      const char* e = buf.data() + buf.size();
      // A CR at the end of what was read may still be followed by an LF.
      if (FindLineEnd(b, e, textEnd, next) && !(next == e && *textEnd == '\r' && !eof)) break;
      if (eof) {
        textEnd = next = e;
        break;
      }
      if (auto failure = readSome()) return withPath(*failure);
    }
    if (buf.size() == start) {
      return withPath(input.Failure(BatchError::EmptyInput,
                                    "is empty, so it has no first row to keep as the header."));
    }
    header.assign(static_cast<const char*>(buf.data()) + start, textEnd);
    start = static_cast<std::size_t>(next - buf.data());
  }
  while (!eof && buf.size() == start) {
    if (auto failure = readSome()) return withPath(*failure);
  }

  auto made = makeConverter(InputStart{buf.size() > start});
  if (!made.has_value()) return withPath(made.error());
  const auto convert = *made;

  OutputFileSystem& files = settings.files ? *settings.files : DiskOutputFileSystem();
  std::string error;
  std::unique_ptr<OutputFile> output = files.Create(outputPath, error);
  auto outputFailure = [&](const std::string& reason) {
    if (output) output->Discard();
    BatchResult r;
    r.error = BatchError::OutputFailed;
    r.message = "The output file " + outputPath + " could not be written: " + reason +
                ". Nothing was changed on the disk.";
    return withPath(r);
  };
  if (!output) return outputFailure(error);

  std::string head;
  if (bom) head.append(kByteOrderMark);
  if (plan.ignoreFirstRow) {
    head.append(plan.headerPrefix);
    head.append(header);
    head.append(kLineEnd);
  }
  if (!head.empty() && !output->Write(head, error)) return outputFailure(error);
  buf.erase(0, start);

  unsigned threads = settings.threads;
  if (threads == 0) {
    threads = input.size() < kParallelThreshold ? 1 : std::max(1u, std::thread::hardware_concurrency());
  }
  BatchResult result;
  result.outputPath = outputPath;
  result.threads = threads;
  std::string carry = std::move(buf);
  std::optional<Stop> stop;
  auto readFailure = [&](BatchResult r) {
    output->Discard();
    return withPath(std::move(r));
  };

  if (threads == 1) {
    Block b;
    while (!stop) {
      if (auto f = FillBlock(input, carry, b, blockSize, eof)) return readFailure(*f);
      b.out.clear();
      result.records += ConvertLines(convert, b.in, b.out);
      if (!output->Write(b.out, error)) {
        stop = Stop{BatchError::OutputFailed, error};
      } else if (settings.progress && !settings.progress(b.inputEnd, input.size())) {
        stop = Stop{BatchError::Cancelled, ""};
      }
      if (eof && carry.empty()) break;
    }
  } else {
    ParallelRun<decltype(convert)> run(convert, threads, *output, settings.progress, input.size());
    std::optional<BatchResult> readError;
    while (Block* b = run.TakeBlock()) {
      readError = FillBlock(input, carry, *b, blockSize, eof);
      if (readError) {
        run.Abort(Stop{BatchError::InputUnreadable, ""});
        break;
      }
      run.Submit(b);
      if (eof && carry.empty()) break;
    }
    stop = run.Finish();
    result.records = run.records();
    if (readError) return readFailure(*readError);
  }

  if (stop && stop->error == BatchError::OutputFailed) return outputFailure(stop->reason);
  if (stop) {
    output->Discard();
    BatchResult r;
    r.error = BatchError::Cancelled;
    r.message = "The conversion was cancelled. " + outputPath + " was not changed.";
    return withPath(r);
  }
  if (!output->Commit(error)) return outputFailure(error);
  return result;
}

// A converter or the failure that stops the run before any output exists.
template <typename T>
class Made {
 public:
  Made(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  Made(BatchResult failure) : failure_(std::move(failure)) {}  // NOLINT
  bool has_value() const { return value_.has_value(); }
  const T& operator*() const { return *value_; }
  BatchResult error() const { return failure_; }

 private:
  std::optional<T> value_;
  BatchResult failure_;
};

}  // namespace

BatchResult ConvertFileGeoToUTM(const std::string& inputPath, const GeoToUTMFileOptions& options,
                                const BatchSettings& settings) {
  return RunBatch(inputPath, RunPlan{"_UTM", options.ignoreFirstRow, "zone,"}, settings,
                  [&options](InputStart) { return Made<GeoToUTMLine>(GeoToUTMLine{options}); });
}

BatchResult ConvertFileUTMToGeo(const std::string& inputPath, const UTMToGeoFileOptions& options,
                                const BatchSettings& settings) {
  return RunBatch(inputPath, RunPlan{"_GEO", options.ignoreFirstRow, ""}, settings,
                  [&options](InputStart start) -> Made<UTMToGeoLine> {
                    const auto zone = ParseLocaleNumber(options.zoneText, options.decimalSeparator);
                    // A file holding only its header needs no zone.
                    if (!zone && start.hasRecords) {
                      BatchResult r;
                      r.error = BatchError::ZoneNotANumber;
                      r.message = "The zone box does not hold a number: type the zone of the points "
                                  "before converting the file.";
                      return r;
                    }
                    return UTMToGeoLine{options, zone.value_or(0.0)};
                  });
}

}  // namespace tarvola::convert
