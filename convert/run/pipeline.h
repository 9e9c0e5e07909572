// The block pipeline of a batch run: the input is cut into blocks at line
// ends, the blocks are converted (on a pool of threads for large inputs) and
// written in input order.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/run/input_file.h"
#include "convert/read/line_check.h"
#include "convert/run/output_file.h"
#include "convert/read/record_syntax.h"

namespace tarvola::convert {

// A piece of the input cut at a line end, and its converted text.
struct Block {
  std::string in;
  std::string out;
  std::uint64_t lines = 0;
  std::uint64_t southern = 0;   // points south of the equator whose output says nothing of it
  std::vector<LineFlag> flags;  // the lines the report names, by offset in `in`
  // With points asked for: where the block's points go, their lines counted
  // from the block's first (0), from pointsFrom on. On many threads the
  // block's own points; on one, the run's list itself.
  std::vector<RunPoint>* pointsTo = nullptr;
  std::size_t pointsFrom = 0;
  std::vector<RunPoint> points;
  std::uint64_t inputEnd = 0;  // input bytes read when this block was cut
  bool done = false;
};

// The longest line a run takes: memory stays bounded whatever the input, and
// no point file has lines anywhere near this long.
inline constexpr std::size_t kMaxLineBytes = std::size_t{16} << 20;

// Cuts the input into blocks of about blockSize bytes, each ending at a
// complete line end (or at the input's end). Each read is scanned once, so a
// long line costs time in proportion to its length.
class BlockReader {
 public:
  // carry: input already read and not yet converted.
  // syntax: with quotes, blocks are cut only at line ends outside quoted
  // fields, so that a record never spans two blocks.
  BlockReader(InputFile& input, std::string carry, bool eof, std::size_t blockSize, RecordSyntax syntax = {})
      : input_(input),
        carry_(std::move(carry)),
        eof_(eof),
        blockSize_(blockSize),
        syntax_(syntax),
        target_(FirstTarget(blockSize)) {}

  // Fails with LineTooLong for a line over kMaxLineBytes (the line that
  // follows the blocks already given).
  BatchStatus Fill(Block& block);
  // Nothing is left to convert.
  bool finished() const { return eof_ && carry_.empty(); }

  // How a converted block grew (any thread): blocks of short lines, whose
  // output is many times their input, are then cut smaller, so that the
  // output in flight stays near blockSize a block.
  void Adapt(std::size_t inBytes, std::size_t outBytes);
  std::size_t blockSize() const { return blockSize_; }
  // Blocks go to this many threads: the last ones of an input of known size
  // are cut smaller, so that the threads finish together.
  void SpreadTailOver(unsigned threads) { tailThreads_ = threads; }

 private:
  // Small first blocks, until one has shown how much its output grows.
  static std::size_t FirstTarget(std::size_t blockSize);

  InputFile& input_;
  std::string carry_;
  bool eof_;
  std::size_t blockSize_;
  RecordSyntax syntax_;
  std::atomic<std::size_t> target_;
  unsigned tailThreads_ = 1;
};

// Fills block.out, block.lines and block.flags from block.in.
using BlockConverter = std::function<void(Block&)>;
// Told of every flagged record in input order, with the number of the line
// it starts on; a failure kind stops the run at that record.
using FlaggedLine =
    std::function<std::optional<BatchError>(std::string_view record, std::uint64_t number, KindSet kinds)>;

struct LineNumbering {
  std::uint64_t firstLine = 1;  // the number of the first line converted
  FlaggedLine flagged;
  // Records that may span lines (quotes): how a flagged record's text ends.
  std::optional<RecordSyntax> records;
};

struct BlocksDone {
  std::uint64_t records = 0;
  unsigned threads = 1;  // the threads that converted: fewer than asked when some could not start
};

// What every block goes through once read: converted, written to output in
// input order, its flagged lines numbered, the progress told.
struct Pipeline {
  const BlockConverter& convert;
  OutputFile& output;
  const Progress& progress;
  std::uint64_t inputSize = 0;  // 0 when unknown
  const LineNumbering& numbering;
  // Tests: called before each thread is started (BatchSettings says more).
  const std::function<void()>& beforeThreadStart;
  std::uint64_t* southern = nullptr;  // the blocks' southern points summed, when given
  std::vector<RunPoint>* points = nullptr;  // the blocks' points in input order, when given
};

// Converts and writes every block the reader gives, on up to threads threads
// (the calling thread reads). A failure has its kind and system error set
// (OutputFailed, Cancelled, InputUnreadable, InputChanged, LineTooLong with
// its line, or OutOfMemory); the caller adds the paths.
Expected<BlocksDone, BatchFailure> RunBlocks(BlockReader& reader, const Pipeline& pipeline, unsigned threads);

}  // namespace tarvola::convert
