#include "convert/pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "convert/line_scan.h"

namespace tarvola::convert {

BatchStatus BlockReader::Fill(Block& block) {
  block.in.swap(carry_);
  carry_.clear();
  std::size_t cut = 0;
  for (;;) {
    if (!eof_ && block.in.size() < blockSize_) {
      if (auto r = input_.ReadMore(block.in, blockSize_ - block.in.size() + 1, eof_); !r) return r;
      continue;
    }
    cut = FindCut(block.in, eof_);
    if (cut > 0 || eof_) break;
    // A single line longer than the block: read on until it ends.
    if (auto r = input_.ReadMore(block.in, blockSize_, eof_); !r) return r;
  }
  carry_.assign(block.in, cut, std::string::npos);
  block.in.resize(cut);
  block.inputEnd = input_.bytesRead() - carry_.size();
  return {};
}

namespace {

BatchFailure Stopped(BatchError kind, int systemError = 0) { return BatchFailure{kind, {}, {}, systemError}; }

// Numbers the flagged lines of a block whose first line is number first. Only
// blocks with flags are walked, so a clean run pays nothing here.
void NumberFlags(const Block& b, std::uint64_t first, const FlaggedLine& flagged) {
  const char* data = b.in.data();
  const char* end = data + b.in.size();
  const char* p = data;
  std::uint64_t number = first;
  for (const LineFlag& f : b.flags) {
    const char* at = data + f.offset();
    const char* textEnd = end;
    const char* next = end;
    while (p < at) {
      FindLineEnd(p, end, textEnd, next);
      p = next;
      ++number;
    }
    textEnd = next = end;
    FindLineEnd(at, end, textEnd, next);
    flagged(std::string_view(at, static_cast<std::size_t>(textEnd - at)), number, f.kinds());
  }
}

// The step after converting a block, the same on one thread and on many:
// write it, name its flagged lines, count its lines, report progress.
BatchStatus WriteBlock(const Block& b, OutputFile& output, const Progress& progress, std::uint64_t inputSize,
                       const LineNumbering& numbering, std::uint64_t& records) {
  if (auto w = output.Write(b.out); !w) return Fail(Stopped(BatchError::OutputFailed, w.error()));
  if (!b.flags.empty() && numbering.flagged) NumberFlags(b, numbering.firstLine + records, numbering.flagged);
  records += b.lines;
  if (progress && !progress(b.inputEnd, inputSize)) return Fail(Stopped(BatchError::Cancelled));
  return {};
}

// Converts blocks on a pool of worker threads while a writer thread writes
// the finished ones in input order; the calling thread only reads. At most
// maxBlocks blocks exist at once, which bounds the memory.
class ParallelRun {
 public:
  ParallelRun(const BlockConverter& convert, unsigned threads, OutputFile& output, const Progress& progress,
              std::uint64_t inputSize, const LineNumbering& numbering)
      : convert_(convert),
        output_(output),
        progress_(progress),
        inputSize_(inputSize),
        numbering_(numbering),
        maxBlocks_(std::min<std::size_t>(2 * threads + 2, 48)) {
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

  void Abort(BatchFailure why) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!stop_) stopReason_ = std::move(why);
      stop_ = true;
    }
    changed_.notify_all();
  }

  // Waits for everything to be written (or for the stop) and ends the threads.
  std::optional<BatchFailure> Finish() {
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
      if (!skip) convert_(*b);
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
      BatchStatus written = WriteBlock(*b, output_, progress_, inputSize_, numbering_, records_);
      b->in.clear();
      b->out.clear();
      b->flags.clear();
      lock.lock();
      spare_.push_back(b);
      if (!written) {
        if (!stop_) stopReason_ = written.error();
        stop_ = true;
      }
      changed_.notify_all();
    }
  }

  const BlockConverter& convert_;
  OutputFile& output_;
  const Progress& progress_;
  const std::uint64_t inputSize_;
  const LineNumbering& numbering_;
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
  std::optional<BatchFailure> stopReason_;
  std::uint64_t records_ = 0;  // written by the writer thread only
};

}  // namespace

Expected<std::uint64_t, BatchFailure> RunBlocks(BlockReader& reader, const BlockConverter& convert,
                                                 unsigned threads, OutputFile& output, const Progress& progress,
                                                 std::uint64_t inputSize, const LineNumbering& numbering) {
  std::uint64_t records = 0;
  if (threads <= 1) {
    Block b;
    do {
      if (auto r = reader.Fill(b); !r) return Fail(r.error());
      b.flags.clear();
      convert(b);
      if (auto w = WriteBlock(b, output, progress, inputSize, numbering, records); !w) return Fail(w.error());
    } while (!reader.finished());
    return records;
  }
  ParallelRun run(convert, threads, output, progress, inputSize, numbering);
  while (Block* b = run.TakeBlock()) {
    if (auto r = reader.Fill(*b); !r) {
      // The reader's failure outranks whatever the writer meets meanwhile.
      run.Abort(r.error());
      run.Finish();
      return Fail(r.error());
    }
    run.Submit(b);
    if (reader.finished()) break;
  }
  if (auto stop = run.Finish()) return Fail(*stop);
  return run.records();
}

}  // namespace tarvola::convert
