#include "convert/run/pipeline.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "convert/read/line_scan.h"

namespace tarvola::convert {
namespace {

BatchFailure Stopped(BatchError kind, int systemError = 0) {
  return BatchFailure{.kind = kind, .systemError = systemError};
}

// The smallest block the reader cuts for short-lined input.
constexpr std::size_t kMinAdaptedBlock = std::size_t{64} << 10;
// The smallest of the last blocks of a run: smaller ones cost more in
// hand-overs than they save.
constexpr std::size_t kSmallestTailBlock = std::size_t{16} << 10;
// Bytes of input and of converted output waiting to be written, over all
// blocks: with the line limit and the small blocks of short lines (whose
// output grows about ninefold) this bounds the memory of a run.
constexpr std::size_t kInFlightBudget = std::size_t{40} << 20;

// A written block is emptied for the next one, and tells the reader how its
// output grew. Buffers far larger than usual are given back, so one large
// block does not hold its memory for the rest of the run.
void Recycle(Block& b, BlockReader& reader) {
  reader.Adapt(b.in.size(), b.out.size());
  b.in.clear();
  b.out.clear();
  b.flags.clear();
  b.points.clear();
  const std::size_t blockSize = reader.blockSize();
  if (b.in.capacity() > 4 * blockSize) std::string().swap(b.in);
  if (b.out.capacity() > 4 * blockSize) std::string().swap(b.out);
  if (b.flags.capacity() * sizeof(LineFlag) > blockSize) std::vector<LineFlag>().swap(b.flags);
}

// A line too long is numbered by the lines converted before it.
BatchFailure Numbered(BatchFailure f, const LineNumbering& numbering, std::uint64_t records) {
  if (f.kind == BatchError::LineTooLong) f.line = numbering.firstLine + records;
  return f;
}

}  // namespace

std::size_t BlockReader::FirstTarget(std::size_t blockSize) { return std::min(blockSize, 2 * kMinAdaptedBlock); }

void BlockReader::Adapt(std::size_t inBytes, std::size_t outBytes) {
  // Ordinary records grow a little; only output much larger than its input
  // (short lines) makes the blocks smaller.
  std::size_t target = blockSize_;
  if (outBytes > 2 * inBytes && inBytes > 0) {
    const double scaled =
        2.0 * static_cast<double>(blockSize_) * static_cast<double>(inBytes) / static_cast<double>(outBytes);
    target = std::max(std::min(blockSize_, kMinAdaptedBlock), static_cast<std::size_t>(scaled));
  }
  target_.store(target, std::memory_order_relaxed);
}

// The text of a line that has no line end yet: a CR at the very end may
// still pair with an LF, so it is not counted.
std::size_t OpenLineText(std::string_view in) { return in.size() - (!in.empty() && in.back() == '\r' ? 1 : 0); }

BatchStatus BlockReader::Fill(Block& block) {
  block.in.swap(carry_);
  carry_.clear();
  std::size_t target = target_.load(std::memory_order_relaxed);
  if (tailThreads_ > 1 && input_.size() > 0) {
    // The last wave: what is left split in ever smaller blocks, so that no
    // thread is still busy with a large one while the others wait.
    const std::uint64_t read = input_.bytesRead();
    const std::uint64_t left = (input_.size() > read ? input_.size() - read : 0) + block.in.size();
    const std::uint64_t share = left / (2 * std::uint64_t{tailThreads_});
    target = std::min<std::size_t>(target, std::max<std::uint64_t>(share, kSmallestTailBlock));
  }
  // block.in[0, scanned) holds no line end: each byte is looked at once.
  std::size_t scanned = 0;
  std::size_t cut = 0;
  bool longLine = false;  // the block's first line did not end within the block
  for (;;) {
    if (!eof_ && block.in.size() < target) {
      if (auto r = input_.ReadMore(block.in, target - block.in.size() + 1, eof_); !r) return r;
      continue;
    }
    cut = syntax_.quotes ? FindRecordCut(block.in, eof_, syntax_) : FindCut(block.in, eof_, scanned);
    if (cut > 0 || eof_) break;
    // A single line longer than the block: read on until it ends, in ever
    // larger reads, up to the limit (which counts the line's text, not its
    // line end).
    longLine = true;
    if (OpenLineText(block.in) > kMaxLineBytes) return Fail(Stopped(BatchError::LineTooLong));
    // A CR at the very end may still pair with an LF: look at it again.
    scanned = block.in.size() - 1;
    // Reads grow with the line, and stop just past the limit.
    const std::size_t want = std::min(std::max(target, block.in.size()), kMaxLineBytes + 2 - block.in.size());
    if (auto r = input_.ReadMore(block.in, want, eof_); !r) return r;
  }
  // Far more than the target came in at once (what the head's read left):
  // the block takes about the target and carries the rest, so the first
  // blocks stay small and every thread starts early.
  if (!longLine && cut > 2 * target) {
    const std::string_view head(block.in.data(), target);
    const std::size_t early =
        syntax_.quotes ? FindRecordCut(head, false, syntax_) : FindCut(head, false, std::min(scanned, target));
    if (early > 0) cut = early;
  }
  if (longLine) {
    RecordEnd first;
    FindRecordEnd(std::string_view(block.in.data(), cut), 0, syntax_, true, first);
    if (first.textEnd > kMaxLineBytes) return Fail(Stopped(BatchError::LineTooLong));
  }
  carry_.assign(block.in, cut, std::string::npos);
  block.in.resize(cut);
  block.inputEnd = input_.bytesRead() - carry_.size();
  return {};
}

namespace {

// Numbers the flagged records of a block whose first line is number first.
// Only blocks with flags are walked, so a clean run pays nothing here.
// Returns the line of the record that stopped the run and why, or nothing.
std::optional<std::pair<std::uint64_t, BatchError>> NumberFlags(const Block& b, std::uint64_t first,
                                                                 const LineNumbering& numbering) {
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
    std::string_view record;
    if (numbering.records) {
      RecordEnd e;
      FindRecordEnd(b.in, f.offset(), *numbering.records, true, e);
      record = std::string_view(at, e.textEnd - f.offset());
    } else {
      textEnd = next = end;
      FindLineEnd(at, end, textEnd, next);
      record = std::string_view(at, static_cast<std::size_t>(textEnd - at));
    }
    if (const auto stop = numbering.flagged(record, number, f.kinds())) return std::pair{number, *stop};
  }
  return std::nullopt;
}

// The step after converting a block, the same on one thread and on many:
// name its flagged records (which may stop the run), write it, count its
// lines, report progress.
BatchStatus WriteBlock(const Block& b, const Pipeline& p, std::uint64_t& records) {
  if (!b.flags.empty() && p.numbering.flagged) {
    if (const auto stop = NumberFlags(b, p.numbering.firstLine + records, p.numbering)) {
      BatchFailure f = Stopped(stop->second);
      f.line = stop->first;
      return Fail(std::move(f));
    }
  }
  if (auto w = p.output.Write(b.out); !w) {
    // A stop asked while the output waited on its reader.
    if (w.error() == ECANCELED) return Fail(Stopped(BatchError::Cancelled));
    return Fail(Stopped(BatchError::OutputFailed, w.error()));
  }
  if (p.points && b.pointsTo) {
    const bool direct = b.pointsTo == p.points;
    const std::size_t from = direct ? b.pointsFrom : p.points->size();
    const std::size_t given = b.pointsTo->size() - b.pointsFrom;
    // Room for the whole run at once, from the first block's density: a
    // vector doubling its way to millions of points would touch (and fault
    // in) twice the memory and copy it again at every step.
    if (from == 0 && given > 0 && p.inputSize > b.in.size()) {
      const double perByte = static_cast<double>(given) / static_cast<double>(std::max<std::size_t>(b.in.size(), 1));
      p.points->reserve(static_cast<std::size_t>(perByte * static_cast<double>(p.inputSize) * 1.02) + 64);
    }
    if (!direct) p.points->insert(p.points->end(), b.points.begin(), b.points.end());
    const std::uint64_t first = p.numbering.firstLine + records;
    for (auto it = p.points->begin() + static_cast<std::ptrdiff_t>(from); it != p.points->end(); ++it) it->line += first;
  }
  records += b.lines;
  if (p.southern) *p.southern += b.southern;
  if (p.progress && !p.progress(b.inputEnd, p.inputSize, records)) return Fail(Stopped(BatchError::Cancelled));
  return {};
}

// Converts blocks on a pool of worker threads while a writer thread writes
// the finished ones in input order; the calling thread only reads. At most
// maxBlocks blocks and about kInFlightBudget input bytes exist at once, which
// bounds the memory.
class ParallelRun {
 public:
  ParallelRun(const Pipeline& pipeline, unsigned threads, BlockReader& reader)
      : pipeline_(pipeline), reader_(reader), maxBlocks_(std::min<std::size_t>(2 * std::size_t{threads} + 2, 48)) {
    // A system that refuses more threads (a process limit) gets the run on
    // those that started.
    try {
      if (pipeline.beforeThreadStart) pipeline.beforeThreadStart();
      writer_ = std::thread([this] { Write(); });
      for (unsigned i = 0; i < threads; ++i) {
        if (pipeline.beforeThreadStart) pipeline.beforeThreadStart();
        workers_.emplace_back([this] { Work(); });
      }
    } catch (const std::system_error&) {
    }
  }

  ~ParallelRun() { Finish(); }

  // Whether the writer and at least one worker run.
  bool running() const { return writer_.joinable() && !workers_.empty(); }
  unsigned threads() const { return static_cast<unsigned>(workers_.size()); }

  // An empty block for the reader; nullptr once the run has stopped.
  Block* TakeBlock() {
    std::unique_lock<std::mutex> lock(mutex_);
    readerWait_.wait(lock, [this] {
      return stop_ || ((!spare_.empty() || blocks_.size() < maxBlocks_) &&
                       (order_.empty() || inFlight_ + outFlight_ < kInFlightBudget));
    });
    if (stop_) return nullptr;
    if (!spare_.empty()) {
      Block* b = spare_.back();
      spare_.pop_back();
      return b;
    }
    blocks_.push_back(std::make_unique<Block>());
    if (pipeline_.points) blocks_.back()->pointsTo = &blocks_.back()->points;
    return blocks_.back().get();
  }

  void Submit(Block* b) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      b->done = false;
      inFlight_ += b->in.size();
      jobs_.push_back(b);
      order_.push_back(b);
    }
    workerWait_.notify_one();
  }

  void Abort(BatchFailure why) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!stop_) stopReason_ = std::move(why);
      stop_ = true;
    }
    WakeAll();
  }

  // Waits for everything to be written (or for the stop) and ends the threads.
  std::optional<BatchFailure> Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      inputDone_ = true;
    }
    writerWait_.notify_all();
    if (writer_.joinable()) writer_.join();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      shutdown_ = true;
    }
    workerWait_.notify_all();
    for (auto& w : workers_) {
      if (w.joinable()) w.join();
    }
    return stopReason_;
  }

  std::uint64_t records() const { return records_; }

 private:
  // A stop: everyone who waits looks again.
  void WakeAll() {
    readerWait_.notify_all();
    workerWait_.notify_all();
    writerWait_.notify_all();
  }

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      workerWait_.wait(lock, [this] { return shutdown_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      Block* b = jobs_.front();
      jobs_.pop_front();
      const bool skip = stop_;
      lock.unlock();
      bool outOfMemory = false;
      if (!skip) {
        try {
          pipeline_.convert(*b);
        } catch (const std::bad_alloc&) {
          outOfMemory = true;
        }
      }
      lock.lock();
      outFlight_ += b->out.size();
      const bool stopping = outOfMemory && !stop_;
      if (stopping) {
        stopReason_ = Stopped(BatchError::OutOfMemory);
        stop_ = true;
      }
      b->done = true;
      // Only the block at the front lets the writer go on.
      const bool front = !order_.empty() && order_.front() == b;
      if (stopping) {
        WakeAll();
      } else if (front) {
        writerWait_.notify_one();
      }
    }
  }

  void Write() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      writerWait_.wait(lock, [this] {
        return stop_ || (!order_.empty() && order_.front()->done) || (inputDone_ && order_.empty());
      });
      if (stop_ || order_.empty()) return;
      Block* b = order_.front();
      order_.pop_front();
      lock.unlock();
      BatchStatus written;
      try {
        written = WriteBlock(*b, pipeline_, records_);
      } catch (const std::bad_alloc&) {
        written = Fail(Stopped(BatchError::OutOfMemory));
      }
      const std::size_t size = b->in.size();
      const std::size_t outSize = b->out.size();
      Recycle(*b, reader_);
      lock.lock();
      inFlight_ -= size;
      outFlight_ -= outSize;
      spare_.push_back(b);
      if (!written) {
        if (!stop_) stopReason_ = written.error();
        stop_ = true;
        WakeAll();
      } else {
        readerWait_.notify_one();
      }
    }
  }

  const Pipeline& pipeline_;
  BlockReader& reader_;
  const std::size_t maxBlocks_;
  std::vector<std::thread> workers_;
  std::thread writer_;
  std::mutex mutex_;
  // Each kind of thread waits on its own: a change wakes only who it concerns.
  std::condition_variable readerWait_, workerWait_, writerWait_;
  std::vector<std::unique_ptr<Block>> blocks_;
  std::vector<Block*> spare_;
  std::deque<Block*> jobs_;
  std::deque<Block*> order_;
  std::size_t inFlight_ = 0;   // input bytes of the blocks not yet written
  std::size_t outFlight_ = 0;  // output bytes of the converted blocks not yet written
  bool inputDone_ = false;
  bool stop_ = false;
  bool shutdown_ = false;
  std::optional<BatchFailure> stopReason_;
  std::uint64_t records_ = 0;  // written by the writer thread only
};

Expected<BlocksDone, BatchFailure> RunOnOneThread(BlockReader& reader, const Pipeline& p) {
  BlocksDone done;
  Block b;
  // One thread converts in order: the points go straight to the run's list.
  b.pointsTo = p.points;
  do {
    if (auto r = reader.Fill(b); !r) return Fail(Numbered(r.error(), p.numbering, done.records));
    p.convert(b);
    if (auto w = WriteBlock(b, p, done.records); !w) return Fail(w.error());
    Recycle(b, reader);
  } while (!reader.finished());
  return done;
}

}  // namespace

Expected<BlocksDone, BatchFailure> RunBlocks(BlockReader& reader, const Pipeline& pipeline, unsigned threads) {
  try {
    if (threads <= 1) return RunOnOneThread(reader, pipeline);
    std::optional<ParallelRun> run(std::in_place, pipeline, threads, reader);
    if (!run->running()) {
      run.reset();  // not even two threads: the calling thread does it all
      return RunOnOneThread(reader, pipeline);
    }
    reader.SpreadTailOver(run->threads());
    while (Block* b = run->TakeBlock()) {
      BatchStatus filled;
      try {
        filled = reader.Fill(*b);
      } catch (const std::bad_alloc&) {
        filled = Fail(Stopped(BatchError::OutOfMemory));
      }
      if (!filled && filled.error().kind == BatchError::LineTooLong) {
        // The blocks before the line are converted and written first: their
        // lines number it (unless the run stops earlier for its own reason).
        if (auto stop = run->Finish()) return Fail(*stop);
        return Fail(Numbered(filled.error(), pipeline.numbering, run->records()));
      }
      if (!filled) {
        // The reader's failure outranks whatever the writer meets meanwhile.
        run->Abort(filled.error());
        run->Finish();
        return Fail(filled.error());
      }
      run->Submit(b);
      if (reader.finished()) break;
    }
    if (auto stop = run->Finish()) return Fail(*stop);
    return BlocksDone{run->records(), run->threads()};
  } catch (const std::bad_alloc&) {
    return Fail(Stopped(BatchError::OutOfMemory));
  }
}

}  // namespace tarvola::convert
